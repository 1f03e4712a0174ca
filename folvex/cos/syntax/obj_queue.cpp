/*
 * Keeps a first-in, first-out list of numbers as a growing vector with a read cursor. Pushing
 * appends to the vector and reading only advances the cursor, so numbers already read stay stored
 * until Init or Free resets the queue.
 */
#include <new>

#include "folvex/cos/syntax/containers.h"

namespace folvex {

namespace {
constexpr size_t kQueueGrowth = 1024;
}

PdfObjQueue* PdfObjQueueInit(PdfObjQueue* queue) {
  if (queue != nullptr) *queue = PdfObjQueue{};
  return queue;
}

int PdfObjQueuePush(PdfObjQueue* queue, int32_t number) {
  if (queue == nullptr) return -1;
  try {
    if (queue->items.size() == queue->items.capacity()) queue->items.reserve(queue->items.size() + kQueueGrowth);
    queue->items.push_back(number);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

int32_t PdfObjQueueNext(PdfObjQueue* queue) {
  // 0 also means drained, so a stored 0 looks the same to the caller.
  if (queue == nullptr || queue->next < 0 || static_cast<size_t>(queue->next) >= queue->items.size()) return 0;
  return queue->items[static_cast<size_t>(queue->next++)];
}

void PdfObjQueueFree(PdfObjQueue* queue) {
  if (queue != nullptr) *queue = PdfObjQueue{};
}

}  // namespace folvex
