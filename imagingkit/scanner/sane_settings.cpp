/*
 * Turns the option descriptors of an open SANE device into dialog settings and carries edited
 * values back to the backend. Read walks the options by index, lets Describe choose the kind,
 * limits and choices, and then fetches the current value as text. Change goes the other way: it
 * finds the option by its name, parses the text into the option's type and sets it. Nothing is
 * cached between the two, so after a change that reports reload the caller has to call Read again.
 */
#include "imagingkit/scanner/sane_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "imagingkit/scanner/scanner_limits.h"

namespace vd::scanner {
namespace {

// Samples deeper than 8 bits are not read by the program's pipes: a depth
// list offers what a page can carry.
constexpr SANE_Word kDeepestSamples = 8;
// Places shown for fixed-point values.
constexpr int kFixedDecimals = 2;

// Units without a text, SANE_UNIT_NONE among them, give an empty string. The microsecond text is
// the micro sign in UTF-8 followed by "s".
const char* UnitText(SANE_Unit unit) {
  switch (unit) {
    case SANE_UNIT_PIXEL: return "pixels";
    case SANE_UNIT_BIT: return "bits";
    case SANE_UNIT_MM: return "mm";
    case SANE_UNIT_DPI: return "dpi";
    case SANE_UNIT_PERCENT: return "%";
    case SANE_UNIT_MICROSECOND: return "\xC2\xB5s";
    default: return "";
  }
}

// True for an option of exactly one word. Word arrays such as gamma tables are larger, and reading
// one into a single SANE_Word would write past it.
bool IsWord(const SANE_Option_Descriptor& d) {
  return d.size == static_cast<SANE_Int>(sizeof(SANE_Word));
}

// FIXED words count in 1/65536, so 98304 becomes 1.5; INT words are taken as they are.
double WordValue(SANE_Word w, SANE_Value_Type type) {
  return type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
}

// The whole text has to be a number: "12 dpi" stops early and is refused, as are an empty text and
// "inf". from_chars ignores the locale, so the decimal sign is a point.
std::optional<double> ParseNumber(std::string_view text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A value text as the option's word; nullopt when it does not fit the type.
std::optional<SANE_Word> ParseWord(const SANE_Option_Descriptor& d, std::string_view text) {
  if (d.type == SANE_TYPE_BOOL) {
    if (text == "1" || text == "true" || text == "yes") return SANE_TRUE;
    if (text == "0" || text == "false" || text == "no") return SANE_FALSE;
    return std::nullopt;
  }
  const auto v = ParseNumber(text);
  if (!v) return std::nullopt;
  if (d.type == SANE_TYPE_FIXED) {
    // A 16.16 word reaches just below 32768, so larger values would overflow in SANE_FIX. 1.5
    // becomes 98304.
    if (std::abs(*v) >= 32767.0) return std::nullopt;
    return SANE_FIX(*v);
  }
  // The range is checked before the conversion, since a double outside it has no SANE_Word to
  // become. Fractions are rounded, not refused: "2.5" is set as 3.
  if (*v < std::numeric_limits<SANE_Word>::min() || *v > std::numeric_limits<SANE_Word>::max()) {
    return std::nullopt;
  }
  return static_cast<SANE_Word>(std::lround(*v));
}

// The option as a line of the dialog; false for what a dialog cannot show
// (arrays such as gamma tables, options without a name).
bool Describe(const SANE_Option_Descriptor& d, DeviceSetting& s) {
  s.key = d.name ? d.name : "";
  s.title = d.title && *d.title ? d.title : s.key;
  s.help = d.desc ? d.desc : "";
  s.unit = UnitText(d.unit);
  s.active = SANE_OPTION_IS_ACTIVE(d.cap);
  s.settable = SANE_OPTION_IS_SETTABLE(d.cap);
  s.advanced = (d.cap & SANE_CAP_ADVANCED) != 0;
  // Handled ahead of the name check, because a group is a heading and commonly has no name. Its
  // key is cleared so that it cannot be taken for an option to change.
  if (d.type == SANE_TYPE_GROUP) {
    s.kind = DeviceSetting::Kind::group;
    s.key.clear();
    return true;
  }
  if (s.key.empty()) return false;
  switch (d.type) {
    case SANE_TYPE_BOOL:
      if (!IsWord(d)) return false;
      s.kind = DeviceSetting::Kind::toggle;
      return true;
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
      if (!IsWord(d)) return false;
      const int decimals = d.type == SANE_TYPE_FIXED ? kFixedDecimals : 0;
      if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST && d.constraint.word_list) {
        s.kind = DeviceSetting::Kind::choice;
        // The first word of a SANE word list is its length and the values start at index 1.
        // Clamping keeps a negative or huge count from driving the loop.
        const SANE_Int n = std::clamp<SANE_Int>(d.constraint.word_list[0], 0, kMaxChoices);
        for (SANE_Int i = 1; i <= n; ++i) {
          const SANE_Word w = d.constraint.word_list[i];
          // With the list 1, 8, 16 the dialog offers 1 and 8.
          if (s.key == "depth" && d.type == SANE_TYPE_INT && w > kDeepestSamples) continue;
          s.choices.push_back(NumberText(WordValue(w, d.type), decimals));
        }
        return true;
      }
      s.kind = DeviceSetting::Kind::number;
      s.decimals = decimals;
      if (d.constraint_type == SANE_CONSTRAINT_RANGE && d.constraint.range) {
        s.minimum = WordValue(d.constraint.range->min, d.type);
        s.maximum = WordValue(d.constraint.range->max, d.type);
        s.step = WordValue(d.constraint.range->quant, d.type);
        // A fixed-point range in whole steps reads as whole numbers.
        const auto whole = [](double v) { return v == std::floor(v); };
        // Step and minimum must both be whole, for then every value on the grid is: 50 to 1200 in
        // steps of 1 shows no decimals. A quant of 0 means no fixed step and keeps the two places.
        if (s.step >= 1 && whole(s.step) && whole(s.minimum)) s.decimals = 0;
      } else {
        s.minimum = d.type == SANE_TYPE_FIXED ? -32767.0 : std::numeric_limits<SANE_Word>::min();
        s.maximum = d.type == SANE_TYPE_FIXED ? 32767.0 : std::numeric_limits<SANE_Word>::max();
      }
      return true;
    }
    case SANE_TYPE_STRING:
      if (d.size <= 0 || static_cast<size_t>(d.size) > kMaxOptionText) return false;
      if (d.constraint_type == SANE_CONSTRAINT_STRING_LIST && d.constraint.string_list) {
        s.kind = DeviceSetting::Kind::choice;
        for (int i = 0; d.constraint.string_list[i] && i < kMaxChoices; ++i) {
          s.choices.emplace_back(d.constraint.string_list[i]);
        }
      } else {
        s.kind = DeviceSetting::Kind::text;
      }
      return true;
    case SANE_TYPE_BUTTON:
      s.kind = DeviceSetting::Kind::button;
      return true;
    default:
      return false;
  }
}

}  // namespace

// Starts at 1 because option 0 is the option count. Inactive options stay in the list without a
// value, so the dialog can show them greyed; so does an option whose value could not be read.
std::vector<DeviceSetting> SaneSettings::Read() {
  std::vector<DeviceSetting> out;
  const SANE_Int count = handle_.OptionCount();
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = handle_.OptionAt(i);
    DeviceSetting s;
    if (!d || !Describe(*d, s)) continue;
    // An option that cannot be read is shown only when it can be pressed.
    if (s.kind != DeviceSetting::Kind::group && s.kind != DeviceSetting::Kind::button &&
        (d->cap & SANE_CAP_SOFT_DETECT) == 0) {
      continue;
    }
    if (s.active && (s.kind == DeviceSetting::Kind::toggle || s.kind == DeviceSetting::Kind::number ||
                     s.kind == DeviceSetting::Kind::choice || s.kind == DeviceSetting::Kind::text)) {
      if (d->type == SANE_TYPE_STRING) {
        // One byte more than the option's size, filled with zeros, so the text ends inside the
        // buffer even if the backend fills all of it without a terminator.
        std::vector<char> buffer(static_cast<size_t>(d->size) + 1, '\0');
        if (handle_.GetValueAt(i, buffer.data()) == SANE_STATUS_GOOD) {
          s.value.assign(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
        }
      } else {
        SANE_Word w = 0;
        if (handle_.GetValueAt(i, &w) == SANE_STATUS_GOOD) {
          s.value = d->type == SANE_TYPE_BOOL
                        ? (w ? "1" : "0")
                        : NumberText(WordValue(w, d->type), d->type == SANE_TYPE_FIXED ? kFixedDecimals : 0);
        }
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Sets the first option whose name equals the key. An unknown key, a value that does not fit and
// an option of an unsupported type each have their own code. `reload` is true when the backend
// says that other options or the scan parameters changed with this one.
pix_status SaneSettings::Change(const std::string& key, const std::string& value, bool& reload) {
  reload = false;
  const SANE_Int count = handle_.OptionCount();
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = handle_.OptionAt(i);
    if (!d || !d->name || key != d->name) continue;
    SANE_Int info = 0;
    SANE_Status status = SANE_STATUS_INVAL;
    if (d->type == SANE_TYPE_BUTTON) {
      status = handle_.SetValueAt(i, nullptr, info);
    } else if (d->type == SANE_TYPE_STRING) {
      // The size includes the terminating zero, so an option of 10 bytes takes at most 9
      // characters.
      if (d->size <= 0 || static_cast<size_t>(d->size) > kMaxOptionText ||
          value.size() >= static_cast<size_t>(d->size)) {
        return PIX_ERR_TAG_VALUE;
      }
      std::vector<char> buffer(static_cast<size_t>(d->size), '\0');
      std::copy(value.begin(), value.end(), buffer.begin());
      status = handle_.SetValueAt(i, buffer.data(), info);
    } else if (IsWord(*d) && (d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_INT ||
                              d->type == SANE_TYPE_FIXED)) {
      const auto word = ParseWord(*d, value);
      if (!word) return PIX_ERR_TAG_VALUE;
      // A copy the backend may overwrite with the value it really took; the dialog learns that
      // value from the next Read.
      SANE_Word w = *word;
      status = handle_.SetValueAt(i, &w, info);
    } else {
      return PIX_ERR_UNSUPPORTED;
    }
    // Taken from `info` before the status is looked at, so it is set for a refused change as well.
    reload = (info & (SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS)) != 0;
    if (status == SANE_STATUS_GOOD) return PIX_OK;
    return status == SANE_STATUS_UNSUPPORTED ? PIX_ERR_UNSUPPORTED : PIX_ERR_TAG_VALUE;
  }
  return PIX_ERR_TAG_UNKNOWN;
}

}  // namespace vd::scanner
