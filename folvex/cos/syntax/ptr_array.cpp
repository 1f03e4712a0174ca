/*
 * Handles arrays of untyped pointers whose items are copied, compared, mapped and released through
 * functions the caller passes in. Appending creates the array on first use; cloning and mapping
 * build a separate array and hand it over only when every item has succeeded. The count and
 * capacity fields are kept by hand beside the vector, so code that changes the items must update
 * them too.
 */
#include <algorithm>
#include <cstddef>
#include <new>

#include "folvex/cos/syntax/containers.h"
#include "folvex/cos/status.h"

namespace folvex {

namespace {
constexpr int32_t kPtrArrayGrowth = 100;
}

int PdfPtrArrayAppend(std::unique_ptr<PdfPtrArray>* array, void* item) {
  if (array == nullptr || item == nullptr) return kPdfBadArgument;
  try {
    if (!*array) {
      auto fresh = std::make_unique<PdfPtrArray>();
      fresh->items.reserve(kPtrArrayGrowth);
      fresh->capacity = kPtrArrayGrowth;
      *array = std::move(fresh);
    }
    PdfPtrArray& a = **array;
    // Capacity need not be a multiple of the growth step: a clone of 3 items has capacity 3, so
    // its next append reserves 103.
    if (a.count >= a.capacity) {
      a.items.reserve(static_cast<size_t>(a.capacity) + kPtrArrayGrowth);
      a.capacity += kPtrArrayGrowth;
    }
    a.items.push_back(item);
    ++a.count;
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return kPdfOk;
}

int PdfPtrArrayFree(PdfPtrArray* array) {
  if (array != nullptr) *array = PdfPtrArray{};
  return kPdfOk;
}

int PdfPtrArrayDestroy(std::unique_ptr<PdfPtrArray>* array, PdfPtrDestructor destructor) {
  if (array == nullptr || !*array) return kPdfOk;
  if (destructor != nullptr) {
    // The destructor gets the slot's address, not the item, and runs before reset frees the slots
    // themselves. Without a destructor the items are left to their other owner.
    for (void*& slot : (*array)->items) destructor(&slot);
  }
  array->reset();
  return kPdfOk;
}

int PdfPtrArrayEqual(const PdfPtrArray* a, const PdfPtrArray* b, PdfPtrCompare compare) {
  // Two nulls are equal, but a null and an empty array are not.
  if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
  if (a->count != b->count) return 0;
  if (a->count == 0 || compare == nullptr) return 1;
  for (int32_t i = 0; i < a->count; ++i) {
    // compare returns nonzero for a match, the reverse of strcmp.
    if (compare(a->items[static_cast<size_t>(i)], b->items[static_cast<size_t>(i)]) == 0) return 0;
  }
  return 1;
}

int PdfPtrArrayCopyItems(PdfPtrArray* destination, const PdfPtrArray* source, PdfPtrCopier copier,
                         PdfPtrDestructor destructor) {
  if (destination == nullptr || copier == nullptr) return kPdfBadArgument;
  if (source == nullptr || source->count == 0) return kPdfOk;
  try {
    // Replaces the old slots without calling the destructor, so items the destination owned must
    // be released beforehand. The slots start as null and exist before the loop because the copier
    // writes through their addresses.
    destination->items.assign(static_cast<size_t>(source->count), nullptr);
  } catch (const std::bad_alloc&) {
    return kPdfNoMemory;
  }
  destination->count = source->count;
  destination->capacity = source->count;
  for (int32_t i = 0; i < source->count; ++i) {
    const int status = copier(&destination->items[static_cast<size_t>(i)], source->items[static_cast<size_t>(i)]);
    if (status != kPdfOk) {
      if (destructor != nullptr) {
        // Undoes slots 0 to i - 1 only: if the third copy fails, the first two are destroyed. The
        // copier must clean up after its own failure.
        for (int32_t k = 0; k < i; ++k) destructor(&destination->items[static_cast<size_t>(k)]);
      }
      PdfPtrArrayFree(destination);
      return status;
    }
  }
  return kPdfOk;
}

int PdfPtrArrayClone(std::unique_ptr<PdfPtrArray>* out, const PdfPtrArray* source, PdfPtrCopier copier,
                     PdfPtrDestructor destructor) {
  if (out == nullptr) return kPdfBadArgument;
  out->reset();
  // An empty source gives success with a null array, so callers must expect null after kPdfOk.
  if (source == nullptr || source->count == 0) return kPdfOk;
  std::unique_ptr<PdfPtrArray> copy(new (std::nothrow) PdfPtrArray);
  if (!copy) return kPdfNoMemory;
  const int status = PdfPtrArrayCopyItems(copy.get(), source, copier, destructor);
  if (status != kPdfOk) return status;
  *out = std::move(copy);
  return kPdfOk;
}

int PdfPtrArrayMap(std::unique_ptr<PdfPtrArray>* out, const PdfPtrArray* source, void* contextA, void* contextB,
                   PdfPtrMapper mapper, PdfPtrDestructor destructor) {
  if (out == nullptr || contextA == nullptr || contextB == nullptr || mapper == nullptr) return kPdfBadArgument;
  out->reset();
  if (source == nullptr || source->count == 0) return kPdfOk;
  std::unique_ptr<PdfPtrArray> built;
  for (int32_t i = 0; i < source->count; ++i) {
    void* result = nullptr;
    int status = mapper(&result, source->items[static_cast<size_t>(i)], contextA, contextB);
    if (status == kPdfOk) {
      status = PdfPtrArrayAppend(&built, result);
      // A result that could not be appended is not yet in built, so the cleanup below would miss
      // it. Append refuses null, so a mapper that succeeds with a null result makes the whole map
      // fail.
      if (status != kPdfOk && result != nullptr && destructor != nullptr) destructor(&result);
    }
    if (status != kPdfOk) {
      PdfPtrArrayDestroy(&built, destructor);
      return status;
    }
  }
  *out = std::move(built);
  return kPdfOk;
}

int PdfPtrListCopy(std::unique_ptr<PdfPtrList>* out, const PdfPtrList* source) {
  if (out == nullptr) return kPdfBadArgument;
  out->reset();
  if (source == nullptr) return kPdfOk;
  // A count that disagrees with the items held is never trusted past them.
  const size_t n = std::min(static_cast<size_t>(std::max<int32_t>(source->count, 0)), source->items.size());
  try {
    auto copy = std::make_unique<PdfPtrList>();
    // Copies the pointers alone; both lists then refer to the same items.
    copy->items.assign(source->items.begin(), source->items.begin() + static_cast<std::ptrdiff_t>(n));
    copy->count = static_cast<int32_t>(n);
    *out = std::move(copy);
  } catch (const std::bad_alloc&) {
    return kPdfNoMemory;
  }
  return kPdfOk;
}

}  // namespace folvex
