/*
 * Reads and writes the scan settings as tags of the driver in the scanner-driver handle, and asks
 * that driver about paper and page type. The driver is shared state: the stream chosen with
 * TAG_STREAM and the current pixel format stay set between calls, so code that probes with another
 * pixel format or imprinter mode puts the old one back. The page size, scan type and dither lists
 * first make sure of a driver through ScanMaybeLoad; the other functions here use the handle as
 * they find it. Installed callbacks and the last page type result live in function-local statics.
 */
#include "vorta3/services/scanner/scan_options.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/scanner/driver_tags.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/services/scanner/scanner_limits.h"

namespace vorta3 {

using vorta3::services::ChoiceCount;
using vorta3::services::ChoiceLong;
using vorta3::services::ChoiceText;
using vorta3::services::ScannerDriverHandle;
using vorta3::services::TagGetLong;
using vorta3::services::TagLongOr;
using vorta3::services::TagSetLong;
using vorta3::services::TagSetPointer;

namespace {

const PixDrvHandle& Scanner() { return ScannerDriverHandle(); }


// An entry whose text cannot be read is left out, so a position in the result can be lower than
// the driver's own choice index. A tag without a readable count gives an empty list.
std::vector<std::string> ChoiceTexts(uint16_t tag) {
  std::vector<std::string> out;
  uint16_t count = 0;
  if (ChoiceCount(Scanner(), tag, count) < 0) return out;
  for (uint16_t i = 0; i < std::min(count, vorta3::services::kMaxTagChoices); ++i) {
    std::string text;
    if (ChoiceText(Scanner(), tag, static_cast<int16_t>(i), text) >= 0) out.push_back(text);
  }
  return out;
}

std::vector<intptr_t> Choices(const PixDrvHandle& d, uint16_t tag) {
  std::vector<intptr_t> out;
  uint16_t count = 0;
  if (ChoiceCount(d, tag, count) < 0) return out;
  for (uint16_t i = 0; i < std::min(count, vorta3::services::kMaxTagChoices); ++i) {
    intptr_t v = 0;
    if (ChoiceLong(d, tag, static_cast<int16_t>(i), v) >= 0) out.push_back(v);
  }
  return out;
}

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts matter too: std::tolower is undefined for negative char values.
bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A missing text becomes an empty string, since a std::string must not be built from a null
// pointer.
std::string Text(int id) {
  const char* t = GetLocalize().GetMessageText(id);
  return t ? t : "";
}

ScanStopNotice& StopNotice() {
  static ScanStopNotice notice;
  return notice;
}

ClientQuestion& PaperQuestion() {
  static ClientQuestion question;
  return question;
}

ClientFileCheck& FileEditable() {
  static ClientFileCheck check;
  return check;
}

// False until GetDetectPageType has found a stream with detection on; each run of it overwrites
// the flag.
bool& DetectFlag() {
  static bool flag = false;
  return flag;
}

}  // namespace

// Tags that cannot be read come out as 0, so the structure is always filled. The status speaks for
// TAG_SCANOPTION alone.
pix_status GetScanOptions(ScanOptions& o) {
  const PixDrvHandle& d = Scanner();
  o.scan_type = TagLongOr(d, TAG_SCANTYPE, 0);
  o.blank_skip = TagLongOr(d, TAG_ZEL_BLANKSKIP, 0);
  o.scan_ahead = TagLongOr(d, TAG_SCANAHEAD, 0);
  o.deskew = TagLongOr(d, TAG_DESKEW, 0);
  intptr_t option = 0;
  const pix_status s = TagGetLong(d, TAG_SCANOPTION, option);
  o.option = s < 0 ? 0 : option;
  o.scan_kind = TagLongOr(d, TAG_SCANKIND, 0);
  return s;
}

// All six tags are tried even if one is refused; the status is that of the last, TAG_SCANKIND.
pix_status SetScanOptions(const ScanOptions& o) {
  const PixDrvHandle& d = Scanner();
  TagSetLong(d, TAG_SCANTYPE, o.scan_type);
  TagSetLong(d, TAG_ZEL_BLANKSKIP, o.blank_skip);
  TagSetLong(d, TAG_SCANAHEAD, o.scan_ahead);
  TagSetLong(d, TAG_DESKEW, o.deskew);
  TagSetLong(d, TAG_SCANOPTION, o.option);
  return TagSetLong(d, TAG_SCANKIND, o.scan_kind);
}

intptr_t GetBarcodeTag(const PixDrvHandle& d) { return TagLongOr(d, TAG_BARCODEMODE, 0); }
intptr_t GetImprinterTag4204(const PixDrvHandle& d) { return TagLongOr(d, TAG_IMPRINTER4204, 0); }
intptr_t GetImprinterTag5335(const PixDrvHandle& d) { return TagLongOr(d, TAG_IMPRINTER5335, 0); }
pix_status GetJpegQualityTag(intptr_t& value) { return TagGetLong(Scanner(), TAG_JPEGQUALITY, value); }
pix_status SetJpegQualityTag(intptr_t value) { return TagSetLong(Scanner(), TAG_JPEGQUALITY, value); }
bool IsFoldLargeSize() { return TagLongOr(Scanner(), TAG_ZEL_FOLDLARGESIZE, 0) == 1; }

// Asks about JPEG with one sample of 8 bits set for the moment, so the answer does not depend on
// the format in use. The answer is kept in a variable because the old format must be restored
// before returning.
bool IsSupportedJpegTransfer() {
  const PixDrvHandle& d = Scanner();
  const intptr_t samples = TagLongOr(d, TAG_SAMPLESPERPIXEL, 1), bits = TagLongOr(d, TAG_BITSPERSAMPLE, 1);
  TagSetLong(d, TAG_SAMPLESPERPIXEL, 1);
  TagSetLong(d, TAG_BITSPERSAMPLE, 8);
  const bool offered = IsJpegCompressionAvailable();
  TagSetLong(d, TAG_SAMPLESPERPIXEL, samples);
  TagSetLong(d, TAG_BITSPERSAMPLE, bits);
  return offered;
}

// Without a readable imprinter mode only the present state of the two imprinter tags counts.
// Otherwise each mode is selected in turn and the tags are read again under it, until one is
// nonzero.
bool IsImprinterActive(const PixDrvHandle& d) {
  const auto printing = [&] { return TagLongOr(d, TAG_IMPRINTER4204, 0) != 0 || TagLongOr(d, TAG_IMPRINTER5335, 0) != 0; };
  intptr_t saved = 0;
  if (TagGetLong(d, TAG_IMPRINTERMODE, saved) < 0) return printing();
  bool active = false;
  for (intptr_t mode : Choices(d, TAG_IMPRINTERMODE)) {
    if (TagSetLong(d, TAG_IMPRINTERMODE, mode) < 0) continue;
    if (printing()) {
      // Leaves the loop rather than the function, so that the saved mode is still restored below.
      active = true;
      break;
    }
  }
  TagSetLong(d, TAG_IMPRINTERMODE, saved);
  return active;
}

// True means the driver offers value, and out then still holds the fallback. Otherwise out becomes
// the first choice that differs from the fallback, if there is one: with choices 0, 2, 3, value 5
// and fallback 0, the result is false and out is 2.
bool FindTagChoice(uint16_t tag, intptr_t value, intptr_t fallback, intptr_t& out) {
  out = fallback;
  const std::vector<intptr_t> c = Choices(Scanner(), tag);
  if (std::find(c.begin(), c.end(), value) != c.end()) return true;
  const auto it = std::find_if(c.begin(), c.end(), [&](intptr_t v) { return v != fallback; });
  if (it != c.end()) out = *it;
  return false;
}

pix_status GetPageSizeList(std::vector<std::string>& list) {
  list.clear();
  if (const int s = ScanMaybeLoad(); s < 0) return s;
  list = ChoiceTexts(TAG_PAGESIZE);
  intptr_t probe = 0;
  const std::string automatic = Text(480);
  // Only whether the tag can be read matters here, not its value. The automatic entry is added
  // unless the driver already lists that text in any letter case.
  if (TagGetLong(Scanner(), TAG_PAGESIZELIST, probe) >= 0 &&
      std::none_of(list.begin(), list.end(), [&](const std::string& e) { return EqualNoCase(e, automatic); }))
    list.push_back(automatic);
  return 0;
}

pix_status GetScanTypeList(std::vector<std::string>& list) {
  list.clear();
  if (const int s = ScanMaybeLoad(); s < 0) return s;
  list = ChoiceTexts(TAG_SCANTYPE);
  intptr_t probe = 0;
  if (TagGetLong(Scanner(), TAG_ZEL_BLANKSKIP, probe) >= 0) list.push_back(Text(384));
  return 0;
}

// The dither choices are read with one sample of 1 bit set, then the previous pixel format is put
// back.
pix_status GetDitherList(std::vector<std::string>& list) {
  if (const int s = ScanMaybeLoad(); s < 0) return s;
  const PixDrvHandle& d = Scanner();
  const intptr_t samples = TagLongOr(d, TAG_SAMPLESPERPIXEL, 1), bits = TagLongOr(d, TAG_BITSPERSAMPLE, 1);
  TagSetLong(d, TAG_SAMPLESPERPIXEL, 1);
  TagSetLong(d, TAG_BITSPERSAMPLE, 1);
  for (auto& text : ChoiceTexts(TAG_DITHER)) list.push_back(std::move(text));
  TagSetLong(d, TAG_SAMPLESPERPIXEL, samples);
  TagSetLong(d, TAG_BITSPERSAMPLE, bits);
  return 0;
}

std::string GetImageTypeName(uint16_t code, bool short_form) {
  switch (code) {
    case 0x1111: return Text(short_form ? 698 : 382);
    case 0x1112: return Text(short_form ? 697 : 691);
    case 0x1113:
    case 0x1114: return Text(short_form ? 708 : 807);
    default: return Text(304);
  }
}

pix_status ResetMultiStream() {
  TagSetLong(Scanner(), TAG_FRONTSTREAMS, 1);
  return TagSetLong(Scanner(), TAG_BACKSTREAMS, 1);
}

// Settings 0 and 1 go to streams 1 and 2, settings 2 and 3 to streams -1 and -2. Use[1] and Use[3]
// decide about the second stream of each side; the first streams are set in any case.
pix_status SetMultiStream(const MultiStreamSetting& m) {
  const PixDrvHandle& d = Scanner();
  const bool second = m.Use[1] != 0, back_second = m.Use[3] != 0;
  TagSetLong(d, TAG_FRONTSTREAMS, second ? 2 : 1);
  TagSetLong(d, TAG_BACKSTREAMS, back_second ? 2 : 1);
  const auto stream = [&](int16_t number, std::size_t at) {
    // The stream must be selected first, as the setters below are given no stream number.
    TagSetLong(d, TAG_STREAM, number);
    SetCurrentImageType(m.Mode[at]);
    SetCurrentResolution(m.Dpi[at]);
    SetCurrentDropOut(m.Drop[at], m.Drop_RGB[at], m.Drop_RANGE[at]);
  };
  stream(1, 0);
  if (second) stream(2, 1);
  stream(-1, 2);
  if (back_second) stream(-2, 3);
  // Leaves stream 1 selected for later tag calls; the returned status is that of this step only.
  return TagSetLong(d, TAG_STREAM, 1);
}

// The requested compression goes to the first stream of a side, and the quality is used for JPEG
// only. The streams with negative numbers are touched only when the scan type is duplex.
pix_status SetStreamCompression(int compression, int jpeg_quality) {
  const PixDrvHandle& d = Scanner();
  const auto primary = [&](int16_t stream) {
    TagSetLong(d, TAG_STREAM, stream);
    if (compression == PIX_COMPRESSION_JPEG) {
      TagSetLong(d, TAG_COMPRESSION, PIX_COMPRESSION_JPEG);
      SetJpegQuality(d, jpeg_quality);
    } else {
      TagSetLong(d, TAG_COMPRESSION, PIX_COMPRESSION_NONE);
    }
  };
  // The second stream of a side is always black and white, uncompressed.
  const auto secondary = [&](int16_t stream) {
    TagSetLong(d, TAG_STREAM, stream);
    TagSetLong(d, TAG_COMPRESSION, PIX_COMPRESSION_NONE);
    TagSetLong(d, TAG_SAMPLESPERPIXEL, 1);
    TagSetLong(d, TAG_BITSPERSAMPLE, 1);
  };
  primary(1);
  secondary(2);
  if (TagLongOr(d, TAG_SCANTYPE, PIX_SCANTYPE_DEVICE_DEFAULT) == PIX_SCANTYPE_DUPLEX) {
    primary(-1);
    secondary(-2);
  }
  return TagSetLong(d, TAG_STREAM, 1);
}

// The status returned is that of handing over the record, kept before the two clean-up calls so
// that they cannot replace it.
pix_status SetStreamTag1883(intptr_t value, int16_t stream, const char* text) {
  const PixDrvHandle& d = Scanner();
  TagSetLong(d, TAG_STREAM, stream);
  // The record lives for the call; the driver copies what it keeps.
  struct Record {
    int32_t size;
    int32_t value;
    const char* text;
    int32_t one;
    int32_t zero;
  } record{20, static_cast<int32_t>(value), text, 1, 0};
  const pix_status s = TagSetPointer(d, TAG_CUSTOMCOLOR_RECORD, &record);
  // No address of this call's record may stay behind in the driver.
  TagSetPointer(d, TAG_CUSTOMCOLOR_RECORD, nullptr);
  TagSetLong(d, TAG_STREAM, 0);
  return s;
}

// The arguments are added as numbers, so they should be 0 or 1. Duplex with 1 and 0 gives 1 + 0 +
// 2 = 3; any other scan type with 1 gives 2 and ignores the back argument.
int NextPageNumberForScanType(int use_second_stream, int use_back_second_stream) {
  if (TagLongOr(Scanner(), TAG_SCANTYPE, PIX_SCANTYPE_DEVICE_DEFAULT) == PIX_SCANTYPE_DUPLEX) return use_second_stream + use_back_second_stream + 2;
  return use_second_stream + 1;
}

void SetScanStopNotice(ScanStopNotice notice) { StopNotice() = std::move(notice); }

// The notice runs before the driver gets the stop message, and the stop is sent with or without a
// notice installed.
pix_status StopScanDriver() {
  if (StopNotice()) StopNotice()();
  return VorPixDrvSend(&ScannerDriverHandle(), PIXMSG_DRVSTOP, 0, 0);
}

void SetClientPaperQuestion(ClientQuestion question) { PaperQuestion() = std::move(question); }

void SetClientFileEditable(ClientFileCheck check) { FileEditable() = std::move(check); }

// Besides error codes, 0 means the scan type is set explicitly, 1 that the batch is done or
// missing paper is accepted, 2 that the user goes on without paper, and -1 that he does not. 3 and
// 4 both mean the device default scan type, with and without the paper query. The driver is asked
// about paper only when check is 1.
int CheckPageLoaded(bool no_paper_accepted, int check) {
  const PixDrvHandle& d = Scanner();
  if (check == 1) {
    int32_t state = 0;
    const pix_status s = VorPixDrvPageLoaded(&ScannerDriverHandle(), 1, &state, true);
    if (s < 0) {
      const int32_t code = VorPixCheckError(&d, s, nullptr, 0);
      // A client whose batch cannot go on into its file learns why it ended.
      if (IsAPIMode() && FileEditable() && !FileEditable()()) return code;
      // The query reports the end of the batch: it ends as done.
      if (code == PIX_ERR_NO_MORE_PAGES || code == PIX_ERR_END_OF_BATCH || code == PIX_ERR_PAPER_OUT ||
          code == PIX_ERR_FEEDER_EMPTY)
        return 1;
      return code;
    }
    if (state != 2) {
      if (no_paper_accepted) return 1;
      // A client is asked through its callback instead of a message box; with no callback
      // installed the answer counts as no.
      if (IsAPIMode()) return PaperQuestion() && PaperQuestion()(589) == 1 ? 2 : -1;
      return GetMessageBoxPort().Show(nullptr, Text(589), "", MB_YESNO) == IDYES ? 2 : -1;
    }
  } else if (no_paper_accepted) {
    return 1;
  }
  intptr_t scan_type = PIX_SCANTYPE_DEVICE_DEFAULT;
  TagGetLong(d, TAG_SCANTYPE, scan_type);
  if (scan_type != PIX_SCANTYPE_DEVICE_DEFAULT) return 0;
  return check == 1 ? 3 : 4;
}

bool GetDetectPageType() {
  WriteAppLog("GetDetectPageType");
  const PixDrvHandle& d = Scanner();
  intptr_t value = 0;
  // Stream 1 has to answer, or detection counts as off. The further streams are optional: one that
  // cannot be selected or read is passed over.
  if (TagSetLong(d, TAG_STREAM, 1) < 0 || TagGetLong(d, TAG_AUTOPAGETYPE, value) < 0) {
    DetectFlag() = false;
    return false;
  }
  bool found = value == 1;
  for (int16_t stream : {int16_t{2}, int16_t{-1}, int16_t{-2}}) {
    if (found) break;
    if (TagSetLong(d, TAG_STREAM, stream) >= 0 && TagGetLong(d, TAG_AUTOPAGETYPE, value) >= 0) found = value == 1;
  }
  // The search may have ended on another stream, so stream 1 is selected again.
  TagSetLong(d, TAG_STREAM, 1);
  DetectFlag() = found;
  return found;
}

bool GetDetectPageTypeFlag() { return DetectFlag(); }

}  // namespace vorta3
