// The undo manager: before a page edit changes a file on disk, the file is
// copied to a private temporary backup. One manager keeps the state before
// the last edit (one level of undo and redo), another the state before the
// first edit (for reverting when the file is closed). Every file is put back
// through a copy renamed over it, so a crash at any moment leaves the file
// either as it was or wholly restored.
//
// Files are the same file when their names are the same bytes (Linux names
// are case-sensitive; the case-blind comparison of the old system is kept
// for extensions only).
#pragma once

#include <string>
#include <vector>

namespace vorta3 {

// The edits recorded, by op code.
inline constexpr int kOpDeletePages = 1;
inline constexpr int kOpAppendScan = 2;
inline constexpr int kOpAppendFile = 4;
inline constexpr int kOpReplaceScan = 8;
inline constexpr int kOpReplaceFile = 16;
inline constexpr int kOpMovePage = 32;

// The localised name of an op code; empty for any other code.
std::string OpName(int op);

// One recorded state: the edit that followed, the file, its backup copy.
struct DoEntry {
  int op = 0;
  std::string file;
  std::string backup;
};

class CDoManager {
 public:
  CDoManager() = default;
  virtual ~CDoManager();
  CDoManager(const CDoManager&) = delete;
  CDoManager& operator=(const CDoManager&) = delete;

  // Records the state of `file` before an edit (after an undo the redo state
  // is kept first); the result of CopyFile.
  int Add(int op, const std::string& file);
  // Copies `file` to a new backup and keeps only that entry; 0, -8002 when
  // no backup name can be made, -1 when the copy fails (no entry added).
  int CopyFile(int op, const std::string& file);
  // Copies `file` to a new backup and adds the entry {0, file, backup}
  // beside the others; 0, or -8002.
  int Store(const std::string& file);
  // After Add or CopyFile, once: copies `file` as the state to redo; 0, or
  // -8002 when no backup can be made (then nothing can be redone, and an
  // undo must not go on, since the state after the edit would be lost).
  int SaveRedoFile(const std::string& file);

  // Puts the file of the entry below the position back from its backup and
  // moves the position down. False, with the position and the file as they
  // were, when the copy fails or there is nothing to undo.
  bool UnDo();
  // The opposite step; false, with nothing changed, on failure.
  bool ReDo();
  bool CanUnDo() const { return !entries_.empty() && position_ != 0; }
  bool CanReDo() const { return !entries_.empty() && position_ < GetCount(); }

  std::string GetUnDoName() const;
  std::string GetReDoName() const;
  std::string GetOpName(int n) const;
  int GetOp(int n) const;
  int GetPosition() const { return position_; }
  int GetCount() const { return static_cast<int>(entries_.size()); }
  std::string GetFileName(int n) const;
  std::string GetBackupName(int n) const;

  bool HasFile(const std::string& file) const;
  // Drops every entry of the file; the position follows the entries at or
  // below it.
  void RemoveFile(const std::string& file);
  // Puts the file back from its first entry's backup, then RemoveFile. 1
  // restored; 0 no entry of the file; -1 the copy failed (the entries then
  // stay, so a later try can still restore it).
  int RestoreFile(const std::string& file);
  void RemoveAt(int n);
  void RemoveLast();
  void RemoveAll();
  // Deletes every backup this manager made.
  void DeleteBackupFiles();
  // Drops all entries and the redo state and deletes every backup.
  void Reset();

  // Every backup file made and not yet deleted (tests and diagnostics).
  const std::vector<std::string>& BackupFiles() const { return backups_; }

 private:
  // A new private backup copy of `file`: its name, or empty when no name can
  // be made (`madeName` false) or the copy failed (`madeName` true).
  std::string Backup(const std::string& file, bool& madeName);
  bool ValidIndex(int n) const { return n >= 0 && n < GetCount(); }

  std::vector<DoEntry> entries_;
  std::vector<std::string> backups_;
  DoEntry redo_;
  int position_ = 0;
  bool redoPending_ = false;
};

// The six managers of the program: per kind of file, one for undo and redo
// of the last edit and one with each file's state before its first edit.
struct DoManagers {
  CDoManager imageFile, orgImageFile;
  CDoManager barLogFile, orgBarLogFile;
  CDoManager ocrLogFile, orgOcrLogFile;
};

}  // namespace vorta3
