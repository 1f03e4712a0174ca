/*
 * Plays a parsed script as a document feeder, with no hardware behind it. StartPage feeds sheets
 * until one yields images and fixes the next image in current_, ReadData hands out its bytes, and
 * EndPage closes it with its barcode and imprint events; the last two return PIX_ERR_SEQUENCE when
 * no page is started. The tag store is shared state: OnTagSet runs after a tag was set and keeps
 * values per stream, and StartPage reads them once it has switched to the image's stream.
 * SimSettings offers some of the same tags as settings for the dialog.
 */
#include "imagingkit/scanner/sim_scanner.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstring>

#include "imagingkit/scanner/device_settings.h"
#include "imagingkit/scanner/scanner_limits.h"
#include "imagingkit/scanner/scanner_status.h"

namespace vd::scanner {
namespace {

using vd::pixkit::TagStore;

// Tags whose values belong to one stream (switched by tag 1690).
constexpr std::array<uint16_t, 13> kStreamTags{
    TAG_BITSPERSAMPLE, TAG_SAMPLESPERPIXEL, TAG_COMPRESSION,  TAG_XRESOLUTION,
    TAG_YRESOLUTION,   TAG_DITHER,          kTagDropOut,      kTagColourEnhance,
    kTagCustomColour,  kTagCustomColourRange, kTagTextEnhance, kTagTextEnhanceMode,
    kTagAutoPageType};

// Used by StartPage when TAG_JPEGQUALITY is not between 1 and 100, as that tag may also hold a kit
// level.
constexpr int32_t kDefaultJpegQuality = 75;

// Both ends are included: Range(0, 4) gives the five values 0 to 4, and `from` above `to` gives an
// empty list.
std::vector<intptr_t> Range(intptr_t from, intptr_t to) {
  std::vector<intptr_t> v;
  for (intptr_t i = from; i <= to; ++i) v.push_back(i);
  return v;
}

}  // namespace

// The order matters: both updates store into tags that DefineTags must have defined, and
// UpdatePhotometric reads the defaults for samples and bits.
SimScanner::SimScanner(SimScript script) : script_(std::move(script)) {
  DefineTags();
  UpdateFeeder();
  UpdatePhotometric();
}

void SimScanner::DefineTags() {
  TagStore& t = tags_;
  const auto list = [&](uint16_t tag, intptr_t def, std::vector<intptr_t> choices) {
    t.DefineLong(tag, def);
    t.SetChoiceList(tag, std::move(choices));
  };
  const auto range = [&](uint16_t tag, intptr_t def, intptr_t lo, intptr_t hi, intptr_t step) {
    t.DefineLong(tag, def);
    t.SetChoiceRange(tag, lo, hi, step);
  };
  const auto read_only = [&](uint16_t tag, intptr_t def) {
    t.DefineLong(tag, def);
    t.SetReadOnly(tag, true);
  };

  // Image format (per stream).
  list(TAG_SAMPLESPERPIXEL, 1, {1, 3});
  list(TAG_BITSPERSAMPLE, 1, {1, 8});
  list(TAG_COMPRESSION, PIX_COMPRESSION_NONE, {PIX_COMPRESSION_NONE, PIX_COMPRESSION_JPEG});
  list(TAG_XRESOLUTION, 200, {100, 150, 200, 240, 300, 400, 600});
  list(TAG_YRESOLUTION, 200, {100, 150, 200, 240, 300, 400, 600});
  t.DefineText(TAG_DITHER, "Line art");
  t.SetChoiceTexts(TAG_DITHER, {"Line art", "Halftone", "Error diffusion"});
  read_only(TAG_IMAGEWIDTH, 0);
  read_only(TAG_IMAGELENGTH, 0);
  read_only(TAG_PHOTOMETRICINTERPRETATION, PIX_PHOTOMETRIC_WHITE_IS_ZERO);
  // Brightness and contrast are not in kStreamTags, so the streams share one value of each.
  range(TAG_BRIGHTNESS, 128, 1, 255, 1);
  range(TAG_CONTRAST, 128, 1, 255, 1);
  list(kTagDropOut, 0, Range(0, 4));
  list(kTagColourEnhance, 0, Range(0, 4));
  range(kTagCustomColour, 255, 0, 0xFFFFFF, 1);
  range(kTagCustomColourRange, 16, 0, 255, 1);
  list(kTagTextEnhance, 0, {0, 1});
  list(kTagTextEnhanceMode, 0, Range(0, 3));
  list(kTagAutoPageType, 0, {0, 1});
  t.DefineLong(TAG_JPEGQUALITY, kDefaultJpegQuality);  // a quality or a kit level: no choices

  // Paper handling.
  t.DefineLong(TAG_PAGESIZE, 1);
  {
    // Values and names are filled in one loop so that the same position in both lists describes
    // the same paper size.
    std::vector<intptr_t> values;
    std::vector<std::string> names;
    for (const auto& size : kSimPageSizes) {
      values.push_back(size.value);
      names.emplace_back(size.name);
    }
    t.SetChoiceList(TAG_PAGESIZE, values);
    t.SetChoiceTexts(TAG_PAGESIZE, names);
  }
  read_only(kTagPageSizeList, 1);
  t.DefineLong(TAG_SCANTYPE, PIX_SCANTYPE_FRONT);
  t.SetChoiceList(TAG_SCANTYPE, Range(0, 6));
  // One text for each value 0 to 6, in that order. SimSettings::NameOf keeps the same list, so a
  // change here belongs there too.
  t.SetChoiceTexts(TAG_SCANTYPE, {"Automatic", "Front", "Flatbed", "Front (feeder)", "Duplex",
                                  "Either side", "Back"});
  read_only(TAG_FEEDER, 0);
  list(TAG_SCANAHEAD, 0, {0, 1});
  range(kTagPageLimit, 0, 0, 9999, 1);
  read_only(kTagFeederFace, 0);
  list(kTagBlankSkip, 0, {0, 1});
  list(kTagFoldLargeSize, 0, {0, 1});
  list(kTagDeskew, 0, {0, 1});
  list(kTagScanOption, 0, {0, 1});
  list(kTagScanKind, 0, {0, 1, 2});
  t.DefineText(TAG_SCANNERID, script_.name);
  t.SetReadOnly(TAG_SCANNERID, true);

  // Streams.
  list(TAG_STREAM, 1, {1, 2, -1, -2, 0});
  range(kTagFrontStreams, 1, 1, 2, 1);
  range(kTagBackStreams, 1, 1, 2, 1);
  t.DefinePointer(TAG_CUSTOMCOLOR_RECORD);

  // Separation, barcodes, imprinter.
  list(kTagSeparationMode, 0, Range(0, 4));
  t.DefineLong(kTagSeparationFound, 0);
  list(kTagSeparation5314, 0, {0, 1});
  list(kTagAutoNewFile, 0, {0, 1, 2});
  list(kTagBarcode, 0, {0, 1});
  list(kTagImprinter, 0, {0, 39});
  list(kTagImprinterPosition, 0, {0, 1});
  list(kTagImprinter4204, 0, {0, 1});
  list(kTagImprinter5335, 0, {0, 1});
}

// Gives the index into stream_own_. Slot 0 is special: the first stream's values are kept in
// front_values_, while the other slots hold only what was set for that stream itself.
size_t SimScanner::StreamSlot(int16_t stream) {
  switch (stream) {
    case 2: return 1;
    case -1: return 2;
    case -2: return 3;
    default: return 0;  // 1, and 0 which means the first stream
  }
}

// A shorthand for the scan logic: the status of GetLong is dropped, and a tag it leaves unfilled
// reads as 0.
intptr_t SimScanner::Long(uint16_t tag) const {
  intptr_t value = 0;
  tags_.GetLong(tag, 0, value);
  return value;
}

// The tags show one stream at a time. Say the first stream has 200 dpi and stream 2 is then set to
// 300: KeepStreamValue puts 300 in slot 1. Going back to stream 1 loads 200 from front_values_;
// going to stream 2 again loads 200 and then 300 over it; stream -1, with nothing of its own,
// scans at 200.
void SimScanner::SwitchStream(int16_t to) {
  const size_t from_slot = StreamSlot(stream_);
  const size_t to_slot = StreamSlot(to);
  stream_ = to;
  if (from_slot == to_slot) return;
  // Only the first stream is saved on leaving. From another slot the tags hold that stream's
  // values, which would overwrite the first stream's; its own settings were already kept when they
  // were set.
  if (from_slot == 0) {
    for (uint16_t tag : kStreamTags) {
      if (tag == TAG_DITHER) continue;  // text: shared by the streams
      front_values_[tag] = Long(tag);
    }
  }
  LoadStreamValues(to_slot);
}

// The first stream's values go in before the slot's own, so whatever the slot does not set falls
// back to the first stream and nothing of the stream shown before remains.
void SimScanner::LoadStreamValues(size_t slot) {
  for (const auto& [tag, value] : front_values_) tags_.StoreLong(tag, 0, value);
  if (slot == 0) return;
  for (const auto& [tag, value] : stream_own_[slot]) tags_.StoreLong(tag, 0, value);
}

// Does nothing for the first stream, whose values are collected in one go by SwitchStream, or for
// tags outside kStreamTags, which have one value for the whole scanner.
void SimScanner::KeepStreamValue(uint16_t tag) {
  const size_t slot = StreamSlot(stream_);
  if (slot == 0 || std::find(kStreamTags.begin(), kStreamTags.end(), tag) == kStreamTags.end()) return;
  stream_own_[slot][tag] = Long(tag);
}

void SimScanner::ForgetStreamValues() {
  for (auto& own : stream_own_) own.clear();
  // With the own values gone, a current stream other than the first must be reloaded, or the tags
  // would go on showing the values just forgotten.
  if (StreamSlot(stream_) != 0) LoadStreamValues(StreamSlot(stream_));
}

// Switches streams from the scanner's side, as OnTagSet does when the program sets TAG_STREAM. The
// photometric tag comes last because it is derived from the samples and bits the switch has just
// loaded.
void SimScanner::Announce(int16_t stream) {
  tags_.StoreLong(TAG_STREAM, 0, stream);
  SwitchStream(stream);
  UpdatePhotometric();
}

// Samples are tested first: three samples count as BGR even while the bits tag still says 1, which
// agrees with StartPage, where colour is raised to 8 bits.
void SimScanner::UpdatePhotometric() {
  const intptr_t samples = Long(TAG_SAMPLESPERPIXEL), bits = Long(TAG_BITSPERSAMPLE);
  tags_.StoreLong(TAG_PHOTOMETRICINTERPRETATION, 0,
                  samples == 3 ? PIX_PHOTOMETRIC_BGR
                  : bits == 1  ? PIX_PHOTOMETRIC_WHITE_IS_ZERO
                               : PIX_PHOTOMETRIC_BLACK_IS_ZERO);
}

// Paper is present while sheets wait or the sheet last fed still has images to give. The tag is a
// stored copy, so this must run after each change to next_sheet_ or sheet_images_.
void SimScanner::UpdateFeeder() {
  const bool paper = next_sheet_ < script_.sheets.size() || !sheet_images_.empty();
  tags_.StoreLong(TAG_FEEDER, 0, script_.feeder_bits | (paper ? PIX_FEEDER_LOADED : 0));
}

bool SimScanner::SeparationOn() const {
  return Long(kTagSeparationMode) != 0 || Long(kTagSeparation5314) != 0;
}

// Any one of the three tags switches the imprinter on.
bool SimScanner::ImprinterOn() const {
  return Long(kTagImprinter) == 39 || Long(kTagImprinter4204) != 0 ||
         Long(kTagImprinter5335) != 0;
}

// Expects the new value to be in tags_ already, since it reads it back from there. The stream
// switch comes before KeepStreamValue, and the photometric tag is derived last, when samples and
// bits are final.
pix_status SimScanner::OnTagSet(uint16_t tag, int16_t qualifier) {
  (void)qualifier;
  switch (tag) {
    case TAG_STREAM: {
      const intptr_t value = Long(TAG_STREAM);
      SwitchStream(static_cast<int16_t>(value == 0 ? 1 : value));
      break;
    }
    case TAG_XRESOLUTION:
      // Square pixels: the vertical resolution follows.
      tags_.StoreLong(TAG_YRESOLUTION, 0, Long(TAG_XRESOLUTION));
      // The call after the switch keeps only the tag that was set. Without this one, stream 2 set
      // to 300 dpi over a first stream of 200 would come back from a stream change with 300 across
      // and 200 down.
      KeepStreamValue(TAG_YRESOLUTION);
      break;
    case kTagPageLimit:
      // A new limit counts from here, not from the pages already delivered.
      pages_since_limit_ = 0;
      break;
    case kTagFrontStreams:
    case kTagBackStreams:
      // The streams are set up anew: until a stream is given values of its
      // own again, it scans with the first stream's.
      ForgetStreamValues();
      break;
    default:
      break;
  }
  KeepStreamValue(tag);
  UpdatePhotometric();
  return PIX_OK;
}

// The state is 2 with paper and 0 without. What an empty feeder returns is up to the script,
// through empty_query.
pix_status SimScanner::PageLoaded(int32_t& state) {
  state = (next_sheet_ < script_.sheets.size() || !sheet_images_.empty()) ? 2 : 0;
  return state == 2 ? PIX_OK : script_.empty_query;
}

// Lists the images in delivery order: a duplex scan with two streams per side gives 1, 2, -1, -2,
// and with blank skip and a blank front only -1, -2. Only the duplex and back scan types ask for
// the back; the others give the front. The result may be empty, which StartPage answers by feeding
// the next sheet.
std::vector<SimScanner::Image> SimScanner::ImagesOfSheet(const SimSheet& sheet) const {
  const intptr_t scan_type = Long(TAG_SCANTYPE);
  const bool front = scan_type != PIX_SCANTYPE_BACK;
  const bool back = scan_type == PIX_SCANTYPE_DUPLEX || scan_type == PIX_SCANTYPE_BACK;
  const bool two_front = Long(kTagFrontStreams) >= 2;
  const bool two_back = Long(kTagBackStreams) >= 2;
  const bool skip_blank = Long(kTagBlankSkip) != 0;
  std::vector<Image> images;
  if (front && !(skip_blank && sheet.front.blank)) {
    images.push_back({1});
    if (two_front) images.push_back({2});
  }
  if (back && !(skip_blank && sheet.back.blank)) {
    images.push_back({-1});
    if (two_back) images.push_back({-2});
  }
  return images;
}

pix_status SimScanner::StartPage(PixPageInfo& page) {
  if (current_) Cancel();  // a page left unfinished is thrown away
  // Feed sheets until one gives an image (blank skip may swallow a sheet).
  while (sheet_images_.empty()) {
    // The limit counts images closed by EndPage but is tested only before a sheet is fed, so a fed
    // sheet gives all its images: with a limit of 3 and two images per sheet, the batch ends after
    // four.
    const intptr_t limit = Long(kTagPageLimit);
    if (limit > 0 && pages_since_limit_ >= limit) {
      delivered_in_batch_ = false;
      // Without this reset the next StartPage would find the limit still reached and end its batch
      // at once.
      pages_since_limit_ = 0;
      return PIX_ERR_END_OF_BATCH;
    }
    if (next_sheet_ >= script_.sheets.size()) {
      // The flag is cleared after use, so the first call on an empty feeder ends the batch
      // normally and a second one reports that there is no paper.
      const pix_status status = delivered_in_batch_ ? PIX_ERR_FEEDER_EMPTY : PIX_ERR_NOPAPER;
      delivered_in_batch_ = false;
      return status;
    }
    SimSheet& sheet = script_.sheets[next_sheet_];
    if (sheet.fault == SimFault::cover_open || sheet.fault == SimFault::io) {
      // Reported once; the sheet stays in the feeder for the next try.
      const auto detail = sheet.fault == SimFault::cover_open ? kFaultCoverOpen : kFaultIo;
      sheet.fault = SimFault::none;
      return ScannerFault(detail);
    }
    // The sheet counts as fed from here on, so neither a jam nor a cancel brings it back.
    // sheet_index_ remembers it for the images that later calls take from it.
    sheet_index_ = next_sheet_++;
    sheet_images_ = ImagesOfSheet(sheet);
    if (!sheet_images_.empty() && sheet.separation != SimSeparation::none && SeparationOn()) {
      sheet_images_.resize(1);  // a separation sheet is reported once, on its first image
    }
    UpdateFeeder();
  }

  const Image image = sheet_images_.front();
  sheet_images_.erase(sheet_images_.begin());
  // This must come before the tags are read below: it loads the values of this image's stream, and
  // without it the second stream or the back would be scanned with the settings of the stream
  // shown before.
  Announce(image.stream);
  const SimSheet& sheet = script_.sheets[sheet_index_];

  Current c;
  c.image = image;
  c.sheet = sheet_index_;
  c.blank = image.back() ? sheet.back.blank : sheet.front.blank;
  int32_t samples = static_cast<int32_t>(Long(TAG_SAMPLESPERPIXEL));
  int32_t bits = static_cast<int32_t>(Long(TAG_BITSPERSAMPLE));
  if (Long(kTagAutoPageType) == 1) {
    // Automatic page type: the sheet decides colour, grey or black and white.
    samples = sheet.kind == SimPageKind::colour ? 3 : 1;
    bits = sheet.kind == SimPageKind::bw ? 1 : 8;
  }
  // Colour exists only with 8 bits per sample, so a bits tag left at 1 is overruled.
  if (samples == 3) bits = 8;
  const int32_t dpi = static_cast<int32_t>(
      std::clamp<intptr_t>(Long(TAG_XRESOLUTION), kMinSimResolution, kMaxSimResolution));
  // The first entry serves when the tag's value is not in the table.
  SimPageSize size = kSimPageSizes[0];
  for (const auto& s : kSimPageSizes) {
    if (s.value == Long(TAG_PAGESIZE)) size = s;
  }
  // 25.4 mm make an inch: at 200 dpi, a width of 210 mm gives 1653.5, rounded to 1654 pixels, and
  // a length of 297 mm gives 2339 lines.
  c.raster.width = static_cast<int32_t>(std::lround(size.width_mm * dpi / 25.4));
  c.raster.length = static_cast<int32_t>(std::lround(size.length_mm * dpi / 25.4));
  c.raster.bits = bits;
  c.raster.samples = samples;
  const bool first_image_of_sheet =
      image.stream == 1 || (image.stream == -1 && Long(TAG_SCANTYPE) == PIX_SCANTYPE_BACK);
  if (sheet.fault == SimFault::jam && first_image_of_sheet) c.jam_line = c.raster.length / 2;

  int32_t compression = PIX_COMPRESSION_NONE;
  // JPEG is coded as a whole before the first byte goes out, so it cannot stop at a line. A page
  // that will jam is therefore sent uncompressed, as is a 1-bit page, which SimEncodeJpeg refuses;
  // page.compression tells the caller which it got.
  if (Long(TAG_COMPRESSION) == PIX_COMPRESSION_JPEG && bits == 8 && c.jam_line < 0) {
    const intptr_t q = Long(TAG_JPEGQUALITY);
    const int quality = (q >= 1 && q <= 100) ? static_cast<int>(q) : kDefaultJpegQuality;
    if (!SimEncodeJpeg(c.raster, static_cast<int>(c.sheet), image.back(), c.blank, quality,
                       c.jpeg)) {
      return PIX_ERR_SOFTWARE;
    }
    compression = PIX_COMPRESSION_JPEG;
  }

  page = {};
  page.width = c.raster.width;
  page.length = c.raster.length;
  page.bits_per_sample = bits;
  page.compression = compression;
  page.photometric = samples == 3  ? PIX_PHOTOMETRIC_BGR
                     : bits == 1   ? PIX_PHOTOMETRIC_WHITE_IS_ZERO
                                   : PIX_PHOTOMETRIC_BLACK_IS_ZERO;
  page.orientation = 1;
  page.samples_per_pixel = samples;
  page.x_resolution = {dpi, 1};
  page.y_resolution = {dpi, 1};
  page.planar = 1;
  page.bytes_per_line =
      compression == PIX_COMPRESSION_NONE ? static_cast<int32_t>(c.raster.BytesPerLine()) : 0;

  tags_.StoreLong(TAG_IMAGEWIDTH, 0, page.width);
  tags_.StoreLong(TAG_IMAGELENGTH, 0, page.length);
  // With automatic page type the sheet may differ from the samples and bits tags, so the page's
  // own photometric value replaces the one Announce derived from them.
  tags_.StoreLong(TAG_PHOTOMETRICINTERPRETATION, 0, page.photometric);
  tags_.StoreLong(kTagFeederFace, 0, image.back() ? 1 : 0);
  c.line_buffer.resize(static_cast<size_t>(c.raster.BytesPerLine()));
  c.line_sent = c.line_buffer.size();  // nothing pending
  current_ = std::move(c);
  return PIX_OK;
}

// Hands out the page in pieces of whatever size the caller asks for. The end is not an error:
// PIX_OK with fewer bytes than asked for, and with 0 on each call after that. current_ stays set
// until EndPage, except after a jam, which drops the page here.
pix_status SimScanner::ReadData(std::span<uint8_t> buffer, size_t& bytes) {
  bytes = 0;
  if (!current_) return PIX_ERR_SEQUENCE;
  Current& c = *current_;
  if (!c.jpeg.empty()) {
    const size_t n = std::min(buffer.size(), c.jpeg.size() - c.jpeg_sent);
    std::memcpy(buffer.data(), c.jpeg.data() + c.jpeg_sent, n);
    c.jpeg_sent += n;
    bytes = n;
    return PIX_OK;
  }
  const size_t line_bytes = c.line_buffer.size();
  while (bytes < buffer.size()) {
    // Line and buffer sizes need not match. With lines of 207 bytes and a buffer of 500, one call
    // copies 207 + 207 + 86 bytes, and the next begins with the 121 left of the third line.
    if (c.line_sent < line_bytes) {
      const size_t n = std::min(buffer.size() - bytes, line_bytes - c.line_sent);
      std::memcpy(buffer.data() + bytes, c.line_buffer.data() + c.line_sent, n);
      c.line_sent += n;
      bytes += n;
      continue;
    }
    if (c.line >= c.raster.length) break;
    if (c.line == c.jam_line) {
      if (bytes > 0) return PIX_OK;  // hand over what came before the jam first
      // The jammed sheet is lost; the rest of the feeder stays.
      sheet_images_.clear();
      // This destroys what c refers to, so c must not be used from here on.
      current_.reset();
      delivered_in_batch_ = false;
      Announce(Long(TAG_SCANTYPE) == PIX_SCANTYPE_BACK ? -1 : 1);
      UpdateFeeder();
      return ScannerFault(kFaultJam);
    }
    SimFillLine(c.raster, static_cast<int>(c.sheet), c.image.back(), c.blank, c.line,
                c.line_buffer);
    ++c.line;
    c.line_sent = 0;
  }
  return PIX_OK;
}

// Closes the page whether or not its data was read to the end. The page is moved out of current_
// first, so a second call without a StartPage returns PIX_ERR_SEQUENCE.
pix_status SimScanner::EndPage(vd::pixkit::ScanPageEnd& end) {
  end = {};
  if (!current_) return PIX_ERR_SEQUENCE;
  const Current c = std::move(*current_);
  current_.reset();
  const SimSheet& sheet = script_.sheets[c.sheet];
  // Barcodes go with the first stream of each side only; otherwise a side scanned in two streams
  // would report them twice. The imprint is bound to stream 1 for the same reason.
  const bool primary = c.image.stream == 1 || c.image.stream == -1;
  if (primary && Long(kTagBarcode) != 0) {
    const SimSide& side = c.image.back() ? sheet.back : sheet.front;
    for (const auto& b : side.barcodes) {
      end.events.push_back({vd::pixkit::ScanPageEvent::Kind::barcode, b.barcode_type, b.x, b.y, b.text});
    }
  }
  if (c.image.stream == 1 && ImprinterOn() && !sheet.imprint.empty()) {
    end.events.push_back({vd::pixkit::ScanPageEvent::Kind::text, 0, 0, 0, sheet.imprint});
  }
  // Images are counted, not sheets: a duplex sheet adds two.
  ++pages_since_limit_;
  delivered_in_batch_ = true;

  pix_status status = PIX_OK;
  if (sheet.separation != SimSeparation::none && SeparationOn()) {
    tags_.StoreLong(kTagSeparationFound, 0, 1);
    // A stop sheet returns the separation status although its page was delivered and counted;
    // other separation sheets only set the found tag.
    if (sheet.separation == SimSeparation::stop) {
      status = PixStatusMake(static_cast<int16_t>(PIX_ERR_JOB_SEPARATION), 0);
    }
  }
  // Tag 1690 names the stream of the image that comes next.
  if (!sheet_images_.empty()) {
    // This lets the program read or change the settings of the coming image before it starts.
    // Between sheets it is a forecast: when blank skip drops the next front, StartPage announces
    // the stream that really comes.
    Announce(sheet_images_.front().stream);
  } else {
    Announce(Long(TAG_SCANTYPE) == PIX_SCANTYPE_BACK ? -1 : 1);
  }
  UpdateFeeder();
  return status;
}

void SimScanner::Cancel() {
  // The sheet under way is ejected: its remaining images are not delivered,
  // also when the stop comes between two of them (a batch ended by a page
  // limit within a sheet), so the next batch begins with the next sheet.
  if (!current_ && sheet_images_.empty()) return;
  current_.reset();
  sheet_images_.clear();
  // After a cancel a new batch begins, so an empty feeder then means no paper.
  delivered_in_batch_ = false;
  Announce(Long(TAG_SCANTYPE) == PIX_SCANTYPE_BACK ? -1 : 1);
  UpdateFeeder();
}

// A new batch: an empty feeder at its first sheet is no paper, not the end
// of what the last batch scanned.
void SimScanner::ChainChanged() { delivered_in_batch_ = false; }

std::string SimScanner::ErrorText(uint16_t detail) const { return ScannerFaultText(detail); }

// The settings of the SimScanner's dialog: each stands for one tag, except
// the colour mode, which sets samples, bits and the automatic page type.
class SimSettings final : public DeviceSettings {
 public:
  explicit SimSettings(SimScanner& scanner) : scanner_(scanner), tags_(scanner.tags_) {}

  std::string Title() const override { return scanner_.script_.name; }

  // Builds the list afresh from the tags on each call, so it shows their present values. Halftone
  // is active only in black and white, compression only in the other modes.
  std::vector<DeviceSetting> Read() override {
    using Kind = DeviceSetting::Kind;
    std::vector<DeviceSetting> out;
    const auto group = [&](const char* title) { out.push_back(Line(Kind::group, "", title)); };
    const int mode = Mode();
    group("Image");
    {
      DeviceSetting m = Line(Kind::choice, "mode", "Colour mode");
      m.help = "Black and white, grey or colour pages, or each sheet as it is.";
      m.choices.assign(std::begin(kModes), std::end(kModes));
      m.value = kModes[mode];
      out.push_back(m);
    }
    out.push_back(TagChoice("dither", "Halftone", TAG_DITHER, mode == 0));
    out.push_back(TagChoice("resolution", "Resolution", TAG_XRESOLUTION, true, "dpi"));
    out.push_back(TagRange("brightness", "Brightness", TAG_BRIGHTNESS));
    out.push_back(TagRange("contrast", "Contrast", TAG_CONTRAST));
    {
      DeviceSetting c = Line(Kind::choice, "compression", "Compression");
      c.help = "Grey and colour pages can come JPEG-compressed.";
      c.choices = {"None", "JPEG"};
      c.value = scanner_.Long(TAG_COMPRESSION) == PIX_COMPRESSION_JPEG ? "JPEG" : "None";
      c.active = mode != 0;
      out.push_back(c);
    }
    group("Paper");
    out.push_back(TagChoice("page-size", "Page size", TAG_PAGESIZE, true));
    out.push_back(TagChoice("scan-type", "Paper path", TAG_SCANTYPE, true));
    out.push_back(TagToggle("blank-skip", "Skip blank pages", kTagBlankSkip));
    out.push_back(TagToggle("deskew", "Straighten pages", kTagDeskew));
    return out;
  }

  // Takes the keys that Read gives out. An unknown key returns PIX_ERR_TAG_UNKNOWN, and a value
  // that cannot be understood returns PIX_ERR_TAG_VALUE before any tag is touched.
  pix_status Change(const std::string& key, const std::string& value, bool& reload) override {
    reload = false;
    if (key == "mode") {
      const auto it = std::find(std::begin(kModes), std::end(kModes), value);
      if (it == std::end(kModes)) return PIX_ERR_TAG_VALUE;
      const int mode = static_cast<int>(it - std::begin(kModes));
      // "Colour" gives 3 samples of 8 bits and "Black and white" 1 of 1 bit. "As each sheet is"
      // stores 1 and 8, but the automatic page type set along with them makes StartPage go by the
      // sheet.
      const intptr_t samples = mode == 2 ? 3 : 1, bits = mode == 0 ? 1 : 8;
      using TagValue = std::pair<uint16_t, intptr_t>;
      for (const auto& [tag, v] : {TagValue{TAG_SAMPLESPERPIXEL, samples}, TagValue{TAG_BITSPERSAMPLE, bits},
                                   TagValue{kTagAutoPageType, mode == 3 ? 1 : 0}}) {
        if (const pix_status s = Set(tag, v); s < 0) return s;
      }
      reload = true;  // halftone and compression follow the mode
      return PIX_OK;
    }
    if (key == "compression") {
      return Set(TAG_COMPRESSION, value == "JPEG" ? PIX_COMPRESSION_JPEG : PIX_COMPRESSION_NONE);
    }
    for (const auto& [name, tag] : kTagKeys) {
      if (key != name) continue;
      uint16_t type = 0;
      tags_.GetType(tag, type);
      if (type == PIX_TYPE_ASCII) {
        if (const pix_status s = tags_.SetText(tag, value); s < 0) return s;
        // The value went straight into the store, so the scanner has to be told here, as Set does
        // for numbers.
        return scanner_.OnTagSet(tag, 0);
      }
      // A choice by its name or by its number; a toggle by 1 or 0.
      intptr_t number = 0;
      // Names are tried first: "Duplex" is found as choice 4, while "4" matches no name and is
      // parsed. The whole text must be a number, so "300dpi" and an empty value are refused.
      if (!ChoiceByName(tag, value, number)) {
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (ec != std::errc() || end != value.data() + value.size()) return PIX_ERR_TAG_VALUE;
      }
      return Set(tag, number);
    }
    return PIX_ERR_TAG_UNKNOWN;
  }

 private:
  static constexpr const char* kModes[] = {"Black and white", "Grey", "Colour", "As each sheet is"};
  static constexpr std::pair<const char*, uint16_t> kTagKeys[] = {
      {"dither", TAG_DITHER},         {"resolution", TAG_XRESOLUTION}, {"brightness", TAG_BRIGHTNESS},
      {"contrast", TAG_CONTRAST},     {"page-size", TAG_PAGESIZE},     {"scan-type", TAG_SCANTYPE},
      {"blank-skip", kTagBlankSkip}, {"deskew", kTagDeskew}};

  static DeviceSetting Line(DeviceSetting::Kind kind, const char* key, const char* title) {
    DeviceSetting s;
    s.kind = kind;
    s.key = key;
    s.title = title;
    return s;
  }

  // The automatic page type is tested first because that mode also stores 1 sample and 8 bits and
  // would otherwise read as "Grey".
  int Mode() const {
    if (scanner_.Long(kTagAutoPageType) == 1) return 3;
    if (scanner_.Long(TAG_SAMPLESPERPIXEL) == 3) return 2;
    return scanner_.Long(TAG_BITSPERSAMPLE) == 1 ? 0 : 1;
  }

  // The store takes the value before OnTagSet, which reads it from there. If the scanner refuses
  // it, the old value is put back, so that the tag does not show a setting that was not taken.
  pix_status Set(uint16_t tag, intptr_t value) {
    intptr_t before = 0;
    tags_.GetLong(tag, 0, before);
    if (const pix_status s = tags_.SetLong(tag, 0, value); s < 0) return s;
    if (const pix_status s = scanner_.OnTagSet(tag, 0); s < 0) {
      tags_.SetLong(tag, 0, before);
      return s;
    }
    return PIX_OK;
  }

  // The name of each choice of a tag: its text when the tag names its
  // choices, else the number.
  std::vector<std::pair<intptr_t, std::string>> Choices(uint16_t tag) const {
    std::vector<std::pair<intptr_t, std::string>> out;
    uint16_t count = 0;
    tags_.ChoiceCount(tag, count);
    uint16_t type = 0;
    tags_.GetType(tag, type);
    for (int16_t i = 0; i < static_cast<int16_t>(count); ++i) {
      std::string text;
      intptr_t value = 0;
      const bool named = tags_.ChoiceText(tag, i, text) >= 0;
      // Text tags have no number, so their value stays 0 and only the name counts. A numeric
      // choice that cannot be read is left out.
      if (type != PIX_TYPE_ASCII && tags_.ChoiceLong(tag, i, value) < 0) continue;
      out.emplace_back(value, named ? text : NameOf(tag, value));
    }
    return out;
  }

  // Names of the numbered choices of paper size and path.
  static std::string NameOf(uint16_t tag, intptr_t value) {
    static constexpr const char* kPaths[] = {"Automatic", "Front", "Flatbed", "Front (feeder)",
                                             "Duplex",    "Either side", "Back"};
    if (tag == TAG_PAGESIZE) {
      for (const auto& size : kSimPageSizes) {
        if (size.value == value) return size.name;
      }
    }
    if (tag == TAG_SCANTYPE && value >= 0 && value < static_cast<intptr_t>(std::size(kPaths))) {
      return kPaths[value];
    }
    return std::to_string(value);
  }

  bool ChoiceByName(uint16_t tag, const std::string& name, intptr_t& value) const {
    for (const auto& [v, text] : Choices(tag)) {
      if (text == name) {
        value = v;
        return true;
      }
    }
    return false;
  }

  DeviceSetting TagChoice(const char* key, const char* title, uint16_t tag, bool active,
                          const char* unit = "") const {
    DeviceSetting c = Line(DeviceSetting::Kind::choice, key, title);
    c.unit = unit;
    c.active = active;
    uint16_t type = 0;
    tags_.GetType(tag, type);
    std::string text;
    const bool is_text = type == PIX_TYPE_ASCII && tags_.GetText(tag, text) >= 0;
    const intptr_t now = is_text ? 0 : scanner_.Long(tag);
    for (const auto& [value, name] : Choices(tag)) {
      c.choices.push_back(name);
      // Text tags are compared by name, as their choices all carry the value 0. If the present
      // value is not among the choices, c.value stays unset.
      if (is_text ? name == text : value == now) c.value = name;
    }
    return c;
  }

  // The limits come from the tag itself, so the dialog follows DefineTags: brightness runs from 1
  // to 255 in steps of 1 and starts at "128".
  DeviceSetting TagRange(const char* key, const char* title, uint16_t tag) const {
    DeviceSetting r = Line(DeviceSetting::Kind::number, key, title);
    intptr_t lo = 0, hi = 0, step = 0;
    tags_.ChoiceLong(tag, PIX_CHOICE_MIN, lo);
    tags_.ChoiceLong(tag, PIX_CHOICE_MAX, hi);
    tags_.ChoiceLong(tag, PIX_CHOICE_STEP, step);
    r.minimum = static_cast<double>(lo);
    r.maximum = static_cast<double>(hi);
    r.step = static_cast<double>(step);
    r.value = std::to_string(scanner_.Long(tag));
    return r;
  }

  DeviceSetting TagToggle(const char* key, const char* title, uint16_t tag) const {
    DeviceSetting t = Line(DeviceSetting::Kind::toggle, key, title);
    t.value = scanner_.Long(tag) != 0 ? "1" : "0";
    return t;
  }

  SimScanner& scanner_;
  vd::pixkit::TagStore& tags_;
};

// Refused while a page is under way, as that page's raster is already fixed. SimSettings holds
// references into this scanner, so it lives only for this call.
pix_status SimScanner::ShowDialog(intptr_t owner, intptr_t mode) {
  (void)mode;
  if (current_) return PIX_ERR_SEQUENCE;
  SimSettings settings(*this);
  bool accepted = false;
  return RunSettingsDialog(settings, owner, accepted, preview_);
}

}  // namespace vd::scanner
