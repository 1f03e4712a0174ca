/*
 * Turns 32-bit handles into shared GDI objects and back through one process-wide table guarded by
 * one mutex. A handle carries the slot index in its low 16 bits and the slot's generation in the
 * high 16, so index 3 in generation 2 is 0x00020003. AddObject issues handles, and lookup and
 * removal accept one only while both halves match.
 */
#include <mutex>

#include "platform/gdi/gdi_limits.h"
#include "platform/gdi/gdi_objects.h"

namespace vd::gdi {
namespace {

struct Slot {
  std::shared_ptr<GdiObject> object;
  uint16_t generation = 0;
};

struct Table {
  std::mutex mutex;
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used
  std::vector<uint32_t> free;
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

HANDLE32 AddObject(std::shared_ptr<GdiObject> object) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  uint32_t index = 0;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    // The size counts the unused slot 0 too, so exactly kMaxGdiHandles objects fit.
    if (t.slots.size() > kMaxGdiHandles) return kNoHandle;
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  Slot& slot = t.slots[index];
  // A new generation each time the slot is reused, so a stale handle
  // never reaches the new object.
  slot.generation = static_cast<uint16_t>(slot.generation + 1);
  if (slot.generation == 0) slot.generation = 1;
  slot.object = std::move(object);
  return (uint32_t{slot.generation} << 16) | index;
}

std::shared_ptr<GdiObject> FindObject(HANDLE32 handle) {
  Table& t = TheTable();
  const uint32_t index = handle & 0xFFFF;
  std::lock_guard lock(t.mutex);
  if (index == 0 || index >= t.slots.size()) return nullptr;
  const Slot& slot = t.slots[index];
  if (slot.generation != (handle >> 16)) return nullptr;
  // A removed slot keeps its generation until it is reused, but its pointer is then null, so the
  // caller still gets null.
  return slot.object;
}

bool RemoveObject(HANDLE32 handle) {
  Table& t = TheTable();
  const uint32_t index = handle & 0xFFFF;
  std::shared_ptr<GdiObject> dropped;  // released outside the lock
  std::lock_guard lock(t.mutex);
  if (index == 0 || index >= t.slots.size()) return false;
  Slot& slot = t.slots[index];
  if (!slot.object || slot.generation != (handle >> 16)) return false;
  // Deleting a stock object reports success and leaves it in place.
  if (slot.object->stock) return true;
  dropped = std::move(slot.object);
  t.free.push_back(index);
  return true;
}

}  // namespace vd::gdi
