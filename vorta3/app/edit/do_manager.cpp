/*
 * Copies page files aside and puts them back, so that an edit can be undone, redone or reverted.
 * Add or CopyFile takes a copy before the edit, SaveRedoFile one after it, and UnDo and ReDo copy
 * the matching one over the file. position_ parts the entries: the one just below it is next to
 * undo, the one at it next to redo. Store instead gathers entries side by side, and RestoreFile
 * finds them by file name.
 */
#include "vorta3/app/edit/do_manager.h"

#include <unistd.h>

#include <algorithm>

#include "vorta3/app/edit/edit_steps.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/pages/file_copy.h"
#include "vorta3/services/pages/page_info.h"

namespace vorta3 {

std::string OpName(int op) {
  switch (op) {
    case kOpDeletePages: return GetLocalize().GetMessageText(693);
    case kOpAppendScan: return GetLocalize().GetMessageText(703);
    case kOpAppendFile: return GetLocalize().GetMessageText(704);
    case kOpReplaceScan: return GetLocalize().GetMessageText(705);
    case kOpReplaceFile: return GetLocalize().GetMessageText(706);
    case kOpMovePage: return GetLocalize().GetMessageText(707);
    default: return {};
  }
}

// The backups are files on disk that nothing else here removes, so they go with the manager even
// when Reset was not called.
CDoManager::~CDoManager() { DeleteBackupFiles(); }

std::string CDoManager::Backup(const std::string& file, bool& madeName) {
  // The backup name is a private file in the private temporary folder, kept
  // (mode 0) until Reset; the copy replaces it whole.
  CTempFileName temp(0);
  madeName = temp.made();
  if (!madeName) return {};
  // The name is recorded before the copy is tried, so DeleteBackupFiles also unlinks a name whose
  // copy failed.
  backups_.push_back(temp.path());
  if (!pages::CopyFileAtomically(file, temp.path())) return {};
  edit::EditStep("backup made");
  return temp.path();
}

int CDoManager::Add(int op, const std::string& file) {
  if (position_ < GetCount() && !redo_.file.empty()) entries_.push_back(redo_);
  return CopyFile(op, file);
}

int CDoManager::CopyFile(int op, const std::string& file) {
  bool madeName = false;
  const std::string backup = Backup(file, madeName);
  if (!madeName) {
    WriteAppLog("CDoManager::Add() ERROR");
    return kPageErrNoMemory;
  }
  if (backup.empty()) {
    WriteAppLog("CDoManager::CopyFile() ERROR");
    return -1;
  }
  // A failed copy has returned by now, so the older entries are erased only once the new backup
  // exists. One entry remains and position_ becomes 1.
  entries_.push_back({op, file, backup});
  while (entries_.size() > 1) entries_.erase(entries_.begin());
  position_ = GetCount();
  redoPending_ = true;
  return 0;
}

int CDoManager::Store(const std::string& file) {
  bool madeName = false;
  const std::string backup = Backup(file, madeName);
  if (!madeName) {
    WriteAppLog("CDoManager::Store() ERROR");
    return kPageErrNoMemory;
  }
  if (backup.empty()) {
    WriteAppLog("CDoManager::Store() CopyFile ERROR");
    return kPageErrNoMemory;
  }
  // Op 0 has no name in OpName. redoPending_ is not set here, so Store alone does not make
  // SaveRedoFile take a copy.
  entries_.push_back({0, file, backup});
  position_ = GetCount();
  return 0;
}

int CDoManager::SaveRedoFile(const std::string& file) {
  if (!redoPending_) return 0;
  bool madeName = false;
  const std::string backup = Backup(file, madeName);
  if (backup.empty()) {
    WriteAppLog(madeName ? "CDoManager::SaveRedoFile() CopyFile ERROR" : "CDoManager::Add() ERROR");
    return kPageErrNoMemory;
  }
  redo_ = {entries_.empty() ? 0 : entries_.back().op, file, backup};
  // Cleared only after a successful copy: a failed call can be tried again, while a second call
  // after success returns 0 and keeps the first redo state.
  redoPending_ = false;
  return 0;
}

bool CDoManager::UnDo() {
  if (!CanUnDo()) return false;
  const DoEntry& entry = entries_[position_ - 1];
  if (!pages::CopyFileAtomically(entry.backup, entry.file)) {
    WriteAppLog("CDoManager::UnDo() CopyFile ERROR");
    return false;
  }
  // The position moves only after the file is back, so a failed copy leaves the same undo
  // available.
  --position_;
  return true;
}

bool CDoManager::ReDo() {
  if (!CanReDo()) return false;
  // The state after edit n is the state before edit n + 1, so the next entry's backup serves as
  // the redo copy; the last edit has no next entry and uses redo_. With one entry and position 0,
  // 0 + 1 equals the count and redo_ is taken.
  const DoEntry& entry = position_ + 1 == GetCount() ? redo_ : entries_[position_ + 1];
  if (entry.file.empty() || !pages::CopyFileAtomically(entry.backup, entry.file)) {
    WriteAppLog("CDoManager::ReDo() CopyFile ERROR");
    return false;
  }
  ++position_;
  return true;
}

std::string CDoManager::GetUnDoName() const { return position_ > 0 ? GetOpName(position_ - 1) : std::string(); }

std::string CDoManager::GetReDoName() const { return position_ < GetCount() ? GetOpName(position_) : std::string(); }

std::string CDoManager::GetOpName(int n) const { return ValidIndex(n) ? OpName(entries_[n].op) : std::string(); }

int CDoManager::GetOp(int n) const { return ValidIndex(n) ? entries_[n].op : 0; }

std::string CDoManager::GetFileName(int n) const { return ValidIndex(n) ? entries_[n].file : std::string(); }

std::string CDoManager::GetBackupName(int n) const { return ValidIndex(n) ? entries_[n].backup : std::string(); }

bool CDoManager::HasFile(const std::string& file) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const DoEntry& e) { return e.file == file; });
}

void CDoManager::RemoveFile(const std::string& file) {
  // Runs from the end so that an erase shifts only entries already visited.
  for (int n = GetCount() - 1; n >= 0; --n) {
    if (entries_[n].file != file) continue;
    if (n <= position_) --position_;
    entries_.erase(entries_.begin() + n);
  }
  // After an undo the position is 0, and removing entry 0 takes it to -1; it is brought back to 0
  // here.
  position_ = std::max(position_, 0);
}

int CDoManager::RestoreFile(const std::string& file) {
  // The first match is the oldest entry of the file, so the earliest recorded state wins when
  // there are several.
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const DoEntry& e) { return e.file == file; });
  if (it == entries_.end()) return 0;
  if (!pages::CopyFileAtomically(it->backup, it->file)) {
    WriteAppLog("CDoManager::RestoreFile() CopyFile ERROR");
    return -1;
  }
  RemoveFile(file);
  return 1;
}

void CDoManager::RemoveAt(int n) {
  if (ValidIndex(n)) entries_.erase(entries_.begin() + n);
}

void CDoManager::RemoveLast() {
  if (!entries_.empty()) entries_.pop_back();
}

void CDoManager::RemoveAll() { entries_.clear(); }

void CDoManager::DeleteBackupFiles() {
  // The result of unlink is ignored, since a recorded name may have no file behind it. Entries are
  // not touched and would still name the deleted backups; Reset clears them as well.
  for (const std::string& backup : backups_) ::unlink(backup.c_str());
  backups_.clear();
}

void CDoManager::Reset() {
  position_ = 0;
  redoPending_ = false;
  entries_.clear();
  redo_ = {};
  DeleteBackupFiles();
}

}  // namespace vorta3
