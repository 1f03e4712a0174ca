/*
 * Edits a fixed set of watched folders with size limits, one entry at a time. The selected entry
 * is worked on in edit_, which OnSelect and OnOK copy back into entries_ once it passes Valid.
 * Normally the entries are loaded from the profile by OnInitDialog and written by OnOK. In client
 * mode they come from SetClientParam, which has to run before OnInitDialog, and are fetched with
 * GetClientParam after OnOK; only the selected index still uses the profile.
 */
#include "vorta3/app/dialogs/folder_capacity_dialog.h"

#include <string_view>

#include "platform/decimal_text.h"
#include "platform/profile.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"

namespace vorta3 {

namespace {

using vd::platform::GetProfileInt;
using vd::platform::GetProfileString;
using vd::platform::WriteProfileInt;
using vd::platform::WriteProfileString;

constexpr char kSection[] = "General";
constexpr char kSelectedValue[] = "SelFolderNum";
constexpr std::string_view kWatchedPrefix = "* ";

// Keys count from 0 while titles count from 1, so "MaxFolderSize0" belongs to the entry titled
// "1".
std::string Key(std::string_view word, int index) { return std::string(word) + std::to_string(index); }

std::string Text(int id) { return GetLocalize().GetMessageText(id); }

// A folder is kept without separators at its end; the root keeps its one.
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // "/data//" ends up as "/data" and "///" as "/"; the size test also keeps back() away from an
  // empty string.
  return path;
}

}  // namespace

CFolderCapacityDialog::CFolderCapacityDialog() {
  for (int i = 0; i < kEntries; ++i) entries_[static_cast<std::size_t>(i)].title = std::to_string(i + 1);
}

int CFolderCapacityDialog::Megabytes(const std::string& size) {
  // Text that does not parse as a number counts as 0.
  return vd::platform::ParseDecimal<int>(size).value_or(0);
}

void CFolderCapacityDialog::SetClientParam(const KeikokuSettings* settings, bool showBack, bool backEnabled) {
  // A null pointer leaves the dialog in profile mode with its entries untouched.
  if (settings == nullptr) return;
  clientMode_ = true;
  showBack_ = showBack;
  backEnabled_ = backEnabled;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    entries_[i] = {settings->Enable[i], std::to_string(settings->Size[i]), std::to_string(i + 1), settings->Path[i]};
}

void CFolderCapacityDialog::GetClientParam(KeikokuSettings* settings) const {
  if (settings == nullptr) return;
  // Reads entries_, not edit_, so a path or size still being edited is missing until OnSelect or
  // OnOK has stored it.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    settings->Enable[i] = entries_[i].check;
    settings->Path[i] = entries_[i].path;
    settings->Size[i] = Megabytes(entries_[i].size);
  }
}

void CFolderCapacityDialog::OnInitDialog() {
  const int stored = GetProfileInt(kSection, kSelectedValue, 0);
  // A damaged value must not choose an entry that does not exist.
  selected_ = stored >= 0 && stored < kEntries ? stored : 0;
  if (!clientMode_) {
    for (int i = 0; i < kEntries; ++i) {
      Entry& entry = entries_[static_cast<std::size_t>(i)];
      entry.title = std::to_string(i + 1);
      entry.size = std::to_string(GetProfileInt(kSection, Key("MaxFolderSize", i), kDefaultMegabytes));
      entry.path = GetProfileString(kSection, Key("MaxFolderPath", i), "");
      entry.check = GetProfileInt(kSection, Key("MaxFolderCheck", i), 0) == 1 ? 1 : 0;
    }
  }
  // Must follow the loading above, or the working copy would hold the entry's old values.
  edit_ = At(selected_);
}

std::string CFolderCapacityDialog::ItemText(int index) const {
  const Entry& entry = At(index);
  return entry.check != 0 ? std::string(kWatchedPrefix) + entry.title : entry.title;
}

bool CFolderCapacityDialog::Valid() const {
  // Only a ticked entry has its folder checked. An empty path passes here, so the user can move on
  // and fill it in later; OnOK is where it is refused. Callers must rule out a negative selected_
  // first.
  if (At(selected_).check == 0 || edit_.path.empty() || IsDirectory(edit_.path) || IsValidDrive(edit_.path)) return true;
  AppMessageBox(owner_, Text(kNoFolderText), true);
  return false;
}

bool CFolderCapacityDialog::OnSelect(int index) {
  if (index < 0 || index >= kEntries || index == selected_) return true;
  if (selected_ >= 0) {
    // On refusal neither selected_ nor edit_ has changed, so the faulty entry stays selected for
    // correction.
    if (!Valid()) return false;
    Entry& previous = entries_[static_cast<std::size_t>(selected_)];
    previous.path = edit_.path;
    previous.size = edit_.size;
    previous.check = edit_.check;
  }
  selected_ = index;
  edit_ = At(selected_);
  return true;
}

// Sets the tick in both copies: entries_ so that ItemText shows the "* " mark at once, edit_ so
// that the next copy back does not undo it.
void CFolderCapacityDialog::OnCheck(bool on) {
  if (selected_ < 0) return;
  entries_[static_cast<std::size_t>(selected_)].check = on ? 1 : 0;
  edit_.check = on ? 1 : 0;
}

std::string CFolderCapacityDialog::BrowseStart() const { return selected_ < 0 ? std::string() : At(selected_).path; }

bool CFolderCapacityDialog::OnOK() {
  if (selected_ < 0) return false;
  if (!Valid()) return false;
  // The shown entry is stored before the loop, which would otherwise test its old path.
  Entry& shown = entries_[static_cast<std::size_t>(selected_)];
  shown.path = edit_.path;
  shown.size = edit_.size;
  shown.check = edit_.check;
  for (int i = 0; i < kEntries; ++i) {
    // A ticked entry without a path stops the save before anything is written; index 2 is reported
    // as "No.3".
    if (At(i).check == 0 || !At(i).path.empty()) continue;
    AppMessageBox(owner_, "No." + std::to_string(i + 1) + " " + Text(kChooseFolderText), true);
    return false;
  }
  bool written = WriteProfileInt(kSection, kSelectedValue, selected_);
  if (clientMode_) {
    okFlag_ = 1;
    return true;
  }
  for (int i = 0; i < kEntries; ++i) {
    const Entry& entry = At(i);
    // The write stands left of && so that it still runs after an earlier failure; a single failed
    // write makes the result false.
    written = WriteProfileInt(kSection, Key("MaxFolderSize", i), Megabytes(entry.size)) && written;
    written = WriteProfileString(kSection, Key("MaxFolderPath", i), WithoutTrailingSeparators(entry.path)) && written;
    written = WriteProfileString(kSection, Key("MaxFolderTitle", i), entry.title) && written;
    written = WriteProfileInt(kSection, Key("MaxFolderCheck", i), entry.check) && written;
  }
  return written;
}

}  // namespace vorta3
