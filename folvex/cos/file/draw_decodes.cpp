#include "folvex/cos/file/draw_decodes.h"

namespace folvex {

bool PdfDrawDecodes::MayDecode(int32_t number) {
  std::lock_guard<std::mutex> hold(lock_);
  const bool named = number > 0;
  if (named) {
    if (const auto it = decoded_.find(number); it != decoded_.end()) return it->second;
  }
  if (Spent() < limit_.load(std::memory_order_relaxed)) return true;
  if (named) decoded_.emplace(number, false);
  return false;
}

void PdfDrawDecodes::Decoded(int32_t number, uint64_t bytes, bool failed) {
  std::lock_guard<std::mutex> hold(lock_);
  // Two readers may decode a new object at once: the first to finish pays.
  if (number > 0 && !decoded_.emplace(number, !failed).second) return;
  spent_.fetch_add(bytes, std::memory_order_relaxed);
}

}  // namespace folvex
