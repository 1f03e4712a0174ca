// A SANE device as a kit scanner driver. The standard tags map onto SANE's
// well-known options:
//   277 samples / 258 bits / 1280 dither  <- "mode" (Lineart, Halftone, Gray,
//                                           Color) and "depth"
//   282/283 resolution                    <- "resolution" (range or word list)
//   1282 brightness / 1281 contrast       <- "brightness" / "contrast" (1..255,
//                                           128 neutral, scaled onto the option)
//   1294 page size                        <- presets over "tl-x" .. "br-y"
//   1300 scan type                        <- "source": 2 flatbed, 1 feeder,
//                                           4 feeder both sides, 0 as opened
//   1290 scanner id                       <- vendor and model
//   kTagSaneOptions                        <- every other option the device's
//                                           own settings dialog set, as text
// Maker tags are not defined, so capability tests answer "no". Settings go
// to the device when a page starts. Pages come in blue-green-red order for
// colour (as every scanner driver of the kit delivers them) and with 1 for
// black in 1-bit lines.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imagingkit/scanner/device_settings.h"
#include "imagingkit/scanner/sane_reader.h"
#include "imagingkit/scanner/sane_session.h"
#include "imagingkit/scanner_device.h"

namespace vd::scanner {

// The device's option values as one text ("name=value;..."), so that what
// the settings dialog set travels with the other tags into the tag file.
inline constexpr uint16_t kTagSaneOptions = 0xFD01;

class SaneDevice final : public vd::pixkit::ScannerDevice {
 public:
  // Opens the SANE device; nullptr with a kit status when it cannot be opened.
  static std::unique_ptr<SaneDevice> Open(const std::string& sane_name, pix_status& status);
  ~SaneDevice() override;

  vd::pixkit::TagStore& Tags() override { return tags_; }
  pix_status OnTagSet(uint16_t tag, int16_t qualifier) override;
  std::string VendorText() const override { return vendor_text_; }
  pix_status PageLoaded(int32_t& state) override;
  pix_status StartPage(PixPageInfo& page) override;
  pix_status ReadData(std::span<uint8_t> buffer, size_t& bytes) override;
  pix_status EndPage(vd::pixkit::ScanPageEnd& end) override;
  void Cancel() override;
  void ChainChanged() override;
  std::string ErrorText(uint16_t detail) const override;
  // The device's own settings dialog (also as its configuration dialog).
  pix_status ShowDialog(intptr_t owner, intptr_t mode) override;
  pix_status Configure(intptr_t owner) override { return ShowDialog(owner, 0); }
  void SetPreview(PixPreviewCallback callback, PIXM_PAGE page) override { preview_ = {callback, page}; }
  void BeforeTagsSaved() override;

 private:
  SaneDevice(std::unique_ptr<SaneHandle> handle, std::string vendor_text);
  void DefineTags();
  pix_status ApplySettings();
  void EndBatch();
  // Tag 262 tells the automatic pipe what the current settings deliver.
  void UpdatePhotometric();
  // The options that stand behind tags, read back into the tags (after the
  // dialog, or after the saved options came back from a tag file).
  void TagsFromOptions();
  // kTagSaneOptions from the device's options now / onto the device.
  void StoreOptions();
  void ApplyStoredOptions();

  std::unique_ptr<SaneHandle> handle_;
  DevicePreview preview_;
  std::string vendor_text_;
  vd::pixkit::TagStore tags_;
  std::vector<std::string> modes_;
  std::vector<std::string> sources_;
  std::string opened_source_;
  std::vector<std::pair<int, std::string>> scan_types_;  // tag 1300 value -> source
  std::vector<intptr_t> resolutions_;  // the choices of tags 282/283 when a list
  std::unique_ptr<SaneFrameReader> reader_;
  SANE_Parameters parameters_{};
  bool batch_open_ = false;       // sane_start succeeded since the last sane_cancel
  int pages_in_batch_ = 0;
  bool single_sheet_source_ = false;  // a flatbed gives one page per batch
  std::vector<uint8_t> lines_;
  size_t lines_sent_ = 0;
};

// The kit driver name of a SANE device ("sane:" + SANE device name) and back.
std::string SaneDriverName(const std::string& sane_name);

}  // namespace vd::scanner
