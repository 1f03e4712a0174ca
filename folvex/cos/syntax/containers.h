// The engine's small containers: a work list of object numbers, the stack of
// saved current-object records, a pointer array driven by callbacks, and the
// table of resource names.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

// ---- work list ---------------------------------------------------------------

struct PdfObjQueue {
  std::vector<int32_t> items;
  int32_t next = 0;
};
PdfObjQueue* PdfObjQueueInit(PdfObjQueue* queue);
// 0, or -1 when memory runs out (the queue is left as it was).
int PdfObjQueuePush(PdfObjQueue* queue, int32_t number);
// The next number in push order; 0 once all were handed out.
int32_t PdfObjQueueNext(PdfObjQueue* queue);
void PdfObjQueueFree(PdfObjQueue* queue);

// ---- stack -------------------------------------------------------------------

inline constexpr int32_t kPdfStackGState = 1;
inline constexpr int32_t kPdfStackObjId = 2;

// Entries of kind 2 are current-object records. Graphics-state entries
// (kind 1) belong to the content interpreter and are not kept here yet.
struct PdfStack {
  int32_t kind = 0;
  int32_t capacity = 0;
  std::vector<PdfObjRef> items;
  int32_t count() const { return static_cast<int32_t>(items.size()); }
};
int PdfStackInit(PdfStack* stack, int32_t kind);
int PdfStackPush(PdfStack* stack, const PdfObjRef* entry);
int PdfStackPop(PdfStack* stack, PdfObjRef* destination);
int PdfStackFree(PdfStack* stack);

// ---- pointer array -----------------------------------------------------------

// Items belong to whoever filled the array; they are released only through a
// destructor passed to PdfPtrArrayDestroy.
struct PdfPtrArray {
  int32_t count = 0;
  int32_t capacity = 0;
  std::vector<void*> items;
};
using PdfPtrDestructor = void (*)(void** slot);
using PdfPtrCompare = int (*)(const void* a, const void* b);
using PdfPtrCopier = int (*)(void** destination, const void* source);
using PdfPtrMapper = int (*)(void** result, const void* item, void* contextA, void* contextB);

// 5 for a null array pointer or item; creates the array on first use; 1 when
// memory runs out.
int PdfPtrArrayAppend(std::unique_ptr<PdfPtrArray>* array, void* item);
// Frees the item array only (not the items); clears the record.
int PdfPtrArrayFree(PdfPtrArray* array);
// Calls destructor on each item slot, then frees the array and the record.
int PdfPtrArrayDestroy(std::unique_ptr<PdfPtrArray>* array, PdfPtrDestructor destructor);
// 1 when equal, else 0 (null equals only null; counts must match).
int PdfPtrArrayEqual(const PdfPtrArray* a, const PdfPtrArray* b, PdfPtrCompare compare);
int PdfPtrArrayCopyItems(PdfPtrArray* destination, const PdfPtrArray* source, PdfPtrCopier copier,
                         PdfPtrDestructor destructor);
int PdfPtrArrayClone(std::unique_ptr<PdfPtrArray>* out, const PdfPtrArray* source, PdfPtrCopier copier,
                     PdfPtrDestructor destructor);
int PdfPtrArrayMap(std::unique_ptr<PdfPtrArray>* out, const PdfPtrArray* source, void* contextA, void* contextB,
                   PdfPtrMapper mapper, PdfPtrDestructor destructor);

// ---- counted pointer list ----------------------------------------------------

// A plain counted list of pointers it does not own.
struct PdfPtrList {
  int32_t count = 0;
  std::vector<void*> items;
};
// Shallow copy into a new record (the pointers, not what they point at); out
// is null for a null source or when memory runs out. 5 for a null out,
// -108 when memory runs out, else 0.
int PdfPtrListCopy(std::unique_ptr<PdfPtrList>* out, const PdfPtrList* source);

// ---- resource-name table -----------------------------------------------------

struct PdfResEntry {
  char name[limits::kResNameSize] = {};
  void* record = nullptr;
};

struct PdfResTable {
  uint32_t flags = 0;  // bit 0: sorted
  int32_t count = 0;
  int32_t capacity = 0;
  std::vector<PdfResEntry> entries;
};
inline constexpr uint32_t kPdfResSorted = 1;

int PdfResTableNew(std::unique_ptr<PdfResTable>* out, int32_t capacity);
// Copies name (cut to 131 bytes) and the record pointer into a new entry.
int PdfResTableAdd(std::unique_ptr<PdfResTable>* table, void* record, std::string_view name);
// Finds name ("/F1" or "F1"), comparing unescaped names; out is null when absent.
int PdfResTableFind(PdfResTable* table, std::string_view name, void** out);
int PdfResTableSort(PdfResTable* table);

}  // namespace folvex
