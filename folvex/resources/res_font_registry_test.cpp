// The font registry between threads: a drawing at the limit waits for
// another drawing to give a font back and is woken by it, a wait with
// nothing to wake it ends, and a thread unregistering pages while another
// draws them keeps every count sound.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "folvex/cos/page/page_load.h"
#include "folvex/cos/save/save_test_support.h"
#include "folvex/resources/res_font_registry.h"
#include "folvex/resources/res_font_test_files.h"
#include "folvex/resources/res_readers.h"
#include "testing/files.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;
using Clock = std::chrono::steady_clock;

constexpr const char* kProgram = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// A font table of count TrueType fonts, each its own object over the same
// embedded program.
class Fonts {
 public:
  Fonts(int count, const std::vector<uint8_t>& program) {
    for (int i = 0; i < count; ++i) {
      auto record = std::make_unique<PdfResFontRecord>();
      PdfFont& font = record->font;
      font.ref.number = 10 + i;
      font.subtype = kPdfFontTrueType;
      font.baseFont = "/F" + std::to_string(i);
      font.descriptor = std::make_unique<PdfFontDescriptor>();
      font.descriptor->fontFileKind = 2;
      font.descriptor->fontFile = std::make_unique<PdfStream>();
      font.descriptor->fontFile->length = static_cast<int32_t>(program.size());
      font.descriptor->fontFile->data = std::make_unique<uint8_t[]>(program.size());
      std::copy(program.begin(), program.end(), font.descriptor->fontFile->data.get());
      auto shared = std::make_unique<PdfSharedResource>();
      shared->ref = font.ref;
      shared->record = std::move(record);
      rows_.emplace_back();
      rows_.back().name = font.baseFont;
      rows_.back().shared = shared.get();
      shared_.push_back(std::move(shared));
    }
  }
  std::span<const PdfResourceEntry> rows() const { return rows_; }

 private:
  std::vector<std::unique_ptr<PdfSharedResource>> shared_;
  std::vector<PdfResourceEntry> rows_;
};

// Waits until cond holds (a minute at most, so that a fault fails the test
// instead of hanging it).
template <typename Cond>
bool Eventually(Cond cond) {
  const auto end = Clock::now() + std::chrono::minutes(1);
  while (!cond()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class RegistryThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = vd::test::ReadBytes(kProgram);
    ASSERT_FALSE(program_.empty()) << kProgram;
  }
  // The entries of count fonts made ready in registry, with one page
  // being drawn (limit 4).
  std::vector<int32_t> Prepare(PdfFontRegistry* registry, int count) {
    fonts_ = std::make_unique<Fonts>(count, program_);
    std::vector<int32_t> indexes;
    EXPECT_EQ(registry->PreparePage(fonts_->rows(), nullptr, &indexes), 0);
    EXPECT_EQ(indexes.size(), static_cast<size_t>(count));
    for (const int32_t index : indexes) EXPECT_NE(registry->Face(index), nullptr);
    registry->RaiseLimit(4);
    return indexes;
  }
  std::span<const PdfResourceEntry> rows() const { return fonts_->rows(); }
  std::vector<uint8_t> program_;
  std::unique_ptr<Fonts> fonts_;
};

// Activate called on a thread of its own.
int ActivateElsewhere(PdfFontRegistry* registry, int32_t index, bool mayWait) {
  int status = -1;
  std::thread([&] { status = registry->Activate(index, mayWait); }).join();
  return status;
}

TEST_F(RegistryThreads, ADrawingAtTheLimitWaitsUntilAPageDrawingGivesAFontBack) {
  // A wait this long fails the test by its time if the wake never comes.
  PdfFontRegistry registry(std::chrono::minutes(5));
  const std::vector<int32_t> indexes = Prepare(&registry, 5);
  ASSERT_FALSE(HasFailure());
  for (int i = 0; i < 4; ++i) ASSERT_EQ(registry.Activate(indexes[i], true), 0);
  EXPECT_EQ(registry.Registered(), 4);

  std::atomic<bool> done{false};
  int waited = -1;
  std::thread other([&] {
    waited = registry.Activate(indexes[4], true);
    done = true;
  });
  ASSERT_TRUE(Eventually([&] { return registry.Waiting() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  EXPECT_EQ(registry.Registered(), 4);

  // The page drawing ends its glyph runs and gives its fonts back.
  const auto released = Clock::now();
  for (int i = 0; i < 4; ++i) registry.EndUse(indexes[i]);
  ASSERT_EQ(registry.ReleasePage(rows().first(4), 0, true), 0);
  other.join();
  EXPECT_LT(Clock::now() - released, std::chrono::seconds(30));
  EXPECT_EQ(waited, 0);
  EXPECT_EQ(registry.Waiting(), 0);
  EXPECT_EQ(registry.Registered(), 1);
  EXPECT_EQ(registry.UseCount(indexes[4]), 1);
  registry.EndUse(indexes[4]);
}

TEST_F(RegistryThreads, ACallerThatMayNotWaitGoesPastTheLimitAtOnce) {
  PdfFontRegistry registry(std::chrono::minutes(5));
  const std::vector<int32_t> indexes = Prepare(&registry, 5);
  ASSERT_FALSE(HasFailure());
  for (int i = 0; i < 4; ++i) ASSERT_EQ(registry.Activate(indexes[i], true), 0);
  EXPECT_EQ(ActivateElsewhere(&registry, indexes[4], false), 0);
  EXPECT_EQ(registry.Registered(), 5);
}

TEST_F(RegistryThreads, AtTheLimitAnIdleFontGivesUpItsPlaceAndAPinnedOneNever) {
  PdfFontRegistry registry(std::chrono::minutes(5));
  const std::vector<int32_t> indexes = Prepare(&registry, 5);
  ASSERT_FALSE(HasFailure());
  // Three fonts pinned by a printed page, one idle.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(registry.Activate(indexes[i], true), 0);
    if (i < 3) registry.Pin(indexes[i], 0);
    registry.EndUse(indexes[i]);
  }
  EXPECT_EQ(ActivateElsewhere(&registry, indexes[4], true), 0);
  EXPECT_EQ(registry.Registered(), 4);  // the idle one made way
  for (int i = 0; i < 3; ++i) EXPECT_EQ(registry.PinCount(indexes[i]), 1);
  // Only unregistering the page lets the pinned fonts go.
  registry.EndUse(indexes[4]);
  ASSERT_EQ(registry.ReleasePage(rows(), 0, true), 0);
  EXPECT_EQ(registry.Registered(), 3);
  registry.UnpinPage(0);
  EXPECT_EQ(registry.Registered(), 0);
}

TEST_F(RegistryThreads, AWaitNothingEndsIsBoundedAndThenGoesPastTheLimit) {
  // Every place is held by pinned fonts and a use that is never ended: no
  // page drawing will give one back.
  const auto limit = std::chrono::milliseconds(200);
  PdfFontRegistry registry(limit);
  const std::vector<int32_t> indexes = Prepare(&registry, 5);
  ASSERT_FALSE(HasFailure());
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(registry.Activate(indexes[i], true), 0);
    registry.Pin(indexes[i], 0);
  }
  const auto start = Clock::now();
  EXPECT_EQ(ActivateElsewhere(&registry, indexes[4], true), 0);
  EXPECT_GE(Clock::now() - start, limit);
  EXPECT_EQ(registry.Waiting(), 0);
  EXPECT_EQ(registry.Registered(), 5);
  // With no use held by another thread there is nothing to wait for.
  for (int i = 0; i < 4; ++i) registry.EndUse(indexes[i]);
  registry.EndUse(indexes[4]);
  const auto again = Clock::now();
  ASSERT_EQ(registry.ReleasePage(rows().subspan(4), 0, true), 0);
  EXPECT_EQ(ActivateElsewhere(&registry, indexes[4], true), 0);
  EXPECT_LT(Clock::now() - again, limit);
}

// A cairo file of three pages drawn again and again by one thread while
// another unregisters every page under the page locks.
TEST_F(RegistryThreads, UnregisteringPagesWhileAnotherThreadDrawsThemKeepsTheCounts) {
  const fs::path path = vd::test::TestPath("registry-threads.pdf");
  ASSERT_TRUE(fonttest::MakeCairoFontFile(path, 3));
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "", doc.get()), 0);
  PdfResInstallReaders(doc.get());
  PdfPageCache pages(doc.get());
  PdfFontRegistry registry;

  std::atomic<bool> drawing{true};
  std::atomic<int> unregistered{0};
  std::thread unregister([&] {
    while (drawing) {
      EXPECT_EQ(PdfFontUnregisterPages(&registry, doc.get(), &pages, 0, -1), 0);
      ++unregistered;
    }
  });
  std::set<int32_t> entries;
  for (int round = 0; round < 20; ++round) {
    for (int32_t page = 0; page < 3; ++page) {
      const PdfPageContent* content = nullptr;
      ASSERT_EQ(pages.Acquire(page, &content), 0);
      ASSERT_TRUE(content->resources && content->resources->tables[kPdfResFont]);
      const auto& table = *content->resources->tables[kPdfResFont];
      registry.RaiseLimit(4);
      std::vector<int32_t> indexes;
      ASSERT_EQ(registry.PreparePage(table, nullptr, &indexes), 0);
      for (const int32_t index : indexes) {
        if (index < 0) continue;
        entries.insert(index);
        EXPECT_EQ(registry.Activate(index, true), 0);
        registry.Pin(index, page);  // as a printer keeps them
        registry.EndUse(index);
      }
      EXPECT_EQ(registry.ReleasePage(table, page, true), 0);
      registry.LowerLimit(4);
      ASSERT_EQ(pages.Release(page), 0);
    }
    // Let the other thread in between rounds.
    const int seen = unregistered;
    ASSERT_TRUE(Eventually([&] { return unregistered > seen; }));
  }
  drawing = false;
  unregister.join();

  // Pages loaded again are the same font objects: one entry each.
  EXPECT_GE(entries.size(), 2u);
  EXPECT_LE(entries.size(), 4u);
  ASSERT_EQ(PdfFontUnregisterPages(&registry, doc.get(), &pages, 0, -1), 0);
  for (const int32_t index : entries) {
    EXPECT_EQ(registry.UseCount(index), 0);
    EXPECT_EQ(registry.PinCount(index), 0);
  }
  EXPECT_EQ(registry.Registered(), 0);
  EXPECT_EQ(registry.Limit(), 0);
}

}  // namespace
}  // namespace folvex
