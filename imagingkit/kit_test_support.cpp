/*
 * Stands in for both ends of a pipe, so converters can be tested without a scanner or an output
 * file. RegisterScripted makes the "SCRIPTED" device, which plays prepared images in order:
 * StartPage, then ReadData until the data is used up, then EndPage, which moves to the next image.
 * TestSinkMain, at the other end, records messages, page attributes, data and barcodes in the log
 * that Sink returns. That log is shared by the whole process, so a test has to reset it.
 */
#include "imagingkit/kit_test_support.h"

#include <algorithm>

namespace vd::pixkit::testing {

SinkLog& Sink() {
  static SinkLog log;
  return log;
}

namespace {

PixPageInfo ReadPage(PixTagHandle tags) {
  PixPageInfo p{};
  intptr_t v = 0;
  // A field is written only when its tag can be read, so a tag that is not defined shows up as 0
  // in the log.
  const auto get = [&](uint16_t tag, int32_t& field) {
    if (PixTagGetLong(tags, tag, 0, &v) >= 0) field = static_cast<int32_t>(v);
  };
  get(TAG_IMAGEWIDTH, p.width);
  get(TAG_IMAGELENGTH, p.length);
  get(TAG_BITSPERSAMPLE, p.bits_per_sample);
  get(TAG_COMPRESSION, p.compression);
  get(TAG_PHOTOMETRICINTERPRETATION, p.photometric);
  get(TAG_ORIENTATION, p.orientation);
  get(TAG_SAMPLESPERPIXEL, p.samples_per_pixel);
  get(TAG_PLANARCONFIGURATION, p.planar);
  PixTagGetRational(tags, TAG_XRESOLUTION, 0, &p.x_resolution);
  PixTagGetRational(tags, TAG_YRESOLUTION, 0, &p.y_resolution);
  return p;
}

}  // namespace

pix_status TestSinkMain(PixFilter* filter, uint32_t message, intptr_t wParam, intptr_t lParam) {
  PixTagHandle tags = nullptr;
  PixEnter(filter, message, wParam, lParam, &tags, 0);
  // Failures are kept here instead of returned at once, so that PixLeave is reached on every path.
  // A negative result then ends the message before it is passed on.
  pix_status result = PIX_OK;
  SinkLog& log = Sink();
  const uint32_t id = message & 0xFFFF;
  log.messages.push_back(id);
  switch (id) {
    case PIXMSG_DRVLOADED:
      // Defined the way the file writer defines its tags.
      PixTagDefine(tags, 0, TAG_OUTPUTNAME, PIX_TYPE_ASCII);
      PixTagSetText(tags, TAG_OUTPUTNAME, "");
      PixTagDefine(tags, 0, TAG_IMAGEWIDTH, PIX_TYPE_LONG);
      PixTagSetLong(tags, TAG_IMAGEWIDTH, 0, 2544);
      PixTagDefine(tags, 0, TAG_BITSPERSAMPLE, PIX_TYPE_SHORT);
      PixTagSetLong(tags, TAG_BITSPERSAMPLE, 0, 1);
      PixTagDefine(tags, 0, TAG_XRESOLUTION, PIX_TYPE_RATIONAL);
      {
        const PixRational r{300, 1};
        PixTagSetRational(tags, TAG_XRESOLUTION, 0, &r);
      }
      PixTagDefine(tags, 0, TAG_RESULT_CALLBACK_1, PIX_TYPE_POINTER);
      PixTagDefine(tags, 0, 1798, PIX_TYPE_LONG);
      PixTagDefine(tags, 0, TAG_BARDATA_TYPE, PIX_TYPE_SHORT);
      PixTagDefine(tags, 0, TAG_BARDATA_XPOSITION, PIX_TYPE_LONG);
      PixTagDefine(tags, 0, TAG_BARDATA_YPOSITION, PIX_TYPE_LONG);
      PixTagDefine(tags, 0, TAG_BARDATA_TEXT, PIX_TYPE_ASCII);
      break;
    case PIXMSG_DRVSDATA:
      log.pages.emplace_back();
      log.pages.back().start = ReadPage(tags);
      break;
    case PIXMSG_DRVDATA:
      // Data ahead of a page start has no entry to go to, and back() on an empty vector is
      // undefined.
      if (log.pages.empty()) {
        result = PIX_ERR_SEQUENCE;
        break;
      }
      // A test sets data_result to play a sink that fails; the refused block is not recorded.
      if (log.data_result < 0) {
        result = log.data_result;
        break;
      }
      {
        const auto* p = reinterpret_cast<const uint8_t*>(lParam);
        // Blocks are joined, so a test can compare the whole page whatever the block sizes were.
        log.pages.back().data.insert(log.pages.back().data.end(), p, p + wParam);
      }
      PixDataCall(tags, message, wParam, lParam);
      break;
    case PIXMSG_BARCODE:
      if (!log.pages.empty()) {
        PixBarcodeInfo b{};
        intptr_t v = 0;
        PixTagGetLong(tags, TAG_BARDATA_TYPE, 0, &v);
        b.type = static_cast<int32_t>(v);
        PixTagGetLong(tags, TAG_BARDATA_XPOSITION, 0, &v);
        b.x = static_cast<int32_t>(v);
        PixTagGetLong(tags, TAG_BARDATA_YPOSITION, 0, &v);
        b.y = static_cast<int32_t>(v);
        char text[80] = {};
        PixTagGetText(tags, TAG_BARDATA_TEXT, sizeof text, text);
        log.pages.back().barcodes.push_back(b);
        log.pages.back().barcode_texts.emplace_back(text);
      }
      break;
    case PIXMSG_DRVEZONE:
      if (!log.pages.empty()) {
        // The attributes are read a second time and kept apart from those at the start, so a test
        // can see what changed, such as the length.
        log.pages.back().end = ReadPage(tags);
        log.pages.back().ended = true;
      }
      break;
    default:
      break;
  }
  PixLeave(filter, tags);
  if (result < 0) return result;
  return PixPassOn(filter, message, wParam, lParam);
}

void RegisterTestSink() { PixDrvRegister("TESTSINK", &TestSinkMain); }

ScriptedDevice::ScriptedDevice(std::vector<ScriptedImage> script) : script_(std::move(script)) {
  tags_.DefineLong(TAG_BITSPERSAMPLE, 1, PIX_TYPE_SHORT);
  tags_.SetChoiceList(TAG_BITSPERSAMPLE, {1, 8});
  tags_.DefineRational(TAG_XRESOLUTION, PixRational{300, 1});
  tags_.DefineLong(TAG_BRIGHTNESS, 128);
  tags_.SetChoiceRange(TAG_BRIGHTNESS, 1, 255, 1);
  tags_.DefineLong(TAG_SCANAHEAD, 0);
  tags_.DefineText(TAG_SCANNERID, "Scripted");
  tags_.DefineLong(1803, 0);  // a maker tag the device refuses to take 7 for
}

pix_status ScriptedDevice::OnTagSet(uint16_t tag, int16_t) {
  // The new value is looked up in tags_, so it must already be stored when this is called.
  intptr_t v = 0;
  if (tag == 1803 && tags_.GetLong(1803, 0, v) >= 0 && v == 7) return PIX_ERR_TAG_VALUE;
  return PIX_OK;
}

pix_status ScriptedDevice::PageLoaded(int32_t& state) {
  // An image scripted to fail at its start counts as no page: the state is 0, and the image stays
  // next in line.
  state = next_image < script_.size() && script_[next_image].start_status >= 0 ? 2 : 0;
  return PIX_OK;
}

pix_status ScriptedDevice::StartPage(PixPageInfo& page) {
  if (next_image >= script_.size()) return PIX_ERR_FEEDER_EMPTY;
  const ScriptedImage& image = script_[next_image];
  if (image.start_status < 0) {
    // A failed start uses up its image, so the next call goes on with the following one. After a
    // good start EndPage does this instead, and ReadData needs the index unchanged until then.
    ++next_image;
    return image.start_status;
  }
  page = image.page;
  at_ = 0;
  return PIX_OK;
}

pix_status ScriptedDevice::ReadData(std::span<uint8_t> buffer, size_t& bytes) {
  const ScriptedImage& image = script_[next_image];
  // With 10 bytes of data, a chunk of 3 and a large buffer the calls give 3, 3, 3, 1 and then 0.
  // at_ stays within the data, so the subtraction cannot wrap.
  bytes = std::min({buffer.size(), image.chunk, image.data.size() - at_});
  std::copy_n(image.data.begin() + static_cast<std::ptrdiff_t>(at_), bytes, buffer.begin());
  at_ += bytes;
  return PIX_OK;
}

pix_status ScriptedDevice::EndPage(ScanPageEnd& end) {
  // The index moves on even when end_status is a failure.
  const ScriptedImage& image = script_[next_image++];
  end.more_in_zone = image.more_in_zone;
  end.events = image.events;
  return image.end_status;
}

void RegisterScripted(std::vector<ScriptedImage> script, ScriptedDevice** last) {
  RegisterScannerDeviceFactory(
      "SCRIPTED", [script, last](std::string_view, std::unique_ptr<ScannerDevice>& device) {
        auto made = std::make_unique<ScriptedDevice>(script);
        // Taken before the move, which leaves made empty. The pointer does not own the device and
        // dangles once the device is destroyed; last itself must stay valid as long as the factory
        // may be called.
        if (last) *last = made.get();
        device = std::move(made);
        return PIX_OK;
      });
}

PixPageInfo PageInfo(int32_t width, int32_t length, int32_t bits, int32_t samples,
                     int32_t photometric) {
  PixPageInfo p{};
  p.width = width;
  p.length = length;
  p.bits_per_sample = bits;
  p.samples_per_pixel = samples;
  p.photometric = photometric;
  p.compression = PIX_COMPRESSION_NONE;
  p.orientation = 1;
  p.planar = 1;
  p.x_resolution = p.y_resolution = PixRational{200, 1};
  return p;
}

std::vector<uint8_t> Pattern(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> out(bytes);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : out) {
    // Unsigned arithmetic wraps by definition, so a seed gives the same bytes on every platform.
    // The low bits of such a generator repeat quickly, so bits 16 to 23 are used: seed 0 starts
    // with x = 1, then 0x41C67EA6, and the first byte is 0xC6.
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return out;
}

}  // namespace vd::pixkit::testing
