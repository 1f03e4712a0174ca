/*
 * Holds a set of folders to size limits during a batch. InitFolderSizeCheck reads and measures
 * each entry and asks about those already over; CheckFolderSize measures again the active entries
 * that contain the output folder. An entry the user accepts over its limit goes inactive, so it is
 * not asked about again until the next init.
 */
#include "vorta3/app/scan/step/folder_capacity.h"

#include "platform/profile.h"
#include "vorta3/app/scan/step/folder_size.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_port.h"

namespace vorta3 {

namespace {

constexpr int kDefaultLimitMegabytes = 600;
constexpr std::uint64_t kMegabyte = 1048576;

std::string Key(const char* stem, std::size_t i) { return stem + std::to_string(i); }

std::uint64_t Measure(const std::string& path) {
  std::uint64_t total = 0;
  GetFolderSize(path, total);
  return total;
}

}  // namespace

bool CFolderCapacity::ReadEntry(std::size_t i, std::string& path, std::uint32_t& megabytes) const {
  // A source that has been set replaces the profile completely.
  if (source_) return source_(i, path, megabytes);
  if (vd::platform::GetProfileInt("General", Key("MaxFolderCheck", i), 0) != 1) return false;
  path = vd::platform::GetProfileString("General", Key("MaxFolderPath", i));
  // The value is a DWORD: a negative int is a large number of megabytes.
  megabytes = static_cast<std::uint32_t>(vd::platform::GetProfileInt("General", Key("MaxFolderSize", i), kDefaultLimitMegabytes));
  return true;
}

bool CFolderCapacity::Confirm(const std::string& text) const {
  if (question_) return question_(text);
  return GetMessageBoxPort().Show(nullptr, text, {}, MB_OKCANCEL) != IDCANCEL;
}

int CFolderCapacity::InitFolderSizeCheck() {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    FolderCapacityEntry& e = entries_[i];
    // Clears what the last batch left, so an entry since switched off stays inactive.
    e = {};
    std::uint32_t megabytes = 0;
    if (!ReadEntry(i, e.path, megabytes)) continue;
    const std::uint64_t total = Measure(e.path);
    // Widened before multiplying: 5000 MB is 5242880000 bytes, more than 32 bits hold.
    e.limit = static_cast<std::uint64_t>(megabytes) * kMegabyte;
    e.active = 1;
    if (total > e.limit) {
      if (!Confirm(e.path + "\r\n" + GetLocalize().GetMessageText(kTextFolderOverLimitAtStart))) return 0;
      e.active = 0;
    } else {
      e.size = total;
    }
  }
  return 1;
}

void CFolderCapacity::CheckFolderSize(const std::string& outputFolder, int& stopRequest) {
  for (FolderCapacityEntry& e : entries_) {
    if (e.active == 0 || !IsInFolder(outputFolder, e.path)) continue;
    const std::uint64_t total = Measure(e.path);
    // The log line carries the low 32 bits of the size; the comparison uses all 64.
    WriteAppLogSD("********CheckFolderSize  %s,%d ", e.path.c_str(), static_cast<long>(static_cast<std::uint32_t>(total)));
    // Exactly at the limit already asks here, whereas the start check lets it pass: at 600 MB,
    // 629145600 bytes is accepted there and questioned here.
    if (total < e.limit) continue;
    const std::string text = e.path + GetLocalize().GetMessageText(kTextFolderReachedLimit);
    WriteAppLogS("********CheckFolderSize %s", text.c_str());
    if (!Confirm(text)) {
      // One refusal settles the batch, so the remaining entries are not measured.
      stopRequest = 1;
      return;
    }
    e.active = 0;
  }
}

}  // namespace vorta3
