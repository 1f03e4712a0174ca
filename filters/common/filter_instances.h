// One filter object per loaded driver instance, for filters whose objects
// must be closed even when the host never ends them: the object is made at
// PIXMSG_DRVLOADED, freed at PIXMSG_DRVEDRIVER or when its load fails, and
// every object still alive when the module is unloaded is freed then (a
// page writer completes its open file on the way out).
#pragma once

#include <mutex>
#include <new>
#include <set>
#include <span>

#include "filters/common/filter_entry.h"
#include "filters/common/filter_log.h"

namespace vd::filters {

template <typename Object>
class FilterInstances {
 public:
  FilterInstances() = default;
  FilterInstances(const FilterInstances&) = delete;
  FilterInstances& operator=(const FilterInstances&) = delete;
  ~FilterInstances() {
    for (Object* o : objects_) delete o;
  }

  // Null when memory is short.
  Object* Make() {
    Object* object = new (std::nothrow) Object();
    if (object == nullptr) return nullptr;
    try {
      std::lock_guard lock(mutex_);
      objects_.insert(object);
    } catch (...) {
      delete object;
      return nullptr;
    }
    return object;
  }

  void Free(Object* object) {
    {
      std::lock_guard lock(mutex_);
      objects_.erase(object);
    }
    delete object;
  }

 private:
  std::mutex mutex_;
  std::set<Object*> objects_;
};

// The one registry of `Object`'s filter. `log` is the log the objects write
// to while they close: it is made before the registry, so it is destroyed
// after it.
template <typename Object>
FilterInstances<Object>& InstancesOf(FilterLog& (*log)()) {
  static const bool log_made_first = (log(), true);
  (void)log_made_first;
  static FilterInstances<Object> instances;
  return instances;
}

// PixMain of such a filter: the message runs on the instance's object
// (RunMessage), which is made and freed around it as above.
template <typename Object>
pix_status RunInstanceMessage(const KitServices& kit, PixFilter* filter, uint32_t message, intptr_t wParam,
                              intptr_t lParam, std::span<const Dispatch<Object>> table, const EntryRules& rules,
                              FilterInstances<Object>& instances) {
  const uint16_t id = static_cast<uint16_t>(message & 0xFFFFu);
  auto* object = static_cast<Object*>(kit.get_user(filter));
  if (id == PIXMSG_DRVLOADED && object == nullptr) {
    object = instances.Make();
    if (object == nullptr) return kNoMemory;
    kit.set_user(filter, object);
  }
  const pix_status result = RunMessage<Object>(kit, filter, message, wParam, lParam, object, table, rules);
  if (object != nullptr && (id == PIXMSG_DRVEDRIVER || (id == PIXMSG_DRVLOADED && result < 0))) {
    kit.set_user(filter, nullptr);
    instances.Free(object);
  }
  return result;
}

}  // namespace vd::filters
