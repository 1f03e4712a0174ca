// Independent pieces of work spread over a few threads, their results taken
// on the calling thread strictly in order: item n is taken only once it and
// every item before it are done. The calling thread works on items too
// while it waits for the next one, so when no thread can be started the
// whole run still happens, on the caller alone.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace vd::pageengine {

// `work(i)` runs on any of at most `threads` threads (the caller's
// included) and must touch nothing shared; `take(i, result)` runs on the
// caller, for i = 0, 1, ... in turn. An exception from `work` is thrown
// again from the take of its item; once the caller leaves early, the
// threads start no further items and are joined before this returns.
template <typename Work, typename Take>
void RunInOrder(std::size_t count, std::size_t threads, Work work, Take take) {
  using Result = decltype(work(std::size_t{0}));
  struct Slot {
    std::optional<Result> result;
    std::exception_ptr error;
    std::atomic<bool> done{false};
  };
  const auto slots = std::make_unique<Slot[]>(count);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  // Claims the next item not yet started and works on it; false when none
  // is left.
  const auto work_one = [&] {
    if (stop.load(std::memory_order_relaxed)) return false;
    const std::size_t i = next.fetch_add(1);
    if (i >= count) return false;
    Slot& slot = slots[i];
    try {
      slot.result.emplace(work(i));
    } catch (...) {
      slot.error = std::current_exception();
    }
    slot.done.store(true, std::memory_order_release);
    slot.done.notify_all();
    return true;
  };

  struct Joiner {
    std::atomic<bool>& stop;
    std::vector<std::jthread> threads;
    ~Joiner() {
      stop.store(true);
      threads.clear();  // joins
    }
  } pool{stop, {}};
  const std::size_t helpers = std::min(count, threads) > 1 ? std::min(count, threads) - 1 : 0;
  try {
    pool.threads.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
      pool.threads.emplace_back([&] {
        while (work_one()) {
        }
      });
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the ones started and the caller do it.
  } catch (const std::bad_alloc&) {
  }

  for (std::size_t i = 0; i < count; ++i) {
    Slot& slot = slots[i];
    while (!slot.done.load(std::memory_order_acquire)) {
      if (!work_one()) slot.done.wait(false, std::memory_order_acquire);
    }
    if (slot.error) std::rethrow_exception(slot.error);
    take(i, *slot.result);
    slot.result.reset();
  }
}

}  // namespace vd::pageengine
