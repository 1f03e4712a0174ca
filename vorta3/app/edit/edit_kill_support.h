// Runs an edit in a child process that is killed with SIGKILL at each named
// step of the commands and at moments spread over the run, and checks
// afterwards that every watched file is whole: in a state the unkilled run
// passes through (as before, or completely edited), never empty, cut short
// or missing; libtiff reads every TIFF and qpdf checks every PDF.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/killed_child.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "vorta3/app/edit/edit_steps.h"
#include "vorta3/app/edit/edit_test_support.h"

namespace vorta3::edit_testing {

class KillEverywhereRun {
 public:
  // The files to check, as they are now.
  void Watch(std::vector<std::string> files) {
    watched_ = std::move(files);
    for (const std::string& f : watched_) {
      before_[f] = State(f);
      allowed_[f] = {before_[f]};
    }
  }

  // The unkilled run, its states, then a kill at every step and at moments
  // spread over the run's time. Each child starts from the parent's memory
  // and the watched files as they were.
  void Run(const std::function<void()>& body) {
    const fs::path snapshots = vd::test::FreshFolder("snapshots");
    const auto start = std::chrono::steady_clock::now();
    const int steps = Child(body, 0, snapshots);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_GT(steps, 0) << "the unkilled run passed no step";
    ASSERT_LT(steps, 256);
    for (int s = 1; s <= steps; ++s)
      for (std::size_t i = 0; i < watched_.size(); ++i)
        allowed_[watched_[i]].insert(vd::test::ReadFile(snapshots / (std::to_string(s) + "_" + std::to_string(i))));
    for (const std::string& f : watched_) allowed_[f].insert(State(f));
    std::map<std::string, std::string> finished;
    for (const std::string& f : watched_) finished[f] = State(f);

    for (int k = 1; k <= steps; ++k) {
      RestoreBefore();
      EXPECT_EQ(Child(body, k), 1000 + SIGKILL) << "step " << k;
      ExpectWhole("killed at step " + std::to_string(k));
    }
    constexpr int kMoments = 16;
    for (int m = 0; m < kMoments; ++m) {
      RestoreBefore();
      const auto after = took * m / kMoments;
      Child(body, 0, {}, after);
      ExpectWhole("killed after " + std::to_string(after.count()) + " us");
    }
    // The unkilled run really edits: its end state differs from the start.
    bool changed = false;
    for (const std::string& f : watched_) changed |= finished[f] != before_[f];
    EXPECT_TRUE(changed);
  }

 private:
  static inline const std::string kMissing = "<missing>";

  static std::string State(const std::string& path) {
    return fs::exists(path) ? vd::test::ReadFile(path) : kMissing;
  }

  void RestoreBefore() {
    for (const std::string& f : watched_) {
      if (before_[f] == kMissing)
        fs::remove(f);
      else
        vd::test::WriteFile(f, before_[f]);
    }
  }

  // Runs `body` in a child. With `killAt` > 0 the child kills itself at that
  // named step; the result is the child's exit code (the steps it passed),
  // or 1000 + the signal that ended it.
  int Child(const std::function<void()>& body, int killAt, const fs::path& snapshots = {},
            std::chrono::microseconds killAfter = std::chrono::microseconds(-1)) {
    const vd::test::ChildEnd end = vd::test::RunInChild(
        [&] {
          int steps = 0;
          edit::SetEditStepHook([&](std::string_view) {
            ++steps;
            if (steps == killAt) ::raise(SIGKILL);
            if (!snapshots.empty())
              for (std::size_t i = 0; i < watched_.size(); ++i)
                vd::test::WriteFile(snapshots / (std::to_string(steps) + "_" + std::to_string(i)),
                                    State(watched_[i]));
          });
          body();
          return steps;
        },
        killAfter);
    return end.signal != 0 ? 1000 + end.signal : end.exit_code;
  }

  void ExpectWhole(const std::string& when) {
    for (const std::string& f : watched_) {
      const std::string now = State(f);
      EXPECT_TRUE(allowed_[f].count(now) != 0)
          << when << ": " << f << " is in no state of the unkilled run (" << now.size() << " bytes)";
      if (now != kMissing && f.ends_with(".tif")) {
        EXPECT_FALSE(TiffWidths(f).empty()) << when << ": libtiff cannot read " << f;
        EXPECT_TRUE(vd::test::RunTool({"tiffinfo", f}).ok()) << when << ": tiffinfo " << f;
      }
      if (now != kMissing && f.ends_with(".pdf")) {
        EXPECT_TRUE(vd::test::RunTool({"qpdf", "--check", f}).ok()) << when << ": qpdf --check " << f;
      }
    }
  }

  std::vector<std::string> watched_;
  std::map<std::string, std::string> before_;
  std::map<std::string, std::set<std::string>> allowed_;
};

}  // namespace vorta3::edit_testing
