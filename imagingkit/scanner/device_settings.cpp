/*
 * Lets a user edit a device's settings and undo the edits, and turns setting values into one line
 * of text and back. RunSettingsDialog hands a DeviceSettingsDialog to the registered presenter, so
 * SetSettingsPresenter has to be called first. The dialog keeps the last reading in rows_ and the
 * values from its opening in at_start_; an edit that reaches the device is followed by a fresh
 * reading. Cancelling replays the opening values through ApplyValues, which also serves to restore
 * a list from CurrentValues or DecodeValues.
 */
#include "imagingkit/scanner/device_settings.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/decimal_text.h"

namespace vd::scanner {
namespace {

struct Presenter {
  std::mutex mutex;
  SettingsPresenter show;
};

// Built on first use, and shared by registration and dialog runs; the mutex guards show.
Presenter& ThePresenter() {
  static Presenter presenter;
  return presenter;
}

bool HasValue(const DeviceSetting& s) {
  return s.active && s.settable && s.kind != DeviceSetting::Kind::group &&
         s.kind != DeviceSetting::Kind::button;
}

// The percent sign is included because it introduces an escape, the semicolon and equals sign
// because they separate entries and keys, and the line breaks so that the text stays on one line.
bool Escaped(char c) { return c == '%' || c == ';' || c == '=' || c == '\r' || c == '\n'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both hex digits must be present: "%41" passes at i = 0, while "%4" is refused. On failure
    // out may hold a partial result.
    if (i + 2 >= text.size()) return false;
    const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Two readings differ in more than their values.
bool SameLayout(const std::vector<DeviceSetting>& a, const std::vector<DeviceSetting>& b) {
  // True when both readings have equal rows in the same positions, leaving value and active aside.
  // A reordered list therefore counts as a changed layout.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    DeviceSetting x = a[i], y = b[i];
    x.value.clear();
    y.value.clear();
    x.active = y.active = true;  // greying is a value-like change
    if (!(x == y)) return false;
  }
  return true;
}

}  // namespace

std::string NumberText(double value, int decimals) {
  // Whole numbers return here, before the trimming of zeros below, which would cut 300 down to 3.
  if (decimals <= 0) return std::to_string(std::llround(value));
  std::string text = vd::platform::FormatFixed(value, std::min(decimals, 6));
  // 300.0000 reads as 300, 2.5000 as 2.5.
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  // A small negative such as -0.001 at two decimals is trimmed from "-0.00" to "-0", and the sign
  // is dropped here.
  return text == "-0" ? "0" : text;
}

DeviceValues CurrentValues(DeviceSettings& settings) {
  DeviceValues values;
  for (const DeviceSetting& s : settings.Read()) {
    if (HasValue(s)) values.emplace_back(s.key, s.value);
  }
  return values;
}

void ApplyValues(DeviceSettings& settings, const DeviceValues& values) {
  DeviceValues left = values;
  // Each round sets what is active now; a setting that switches others on
  // lets the next round set them. As many rounds as values at most.
  for (size_t round = 0; round <= values.size() && !left.empty(); ++round) {
    // Read afresh in each round, since the changes of the previous round may have switched
    // settings on or off.
    const std::vector<DeviceSetting> now = settings.Read();
    DeviceValues later;
    bool progress = false;
    for (const auto& [key, value] : left) {
      const auto it = std::find_if(now.begin(), now.end(),
                                   [&](const DeviceSetting& s) { return s.key == key; });
      if (it == now.end()) continue;  // the device no longer has it
      if (!it->settable || it->kind == DeviceSetting::Kind::group ||
          it->kind == DeviceSetting::Kind::button) {
        continue;
      }
      if (!it->active) {
        later.emplace_back(key, value);
        continue;
      }
      // Counts as progress even if the value already matches or is refused, because the entry is
      // finished either way and is not tried again. A round that finds only inactive settings
      // changes nothing on the device, so the loop ends there.
      progress = true;
      if (it->value == value) continue;
      bool reload = false;
      settings.Change(key, value, reload);  // a refused value keeps the device's own
    }
    if (!progress) break;
    left = std::move(later);
  }
}

// Key "a=b" with value "50%" becomes "a%3Db=50%25". Separators inside keys and values are escaped,
// so the plain ones can be split on without ambiguity.
std::string EncodeValues(const DeviceValues& values) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  const auto put = [&](std::string_view text) {
    for (char c : text) {
      if (Escaped(c)) {
        const auto u = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[u >> 4];
        out += kHex[u & 15];
      } else {
        out += c;
      }
    }
  };
  for (const auto& [key, value] : values) {
    if (!out.empty()) out += ';';
    put(key);
    out += '=';
    put(value);
  }
  return out;
}

// Entries with no equals sign, an empty key or a broken escape are skipped and do not count
// towards max_entries. Order and repeated keys are kept, and an empty value is accepted.
DeviceValues DecodeValues(std::string_view text, size_t max_entries) {
  DeviceValues values;
  while (!text.empty() && values.size() < max_entries) {
    const size_t end = std::min(text.find(';'), text.size());
    const std::string_view entry = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    std::string key, value;
    if (!Unescape(entry.substr(0, eq), key) || !Unescape(entry.substr(eq + 1), value)) continue;
    values.emplace_back(std::move(key), std::move(value));
  }
  return values;
}

// The snapshot for Cancel is taken from the same reading that fills rows_, before any edit.
// Settings that are inactive at this point are not in it.
DeviceSettingsDialog::DeviceSettingsDialog(DeviceSettings& settings, DevicePreview preview)
    : settings_(settings), preview_(preview), rows_(settings.Read()) {
  for (const DeviceSetting& s : rows_) {
    if (HasValue(s)) at_start_.emplace_back(s.key, s.value);
  }
}

const DeviceSetting* DeviceSettingsDialog::Find(const std::string& key) const {
  const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const DeviceSetting& s) {
    return s.key == key && s.kind != DeviceSetting::Kind::group;
  });
  return it == rows_.end() ? nullptr : &*it;
}

void DeviceSettingsDialog::Reread(bool& layout_changed) {
  std::vector<DeviceSetting> now = settings_.Read();
  // The comparison needs the old rows, so it has to come before the move.
  layout_changed = !SameLayout(rows_, now);
  rows_ = std::move(now);
}

// Returns false with a message if the setting is not open to change or the device reports a
// negative status. The reload flag is not consulted, as the rows are read again after each
// attempt, refused ones included.
bool DeviceSettingsDialog::Edit(const std::string& key, const std::string& value,
                                bool& layout_changed, std::string& message) {
  layout_changed = false;
  message.clear();
  const DeviceSetting* s = Find(key);
  if (!s || !s->active || !s->settable) {
    message = "This setting cannot be changed now.";
    return false;
  }
  const std::string title = s->title;  // the lines are read anew below
  bool reload = false;
  const pix_status status = settings_.Change(key, value, reload);
  // Whatever the device made of it, the dialog shows what it has now.
  Reread(layout_changed);
  if (status < 0) {
    message = "The scanner did not take \"" + value + "\" for " + title + ".";
    return false;
  }
  return true;
}

void DeviceSettingsDialog::Cancel() {
  ApplyValues(settings_, at_start_);
  bool layout_changed = false;
  Reread(layout_changed);
}

void SetSettingsPresenter(SettingsPresenter presenter) {
  Presenter& p = ThePresenter();
  std::lock_guard lock(p.mutex);
  p.show = std::move(presenter);
}

// PIX_OK means only that a presenter ran; accepted tells whether the user kept the changes.
pix_status RunSettingsDialog(DeviceSettings& settings, intptr_t owner, bool& accepted,
                             DevicePreview preview) {
  accepted = false;
  SettingsPresenter show;
  {
    Presenter& p = ThePresenter();
    std::lock_guard lock(p.mutex);
    // The presenter is copied under the lock and called after its release, so a long dialog does
    // not block SetSettingsPresenter, and a presenter that registers another one does not
    // deadlock.
    show = p.show;
  }
  if (!show) return PIX_ERR_UNSUPPORTED;
  DeviceSettingsDialog dialog(settings, preview);
  accepted = show(dialog, owner);
  if (!accepted) dialog.Cancel();
  return PIX_OK;
}

}  // namespace vd::scanner
