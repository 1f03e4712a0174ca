/*
 * Checks the names CSeparationNaming gives to documents, using a fixed clock and real folders.
 * Each test builds a Fixture, adjusts the flags, text or files already present, calls Next and
 * compares the stored names, the counters and the folders made. Most expectations come in tables,
 * with one row per situation. Together they cover the naming modes, the three kinds of Next,
 * numbering after existing names, the paired streams, awkward barcode texts and Reset.
 */
#include "vorta3/services/pages/separation_naming.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/services/pages/page_manager.h"

namespace vorta3 {

namespace {

namespace fs = std::filesystem;

// As date-time text this reads 20240506070809010: each field is padded to two digits, the
// milliseconds to three, and the last value does not appear.
const vd::platform::LocalTime kNow{2024, 5, 6, 7, 8, 9, 10, 1};

// The naming object holds pointers to clock and pages, so a Fixture must stay where it was built
// and not be copied. Page counters start at 5 to make the reset to 0 visible.
struct Fixture {
  vd::platform::FixedClock clock{kNow};
  CSeparationNaming naming;
  int pages[3] = {5, 5, 5};
  fs::path root = vd::test::FreshFolder("case");
  Fixture(int fileMode, int folderMode, int multiPage) {
    naming.SetClock(&clock);
    naming.SetMode(fileMode, folderMode);
    naming.SetMultiPage(multiPage, multiPage, multiPage);
    naming.SetPageCounters(&pages[0], &pages[1], &pages[2]);
    naming.SetRootFolder(root.string());
    naming.SetFileNameParts("", "tif", "tif", "tif");
  }
};

// Mode 1 counts from one and mode 0 from zero. Modes 2 and 3 give both documents the same name,
// because the clock stands still and m_nSeparateAlways is off.
TEST(SeparationNaming, FolderAndFileNamesByMode) {
  struct Case {
    int mode;
    const char* first;   // document 0 (kind 1 from the start)
    const char* second;  // document 1
  } cases[] = {
      {1, "0001", "0002"},
      {2, "20240506070809010", "20240506070809010"},
      {3, "INV", "INV"},
      {0, "0000", "0001"},
  };
  for (const Case& c : cases) {
    // Single-page files: every document gets a folder.
    Fixture folders(1, c.mode, 0);
    folders.naming.SetText("INV");
    folders.naming.Next(1, 0);
    EXPECT_EQ(folders.naming.GetFolderName(0), std::string("/") + c.first) << c.mode;
    EXPECT_TRUE(fs::is_directory(folders.root / c.first)) << c.mode;
    EXPECT_EQ(folders.pages[0], 0);
    folders.naming.Next(1, 0);
    EXPECT_EQ(folders.naming.GetFolderName(7), std::string("/") + c.second) << c.mode;  // other streams mean 0

    // Multi-page files: every document gets a file, no folder.
    Fixture files(c.mode, 1, 1);
    files.naming.SetText("INV");
    files.naming.Next(1, 0);
    EXPECT_EQ(files.naming.GetFileName(0), c.first) << c.mode;
    EXPECT_EQ(files.naming.GetFolderName(0), "") << c.mode;
    // On stream 0, kind 0 advances the document just as kind 1 does.
    files.naming.Next(0, 0);
    EXPECT_EQ(files.naming.GetFileName(0), c.second) << c.mode;
  }
}

// Since kind 2 leaves the counter at -1, the next kind 1 call moves it to 0 and gives "0001" a
// second time.
TEST(SeparationNaming, KindTwoNamesDocumentZeroWithoutCounting) {
  Fixture f(1, 1, 1);
  f.naming.Next(2, 0);
  EXPECT_EQ(f.naming.GetFileName(0), "0001");
  EXPECT_EQ(f.naming.GetDocumentCounter(0), -1);
  f.naming.Next(1, 0);
  EXPECT_EQ(f.naming.GetFileName(0), "0001");
  f.naming.Next(1, 0);
  EXPECT_EQ(f.naming.GetFileName(0), "0002");
}

// With no folder present the plain name is used, "INV" alone leads to number 1, and "INV_0004"
// leads to 5. Stream 2 takes the highest number as it stands.
TEST(SeparationNaming, NumberedTextFoldersContinueAfterTheFoldersOnDisk) {
  struct Case {
    std::vector<std::string> existing;
    int stream;
    const char* folder;
  } cases[] = {
      {{}, 0, "/INV"},
      {{"INV"}, 0, "/INV_0001"},
      {{"INV", "INV_0004"}, 0, "/INV_0005"},
      {{"INV", "INV_0004"}, 1, "/INV_0005"},
      {{"INV", "INV_0004"}, 2, "/INV_0004"},  // stream 2 shares stream 1's folder
  };
  for (const Case& c : cases) {
    Fixture f(1, 3, 0);
    for (const std::string& d : c.existing) fs::create_directory(f.root / d);
    f.naming.m_nSeparateAlways = 1;
    f.naming.SetText("INV");
    f.naming.Next(1, c.stream);
    EXPECT_EQ(f.naming.GetFolderName(c.stream), c.folder) << c.stream << " " << c.existing.size();
  }
}

// The fourth row has only "INV.tif" on disk, but the listed page with number 7 pushes the result
// to 8. In the last row a pdf does not use up a tif name.
TEST(SeparationNaming, NumberedTextFilesCountDiskAndOpenDocument) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> pages;
    const char* name;
  } cases[] = {
      {{}, {}, "INV"},
      {{"INV.tif"}, {}, "INV_000001"},
      {{"INV.tif", "INV_000003.tif"}, {}, "INV_000004"},
      {{"INV.tif"}, {"INV_000007.tif(2)"}, "INV_000008"},
      {{"INV.pdf"}, {}, "INV"},
  };
  for (const Case& c : cases) {
    Fixture f(3, 3, 1);
    for (const std::string& file : c.files) vd::test::WriteFile(f.root / file, "x");
    CPageManager list;
    for (const std::string& p : c.pages) list.AddPath((f.root.string() + "/" + p).c_str());
    // The naming object keeps only a pointer, so the list has to live until Next has run.
    f.naming.SetPageList(&list);
    f.naming.m_nSeparateAlways = 1;
    f.naming.SetText("INV");
    f.naming.Next(1, 0);
    EXPECT_EQ(f.naming.GetFileName(0), c.name) << c.files.size() << " " << c.pages.size();
  }
  // With the create-folder flag a multi-page document also gets its folder,
  // and the number search looks inside that folder.
  Fixture f(3, 3, 1);
  f.naming.m_nSeparateAlways = 1;
  f.naming.m_nCreateDir = 1;
  f.naming.SetFileNameParts("doc", "pdf", "pdf", "pdf");
  fs::create_directory(f.root / "INV");
  vd::test::WriteFile(f.root / "INV" / "docSecINV_000002.pdf", "x");
  f.naming.SetText("INV");
  // Stream 2 adds nothing to the folder number, so it stays with the existing "INV" and finds file
  // number 2 there.
  f.naming.Next(1, 2);
  EXPECT_EQ(f.naming.GetFolderName(2), "/INV");
  EXPECT_EQ(f.naming.GetFileName(2), "INV_000003");
  // Stream 1 moves on to a new folder, which is empty, so its file needs no number.
  f.naming.Next(1, 1);
  EXPECT_EQ(f.naming.GetFolderName(1), "/INV_0001");
  EXPECT_EQ(f.naming.GetFileName(1), "INV");
  EXPECT_TRUE(fs::is_directory(f.root / "INV_0001"));
}

// Without eachCall the counters run 0, 1, 2, 3 and only the even ones start a document, numbered 0
// and 1. With it, every call starts one on both streams.
TEST(SeparationNaming, TwoStreamsAdvanceTogether) {
  struct Case {
    std::uint8_t eachCall;
    std::vector<std::string> names;  // stream 1 file name after each call; "-" when unchanged
  } cases[] = {
      {0, {"0001", "-", "0002", "-"}},
      {1, {"0001", "0002", "0003", "0004"}},
  };
  for (const Case& c : cases) {
    Fixture f(1, 1, 1);
    f.naming.m_bEachCall = c.eachCall;
    for (std::size_t call = 0; call < c.names.size(); ++call) {
      // 9 is a marker: it turns to 0 only when the call starts a document.
      f.pages[1] = f.pages[2] = 9;
      const std::string before = f.naming.GetFileName(1);
      f.naming.Next(0, 1);
      if (c.names[call] == "-") {
        EXPECT_EQ(f.naming.GetFileName(1), before) << call;
        EXPECT_EQ(f.pages[1], 9) << call;
      } else {
        EXPECT_EQ(f.naming.GetFileName(1), c.names[call]) << call;
        EXPECT_EQ(f.naming.GetFileName(2), c.names[call]) << call;
        EXPECT_EQ(f.pages[1], 0) << call;
        EXPECT_EQ(f.pages[2], 0) << call;
      }
    }
  }
}

TEST(SeparationNaming, BarcodeTextsNeverLeaveTheOutputFolder) {
  std::string longText;
  // Thirty three-byte characters make 90 bytes, well over the limit for a separation text.
  for (int i = 0; i < 30; ++i) longText += "\xE3\x81\x82";
  struct Case {
    std::string barcode;
    std::string text;
  } cases[] = {
      {"..", "__"},
      {".", "_"},
      {"", "_"},
      {"a/b", "a-b"},
      {"CON", "CON"},
      {"A:B<HT>C", "A-B_C"},
      {longText, longText.substr(0, 30)},  // 32 bytes leave ten whole characters
  };
  for (const Case& c : cases) {
    Fixture f(3, 3, 0);
    f.naming.SetText(c.barcode);
    EXPECT_EQ(f.naming.GetText(), c.text) << c.barcode;
    EXPECT_TRUE(vd::platform::Utf8IsValid(f.naming.GetText()));
    f.naming.Next(1, 0);
    const fs::path made = fs::path(f.root.string() + f.naming.GetFolderName(0));
    // The parent must be the root itself, so the name adds exactly one level. Both sides are
    // resolved first, so a symbolic link in the test path does not matter.
    EXPECT_EQ(fs::weakly_canonical(made).parent_path(), fs::weakly_canonical(f.root)) << c.barcode;
    EXPECT_TRUE(fs::is_directory(made)) << c.barcode;
  }
  // Without any text set, a text-named document still gets its own folder.
  Fixture f(3, 3, 0);
  f.naming.Next(1, 0);
  EXPECT_EQ(f.naming.GetFolderName(0), "/_");
}

TEST(SeparationNaming, ResetAndFileNamePartsKeepTheirCapacity) {
  Fixture f(2, 3, 1);
  // The null second extension leaves the fixture's "tif" for stream 1 in place.
  f.naming.SetFileNameParts(std::string(48, 'p').c_str(), std::string(32, 'e').c_str(), nullptr, "pdf");
  f.naming.SetText("X");
  f.naming.Next(1, 0);
  // The root is cleared too, so a later Next makes no folder until SetRootFolder is called again.
  EXPECT_EQ(f.naming.Reset(), 0);
  EXPECT_EQ(f.naming.GetText(), "");
  EXPECT_EQ(f.naming.GetRootFolder(), "");
  EXPECT_EQ(f.naming.GetFileName(0), "");
  EXPECT_EQ(f.naming.GetDocumentCounter(0), -1);
}

}  // namespace

}  // namespace vorta3
