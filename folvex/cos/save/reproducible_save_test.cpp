// Saves read the time from the document's clock: with the clock fixed, the
// same edits to the same file give the same bytes, run after run.
#include <gtest/gtest.h>

#include "folvex/cos/document/info.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/save_test_support.h"
#include "platform/clock.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;

vd::platform::LocalTime FixedMoment() {
  vd::platform::LocalTime at;
  at.year = 2026;
  at.month = 1;
  at.day = 2;
  at.hour = 3;
  at.minute = 4;
  at.second = 5;
  at.utc_offset_seconds = 3600;
  return at;
}

// One run: the hand-made file copied into its own folder, a title set and
// saved incrementally, then security set up and the whole file saved.
struct SavedFiles {
  std::string incremental;
  std::string encrypted;
};

SavedFiles SaveOnce(const fs::path& dir, const vd::platform::Clock& clock) {
  SavedFiles run;
  fs::create_directories(dir);
  const fs::path path = dir / "doc.pdf";
  WriteAll(path, HandMadeFile());
  PdfDocumentOwner doc;
  EXPECT_EQ(Open(path, "", doc.get()), 0);
  doc->clock = &clock;
  EXPECT_EQ(PdfInfoSet(doc.get(), "Title", u"Same every time"), 0);
  EXPECT_EQ(PdfDocSave(doc.get(), path.string(), kPdfSaveIncremental), 0);
  run.incremental = ReadAll(path);
  doc->security = std::make_shared<PdfSecState>();
  EXPECT_EQ(PdfSecSetup(doc->security.get(), doc->file.get(), doc->info.get(), 128, "owner", "user", -4,
                        kPdfSecSetKeyLength | kPdfSecSetOwnerPassword | kPdfSecSetUserPassword | kPdfSecSetP),
            0);
  const fs::path locked = dir / "locked.pdf";
  EXPECT_EQ(PdfDocSave(doc.get(), locked.string(), kPdfSaveFull), 0);
  run.encrypted = ReadAll(locked);
  return run;
}

TEST(ReproducibleSave, AFixedClockGivesByteIdenticalFiles) {
  const fs::path dir = vd::test::TestFolder();
  const vd::platform::FixedClock clock(FixedMoment());
  const SavedFiles first = SaveOnce(dir / "first", clock);
  const SavedFiles second = SaveOnce(dir / "second", clock);
  EXPECT_NE(first.incremental.find("/ModDate (D:20260102030405+01'00')"), std::string::npos);
  EXPECT_EQ(first.incremental, second.incremental);
  EXPECT_EQ(first.encrypted, second.encrypted);
  ExpectQpdfClean(dir / "second" / "locked.pdf", "user");

  // Another moment gives another date and another file identifier.
  vd::platform::LocalTime later = FixedMoment();
  later.second = 6;
  const vd::platform::FixedClock laterClock(later);
  const SavedFiles third = SaveOnce(dir / "third", laterClock);
  EXPECT_NE(third.incremental.find("/ModDate (D:20260102030406+01'00')"), std::string::npos);
  EXPECT_NE(first.encrypted, third.encrypted);
}

}  // namespace
}  // namespace folvex
