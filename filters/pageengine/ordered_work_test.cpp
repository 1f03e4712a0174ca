// Work spread over threads is taken in order, on the caller, with no more
// threads at once than asked for, and a failing item stops the run there.
#include "filters/pageengine/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vd::pageengine {
namespace {

// Earlier items take longer, so later ones are done first.
void SlowerEarly(std::size_t i, std::size_t count) {
  std::this_thread::sleep_for(std::chrono::microseconds(50 * (count - i)));
}

TEST(RunInOrder, TakesEveryResultInOrderOnTheCaller) {
  for (const std::size_t count : {0u, 1u, 7u, 64u}) {
    for (const std::size_t threads : {1u, 3u, 16u}) {
      SCOPED_TRACE(std::to_string(count) + " items, " + std::to_string(threads) + " threads");
      std::atomic<int> running{0}, most{0};
      std::vector<std::size_t> taken;
      const auto caller = std::this_thread::get_id();
      RunInOrder(
          count, threads,
          [&](std::size_t i) {
            const int now = ++running;
            for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
            }
            SlowerEarly(i, count);
            --running;
            return i * 3;
          },
          [&](std::size_t i, std::size_t result) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_EQ(result, i * 3);
            taken.push_back(i);
          });
      ASSERT_EQ(taken.size(), count);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(taken[i], i);
      EXPECT_LE(static_cast<std::size_t>(most.load()), threads);
    }
  }
}

TEST(RunInOrder, AFailingItemEndsTheRunAtItsTurn) {
  constexpr std::size_t kCount = 40, kFailing = 9;
  std::atomic<int> running{0};
  std::vector<std::size_t> taken;
  EXPECT_THROW(RunInOrder(
                   kCount, 4,
                   [&](std::size_t i) {
                     ++running;
                     SlowerEarly(i, kCount);
                     --running;
                     if (i == kFailing) throw std::runtime_error("item failed");
                     return i;
                   },
                   [&](std::size_t i, std::size_t) { taken.push_back(i); }),
               std::runtime_error);
  // Every item before it was taken, none after it; no thread is still at work.
  ASSERT_EQ(taken.size(), kFailing);
  for (std::size_t i = 0; i < kFailing; ++i) EXPECT_EQ(taken[i], i);
  EXPECT_EQ(running.load(), 0);
}

}  // namespace
}  // namespace vd::pageengine
