// SimScanner: a virtual production scanner driven by a script (sim_script.h).
// It keeps every tag the program reads or writes of the maker's scanners --
// image format per stream, multi-stream counts and selector, separation
// detection, barcode and imprinter use, automatic page type, blank skip, page
// limit, feeder state -- and delivers synthetic pages with the results the
// script gives for each sheet.
//
// One zone delivers one image: with two streams or duplex a sheet gives up to
// four images in the order front primary (1), front secondary (2), back
// primary (-1), back secondary (-2); before each image tag 1690 names its
// stream, and the per-stream tags read that stream's values.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imagingkit/scanner/device_settings.h"
#include "imagingkit/scanner/sim_image.h"
#include "imagingkit/scanner/sim_script.h"
#include "imagingkit/scanner_device.h"

namespace vd::scanner {

// Maker tag numbers the SimScanner keeps (those the kit header does not name).
enum SimTag : uint16_t {
  kTagPageSizeList = 1403,
  kTagPageLimit = 1404,
  kTagDropOut = 1410,
  kTagSeparationMode = 1447,
  kTagSeparationFound = 1448,
  kTagBarcode = 1691,
  kTagBackStreams = 1707,
  kTagFrontStreams = 1708,
  kTagFeederFace = 1791,
  kTagBlankSkip = 1793,
  kTagAutoNewFile = 1803,
  kTagColourEnhance = 1823,
  kTagFoldLargeSize = 1831,
  kTagTextEnhanceMode = 1848,
  kTagImprinter = 1890,
  kTagCustomColour = 1892,
  kTagCustomColourRange = 1893,
  kTagScanKind = 1925,
  kTagImprinterPosition = 1929,
  kTagDeskew = 4176,
  kTagScanOption = 4193,
  kTagImprinter4204 = 4204,
  kTagTextEnhance = 4880,
  kTagSeparation5314 = 5314,
  kTagImprinter5335 = 5335,
  kTagAutoPageType = 5792,
};

// Page-size choices of tag 1294 (value, name, millimetres).
struct SimPageSize {
  int32_t value;
  const char* name;
  int32_t width_mm, length_mm;
};
inline constexpr std::array<SimPageSize, 6> kSimPageSizes{{
    {1, "A4", 210, 297},
    {2, "A5", 148, 210},
    {3, "B5", 182, 257},
    {4, "Letter", 216, 279},
    {5, "Legal", 216, 356},
    {200, "Automatic", 210, 297},
}};

class SimScanner final : public vd::pixkit::ScannerDevice {
 public:
  explicit SimScanner(SimScript script);

  vd::pixkit::TagStore& Tags() override { return tags_; }
  pix_status OnTagSet(uint16_t tag, int16_t qualifier) override;
  std::string VendorText() const override { return script_.name; }
  pix_status PageLoaded(int32_t& state) override;
  pix_status StartPage(PixPageInfo& page) override;
  pix_status ReadData(std::span<uint8_t> buffer, size_t& bytes) override;
  pix_status EndPage(vd::pixkit::ScanPageEnd& end) override;
  void Cancel() override;
  void ChainChanged() override;
  std::string ErrorText(uint16_t detail) const override;
  // Its own settings dialog (also as its configuration dialog): colour
  // mode, resolution, brightness, contrast, compression, page size, paper
  // path, blank skip and deskew -- the tags a scan reads.
  pix_status ShowDialog(intptr_t owner, intptr_t mode) override;
  pix_status Configure(intptr_t owner) override { return ShowDialog(owner, 0); }
  void SetPreview(PixPreviewCallback callback, PIXM_PAGE page) override { preview_ = {callback, page}; }

  // Sheets not yet fed.
  size_t SheetsLeft() const { return script_.sheets.size() - next_sheet_; }

 private:
  struct Image {
    int16_t stream = 1;  // 1, 2, -1, -2
    bool back() const { return stream < 0; }
  };
  // One image being delivered.
  struct Current {
    Image image;
    size_t sheet = 0;
    SimRaster raster;
    bool blank = false;
    int32_t line = 0;                  // next line to deliver (raw data)
    int32_t jam_line = -1;             // a jam stops delivery here
    std::vector<uint8_t> jpeg;         // JPEG transfer: the whole stream
    size_t jpeg_sent = 0;
    std::vector<uint8_t> line_buffer;  // a line split over two reads
    size_t line_sent = 0;
  };

  void DefineTags();
  // Per-stream tag values: the store holds the selected stream's. Every
  // stream scans with the first stream's values except those it was given
  // itself while it was selected, so a back side always has the settings the
  // front has unless the program set the back apart (two-stream scans).
  // Those values of its own last until the stream counts are set again.
  void SwitchStream(int16_t to);
  void LoadStreamValues(size_t slot);
  void KeepStreamValue(uint16_t tag);
  void ForgetStreamValues();
  static size_t StreamSlot(int16_t stream);
  intptr_t Long(uint16_t tag) const;
  void Announce(int16_t stream);  // tag 1690 names the next image's stream
  void UpdateFeeder();
  // Tag 262 tells the automatic pipe what the current settings deliver.
  void UpdatePhotometric();
  std::vector<Image> ImagesOfSheet(const SimSheet& sheet) const;
  bool SeparationOn() const;
  bool ImprinterOn() const;

  friend class SimSettings;

  SimScript script_;
  vd::pixkit::TagStore tags_;
  DevicePreview preview_;
  int16_t stream_ = 1;  // stream whose values the store holds
  std::map<uint16_t, intptr_t> front_values_;  // the first stream's, while another is selected
  std::array<std::map<uint16_t, intptr_t>, 4> stream_own_;  // values a stream was given itself

  size_t next_sheet_ = 0;           // next sheet to feed
  std::vector<Image> sheet_images_;  // images left of the sheet being scanned
  size_t sheet_index_ = 0;          // the sheet those images belong to
  std::optional<Current> current_;
  bool delivered_in_batch_ = false;  // a page was delivered since the batch began
  int64_t pages_since_limit_ = 0;    // images delivered since the page limit was set
};


}  // namespace vd::scanner
