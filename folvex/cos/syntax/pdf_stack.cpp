/*
 * Implements a last-in, first-out stack of object references whose operations report status codes.
 * Init accepts any kind, but pushing and popping work for kPdfStackObjId alone, so Init with that
 * kind comes first.
 */
#include <new>

#include "folvex/cos/syntax/containers.h"
#include "folvex/cos/status.h"

namespace folvex {

namespace {
constexpr int32_t kStackGrowth = 5;
}

int PdfStackInit(PdfStack* stack, int32_t kind) {
  if (stack == nullptr) return kPdfBadArgument;
  *stack = PdfStack{};
  stack->kind = kind;
  return kPdfOk;
}

int PdfStackPush(PdfStack* stack, const PdfObjRef* entry) {
  if (stack == nullptr || entry == nullptr) return kPdfBadArgument;
  if (stack->kind != kPdfStackObjId) return kPdfStackBadKind;
  try {
    int32_t capacity = stack->capacity;
    while (stack->count() + 1 > capacity) capacity += kStackGrowth;
    if (capacity != stack->capacity) {
      stack->items.reserve(static_cast<size_t>(capacity));
      // Recorded only once reserve has succeeded, so a failed allocation leaves the old figure.
      // With 5 entries and capacity 5, the next push makes it 10.
      stack->capacity = capacity;
    }
    stack->items.push_back(*entry);
  } catch (const std::bad_alloc&) {
    return kPdfNoMemory;
  }
  return kPdfOk;
}

int PdfStackPop(PdfStack* stack, PdfObjRef* destination) {
  if (stack == nullptr || destination == nullptr) return kPdfBadArgument;
  if (stack->kind != kPdfStackObjId) return kPdfStackBadKind;
  if (stack->items.empty()) return kPdfStackEmpty;
  *destination = stack->items.back();
  stack->items.pop_back();
  return kPdfOk;
}

int PdfStackFree(PdfStack* stack) {
  if (stack == nullptr) return kPdfBadArgument;
  // The kind survives, so the emptied stack can be used again without Init.
  return PdfStackInit(stack, stack->kind);
}

}  // namespace folvex
