// The recording back end: while a GdiRecording lives, every call of gdi.h
// is logged as one line ("LineTo 3 10 20": the name, then the arguments,
// handles as numbers) and chosen calls can be made to fail, so callers'
// fallbacks are testable. One recording at a time per process.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vd::gdi {

class GdiRecording {
 public:
  GdiRecording();
  ~GdiRecording();
  GdiRecording(const GdiRecording&) = delete;
  GdiRecording& operator=(const GdiRecording&) = delete;

  // The lines logged so far, and forgetting them.
  std::vector<std::string> Calls() const;
  void Clear();
  // Only the calls named `name`.
  std::vector<std::string> CallsNamed(std::string_view name) const;

  // Makes the call `name` fail (it returns its failure value and changes
  // nothing) on its `occurrence`-th use counted from now (1 = next), or on
  // every use when occurrence is 0.
  void FailCall(std::string_view name, int occurrence = 0);

  // Used by the calls: logs the line and says whether this use must fail.
  bool Enter(std::string_view name, std::string line);

 private:
  struct Fault {
    std::string name;
    int occurrence;
    int seen = 0;
  };
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<Fault> faults_;
};

}  // namespace vd::gdi
