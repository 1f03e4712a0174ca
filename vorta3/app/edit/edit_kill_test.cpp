// Every edit, undo, redo and revert run in a child process that is killed
// with SIGKILL at each named step of the commands and at spread-out moments
// in between: afterwards every file is whole, in a state the unkilled run
// passes through (as before, or completely edited), never empty, cut short
// or missing; libtiff reads every TIFF and qpdf checks every PDF, edited by
// the program's own PDF engine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "testing/files.h"
#include "vorta3/app/edit/edit_test_support.h"
#include "vorta3/app/edit/pdf_edit_access.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pdf/com_pdf_engine.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/pdf/pdf_test_support.h"

namespace vorta3::edit_testing {
namespace {

const std::string kMissing = "<missing>";

class EditKillTest : public EditTest {
 protected:
  std::string State(const std::string& path) const {
    return fs::exists(path) ? vd::test::ReadFile(path) : kMissing;
  }
  void Watch(std::vector<std::string> files) {
    files.push_back(barcode_.GetFilePath());
    files.push_back(ocr_.GetFilePath());
    watched_ = files;
    for (const std::string& f : watched_) {
      before_[f] = State(f);
      allowed_[f] = {before_[f]};
    }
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
  // named step; the result is the child's exit code, or 1000 + the signal.
  int Child(const std::function<void()>& body, int killAt, const fs::path& snapshots = {},
            std::chrono::microseconds killAfter = std::chrono::microseconds(-1)) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      int steps = 0;
      edit::SetEditStepHook([&](std::string_view) {
        ++steps;
        if (steps == killAt) ::raise(SIGKILL);
        if (!snapshots.empty())
          for (std::size_t i = 0; i < watched_.size(); ++i)
            vd::test::WriteFile(snapshots / (std::to_string(steps) + "_" + std::to_string(i)), State(watched_[i]));
      });
      const char go = 1;
      if (::write(ready[1], &go, 1) != 1) ::_exit(99);
      body();
      ::_exit(steps);
    }
    ::close(ready[1]);
    char go = 0;
    const bool started = ::read(ready[0], &go, 1) == 1;
    ::close(ready[0]);
    if (started && killAfter.count() >= 0) {
      std::this_thread::sleep_for(killAfter);
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WEXITSTATUS(status);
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

  // The unkilled run, its states, then a kill at every step and at moments
  // spread over the run's time.
  void KillEverywhere(const std::function<void()>& body) {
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

  std::vector<std::string> watched_;
  std::map<std::string, std::string> before_;
  std::map<std::string, std::set<std::string>> allowed_;
};

TEST_F(EditKillTest, DeletePage) {
  const std::string a = MakeTiff("a.tif", 5);
  Open({a}, 1);
  Watch({a});
  KillEverywhere([&] { commands_->OnDeletePage(); });
}

TEST_F(EditKillTest, InsertFile) {
  const std::string a = MakeTiff("a.tif", 5), b = MakeTiff("b.tif", 2, 61);
  Open({a}, 2);
  LogPages(b);
  dialogs_.files = {b};
  dialogs_.pages = {1, 0, 0, {}};
  Watch({a, b});
  KillEverywhere([&] { commands_->OnInsertFile(); });
}

TEST_F(EditKillTest, ReplaceFile) {
  const std::string a = MakeTiff("a.tif", 5), b = MakeTiff("b.tif", 3, 61);
  Open({a}, 3);
  LogPages(b);
  dialogs_.files = {b};
  Watch({a, b});
  KillEverywhere([&] { commands_->OnReplaceFile(); });
}

TEST_F(EditKillTest, MovePage) {
  const std::string a = MakeTiff("a.tif", 4);
  Open({a}, 0);
  Watch({a});
  KillEverywhere([&] { commands_->OnThumbnailDrop(0, 2, 0); });
}

TEST_F(EditKillTest, UndoAndRedo) {
  const std::string a = MakeTiff("a.tif", 5);
  Open({a}, 1);
  Watch({a});
  KillEverywhere([&] {
    commands_->OnDeletePage();
    commands_->OnUndo();
    commands_->OnRedo();
  });
}

TEST_F(EditKillTest, RevertOnClose) {
  const std::string a = MakeTiff("a.tif", 3), b = MakeTiff("b.tif", 3, 61);
  Open({a, b}, 0);
  Watch({a, b});
  boxes_.answers = {IDYES, IDYES, IDNO, IDYES};  // two deletes; revert a, keep b
  KillEverywhere([&] {
    commands_->OnDeletePage();
    Show(2);
    commands_->OnDeletePage();
    commands_->SaveOrRevertEdits();
  });
}

TEST_F(EditKillTest, SaveAsOverItsOwnSource) {
  const std::string a = MakeTiff("a.tif", 4);
  Open({a}, 0);
  Watch({a});
  dialogs_.saveAs = {a, 0, 1, 0, {}};
  KillEverywhere([&] { EXPECT_EQ(commands_->FileSaveAs(), 0); });
}

// The same kills over PDF files, edited through the program's PDF engine.
class PdfKillTest : public EditKillTest {
 protected:
  void SetUp() override {
    EditKillTest::SetUp();
    ASSERT_TRUE(pdftest::RegisterFolvex(folder_ / "home"));
    g_PdfAccess.SetEngine(std::make_unique<CComPdfEngine>());
    g_PdfAccess.Register();
    app_.SetPdfAccess(&g_PdfAccess);
    if ((g_PdfAccess.GetCapabilities() & (kPdfCanDelete | kPdfCanInsert)) != (kPdfCanDelete | kPdfCanInsert))
      GTEST_SKIP() << "this PDF engine cannot edit pages";
    port_ = std::make_unique<CPdfEditAccess>(g_PdfAccess);
    commands_->SetPdf(port_.get());
  }
  void TearDown() override {
    commands_->SetPdf(nullptr);
    app_.SetPdfAccess(nullptr);
    pagefiles::SetPdfPageAccess(nullptr);
    pagefiles::SetPdfPageImageReader(nullptr);
    g_PdfAccess.SetEngine(nullptr);
    EditKillTest::TearDown();
  }
  // A PDF of `pages` pages, each with a row in both logs (pages scanned
  // earlier), so the logs' rewrites are watched too.
  std::string MakePdf(const std::string& name, int pages, std::int32_t width) {
    const fs::path pdf = folder_ / name;
    EXPECT_TRUE(pdftest::MakeOwnPdf(pdf, pages, width, 300, 100));
    for (int page = 1; page <= pages; ++page) {
      const std::string ref = PageRef(pdf.string(), page);
      EXPECT_EQ(barcode_.WriteLine(ref, "bar " + name + std::to_string(page)), 0);
      EXPECT_EQ(ocr_.WriteLine(ref, "ocr " + name + std::to_string(page)), 0);
    }
    return pdf.string();
  }
  std::unique_ptr<CPdfEditAccess> port_;
};

TEST_F(PdfKillTest, DeletePage) {
  const std::string a = MakePdf("a.pdf", 4, 400);
  Open({a}, 1);
  Watch({a});
  KillEverywhere([&] { commands_->OnDeletePage(); });
}

TEST_F(PdfKillTest, InsertAndReplaceFromAPdf) {
  const std::string a = MakePdf("a.pdf", 3, 400), b = MakePdf("b.pdf", 2, 500);
  Open({a}, 1);
  dialogs_.files = {b};
  dialogs_.pages = {1, 0, 0, {}};
  Watch({a, b});
  KillEverywhere([&] {
    commands_->OnInsertFile();
    commands_->OnReplaceFile();
  });
}

TEST_F(PdfKillTest, MovePageThenUndoAndRedo) {
  const std::string a = MakePdf("a.pdf", 4, 400);
  Open({a}, 0);
  Watch({a});
  KillEverywhere([&] {
    commands_->OnThumbnailDrop(0, 2, 0);
    commands_->OnUndo();
    commands_->OnRedo();
  });
}

}  // namespace
}  // namespace vorta3::edit_testing
