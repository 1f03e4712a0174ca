/*
 * Reads and changes the settings of the loaded scanner through driver tags, and turns the choices
 * of those tags into lists, codes and names. The driver holds the settings, so a function that has
 * to switch a tag to see what another one offers writes the old value back before it returns. An
 * image type travels as one 16-bit code, with samples and bits in the high byte and the dither or
 * text enhancement in the low one. ApplyScanTypeOnce and RestoreScanType form a pair around a scan
 * run, with the saved values kept by the caller.
 */
#include "vorta3/services/scanner/scan_settings.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/scanner/driver_tags.h"
#include "vorta3/services/scanner/pxn_scanner.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scanner_limits.h"

namespace vorta3 {

using vorta3::services::ChoiceCount;
using vorta3::services::ChoiceFlags;
using vorta3::services::ChoiceLong;
using vorta3::services::ChoiceRational;
using vorta3::services::ChoiceText;
using vorta3::services::DriverLoaded;
using vorta3::services::ScannerDriverHandle;
using vorta3::services::TagGetLong;
using vorta3::services::TagLongOr;
using vorta3::services::TagGetText;
using vorta3::services::TagSetLong;
using vorta3::services::TagSetText;

namespace {

const PixDrvHandle& Scanner() { return ScannerDriverHandle(); }


// Every listed choice of a tag (empty when the count cannot be read).
std::vector<intptr_t> ListedChoices(const PixDrvHandle& driver, uint16_t tag) {
  std::vector<intptr_t> out;
  uint16_t count = 0;
  if (ChoiceCount(driver, tag, count) < 0) return out;
  count = std::min(count, vorta3::services::kMaxTagChoices);
  for (uint16_t i = 0; i < count; ++i) {
    intptr_t v = 0;
    // A choice that cannot be read is left out, so a position in the result need not be the
    // driver's own choice number.
    if (ChoiceLong(driver, tag, static_cast<int16_t>(i), v) >= 0) out.push_back(v);
  }
  return out;
}

}  // namespace

// ---- current values ------------------------------------------------------------

uint16_t GetCurrentImageType() {
  WriteAppLog("GetCurrentImageType Start ");
  if (!DriverLoaded(Scanner())) return 0;
  const intptr_t samples = TagLongOr(Scanner(), TAG_SAMPLESPERPIXEL, 0);
  const intptr_t bits = TagLongOr(Scanner(), TAG_BITSPERSAMPLE, 0);
  uint16_t code = IMAGETYPE_BW;
  if (bits == 8 && samples == 3) {
    code = IMAGETYPE_COLOR24;
  } else if (bits == 8 && samples == 1) {
    code = IMAGETYPE_GRAY8;
  } else if (TagLongOr(Scanner(), TAG_TEXTENHANCE, 0) != 0) {
    // Text enhancement is tested before the dither, so it decides the code when both are on: mode
    // 2 gives the base code plus 2.
    code = static_cast<uint16_t>(IMAGETYPE_BW_TEXTENH + TagLongOr(Scanner(), TAG_ZEL_TEXTENHANCE_MODE, 0));
  } else {
    std::string dither;
    if (TagGetText(Scanner(), TAG_DITHER, dither, vorta3::services::kTagTextBytes) >= 0) {
      // The first dither choice is what 0x1100 sets; the localised "none" is
      // the name drivers of old gave it. Either one is the plain type.
      std::string first;
      const bool is_first = ChoiceText(Scanner(), TAG_DITHER, 0, first) >= 0 && first == dither;
      const char* none = GetLocalize().GetMessageText(57);
      // Any other dither gives the one dither code, so the answer does not say which pattern is
      // set; an unreadable dither leaves the plain type.
      code = (is_first || (none && dither == none)) ? IMAGETYPE_BW : IMAGETYPE_BW_DITHER;
    }
  }
  WriteAppLog("GetCurrentImageType End ");
  return code;
}

pix_status SetCurrentImageType(uint16_t code) {
  if (const int s = ScanMaybeLoad(); s < 0) return s;
  const PixDrvHandle& d = Scanner();
  const auto bilevel = [&](int16_t dither_choice) {
    TagSetLong(d, TAG_AUTOPAGETYPE, 0);
    TagSetLong(d, TAG_SAMPLESPERPIXEL, 1);
    pix_status s = TagSetLong(d, TAG_BITSPERSAMPLE, 1);
    std::string text;
    if (ChoiceText(d, TAG_DITHER, dither_choice, text) >= 0) s = TagSetText(d, TAG_DITHER, text);
    return s;
  };
  if (code == IMAGETYPE_BW || code == IMAGETYPE_BW_DITHER) {
    const pix_status s = bilevel(code == IMAGETYPE_BW ? 0 : 1);
    // Clearing text enhancement on a scanner that has none is no failure of
    // the black-and-white setting.
    const pix_status t = TagSetLong(d, TAG_TEXTENHANCE, 0);
    return t == PIX_ERR_TAG_UNKNOWN ? s : t;
  }
  if (code >= IMAGETYPE_BW_TEXTENH && code <= 0x17FF) {
    bilevel(0);
    TagSetLong(d, TAG_TEXTENHANCE, 1);
    // The distance from the base code is the mode, the reverse of what GetCurrentImageType adds:
    // base plus 3 writes 3.
    return TagSetLong(d, TAG_ZEL_TEXTENHANCE_MODE, code - IMAGETYPE_BW_TEXTENH);
  }
  TagSetLong(d, TAG_AUTOPAGETYPE, 0);
  const intptr_t samples = code == IMAGETYPE_COLOR24 ? 3 : 1;
  const intptr_t bits = (code == IMAGETYPE_COLOR24 || code == IMAGETYPE_GRAY8) ? 8 : 1;
  // Samples first: some scanners offer 8 bits only in a mode the samples choose.
  TagSetLong(d, TAG_SAMPLESPERPIXEL, samples);
  return TagSetLong(d, TAG_BITSPERSAMPLE, bits);
}

int GetCurrentResolution(const PixDrvHandle& driver) {
  std::string text;
  if (TagGetText(driver, TAG_XRESOLUTION, text, vorta3::services::kResolutionTextBytes) < 0) {
    // Drivers that keep the resolution as a number only.
    intptr_t v = 0;
    if (TagGetLong(driver, TAG_XRESOLUTION, v) < 0) return 0;
    return static_cast<int>(std::clamp<intptr_t>(v, 0, 65535));
  }
  int value = 0;
  for (char c : text) {
    // Reads the leading digits only: "300.00" gives 300, and a text that starts with another
    // character gives 0.
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Stopping here also keeps the next multiplication by 10 within an int.
    if (value > 65535) return 0;
  }
  return value;
}

pix_status SetCurrentResolution(int dpi) {
  return TagSetLong(Scanner(), TAG_XRESOLUTION, static_cast<uint16_t>(dpi));
}

uint16_t GetCurrentDropOut(const PixDrvHandle& driver) {
  intptr_t dropout = 0;
  if (TagGetLong(driver, TAG_DROPOUT, dropout) >= 0 && dropout != 0) return static_cast<uint16_t>(dropout);
  intptr_t enhance = 0;
  if (TagGetLong(driver, TAG_ZEL_COLOR_ENHANCE, enhance) < 0) return 0;
  // The two tags share one code range: 1 to 4 of this tag are reported as 5 to 8, so 2 becomes 6.
  // Other values pass unchanged.
  return static_cast<uint16_t>(enhance >= 1 && enhance <= 4 ? enhance + 4 : enhance);
}

pix_status SetCurrentDropOut(uint16_t code, intptr_t colour, intptr_t range) {
  const PixDrvHandle& d = Scanner();
  // Writes both tags on each call, the unused one as 0. GetCurrentDropOut looks at this one first,
  // so a value left here would hide a code from 5 to 8. Code 6 writes 0 here and 2 to the other.
  TagSetLong(d, TAG_DROPOUT, code >= 1 && code <= 4 ? code : 0);
  pix_status s = TagSetLong(d, TAG_ZEL_COLOR_ENHANCE, code >= 5 && code <= 8 ? code - 4 : 0);
  if (code == 4 || code == 8) {
    TagSetLong(d, TAG_CUSTOMDROPCOLOR, colour);
    s = TagSetLong(d, TAG_CUSTOMDROPRANGE, range);
  }
  return s;
}

pix_status SetCurrentBrightness(int value) {
  return TagSetLong(Scanner(), TAG_BRIGHTNESS, static_cast<uint16_t>(value));
}

pix_status SetCurrentDetectJobsep(int mode) {
  return TagSetLong(Scanner(), TAG_DETECTJOBSEP, static_cast<uint16_t>(mode));
}

pix_status SetDetectJobsepForPageSize(int mode, int page_size) {
  return SetCurrentDetectJobsep(page_size == 200 ? 0 : mode);
}

pix_status SetImprinterOn(bool on) { return TagSetLong(Scanner(), TAG_IMPRINTER, on ? 39 : 0); }

pix_status SetAutoNewFile(int mode) {
  const PixDrvHandle& d = Scanner();
  intptr_t auto_new = mode;
  intptr_t sheet = 0;
  // Both tags are written at the end whatever the mode, so the sheet setting of an earlier mode
  // does not stay on. Sheet mode writes 0 and 1, mode 2 writes 2 and 0.
  if (mode == kAutoNewFileSheet) {
    auto_new = 0;
    sheet = 1;
  } else if (mode == kAutoNewFileBarcode) {
    auto_new = 0;
    sheet = GetPxnScanner().IsLoadedSpecialScanner() ? 1 : 0;
  }
  TagSetLong(d, TAG_ZEL_AUTONEWFILE, auto_new);
  TagSetLong(d, TAG_SEPARATION5314, sheet);
  return 0;
}

int GetCurrentFeederFace(const PixDrvHandle& driver) {
  intptr_t face = 0;
  // A driver without this tag is judged by its scan type; -1 means that the type, duplex for
  // example, names no single face.
  if (TagGetLong(driver, TAG_FEEDERFACE, face) >= 0) return static_cast<int>(face);
  switch (TagLongOr(driver, TAG_SCANTYPE, PIX_SCANTYPE_DEVICE_DEFAULT)) {
    case PIX_SCANTYPE_FRONT:
    case PIX_SCANTYPE_FLATBED:
    case PIX_SCANTYPE_FEEDER_FRONT: return 0;
    case PIX_SCANTYPE_BACK: return 1;
    default: return -1;
  }
}

pix_status SetBarcodeMode(intptr_t mode) {
  const PixDrvHandle& d = Scanner();
  intptr_t current = 0;
  if (const pix_status s = TagGetLong(d, TAG_BARCODEMODE, current); s < 0) return s;
  if (current == mode) return 0;
  if (mode == 0) return TagSetLong(d, TAG_BARCODEMODE, 0);
  // A mode that is already on stays: with 1 set, a request for 2 changes nothing and still returns
  // 0.
  if (current != 0) return 0;
  const std::vector<intptr_t> choices = ListedChoices(d, TAG_BARCODEMODE);
  intptr_t value = mode;
  // A mode the scanner does not list is replaced by its first choice that is not 0: with choices 0
  // and 1, a request for 5 sets 1. With no such choice nothing is written.
  if (std::find(choices.begin(), choices.end(), mode) == choices.end()) {
    const auto it = std::find_if(choices.begin(), choices.end(), [](intptr_t c) { return c != 0; });
    if (it == choices.end()) return 0;
    value = *it;
  }
  TagSetLong(d, TAG_BARCODEMODE, value);
  return 0;
}

bool IsBinaryImage() {
  if (!DriverLoaded(Scanner())) return false;
  return TagLongOr(Scanner(), TAG_SAMPLESPERPIXEL, 0) * TagLongOr(Scanner(), TAG_BITSPERSAMPLE, 0) == 1;
}

// ---- capability tests ----------------------------------------------------------

bool HasTagChoiceOtherThan(const PixDrvHandle& driver, uint16_t tag, intptr_t value) {
  const std::vector<intptr_t> choices = ListedChoices(driver, tag);
  return std::any_of(choices.begin(), choices.end(), [&](intptr_t c) { return c != value; });
}

namespace {

// Whether `tag` offers a nonzero choice under some choice of `mode_tag`; the
// mode tag is put back.
bool HasChoiceForAnyMode(const PixDrvHandle& d, uint16_t tag, uint16_t mode_tag) {
  intptr_t saved = 0;
  if (TagGetLong(d, mode_tag, saved) < 0) return HasTagChoiceOtherThan(d, tag, 0);
  bool found = false;
  for (intptr_t mode : ListedChoices(d, mode_tag)) {
    if (TagSetLong(d, mode_tag, mode) < 0) continue;
    if (HasTagChoiceOtherThan(d, tag, 0)) {
      found = true;
      // Leaves the loop and not the function, so that the saved mode is still written back below.
      break;
    }
  }
  TagSetLong(d, mode_tag, saved);
  return found;
}

}  // namespace

bool IsJpegCompressionAvailable() {
  const std::vector<intptr_t> c = ListedChoices(Scanner(), TAG_COMPRESSION);
  return std::find(c.begin(), c.end(), PIX_COMPRESSION_JPEG) != c.end();
}

bool IsSupportedMultiStream() {
  intptr_t max = 0;
  return ChoiceLong(Scanner(), TAG_FRONTSTREAMS, PIX_CHOICE_MAX, max) >= 0 && max > 1;
}

bool IsSupportedBarcode() { return HasTagChoiceOtherThan(Scanner(), TAG_BARCODEMODE, 0); }
bool IsSupportedDeskew() { return HasTagChoiceOtherThan(Scanner(), TAG_DESKEW, 0); }
bool IsSupportedTag5314() { return HasTagChoiceOtherThan(Scanner(), TAG_SEPARATION5314, 0); }

bool IsSupportedImprinter() {
  return HasChoiceForAnyMode(Scanner(), TAG_IMPRINTER4204, TAG_IMPRINTERMODE) ||
         HasChoiceForAnyMode(Scanner(), TAG_IMPRINTER5335, TAG_IMPRINTERMODE);
}

// ---- choice lists -------------------------------------------------------------

pix_status GetImageTypeList(std::vector<uint16_t>& list) {
  if (const int s = ScanMaybeLoad(); s < 0) return s;
  const PixDrvHandle& d = Scanner();
  const intptr_t saved_samples = TagLongOr(d, TAG_SAMPLESPERPIXEL, 1);
  const intptr_t saved_bits = TagLongOr(d, TAG_BITSPERSAMPLE, 1);
  for (intptr_t samples : ListedChoices(d, TAG_SAMPLESPERPIXEL)) {
    // The samples are set before the bits are listed, since a scanner may offer other bit depths
    // for each; a refused value is skipped.
    if (TagSetLong(d, TAG_SAMPLESPERPIXEL, samples) < 0) continue;
    for (intptr_t bits : ListedChoices(d, TAG_BITSPERSAMPLE)) {
      if (samples < 0 || samples > 15 || bits < 0 || bits > 15) continue;
      // 3 samples of 8 bits give (3 * 16 + 8) * 256 = 0x3800, and 1 sample of 1 bit gives 0x1100.
      const uint16_t code = static_cast<uint16_t>((samples * 16 + bits) * 256);
      list.push_back(code);
      if (code != IMAGETYPE_BW) continue;
      uint16_t dithers = 0;
      // Choice 0 is the plain type already in the list, so counting starts at 1. The cap of 16
      // ends the dither codes at 0x110F.
      if (ChoiceCount(d, TAG_DITHER, dithers) >= 0)
        for (uint16_t k = 1; k < std::min<uint16_t>(dithers, 16); ++k)
          list.push_back(static_cast<uint16_t>(IMAGETYPE_BW + k));
      uint16_t modes = 0;
      if (ChoiceCount(d, TAG_ZEL_TEXTENHANCE_MODE, modes) < 0) {
        list.push_back(IMAGETYPE_BW_TEXTENH);
      } else {
        for (intptr_t m : ListedChoices(d, TAG_ZEL_TEXTENHANCE_MODE))
          if (m >= 0 && m <= 0x6EF) list.push_back(static_cast<uint16_t>(IMAGETYPE_BW_TEXTENH + m));
      }
    }
  }
  // Samples go back before the bits, because the bits on offer can depend on them.
  TagSetLong(d, TAG_SAMPLESPERPIXEL, saved_samples);
  TagSetLong(d, TAG_BITSPERSAMPLE, saved_bits);
  return 0;
}

pix_status GetResolutionList(std::vector<uint16_t>& list) {
  list.clear();
  if (const int s = ScanMaybeLoad(); s < 0) return s;
  const PixDrvHandle& d = Scanner();
  uint32_t flags = 0;
  if (ChoiceFlags(d, TAG_XRESOLUTION, flags) < 0) return 0;
  if (flags & PIX_CHOICE_RANGE) {
    PixRational min{}, max{}, step{};
    if (ChoiceRational(d, TAG_XRESOLUTION, PIX_CHOICE_MIN, min) < 0 ||
        ChoiceRational(d, TAG_XRESOLUTION, PIX_CHOICE_MAX, max) < 0 ||
        ChoiceRational(d, TAG_XRESOLUTION, PIX_CHOICE_STEP, step) < 0)
      return 0;
    if (min.denominator <= 0 || max.denominator <= 0 || step.denominator <= 0) return 0;
    int64_t lo = min.numerator, st = step.numerator;
    if (step.denominator != min.denominator) {
      lo = int64_t{min.numerator} * step.denominator;
      st = int64_t{step.numerator} * min.denominator;
    }
    const int64_t common = step.denominator != min.denominator
                               ? int64_t{min.denominator} * step.denominator
                               : min.denominator;
    // Compare in the common denominator; a step of 0 gives the minimum alone.
    const int64_t hi_scaled = int64_t{max.numerator} * common;
    // With 100/1, 300/1 and a step of 100/1 the common denominator is 1 and the loop lists 100,
    // 200 and 300. The size limit ends a range with a tiny step.
    for (int64_t v = lo; v * max.denominator <= hi_scaled && list.size() < vorta3::services::kMaxResolutionChoices;
         v += st) {
      if (v < 0 || v > 65535) break;
      list.push_back(static_cast<uint16_t>(v));
      if (st <= 0) break;
    }
  } else if (flags & PIX_CHOICE_LIST) {
    uint16_t count = 0;
    if (ChoiceCount(d, TAG_XRESOLUTION, count) < 0) return 0;
    for (uint16_t i = 0; i < std::min(count, vorta3::services::kMaxTagChoices); ++i) {
      // Drivers list resolutions as rationals or as whole numbers.
      PixRational r{};
      intptr_t whole = 0;
      if (ChoiceRational(d, TAG_XRESOLUTION, static_cast<int16_t>(i), r) >= 0)
        whole = r.numerator;
      else if (ChoiceLong(d, TAG_XRESOLUTION, static_cast<int16_t>(i), whole) < 0)
        continue;
      if (whole > 0 && whole <= 65535) list.push_back(static_cast<uint16_t>(whole));
    }
  }
  return 0;
}

pix_status GetDetectJobsepList(std::vector<uint16_t>& list) {
  list.clear();
  if (const int s = ScanMaybeLoad(); s < 0) return s;
  for (intptr_t c : ListedChoices(Scanner(), TAG_DETECTJOBSEP)) list.push_back(static_cast<uint16_t>(c));
  // With barcodes supported, an empty list, a list of 0 alone or any list of two becomes 0, 1, 2;
  // so 0 and 1 gain a 2, while a longer list stays as the driver gave it.
  if (IsSupportedBarcode() &&
      (list.empty() || (list.size() == 1 && list[0] == 0) || list.size() == 2))
    list = {0, 1, 2};
  return 0;
}

pix_status GetDropOutList(std::vector<uint16_t>& list) {
  list.clear();
  if (const int s = ScanMaybeLoad(); s < 0) return s;
  for (intptr_t c : ListedChoices(Scanner(), TAG_DROPOUT)) list.push_back(static_cast<uint16_t>(c));
  // Adds the offset of 4 that GetCurrentDropOut uses: choices 0, 1 and 2 add the codes 5 and 6.
  for (intptr_t c : ListedChoices(Scanner(), TAG_ZEL_COLOR_ENHANCE))
    if (c >= 1 && c <= 4) list.push_back(static_cast<uint16_t>(c + 4));
  return 0;
}

// A failed load returns its negative status; otherwise the result is the current mode. Entries are
// added to whatever the list already holds.
int GetAutoNewFileList(std::vector<uint16_t>& list) {
  if (const int s = ScanMaybeLoad(); s < 0) return s;
  if (GetPxnScanner().IsLoadedSpecialScanner()) {
    list.push_back(0);
    return 0;
  }
  const std::vector<intptr_t> choices = ListedChoices(Scanner(), TAG_ZEL_AUTONEWFILE);
  for (intptr_t c : choices) list.push_back(static_cast<uint16_t>(c));
  const intptr_t value = TagLongOr(Scanner(), TAG_ZEL_AUTONEWFILE, 0);
  int mode = 0;
  if (value >= 0 && value <= 2)
    mode = static_cast<int>(value);
  else if (!choices.empty())
    mode = static_cast<int>(choices.back());
  if (IsSupportedTag5314()) {
    list.push_back(kAutoNewFileSheet);
    // Sheet separation that is on overrides the mode read above. Barcode mode is only offered
    // below and does not alter the mode returned.
    if (TagLongOr(Scanner(), TAG_SEPARATION5314, 0) != 0) mode = kAutoNewFileSheet;
  }
  if (IsSupportedBarcode()) list.push_back(kAutoNewFileBarcode);
  return mode;
}

std::string GetAutoNewFileName(int mode) {
  int id = 0;
  switch (mode) {
    case 0: id = 245; break;
    case 1: id = 250; break;
    case 2: id = 251; break;
    case kAutoNewFileSheet: id = 824; break;
    case kAutoNewFileBarcode: id = 787; break;
    default:
      // The language file's text is a format: only its one number is filled in.
      return GetLocalize().FormatMessageText(825, {mode});
  }
  const char* text = GetLocalize().GetMessageText(id);
  return text ? text : "";
}

// ---- feeder ---------------------------------------------------------------------

pix_status GetFeederLoadedState(uint8_t& loaded) {
  const PixDrvHandle& d = Scanner();
  const intptr_t scan_type = TagLongOr(d, TAG_SCANTYPE, PIX_SCANTYPE_DEVICE_DEFAULT);
  // Starts at 0, so a failed read that gives no value leaves loaded at 0, and the error is the
  // result.
  intptr_t feeder = 0;
  const pix_status read = TagGetLong(d, TAG_FEEDER, feeder);
  loaded = 0;
  switch (feeder & (PIX_FEEDER_LOADED | PIX_FEEDER_PATHS)) {
    case PIX_FEEDER_LOADED | PIX_FEEDER_HAS_FEEDER:
      loaded = 1;
      break;
    case PIX_FEEDER_PATHS:
    case PIX_FEEDER_LOADED | PIX_FEEDER_PATHS:
      if (scan_type == PIX_SCANTYPE_FLATBED) {
        loaded = 0;
      } else if (scan_type != PIX_SCANTYPE_DEVICE_DEFAULT) {
        loaded = (feeder & PIX_FEEDER_LOADED) ? 1 : 0;
      } else if (feeder & PIX_FEEDER_LOADED) {
        // With both paths and the device's default scan type the flag alone does not settle it, so
        // the driver is asked. Only state 2 counts as loaded, and the status of this question is
        // returned instead of that of the tag.
        int32_t state = 0;
        const pix_status s = VorPixDrvPageLoaded(&ScannerDriverHandle(), 1, &state, true);
        loaded = state == 2 ? 1 : 0;
        return s;
      }
      break;
    default:
      break;
  }
  return read;
}

// ---- JPEG quality -----------------------------------------------------------------

int JpegQualityToLevel(int quality) {
  if (quality < 0 || quality > 100) quality = 75;
  // Upper end of each quality range, from level 10 down to -10.
  static constexpr std::array<int, 21> kUpper{10, 15, 20, 24, 28, 32, 36, 40, 44, 48, 52,
                                              56, 60, 64, 68, 72, 76, 80, 85, 90, 100};
  // Quality 50 stops at the bound 52, position 10, which is level 0; 80 stops at position 17,
  // level -7. A quality out of range was taken as 75 above and gives -6.
  for (size_t i = 0; i < kUpper.size(); ++i)
    if (quality <= kUpper[i]) return 10 - static_cast<int>(i);
  return -10;
}

bool& ZelFPackModuleLoadedFlag() {
  static bool loaded = false;
  return loaded;
}

pix_status SetJpegQuality(const PixDrvHandle& driver, int quality) {
  const bool is_scanner = driver.instance != nullptr && driver.instance == Scanner().instance;
  // The scanner itself with JPEG among its choices, or any driver once the module flag is set,
  // gets the plain quality; for the rest 80 is written as level -7.
  if ((is_scanner && IsJpegCompressionAvailable()) || ZelFPackModuleLoadedFlag())
    return TagSetLong(driver, TAG_JPEGQUALITY, quality);
  return TagSetLong(driver, TAG_JPEGQUALITY, JpegQualityToLevel(quality));
}

// ---- scan runs and output ----------------------------------------------------------

void ApplyScanTypeOnce(uint8_t& applied, uint8_t& changed, int scan_kind, intptr_t& saved_kind,
                       intptr_t& saved_blank_skip) {
  // A second call would save the blank skip written by the first one as if it were the original,
  // so nothing more happens until the caller resets the flag.
  if (applied) return;
  const PixDrvHandle& d = Scanner();
  if (scan_kind == 3) {
    changed = 1;
    saved_kind = TagLongOr(d, TAG_SCANKIND, 0);
    saved_blank_skip = TagLongOr(d, TAG_ZEL_BLANKSKIP, 0);
    // Saved kind 1 scans both sides, 2 scans the front with blank skip on, and any other the front
    // alone.
    TagSetLong(d, TAG_SCANTYPE, saved_kind == 1 ? PIX_SCANTYPE_DUPLEX : PIX_SCANTYPE_FEEDER_FRONT);
    TagSetLong(d, TAG_ZEL_BLANKSKIP, saved_kind == 2 ? 1 : 0);
  } else if (scan_kind == 4) {
    saved_kind = TagLongOr(d, TAG_SCANKIND, 0);
    changed = 1;
    TagSetLong(d, TAG_SCANTYPE, PIX_SCANTYPE_FLATBED);
  } else {
    changed = 0;
  }
  applied = 1;
}

void RestoreScanType(uint8_t changed, intptr_t saved_kind, intptr_t saved_blank_skip) {
  if (!changed) return;
  const PixDrvHandle& d = Scanner();
  TagSetLong(d, TAG_ZEL_BLANKSKIP, saved_blank_skip);
  // The earlier scan type was not saved; it goes back to the device default.
  TagSetLong(d, TAG_SCANTYPE, PIX_SCANTYPE_DEVICE_DEFAULT);
  TagSetLong(d, TAG_SCANKIND, saved_kind);
}

namespace {

int Swap24(int code) { return code == 2 ? 4 : code == 4 ? 2 : code; }

// 2, 3, 4 turned into the orientation codes of a rotated output; 7 otherwise.
int TurnCode(int code, int for2, int for4) {
  switch (code) {
    case 2: return for2;
    case 3: return 5;
    case 4: return for4;
    default: return 7;
  }
}

}  // namespace

int RotationToOrientation(bool face, int code, int split_mode) {
  // Without a split, 2 and 4 change places when face is false. With one, code 2 becomes 8 with
  // face true and 6 with it false, code 3 becomes 5 both ways, and code 1 becomes 7.
  if (split_mode == 0) return face ? code : Swap24(code);
  return face ? TurnCode(code, 8, 6) : TurnCode(code, 6, 8);
}

int RotationToOrientationBmp(bool face, int code, int32_t file_type) {
  // The sides are the other way round than in RotationToOrientation: here 2 and 4 change places
  // when face is true, and for BMP code 2 gives 6 with face true and 8 without.
  if (file_type != kFileTypeBmp) return face ? Swap24(code) : code;
  return face ? TurnCode(code, 6, 8) : TurnCode(code, 8, 6);
}

int32_t TagListGet(const TagValueList& list, int32_t tag) {
  // The count is limited to the eight entries that BuildSaveTagList fills, so a wrong count cannot
  // lead past them. A tag that is not in the list gives 0, the same as a stored 0.
  const int32_t n = std::clamp<int32_t>(list.count, 0, 8);
  for (int32_t i = 0; i < n; ++i)
    if (list.pairs[i].tag == tag) return list.pairs[i].value;
  return 0;
}

int32_t BuildSaveTagList(const PixDrvHandle& driver, TagValueList& list, int32_t compression) {
  const int32_t bits = static_cast<int32_t>(TagLongOr(driver, TAG_BITSPERSAMPLE, 0));
  const int32_t samples = static_cast<int32_t>(TagLongOr(driver, TAG_SAMPLESPERPIXEL, 0));
  int32_t photometric = 0;
  // Three samples give 6 with compression 7 and BGR with any other; one sample of 8 bits gives 1;
  // black and white, or tags that cannot be read, keep 0.
  if (samples == 3)
    photometric = compression == 7 ? 6 : PIX_PHOTOMETRIC_BGR;
  else if (samples == 1 && bits == 8)
    photometric = 1;
  list.count = 8;
  list.pairs[0] = {TAG_BITSPERSAMPLE, bits};
  list.pairs[1] = {TAG_COMPRESSION, compression};
  list.pairs[2] = {TAG_PLANARCONFIGURATION, 1};
  list.pairs[3] = {1688, 1};
  list.pairs[4] = {1687, 1};
  list.pairs[5] = {TAG_PHOTOMETRICINTERPRETATION, photometric};
  list.pairs[6] = {1685, 1};
  list.pairs[7] = {TAG_SAMPLESPERPIXEL, samples};
  return samples;
}

}  // namespace vorta3
