/*
 * Logs calls as text lines and tells the caller which of them should fail. A recording publishes
 * itself in g_active when constructed and withdraws when destroyed; EnterRecorded hands a call to
 * Enter, which appends the line and consults the faults set by FailCall. One mutex guards both
 * lists.
 */
#include <atomic>

#include "platform/gdi/call_log.h"
#include "platform/gdi/gdi_recording.h"

namespace vd::gdi {
namespace {
std::atomic<GdiRecording*> g_active{nullptr};
}

GdiRecording* ActiveRecording() { return g_active.load(std::memory_order_acquire); }

bool EnterRecorded(GdiRecording& recording, std::string_view name, std::string line) {
  return recording.Enter(name, std::move(line));
}

GdiRecording::GdiRecording() {
  GdiRecording* none = nullptr;
  // A second recording at once would steal the first one's calls; it
  // records nothing instead.
  g_active.compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

GdiRecording::~GdiRecording() {
  // A recording that never became active finds another pointer here and leaves it in place.
  GdiRecording* self = this;
  g_active.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

std::vector<std::string> GdiRecording::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void GdiRecording::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::vector<std::string> GdiRecording::CallsNamed(std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const std::string& line : calls_) {
    if (line.size() >= name.size() && line.compare(0, name.size(), name) == 0 &&
        (line.size() == name.size() || line[name.size()] == ' ')) {
      out.push_back(line);
    }
  }
  return out;
}

void GdiRecording::FailCall(std::string_view name, int occurrence) {
  std::lock_guard lock(mutex_);
  faults_.push_back({std::string(name), occurrence});
}

bool GdiRecording::Enter(std::string_view name, std::string line) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(line));
  bool fail = false;
  for (Fault& f : faults_) {
    if (f.name != name) continue;
    ++f.seen;
    // Occurrence 0 fails each matching call, 2 only the second since FailCall. The loop runs on so
    // that other faults keep counting.
    if (f.occurrence == 0 || f.seen == f.occurrence) fail = true;
  }
  return fail;
}

}  // namespace vd::gdi
