// Test doubles for the kit's tests: a sink driver written the way plug-ins
// write theirs (PixMain with enter, handler, leave, pass on), and a scripted
// scanner device as a zone source.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imagingkit/pixkit.h"
#include "imagingkit/scanner_device.h"

namespace vd::pixkit::testing {

// One page as the sink saw it: the page tags read from its own tags at page
// start and end (as the file writer reads them), and the bytes of the blocks.
struct SinkPage {
  PixPageInfo start{};
  PixPageInfo end{};
  std::vector<uint8_t> data;
  bool ended = false;
  std::vector<PixBarcodeInfo> barcodes;  // text pointers cleared
  std::vector<std::string> barcode_texts;
};

struct SinkLog {
  std::vector<SinkPage> pages;
  std::vector<uint32_t> messages;  // low 16 bits, in order
  pix_status data_result = PIX_OK;  // what the sink answers to data blocks
};

// The log of every test sink instance (tests run one at a time).
SinkLog& Sink();

// PixMain of the test sink; registered as "TESTSINK" by RegisterTestSink.
pix_status TestSinkMain(PixFilter* filter, uint32_t message, intptr_t wParam, intptr_t lParam);
void RegisterTestSink();

// A page the scripted device delivers, or a status it gives instead.
struct ScriptedImage {
  pix_status start_status = PIX_OK;  // negative: StartPage answers this
  PixPageInfo page{};
  std::vector<uint8_t> data;
  size_t chunk = 4096;               // bytes per ReadData
  pix_status end_status = PIX_OK;    // EndPage's answer
  bool more_in_zone = false;
  std::vector<ScanPageEvent> events;
};

class ScriptedDevice : public ScannerDevice {
 public:
  explicit ScriptedDevice(std::vector<ScriptedImage> script);
  TagStore& Tags() override { return tags_; }
  std::string VendorText() const override { return "Test Maker Scripted Source"; }
  pix_status PageLoaded(int32_t& state) override;
  pix_status StartPage(PixPageInfo& page) override;
  pix_status ReadData(std::span<uint8_t> buffer, size_t& bytes) override;
  pix_status EndPage(ScanPageEnd& end) override;
  void Cancel() override { ++cancels; }
  pix_status OnTagSet(uint16_t tag, int16_t qualifier) override;

  int cancels = 0;
  size_t next_image = 0;

 private:
  std::vector<ScriptedImage> script_;
  size_t at_ = 0;
  TagStore tags_;
};

// Registers a factory "SCRIPTED" that hands out a ScriptedDevice with the
// script; `last` (when given) receives the device made.
void RegisterScripted(std::vector<ScriptedImage> script, ScriptedDevice** last = nullptr);

// A page of `width` x `length` with the given layout and a pattern of bytes.
PixPageInfo PageInfo(int32_t width, int32_t length, int32_t bits, int32_t samples,
                     int32_t photometric);
std::vector<uint8_t> Pattern(size_t bytes, uint32_t seed);

}  // namespace vd::pixkit::testing
