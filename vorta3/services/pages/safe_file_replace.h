// Adding pages to an output file that already exists, without ever putting
// the existing file at risk: the original stays in place under its name, the
// page writer works on a copy under a temporary name in the same folder, and
// at the end the copy replaces the original by one atomic rename. A crash at
// any moment leaves the target either as it was or complete with the new
// pages; the temporary file may be left over, never the target empty.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace vorta3 {

// Points in a replacement where a test can stop the process.
enum class SafeReplaceStep {
  kCopied,    // Begin: the original's bytes are in the temporary file
  kLocked,    // Begin: the target is held
  kSynced,    // End: the temporary file is on disk, not yet renamed
  kRenamed,   // End: the temporary file is the target
};

class CSafeFileReplace {
 public:
  CSafeFileReplace() { Reset(); }
  virtual ~CSafeFileReplace();
  CSafeFileReplace(const CSafeFileReplace&) = delete;
  CSafeFileReplace& operator=(const CSafeFileReplace&) = delete;

  // Starts a replacement; `temp` names an existing (normally empty) file in
  // the target's folder. 1 when active afterwards, 0 otherwise.
  int Begin(std::string_view target, std::string_view temp);
  // Ends it: 1 when nothing was running, the temporary file was empty (it is
  // removed, the target untouched) or it replaced the target; 0 when the
  // rename failed (the object stays active, the temporary file keeps the
  // pages, the target keeps the original).
  int End(bool reset);
  // Ends the current replacement and begins one on `newTarget` with the same
  // temporary file. 0, staying on the old target, when ending fails, so the
  // pages written so far are never overwritten.
  int Restart(std::string_view newTarget);
  void Reset();

  const std::string& GetTempName() const { return temp_; }
  const std::string& GetTargetName() const { return target_; }
  int IsActive() const { return active_ ? 1 : 0; }
  int GetLastError() const { return lastError_; }
  bool TargetExists() const;
  // Holds the target (an advisory lock on the original, so cooperating
  // writers keep off it while the scan runs); true when held.
  bool CreatePlaceholder();
  void ClosePlaceholder();

  // Test seam: called at each step.
  void SetStepHook(std::function<void(SafeReplaceStep)> hook) { hook_ = std::move(hook); }

 private:
  void Step(SafeReplaceStep step) {
    if (hook_) hook_(step);
  }
  // Runs `attempt` up to five times while it fails with a transient error.
  template <typename Attempt>
  bool Retry(Attempt attempt);

  int lastError_ = 0;
  bool active_ = false;
  vd::platform::UniqueFd placeholder_;
  std::string target_;
  std::string temp_;
  std::function<void(SafeReplaceStep)> hook_;
};

extern CSafeFileReplace g_SafeFileReplace1;
extern CSafeFileReplace g_SafeFileReplace2;

}  // namespace vorta3
