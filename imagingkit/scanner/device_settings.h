// A scanner's own settings dialog, as plain data and logic: the device lists
// its settings (grouped, with their ranges or choices, greyed when inactive),
// a change goes to the device and what the device made of it is read back,
// and Cancel puts back what the settings were when the dialog opened. The
// window that shows it is installed by the program (device_settings_view.h);
// tests drive the same logic without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "imagingkit/driver_preview.h"
#include "imagingkit/pixkit.h"

namespace vd::scanner {

// One line of the dialog. Every value travels as text: "1"/"0" for a toggle,
// a decimal number, the chosen entry of a choice, or the text itself.
struct DeviceSetting {
  enum class Kind { group, toggle, number, choice, text, button };
  Kind kind = Kind::number;
  std::string key;    // what identifies it to the device (a SANE option name)
  std::string title;  // what the user reads
  std::string help;
  std::string unit;   // "dpi", "mm", "%", ...
  bool active = true;     // inactive settings are shown greyed
  bool settable = true;   // read-only values are shown, not edited
  bool advanced = false;
  // number: a range (step 0: any value), `decimals` places shown
  double minimum = 0, maximum = 0, step = 0;
  int decimals = 0;
  // choice: the entries, as the value text of each
  std::vector<std::string> choices;
  std::string value;
  bool operator==(const DeviceSetting&) const = default;
};

// What a device offers its dialog.
class DeviceSettings {
 public:
  virtual ~DeviceSettings() = default;
  // The dialog's caption (the scanner's name).
  virtual std::string Title() const = 0;
  // Every setting in the device's order, groups as their own lines; read
  // afresh each time (a change may switch others on or off).
  virtual std::vector<DeviceSetting> Read() = 0;
  // Sets one setting from its value text (a button is pressed with any
  // text). `reload` is set when other settings may have changed too. A
  // negative status when the device refuses the value; nothing changed then.
  virtual pix_status Change(const std::string& key, const std::string& value, bool& reload) = 0;
};

// The values that can be set (active, settable, not groups or buttons), in
// the device's order.
using DeviceValues = std::vector<std::pair<std::string, std::string>>;
DeviceValues CurrentValues(DeviceSettings& settings);
// Puts values back. A value whose setting is inactive until another is set
// (a mode that brings its own options) is tried again after the rest; values
// the device no longer knows or refuses are passed over.
void ApplyValues(DeviceSettings& settings, const DeviceValues& values);
// One line of text for a tag file: "key=value;key=value", with '%', ';',
// '=' and line breaks written as %XX.
std::string EncodeValues(const DeviceValues& values);
// Back from that text; malformed entries are skipped, at most `max_entries`.
DeviceValues DecodeValues(std::string_view text, size_t max_entries = 1024);

// A number as the dialog shows and sends it: whole, or up to `decimals` places.
std::string NumberText(double value, int decimals);

// The page the program shows, handed to the driver for its dialog's preview
// (PIXMSG_DRVPREVIEW): drawn through the program's callback while the dialog
// is up. The page stays the program's.
struct DevicePreview {
  PixPreviewCallback callback = nullptr;
  PIXM_PAGE page = nullptr;
  bool empty() const { return !callback || !page; }
};

// The dialog itself, without its window.
class DeviceSettingsDialog {
 public:
  explicit DeviceSettingsDialog(DeviceSettings& settings, DevicePreview preview = {});

  const DevicePreview& Preview() const { return preview_; }

  std::string Title() const { return settings_.Title(); }
  const std::vector<DeviceSetting>& Settings() const { return rows_; }
  const DeviceSetting* Find(const std::string& key) const;

  // The user changed a setting. Afterwards Settings() holds what the device
  // has now; `layout_changed` when settings came, went or changed their
  // ranges or choices (the window builds its lines anew). False with
  // `message` when the device refused the value.
  bool Edit(const std::string& key, const std::string& value, bool& layout_changed,
            std::string& message);
  // Cancel: every value back as it was when the dialog opened.
  void Cancel();

 private:
  void Reread(bool& layout_changed);

  DeviceSettings& settings_;
  DevicePreview preview_;
  std::vector<DeviceSetting> rows_;
  DeviceValues at_start_;
};

// Shows the dialog modally over `owner` (a window of the program, or 0);
// true when the user confirmed it.
using SettingsPresenter = std::function<bool(DeviceSettingsDialog& dialog, intptr_t owner)>;
// The program installs its window; an empty function removes it.
void SetSettingsPresenter(SettingsPresenter presenter);

// Runs a device's dialog: PIX_ERR_UNSUPPORTED when no window is installed;
// otherwise PIX_OK with `accepted` telling OK from Cancel (after Cancel the
// values are back as they were).
pix_status RunSettingsDialog(DeviceSettings& settings, intptr_t owner, bool& accepted,
                             DevicePreview preview = {});

}  // namespace vd::scanner
