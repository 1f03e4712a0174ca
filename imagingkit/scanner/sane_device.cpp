/*
 * Presents one SANE device as a set of tags and delivers its pages as lines of pixels. Opening it
 * turns the device's options into tags with their choices; ApplySettings later sends the tags back
 * to the options, and TagsFromOptions goes the other way after the dialog or after stored options
 * were loaded. A page runs through StartPage, ReadData until it gives zero bytes, then EndPage.
 * `reader_` exists while a page is being read and `batch_open_` holds from a good start until
 * EndBatch; while either is set, the dialog and the storing of options keep off the device.
 */
#include "imagingkit/scanner/sane_device.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "imagingkit/scanner/device_settings.h"
#include "imagingkit/scanner/sane_settings.h"
#include "imagingkit/scanner/scanner_limits.h"
#include "imagingkit/scanner/scanner_status.h"

namespace vd::scanner {
namespace {

using vd::pixkit::TagStore;

// Compared with the backend's mode texts exactly, case included; a mode spelled otherwise adds no
// choice to the tags.
constexpr const char* kLineart = "Lineart";
constexpr const char* kHalftone = "Halftone";
constexpr const char* kGray = "Gray";
constexpr const char* kColor = "Color";

// Resolutions offered when a backend gives a fine-grained range (quant 1 from
// 1 to 1200 would make a choice list of 1200 entries).
constexpr std::array<int, 10> kCommonResolutions{75, 100, 150, 200, 240, 300, 400, 600, 800, 1200};
// A range with more steps than this is offered as common resolutions: 1 to 1200 by 1 has 1199
// steps and is replaced, 100 to 1200 by 100 has 11 and stays a range.
constexpr int kMaxRangeSteps = 32;

// Page-size presets of tag 1294 (value, name, millimetres); 0 leaves the
// scan area as the device has it.
struct PagePreset {
  int value;
  const char* name;
  double width_mm, length_mm;
};
constexpr std::array<PagePreset, 6> kPresets{{
    {0, "Device default", 0, 0},
    {1, "A4", 210, 297},
    {2, "A5", 148, 210},
    {3, "B5", 182, 257},
    {4, "Letter", 215.9, 279.4},
    {5, "Legal", 215.9, 355.6},
}};

bool Has(const std::vector<std::string>& list, const char* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
           // tolower is undefined for negative values, which a plain char can hold for bytes above
           // 127, hence the casts.
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         }) != text.end();
}

// SANE_TYPE_FIXED words carry 16 fraction bits, so 1.5 is stored as 98304; other words are plain
// integers. Each number read from an option needs that option's type to be understood.
double WordToDouble(SANE_Word w, SANE_Value_Type type) {
  return type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
}
// For integer options the value is rounded to the nearest: 299.7 becomes 300.
SANE_Word DoubleToWord(double v, SANE_Value_Type type) {
  return type == SANE_TYPE_FIXED ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
}

}  // namespace

std::string SaneDriverName(const std::string& sane_name) { return "sane:" + sane_name; }

std::unique_ptr<SaneDevice> SaneDevice::Open(const std::string& sane_name, pix_status& status) {
  SANE_Status sane_status = SANE_STATUS_GOOD;
  auto session = SaneSession::Acquire(sane_status);
  if (!session) {
    status = SaneStatusToPix(sane_status, false);
    return nullptr;
  }
  // The device list serves only to find a readable name. A device missing from it can still be
  // opened and then shows its SANE name.
  std::string vendor_text = sane_name;
  std::vector<SaneDeviceInfo> devices;
  if (session->ListDevices(false, devices) == SANE_STATUS_GOOD) {
    for (const auto& d : devices) {
      if (d.name == sane_name) vendor_text = d.vendor + " " + d.model;
    }
  }
  auto handle = SaneHandle::Open(session, sane_name, sane_status);
  if (!handle) {
    // SANE answers an unknown device name with SANE_STATUS_INVAL, so here that means the device
    // was not found.
    status = sane_status == SANE_STATUS_INVAL ? PIX_ERR_NOTFOUND : SaneStatusToPix(sane_status, false);
    return nullptr;
  }
  status = PIX_OK;
  return std::unique_ptr<SaneDevice>(new SaneDevice(std::move(handle), std::move(vendor_text)));
}

SaneDevice::SaneDevice(std::unique_ptr<SaneHandle> handle, std::string vendor_text)
    : handle_(std::move(handle)), vendor_text_(std::move(vendor_text)) {
  DefineTags();
}

// The destructor's body runs before the members are destroyed, so the handle still exists while a
// page or batch is being ended.
SaneDevice::~SaneDevice() { Cancel(); }

// Besides the tags this fills `modes_`, `resolutions_`, `scan_types_` and `opened_source_`, which
// ApplySettings and TagsFromOptions look things up in later. Samples and bits must be defined
// before UpdatePhotometric is called, as it works from them.
void SaneDevice::DefineTags() {
  TagStore& t = tags_;
  SaneHandle& h = *handle_;
  // Image type from "mode" and "depth".
  h.TextChoices("mode", modes_);
  SaneNumberChoices depths;
  const bool depth_list = h.NumberChoices("depth", depths) == SANE_STATUS_GOOD && !depths.is_range;
  // Grey with a depth of 1 also gives one-bit pages, so 1 bit is offered even when the device has
  // neither Lineart nor Halftone.
  const bool grey_1bit = depth_list && std::count(depths.list.begin(), depths.list.end(), 1) > 0;
  std::vector<intptr_t> samples{1}, bits;
  if (Has(modes_, kColor)) samples.push_back(3);
  if (Has(modes_, kLineart) || Has(modes_, kHalftone) || (Has(modes_, kGray) && grey_1bit)) {
    bits.push_back(1);
  }
  if (Has(modes_, kGray) || Has(modes_, kColor)) bits.push_back(8);
  // Keeps the choice list from being empty when no known mode was found.
  if (bits.empty()) bits.push_back(8);
  std::string mode;
  h.GetText("mode", mode);
  SANE_Word depth = 8;
  h.GetWord("depth", depth);
  t.DefineLong(TAG_SAMPLESPERPIXEL, mode == kColor ? 3 : 1);
  t.SetChoiceList(TAG_SAMPLESPERPIXEL, samples);
  t.DefineLong(TAG_BITSPERSAMPLE, (mode == kLineart || mode == kHalftone || depth == 1) ? 1 : 8);
  t.SetChoiceList(TAG_BITSPERSAMPLE, bits);
  std::vector<std::string> dithers;
  for (const char* m : {kLineart, kHalftone}) {
    if (Has(modes_, m)) dithers.emplace_back(m);
  }
  if (!dithers.empty()) {
    t.DefineText(TAG_DITHER, dithers.front());
    t.SetChoiceTexts(TAG_DITHER, dithers);
  }
  t.DefineLong(TAG_COMPRESSION, PIX_COMPRESSION_NONE);
  t.SetChoiceList(TAG_COMPRESSION, {PIX_COMPRESSION_NONE});

  // Resolution.
  SaneNumberChoices res;
  if (h.NumberChoices("resolution", res) == SANE_STATUS_GOOD) {
    const SANE_Value_Type type = h.OptionType("resolution");
    std::vector<intptr_t> dpis;
    intptr_t lo = 0, hi = 0, step = 0;
    if (res.is_range) {
      lo = std::lround(WordToDouble(res.min, type));
      hi = std::lround(WordToDouble(res.max, type));
      // SANE uses a quant of 0 for a range without steps; at least 1 keeps the division below from
      // dividing by zero.
      step = std::max<intptr_t>(1, std::lround(WordToDouble(res.quant, type)));
      // A fine range that holds none of the common values, such as 1 to 50, leaves `dpis` empty
      // and is offered as a range after all.
      if (hi >= lo && (hi - lo) / step > kMaxRangeSteps) {
        for (int d : kCommonResolutions) {
          if (d >= lo && d <= hi) dpis.push_back(d);
        }
      }
    } else {
      for (SANE_Word w : res.list) dpis.push_back(std::lround(WordToDouble(w, type)));
    }
    SANE_Word current = 0;
    h.GetWord("resolution", current);
    intptr_t now = std::lround(WordToDouble(current, type));
    // Stays empty when the tags take a range; TagsFromOptions tells the two cases apart by this.
    resolutions_ = dpis;
    for (uint16_t tag : {TAG_XRESOLUTION, TAG_YRESOLUTION}) {
      if (!dpis.empty()) {
        // A device standing at 50 starts at 75. Of two equally near common values min_element
        // keeps the first, so 125 gives 100. The second tag then finds `now` already in the list.
        if (std::find(dpis.begin(), dpis.end(), now) == dpis.end()) {
          // Start at the common choice nearest to the device's own value.
          now = *std::min_element(dpis.begin(), dpis.end(), [&](intptr_t a, intptr_t b) {
            return std::abs(a - now) < std::abs(b - now);
          });
        }
        t.DefineLong(tag, now);
        t.SetChoiceList(tag, dpis);
      } else {
        t.DefineLong(tag, std::clamp(now, lo, hi));
        t.SetChoiceRange(tag, lo, hi, step);
      }
    }
  }

  // Brightness and contrast on the kit's 1..255 scale.
  for (const auto& [tag, option] : {std::pair{TAG_BRIGHTNESS, "brightness"},
                                    std::pair{TAG_CONTRAST, "contrast"}}) {
    SaneNumberChoices range;
    if (h.NumberChoices(option, range) == SANE_STATUS_GOOD && range.is_range) {
      // The tag starts at neutral whatever the option holds now; left alone, it sends the middle
      // of the option's range.
      t.DefineLong(tag, 128);
      t.SetChoiceRange(tag, 1, 255, 1);
    }
  }

  // Page size presets over the scan area (millimetres).
  SaneNumberChoices br_x, br_y;
  // The presets are in millimetres, so a device that measures its area in pixels gets no page size
  // tag.
  if (h.OptionUnit("br-x") == SANE_UNIT_MM && h.NumberChoices("br-x", br_x) == SANE_STATUS_GOOD &&
      h.NumberChoices("br-y", br_y) == SANE_STATUS_GOOD && br_x.is_range && br_y.is_range) {
    const SANE_Value_Type type = h.OptionType("br-x");
    const double max_w = WordToDouble(br_x.max, type), max_h = WordToDouble(br_y.max, type);
    std::vector<intptr_t> values;
    std::vector<std::string> names;
    for (const auto& p : kPresets) {
      // Half a millimetre of tolerance allows for areas given slightly short. On a 215 x 297 area
      // A4 stays, while Letter, 215.9 wide, exceeds 215.5 and is left out.
      if (p.value != 0 && (p.width_mm > max_w + 0.5 || p.length_mm > max_h + 0.5)) continue;
      values.push_back(p.value);
      names.emplace_back(p.name);
    }
    t.DefineLong(TAG_PAGESIZE, 0);
    t.SetChoiceList(TAG_PAGESIZE, values);
    t.SetChoiceTexts(TAG_PAGESIZE, names);
  }

  // Scan type from the sources.
  h.TextChoices("source", sources_);
  h.GetText("source", opened_source_);
  // The device default must stay the first entry: TagsFromOptions replaces the source of `front()`
  // when the dialog picks one that has no scan type.
  scan_types_.push_back({PIX_SCANTYPE_DEVICE_DEFAULT, opened_source_});
  for (const auto& s : sources_) {
    int value = -1;
    // Duplex is tested first because a name like "ADF Duplex" also contains "adf" and would
    // otherwise count as front only.
    if (ContainsNoCase(s, "duplex")) value = PIX_SCANTYPE_DUPLEX;
    else if (ContainsNoCase(s, "flatbed")) value = PIX_SCANTYPE_FLATBED;
    else if (ContainsNoCase(s, "adf") || ContainsNoCase(s, "feeder") ||
             ContainsNoCase(s, "document")) value = PIX_SCANTYPE_FRONT;
    const bool taken = std::any_of(scan_types_.begin(), scan_types_.end(),
                                   [&](const auto& st) { return st.first == value; });
    // The first source of each type wins: with "ADF" and "Document Feeder" only "ADF" gets an
    // entry. A source that matched no word keeps -1 and gets none.
    if (value >= 0 && !taken) scan_types_.push_back({value, s});
  }
  std::vector<intptr_t> types;
  std::vector<std::string> type_names;
  for (const auto& [value, source] : scan_types_) {
    types.push_back(value);
    type_names.push_back(value == PIX_SCANTYPE_DEVICE_DEFAULT ? "Device default" : source);
  }
  t.DefineLong(TAG_SCANTYPE, 0);
  t.SetChoiceList(TAG_SCANTYPE, types);
  t.SetChoiceTexts(TAG_SCANTYPE, type_names);

  // What the current settings deliver, for the automatic pipe.
  t.DefineLong(TAG_PHOTOMETRICINTERPRETATION, PIX_PHOTOMETRIC_BLACK_IS_ZERO);
  t.SetReadOnly(TAG_PHOTOMETRICINTERPRETATION, true);
  UpdatePhotometric();

  // The paper paths come from the sources. Whether a sheet waits cannot be
  // asked of SANE before a scan: a device with a feeder says "loaded" and
  // the scan itself reports the feeder running empty, so a batch goes on
  // sheet after sheet instead of stopping after the first.
  intptr_t feeder = 0;
  // Sources "Flatbed" and "ADF" give the flatbed and feeder bits and, through the feeder, the
  // loaded bit; "Flatbed" alone gives just the first.
  for (const auto& [value, source] : scan_types_) {
    if (value == PIX_SCANTYPE_FLATBED) feeder |= PIX_FEEDER_HAS_FLATBED;
    if (value == PIX_SCANTYPE_FRONT || value == PIX_SCANTYPE_DUPLEX) feeder |= PIX_FEEDER_HAS_FEEDER;
  }
  if (feeder & PIX_FEEDER_HAS_FEEDER) feeder |= PIX_FEEDER_LOADED;
  t.DefineLong(TAG_FEEDER, feeder);
  t.SetReadOnly(TAG_FEEDER, true);
  t.DefineText(TAG_SCANNERID, vendor_text_);
  t.SetReadOnly(TAG_SCANNERID, true);
  // Both stay 0 until StartPage learns the size of a real page.
  for (uint16_t tag : {TAG_IMAGEWIDTH, TAG_IMAGELENGTH}) {
    t.DefineLong(tag, 0);
    t.SetReadOnly(tag, true);
  }
  t.DefineText(kTagSaneOptions, "");
}

// Takes the values from the device, not from the tags, so callers first bring the device up to
// date through ApplySettings or the dialog.
void SaneDevice::StoreOptions() {
  SaneSettings settings(*handle_, vendor_text_);
  tags_.StoreText(kTagSaneOptions, EncodeValues(CurrentValues(settings)));
}

void SaneDevice::ApplyStoredOptions() {
  std::string text;
  if (tags_.GetText(kTagSaneOptions, text) < 0 || text.empty()) return;
  SaneSettings settings(*handle_, vendor_text_);
  ApplyValues(settings, DecodeValues(text, kMaxSaneOptions));
}

// Reads back what the device really holds, the reverse of ApplySettings. A tag whose option the
// device lacks or cannot read keeps its value, so the two methods must agree on how values are
// converted.
void SaneDevice::TagsFromOptions() {
  SaneHandle& h = *handle_;
  std::string mode;
  if (h.GetText("mode", mode) == SANE_STATUS_GOOD) {
    SANE_Word depth = 8;
    h.GetWord("depth", depth);
    if (mode == kColor) {
      tags_.StoreLong(TAG_SAMPLESPERPIXEL, 0, 3);
      tags_.StoreLong(TAG_BITSPERSAMPLE, 0, 8);
    } else if (mode == kLineart || mode == kHalftone) {
      tags_.StoreLong(TAG_SAMPLESPERPIXEL, 0, 1);
      tags_.StoreLong(TAG_BITSPERSAMPLE, 0, 1);
      // The dither tag has to follow, since ApplySettings picks the one-bit mode by it and would
      // otherwise switch from Halftone back to Lineart.
      if (tags_.IsDefined(TAG_DITHER)) tags_.StoreText(TAG_DITHER, mode);
    } else if (mode == kGray) {
      tags_.StoreLong(TAG_SAMPLESPERPIXEL, 0, 1);
      tags_.StoreLong(TAG_BITSPERSAMPLE, 0, depth == 1 ? 1 : 8);
    }
  }
  SANE_Word word = 0;
  if (h.GetWord("resolution", word) == SANE_STATUS_GOOD) {
    const intptr_t dpi = std::lround(WordToDouble(word, h.OptionType("resolution")));
    // An empty list means the tag takes a range and needs no new choice. Among the common values a
    // new one lands in its sorted place: 350 goes between 300 and 400.
    if (!resolutions_.empty() && std::find(resolutions_.begin(), resolutions_.end(), dpi) == resolutions_.end()) {
      // A resolution the dialog chose between the common ones becomes a choice.
      resolutions_.insert(std::upper_bound(resolutions_.begin(), resolutions_.end(), dpi), dpi);
      tags_.SetChoiceList(TAG_XRESOLUTION, resolutions_);
      tags_.SetChoiceList(TAG_YRESOLUTION, resolutions_);
    }
    tags_.StoreLong(TAG_XRESOLUTION, 0, dpi);
    tags_.StoreLong(TAG_YRESOLUTION, 0, dpi);
  }
  for (const auto& [tag, option] : {std::pair{TAG_BRIGHTNESS, "brightness"},
                                    std::pair{TAG_CONTRAST, "contrast"}}) {
    SaneNumberChoices range;
    if (!tags_.IsDefined(tag) || h.NumberChoices(option, range) != SANE_STATUS_GOOD ||
        !range.is_range || h.GetWord(option, word) != SANE_STATUS_GOOD) {
      continue;
    }
    const SANE_Value_Type type = h.OptionType(option);
    const double lo = WordToDouble(range.min, type), hi = WordToDouble(range.max, type);
    const double mid = (lo + hi) / 2;
    // Undoes the scaling of ApplySettings. On a range of -100 to 100 the value 50 gives k = 0.5
    // and 128 + 63.5, rounded to 192. A range of a single value has no width to divide by and
    // gives the neutral 128.
    const double k = hi > mid ? (WordToDouble(word, type) - mid) / (hi - mid) : 0.0;
    tags_.StoreLong(tag, 0, std::clamp<intptr_t>(std::lround(128 + k * 127), 1, 255));
  }
  if (tags_.IsDefined(TAG_PAGESIZE)) {
    // A preset when the area is one, else the area stays as the dialog set it.
    const SANE_Value_Type type = h.OptionType("br-x");
    double area[4] = {};
    bool known = true;
    const char* const corners[4] = {"tl-x", "tl-y", "br-x", "br-y"};
    for (int i = 0; i < 4; ++i) {
      // One corner that cannot be read makes `known` false for good, and the area is then not
      // compared with the presets.
      known = known && h.GetWord(corners[i], word) == SANE_STATUS_GOOD;
      area[i] = WordToDouble(word, type);
    }
    SaneNumberChoices br_x, br_y;
    intptr_t preset = 0;
    if (known && std::abs(area[0]) < 0.5 && std::abs(area[1]) < 0.5 &&
        h.NumberChoices("br-x", br_x) == SANE_STATUS_GOOD &&
        h.NumberChoices("br-y", br_y) == SANE_STATUS_GOOD) {
      uint16_t count = 0;
      tags_.ChoiceCount(TAG_PAGESIZE, count);
      for (int16_t i = 0; i < static_cast<int16_t>(count); ++i) {
        intptr_t value = 0;
        // Value 0 is the device default, which has no size to compare.
        if (tags_.ChoiceLong(TAG_PAGESIZE, i, value) < 0 || value == 0) continue;
        for (const auto& p : kPresets) {
          if (p.value != value) continue;
          // Cut to the scan area just as ApplySettings does it. A4 on a 215 x 296.8 area was sent
          // as 210 x 296.8 and must still be recognised as A4.
          const double w = std::min(WordToDouble(br_x.max, type), p.width_mm);
          const double l = std::min(WordToDouble(br_y.max, type), p.length_mm);
          if (std::abs(area[2] - w) < 0.5 && std::abs(area[3] - l) < 0.5) preset = value;
        }
      }
    }
    // With 0 stored, ApplySettings leaves the corners alone, and an area drawn in the dialog comes
    // back through the stored options.
    tags_.StoreLong(TAG_PAGESIZE, 0, preset);
  }
  std::string source;
  if (h.GetText("source", source) == SANE_STATUS_GOOD && !source.empty()) {
    intptr_t scan_type = -1;
    for (const auto& [value, name] : scan_types_) {
      // The default entry is passed over because it can name the same source as a typed entry, and
      // the typed one should be chosen.
      if (name == source && value != PIX_SCANTYPE_DEVICE_DEFAULT) scan_type = value;
    }
    if (scan_type < 0) {
      // A source without a scan type of its own becomes the device default.
      scan_types_.front().second = source;
      scan_type = PIX_SCANTYPE_DEVICE_DEFAULT;
    }
    tags_.StoreLong(TAG_SCANTYPE, 0, scan_type);
  }
  UpdatePhotometric();
}

pix_status SaneDevice::ShowDialog(intptr_t owner, intptr_t mode) {
  (void)mode;
  // The dialog changes options on the device, so it is refused while a page or a batch is under
  // way.
  if (reader_ || batch_open_) return PIX_ERR_SEQUENCE;
  // The dialog starts from what the tags ask for.
  if (const pix_status s = ApplySettings(); s < 0) return s;
  SaneSettings settings(*handle_, vendor_text_);
  bool accepted = false;
  if (const pix_status s = RunSettingsDialog(settings, owner, accepted, preview_); s < 0) return s;
  // After a cancel neither the tags nor the stored options change, so the next batch asks for the
  // same as before.
  if (accepted) {
    TagsFromOptions();
    StoreOptions();
  }
  return PIX_OK;
}

void SaneDevice::BeforeTagsSaved() {
  // The tags and the options go into the file alike, so that either read
  // back gives the other.
  if (reader_ || batch_open_) return;
  // If the device refuses a value, the options text stays as it was instead of recording a
  // half-applied state.
  if (ApplySettings() >= 0) StoreOptions();
}

// Must match what StartPage reports for a real page: three samples come out as blue, green, red,
// and in SANE's one-bit data 0 is white.
void SaneDevice::UpdatePhotometric() {
  intptr_t samples = 1, bits = 8;
  tags_.GetLong(TAG_SAMPLESPERPIXEL, 0, samples);
  tags_.GetLong(TAG_BITSPERSAMPLE, 0, bits);
  tags_.StoreLong(TAG_PHOTOMETRICINTERPRETATION, 0,
                  samples == 3 ? PIX_PHOTOMETRIC_BGR
                  : bits == 1  ? PIX_PHOTOMETRIC_WHITE_IS_ZERO
                               : PIX_PHOTOMETRIC_BLACK_IS_ZERO);
}

pix_status SaneDevice::OnTagSet(uint16_t tag, int16_t qualifier) {
  (void)qualifier;
  // During a page or batch the device is left alone; the stored text is then applied by
  // ApplySettings when the next batch starts.
  if (tag == kTagSaneOptions && !reader_ && !batch_open_) {
    // The options came back from a tag file (after the other tags): the
    // device takes them, and the tags follow what it took.
    ApplyStoredOptions();
    TagsFromOptions();
    return PIX_OK;
  }
  UpdatePhotometric();
  // Settings reach the device when the next batch starts.
  if (tag == TAG_XRESOLUTION) {
    intptr_t dpi = 0;
    tags_.GetLong(TAG_XRESOLUTION, 0, dpi);
    tags_.StoreLong(TAG_YRESOLUTION, 0, dpi);
  }
  return PIX_OK;
}

pix_status SaneDevice::PageLoaded(int32_t& state) {
  // SANE cannot tell before a scan; the scan itself reports an empty feeder.
  state = 2;
  return PIX_OK;
}

// Sends everything the tags ask for to the device. The first refused value ends it with
// PIX_ERR_TAG_VALUE, and options set before that point keep their new values. The mode goes before
// the depth because in SANE setting one option may change which others are active and what they
// allow.
pix_status SaneDevice::ApplySettings() {
  SaneHandle& h = *handle_;
  // Options that no tag stands for first; the tags then set theirs.
  ApplyStoredOptions();
  const auto value = [&](uint16_t tag, intptr_t fallback) {
    intptr_t v = fallback;
    tags_.GetLong(tag, 0, v);
    return v;
  };
  const auto check = [](SANE_Status s) {
    // An option the backend lacks is not an error; a refused value is.
    return s == SANE_STATUS_GOOD || s == SANE_STATUS_UNSUPPORTED ? PIX_OK : PIX_ERR_TAG_VALUE;
  };
  const intptr_t samples = value(TAG_SAMPLESPERPIXEL, 1);
  const intptr_t bits = value(TAG_BITSPERSAMPLE, 8);
  std::string dither;
  tags_.GetText(TAG_DITHER, dither);
  std::string mode = kGray;
  SANE_Word depth = 8;
  if (samples == 3) {
    mode = kColor;
  } else if (bits == 1) {
    // One bit is reached by the first way the device offers: the mode named by the dither tag,
    // then Lineart, then Gray at depth 1.
    if (Has(modes_, dither.c_str())) {
      mode = dither;
    } else if (Has(modes_, kLineart)) {
      mode = kLineart;
    } else {
      depth = 1;
    }
  }
  if (!modes_.empty()) {
    if (const pix_status s = check(h.SetText("mode", mode)); s < 0) return s;
  }
  // Lineart and Halftone are one-bit by themselves, so the depth is sent only for the other two
  // modes.
  if (mode == kGray || mode == kColor) {
    if (const pix_status s = check(h.SetWord("depth", depth)); s < 0) return s;
  }
  if (h.HasOption("resolution")) {
    const SANE_Value_Type type = h.OptionType("resolution");
    const double dpi = static_cast<double>(value(TAG_XRESOLUTION, 300));
    if (const pix_status s = check(h.SetWord("resolution", DoubleToWord(dpi, type))); s < 0) return s;
  }
  for (const auto& [tag, option] : {std::pair{TAG_BRIGHTNESS, "brightness"},
                                    std::pair{TAG_CONTRAST, "contrast"}}) {
    SaneNumberChoices range;
    if (!tags_.IsDefined(tag) || h.NumberChoices(option, range) != SANE_STATUS_GOOD ||
        !range.is_range) {
      continue;
    }
    const SANE_Value_Type type = h.OptionType(option);
    const double lo = WordToDouble(range.min, type), hi = WordToDouble(range.max, type);
    // 1..255 with 128 neutral onto the option's range with its middle neutral.
    const double k = static_cast<double>(value(tag, 128) - 128) / 127.0;
    // Tag 255 gives k = 1 and the top of the range, tag 1 gives -1 and the bottom. On -100 to 100
    // tag 192 gives 64 / 127 * 100, about 50.4, which an integer option gets as 50.
    const double mid = (lo + hi) / 2;
    const double v = std::clamp(mid + k * (hi - mid), lo, hi);
    if (const pix_status s = check(h.SetWord(option, DoubleToWord(v, type))); s < 0) return s;
  }
  if (tags_.IsDefined(TAG_PAGESIZE)) {
    const intptr_t preset = value(TAG_PAGESIZE, 0);
    SaneNumberChoices br_x, br_y;
    // Preset 0 sends no corners, so the area from the stored options or the device stays.
    if (preset != 0 && h.NumberChoices("br-x", br_x) == SANE_STATUS_GOOD &&
        h.NumberChoices("br-y", br_y) == SANE_STATUS_GOOD) {
      const SANE_Value_Type type = h.OptionType("br-x");
      double w = WordToDouble(br_x.max, type), l = WordToDouble(br_y.max, type);
      for (const auto& p : kPresets) {
        if (p.value == preset) {
          w = std::min(w, p.width_mm);
          l = std::min(l, p.length_mm);
        }
      }
      // The page starts at the top left corner, so its size is also its bottom right corner: A5
      // sends 0, 0, 148 and 210. All four values are converted with the type of "br-x".
      for (const auto& [option, v] : {std::pair{"tl-x", 0.0}, std::pair{"tl-y", 0.0},
                                      std::pair{"br-x", w}, std::pair{"br-y", l}}) {
        if (const pix_status s = check(h.SetWord(option, DoubleToWord(v, type))); s < 0) return s;
      }
    }
  }
  const intptr_t scan_type = value(TAG_SCANTYPE, 0);
  // Used when the tag holds a scan type that has no entry.
  std::string source = opened_source_;
  for (const auto& [v, s] : scan_types_) {
    if (v == scan_type) source = s;
  }
  if (!source.empty()) {
    if (const pix_status s = check(h.SetText("source", source)); s < 0) return s;
  }
  // A device without a source option counts as a glass. StartPage then ends the batch after one
  // sheet, while other sources go on until the device reports the end.
  single_sheet_source_ = source.empty() || ContainsNoCase(source, "flatbed");
  return PIX_OK;
}

// The one place that clears `batch_open_`, together with the cancel on the handle, so the flag and
// the device agree. The page count goes to zero here too; read it before calling.
void SaneDevice::EndBatch() {
  handle_->Cancel();
  batch_open_ = false;
  pages_in_batch_ = 0;
}

pix_status SaneDevice::StartPage(PixPageInfo& page) {
  // Cancel ends the batch as well, so the page below starts a new one with the settings applied
  // afresh.
  if (reader_) Cancel();  // a page left unfinished is thrown away
  if (batch_open_ && single_sheet_source_ && pages_in_batch_ > 0) {
    // The glass holds one sheet: a second page of the same batch is the end.
    EndBatch();
    return PIX_ERR_NO_MORE_PAGES;
  }
  if (!batch_open_) {
    // Settings go out only at the start of a batch; a tag changed between two sheets of a feeder
    // waits for the next batch.
    if (const pix_status s = ApplySettings(); s < 0) return s;
    pages_in_batch_ = 0;
  }
  SANE_Parameters p{};
  const SANE_Status status = handle_->Start(p);
  if (status != SANE_STATUS_GOOD) {
    // Taken before EndBatch sets the count to zero; the translation of the status is told whether
    // this was the batch's first page.
    const bool first = pages_in_batch_ == 0;
    EndBatch();
    return SaneStatusToPix(status, first);
  }
  batch_open_ = true;
  const bool known_format = p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB;
  const int samples = p.format == SANE_FRAME_RGB ? 3 : 1;
  // Bytes of a line without padding, rounded up to whole bytes: 2550 one-bit pixels need 319, 80
  // colour pixels need 240.
  const int64_t expected_bpl = (static_cast<int64_t>(p.pixels_per_line) * samples * p.depth + 7) / 8;
  // ReadData sizes its buffers and copies lines by these numbers, so they are checked before they
  // are kept. A negative line count passes and means the length is unknown; 0 is refused.
  if (!known_format || (p.depth != 1 && p.depth != 8) || p.pixels_per_line <= 0 ||
      p.pixels_per_line > kMaxPixelsPerLine || p.bytes_per_line < expected_bpl ||
      p.bytes_per_line > kMaxBytesPerLine || p.lines > kMaxPageLines || p.lines == 0 ||
      (p.format == SANE_FRAME_RGB && p.depth != 8)) {
    // Three-pass frames, 16-bit samples and broken parameters are refused.
    EndBatch();
    return PIX_ERR_UNSUPPORTED;
  }
  parameters_ = p;
  SANE_Word res = 0;
  int dpi = 0;
  if (handle_->GetWord("resolution", res) == SANE_STATUS_GOOD) {
    dpi = static_cast<int>(std::lround(WordToDouble(res, handle_->OptionType("resolution"))));
  }
  // What the device reports comes first, as it may have rounded the request; the tag serves when
  // the option is missing or gives nothing usable.
  if (dpi <= 0) {
    intptr_t tag_dpi = 300;
    tags_.GetLong(TAG_XRESOLUTION, 0, tag_dpi);
    dpi = static_cast<int>(tag_dpi);
  }
  page = {};
  page.width = p.pixels_per_line;
  page.length = p.lines;  // -1 when the backend does not know it
  page.bits_per_sample = p.depth;
  page.samples_per_pixel = samples;
  page.compression = PIX_COMPRESSION_NONE;
  page.photometric = samples == 3   ? PIX_PHOTOMETRIC_BGR
                     : p.depth == 1 ? PIX_PHOTOMETRIC_WHITE_IS_ZERO  // SANE: 1 is black
                                    : PIX_PHOTOMETRIC_BLACK_IS_ZERO;
  page.orientation = 1;
  page.x_resolution = page.y_resolution = {dpi, 1};
  page.planar = 1;
  // Padding a backend adds past the pixels is cut off line by line.
  page.bytes_per_line = static_cast<int32_t>(expected_bpl);
  tags_.StoreLong(TAG_IMAGEWIDTH, 0, page.width);
  tags_.StoreLong(TAG_IMAGELENGTH, 0, page.length);
  // The reader counts in the device's own line length, padding included; ReadData does the
  // cutting.
  reader_ = std::make_unique<SaneFrameReader>(*handle_, p.bytes_per_line);
  // With no lines held, the first ReadData of the page goes to the device.
  lines_.clear();
  lines_sent_ = 0;
  return PIX_OK;
}

// Hands out bytes from `lines_` and asks the device for more only once they are used up. PIX_OK
// with zero bytes means the page is complete, and EndPage is due.
pix_status SaneDevice::ReadData(std::span<uint8_t> buffer, size_t& bytes) {
  bytes = 0;
  if (!reader_) return PIX_ERR_SEQUENCE;
  const size_t in_line = static_cast<size_t>(parameters_.bytes_per_line);
  const int samples = parameters_.format == SANE_FRAME_RGB ? 3 : 1;
  const size_t out_line =
      static_cast<size_t>((static_cast<int64_t>(parameters_.pixels_per_line) * samples *
                               parameters_.depth + 7) / 8);
  if (lines_sent_ >= lines_.size()) {
    const int64_t limit = parameters_.lines > 0 ? parameters_.lines : kMaxUnknownLengthLines;
    if (reader_->LinesRead() >= limit) return PIX_OK;  // the frame is complete
    // At least one line is fetched even into a smaller buffer, and the rest waits in `lines_`: a
    // 240-byte line read with a 100-byte buffer comes as 100, 100 and 40.
    const int want = static_cast<int>(std::max<size_t>(1, buffer.size() / out_line));
    std::vector<uint8_t> raw;
    int lines = 0;
    const SANE_Status s = reader_->NextLines(
        static_cast<int>(std::min<int64_t>(want, limit - reader_->LinesRead())), raw, lines);
    // The reader stays in place at the end of the frame because EndPage still takes the length
    // from it.
    if (s == SANE_STATUS_EOF) return PIX_OK;
    if (s != SANE_STATUS_GOOD) {
      // The page is lost with the batch; ReadData and EndPage then answer PIX_ERR_SEQUENCE until a
      // new StartPage.
      reader_.reset();
      EndBatch();
      return SaneStatusToPix(s, false);
    }
    lines_.resize(static_cast<size_t>(lines) * out_line);
    for (int i = 0; i < lines; ++i) {
      // Source and target advance by different lengths: with 244 bytes per line from the device
      // and 240 kept, the second line is read at 244 and written at 240.
      const uint8_t* from = raw.data() + static_cast<size_t>(i) * in_line;
      uint8_t* to = lines_.data() + static_cast<size_t>(i) * out_line;
      if (samples == 3) {
        // StartPage lets colour through only at 8 bits, so a line is a whole number of three-byte
        // pixels.
        for (size_t x = 0; x + 2 < out_line; x += 3) {  // red, green, blue -> blue, green, red
          to[x] = from[x + 2];
          to[x + 1] = from[x + 1];
          to[x + 2] = from[x];
        }
      } else {
        std::memcpy(to, from, out_line);
      }
    }
    lines_sent_ = 0;
  }
  // A piece may end in the middle of a line; the next call goes on from `lines_sent_`.
  bytes = std::min(buffer.size(), lines_.size() - lines_sent_);
  std::memcpy(buffer.data(), lines_.data() + lines_sent_, bytes);
  lines_sent_ += bytes;
  return PIX_OK;
}

pix_status SaneDevice::EndPage(vd::pixkit::ScanPageEnd& end) {
  end = {};
  if (!reader_) return PIX_ERR_SEQUENCE;
  // The lines really read, which is how the length of a page with unknown length becomes known.
  // Taken before the loop below, so lines dropped there do not count.
  end.length = static_cast<int32_t>(reader_->LinesRead());
  // The frame ended (or reached its length): no cancel, the batch goes on.
  if (parameters_.lines > 0 && reader_->LinesRead() >= parameters_.lines) {
    // ReadData stops at the announced length without having seen the end of the frame. Reading on
    // until the status is no longer good finishes the frame before the next start, and
    // kMaxPageLines bounds the loop for a device that never ends it.
    std::vector<uint8_t> rest;
    int lines = 0;
    for (int64_t i = 0; i < kMaxPageLines && reader_->NextLines(1, rest, lines) == SANE_STATUS_GOOD;
         ++i) {
    }
  }
  reader_.reset();
  // For a glass this count makes the next StartPage report that there are no more pages.
  ++pages_in_batch_;
  return PIX_OK;
}

// Does nothing when neither a page nor a batch is open, so it can be called at any point. The
// reader works on the handle and is stopped first, before EndBatch cancels there.
void SaneDevice::Cancel() {
  if (reader_) {
    reader_->Abort();
    reader_.reset();
  }
  if (batch_open_) EndBatch();
}

// A feeder's batch stays open, since the sheets still in it belong to that batch, and a page being
// read is not disturbed.
void SaneDevice::ChainChanged() {
  // The program took its batch apart after the sheet on the glass; the sheet
  // it puts there next begins a batch of its own, not the end of this one.
  if (!reader_ && batch_open_ && single_sheet_source_) EndBatch();
}

std::string SaneDevice::ErrorText(uint16_t detail) const { return ScannerFaultText(detail); }

}  // namespace vd::scanner
