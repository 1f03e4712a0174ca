/*
 * Builds page lists, runs operations on them and reads the records back by index, so the checks
 * cover stored state as well as return codes. Most tests use local lists and do not affect each
 * other; the undo cycle works on the global lists and the log test redirects the shared log
 * target, so these two reset that state themselves. Indices count from 0, while references such as
 * "/a.pdf(1)" number pages from 1.
 */
#include "vorta3/services/pages/page_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/pages/page_list_undo.h"

namespace vorta3 {

namespace {

// Getters return null for text that is not set, and a std::string cannot be built from null, so
// null becomes a visible "<null>".
std::string Text(const char* s) { return s ? s : "<null>"; }

TEST(PageManagerList, AddInsertReplaceRemoveKeepRecordsInOrder) {
  CPageManager list;
  ASSERT_EQ(list.Add("/out/a.tif", "BAR", nullptr), 0);
  ASSERT_EQ(list.AddPath("/out/b.tif"), 0);
  // Inserting at 1 pushes b.tif from index 1 to 2, giving a, c, b; removing index 0 later leaves
  // c, b with c.tif at index 0.
  ASSERT_EQ(list.InsertAt(1, "/out/c.tif", nullptr, "OCR"), 0);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(Text(list.GetFileName(0)), "/out/a.tif");
  EXPECT_EQ(Text(list.GetFileName(1)), "/out/c.tif");
  EXPECT_EQ(Text(list.GetAscii(1, kTagOcrString)), "OCR");
  EXPECT_EQ(list.GetAscii(1, kTagBarString), nullptr);
  EXPECT_EQ(Text(list.GetAscii(0, kTagBarString)), "BAR");
  EXPECT_EQ(list.GetInt(0, kTagZoom), -3);
  EXPECT_EQ(list.GetInt(0, kTagOrientation), 1);
  EXPECT_EQ(list.GetInt(0, kTagBrightness), 128);
  EXPECT_EQ(list.GetInt(0, kTagContrast), 128);

  EXPECT_EQ(list.RemoveAt(0), 0);
  EXPECT_EQ(Text(list.GetFileName(0)), "/out/c.tif");
  EXPECT_EQ(list.RemoveAt(7), -1);
  EXPECT_EQ(list.ReplaceAt(-1, "x", nullptr, nullptr), -1);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.RemoveAll(), 0);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(PageManagerList, InsertBeyondTheEndFillsTheGapWithEmptyRecords) {
  CPageManager list;
  list.AddPath("a");
  list.AddPath("b");
  // With two pages present, inserting at 5 creates fillers at 2, 3 and 4 and puts the new page at
  // 5. Fillers read 0 for zoom and contrast, not the -3 and 128 of an added page.
  ASSERT_EQ(list.InsertPathAt(5, "f"), 0);
  ASSERT_EQ(list.GetCount(), 6);
  for (int i = 2; i <= 4; ++i) {
    EXPECT_EQ(list.GetFileName(i), nullptr) << i;
    EXPECT_EQ(list.GetInt(i, kTagZoom), 0) << i;
    EXPECT_EQ(list.GetInt(i, kTagContrast), 0) << i;
  }
  EXPECT_EQ(Text(list.GetFileName(5)), "f");
  EXPECT_EQ(list.InsertPathAt(-1, "x"), -1);
  EXPECT_EQ(list.GetCount(), 6);
}

TEST(PageManagerList, ReplaceAtResetsViewStateAndSecurity) {
  CPageManager list;
  list.AddPath("/a.pdf");
  // Each value differs from the starting one, so the defaults read after ReplaceAt can only come
  // from the replacement itself.
  list.SetInt(0, kTagZoom, 0);
  list.SetInt(0, kTagOrientation, 3);
  list.SetInt(0, kTagBrightness, 10);
  PDFInfo info;
  info.bEncryption = 1;
  info.szUserPassward = MakeSecret("u");
  list.SetPDFinfo(0, info);
  ASSERT_EQ(list.ReplaceAt(0, "/b.pdf", "B", nullptr), 0);
  EXPECT_EQ(Text(list.GetFileName(0)), "/b.pdf");
  EXPECT_EQ(list.GetInt(0, kTagZoom), -3);
  EXPECT_EQ(list.GetInt(0, kTagOrientation), 1);
  EXPECT_EQ(list.GetInt(0, kTagBrightness), 128);
  EXPECT_EQ(list.GetPDFinfo(0).bEncryption, 0);
  EXPECT_EQ(list.GetPDFinfo(0).szUserPassward, nullptr);
}

// Brightness and contrast are held to 1..255, so 0 and -7 become 1 and 300 becomes 255. Zoom and
// orientation pass unchanged; 0x00020001 lies far above 255 and shows that zoom is not clamped.
TEST(PageManagerFields, SetIntStoresZoomAndOrientationAndClampsDisplayValues) {
  struct Case {
    int tag, value, stored;
  } cases[] = {
      {kTagBrightness, 0, 1},   {kTagBrightness, -7, 1},  {kTagBrightness, 255, 255},
      {kTagContrast, 300, 255}, {kTagContrast, 1, 1},     {kTagZoom, -3, -3},
      {kTagZoom, 0x00020001, 0x00020001},                 {kTagOrientation, 4, 4},
  };
  CPageManager list;
  list.AddPath("a");
  for (const Case& c : cases) {
    EXPECT_EQ(list.SetInt(0, c.tag, c.value), 0);
    EXPECT_EQ(list.GetInt(0, c.tag), c.stored) << c.tag << " " << c.value;
  }
}

// Failure shows by result type: int calls give -1, pointers are null, and GetPDFinfo, which
// returns a record, gives an unencrypted one. A tag of the wrong kind fails like a bad index.
TEST(PageManagerFields, BadIndexOrTagChangesNothing) {
  CPageManager list;
  list.Add("a", "b", "c");
  EXPECT_EQ(list.GetInt(0, 8), -1);
  EXPECT_EQ(list.GetInt(-1, kTagZoom), -1);
  EXPECT_EQ(list.GetAscii(0, kTagZoom), nullptr);
  EXPECT_EQ(list.GetAscii(1, kTagFileName), nullptr);
  EXPECT_EQ(list.SetInt(0, 3, 5), -1);
  EXPECT_EQ(list.SetInt(2, kTagZoom, 5), -1);
  EXPECT_EQ(list.SetAscii(0, kTagFileName, nullptr), -1);
  EXPECT_EQ(list.SetAscii(0, kTagZoom, "x"), -1);
  EXPECT_EQ(list.SetPDFinfo(1, PDFInfo{}), -1);
  EXPECT_EQ(list.GetAt(1), nullptr);
  EXPECT_EQ(list.GetPDFinfo(3).bEncryption, 0);
  EXPECT_EQ(Text(list.GetAscii(0, kTagBarString)), "b");
  EXPECT_EQ(list.SetAscii(0, kTagBarString, "new"), 0);
  EXPECT_EQ(Text(list.GetAscii(0, kTagBarString)), "new");
}

// Orientation runs from 1 to 4: right adds one, left takes one away, and both wrap. Mode 1 turns
// odd page numbers, 2 even ones, 3 all of them, with index 0 being page 1.
TEST(PageManagerOrientation, RotateByModeWraps) {
  struct Case {
    bool right;
    int mode;
    int expected[5];
  } cases[] = {
      {true, 1, {2, 1, 2, 4, 2}},  // page numbers 1, 3, 5
      {true, 2, {1, 2, 1, 1, 1}},  // 4 wraps to 1
      {true, 3, {2, 2, 2, 1, 2}},
      {false, 3, {4, 4, 4, 3, 4}},
  };
  for (const Case& c : cases) {
    CPageManager list;
    for (int i = 0; i < 5; ++i) list.AddPath("p");
    // Index 3 is page 4 and starts at 4 while the others start at 1, so mode 2 to the right takes
    // page 2 to 2 and page 4 to 1.
    list.SetInt(3, kTagOrientation, 4);
    ASSERT_EQ(c.right ? list.RotateRight(c.mode) : list.RotateLeft(c.mode), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetInt(i, kTagOrientation), c.expected[i]) << c.mode << " page " << i;
  }
  CPageManager list;
  list.AddPath("p");
  EXPECT_EQ(list.RotateRight(4), -1);
  EXPECT_EQ(list.GetInt(0, kTagOrientation), 1);
}

TEST(PageManagerLookups, FileComparisonsFollowEachOperation) {
  CPageManager list;
  list.AddPath("/out/scan.tif(3)");
  list.AddPath("/out/scan.tif");
  list.AddPath("/out/other.tif");
  // FindByFileName compares the whole reference, so scan.tif(3) at index 0 is passed over.
  // FindIndexByFile and CountPagesOfFile drop the page suffix and ignore case, so they match both
  // scan entries and report index 0 and count 2.
  EXPECT_EQ(list.FindByFileName("/out/scan.tif"), list.GetAt(1));
  EXPECT_EQ(list.FindByFileName("/out/scan.tif(1)"), nullptr);
  EXPECT_EQ(list.FindIndexByFile("/OUT/SCAN.TIF"), 0);
  EXPECT_EQ(list.CountPagesOfFile("/out/Scan.tif"), 2);
  EXPECT_EQ(list.FindIndexByFile("/out/none.tif"), -1);
}

TEST(PageManagerLookups, GetMaxNameNumber) {
  CPageManager list;
  list.AddPath("/out/docA.tif");
  list.AddPath("/out/docA_7.tif(2)");
  list.AddPath("/out/docA_12.TIF");
  list.AddPath("/out/docAB_40.tif");
  // An unnumbered docA.tif counts as 0 and docA_12.TIF as 12 whatever the case of its extension,
  // while docAB_40.tif belongs to another name. No match gives -1, which keeps it apart from 0.
  EXPECT_EQ(list.GetMaxNameNumber("/out", "doc", "A", "tif"), 12);
  EXPECT_EQ(list.GetMaxNameNumber("/out", "doc", "Z", "tif"), -1);
  CPageManager single;
  single.AddPath("/out/docA.tif");
  EXPECT_EQ(single.GetMaxNameNumber("/out", "doc", "A", "tif"), 0);
  EXPECT_EQ(single.GetMaxNameNumber("/out", "doc", "A", "pdf"), -1);
}

TEST(PageManagerLookups, Add4BarcodeBatchSepAppendsNumberedReferences) {
  CPageManager list;
  ASSERT_EQ(list.Add4BarcodeBatchSep("/o/f.pdf", 3), 0);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(Text(list.GetFileName(0)), "/o/f.pdf(1)");
  EXPECT_EQ(Text(list.GetFileName(2)), "/o/f.pdf(3)");
  EXPECT_EQ(list.Add4BarcodeBatchSep(nullptr, 3), -1);
}

// Level stays 128 for every caller; authority 0 stands for user rights and 1 for owner rights.
PDFInfo Encrypted(short authority, long flags, const char* user = "user") {
  PDFInfo info;
  info.bEncryption = 1;
  info.bUEncryption = 1;
  info.Authority = authority;
  info.Level = 128;
  info.lFlag = flags;
  info.szUserPassward = MakeSecret(user);
  return info;
}

TEST(PageManagerSecurity, RunsOfEncryptedFilesDecidePermissions) {
  CPageManager list;
  list.AddPath("/a.pdf(1)");
  list.AddPath("/b.tif");
  list.AddPath("/a.pdf(2)");
  list.SetPDFinfoByFile("/a.pdf", Encrypted(1, 0));
  // Files are counted as runs of neighbouring pages: b.tif splits a.pdf into two, so one file
  // counts as 2. The list is then not a single encrypted PDF, and printing and editing are refused
  // even with owner rights.
  EXPECT_EQ(list.CountPdfFiles(), 2);
  EXPECT_EQ(list.CountEncryptedPdfFiles(), 2);
  EXPECT_FALSE(list.IsSingleEncryptedPdf());
  EXPECT_EQ(list.CanPrint(), 0);
  EXPECT_EQ(list.CanEditPages(), 0);

  struct Case {
    short authority;
    long flags;
    int print, edit, copy;
  } cases[] = {
      {0, 0, 1, 1, 1},
      {0, ENCRYPTION_40_DENY_PRINT, 0, 1, 1},
      {0, ENCRYPTION_128_DENY_PRINT, 0, 1, 1},
      {0, ENCRYPTION_128_NOTES, 1, 0, 1},
      {0, ENCRYPTION_40_DENY_EDIT, 1, 0, 1},
      {0, ENCRYPTION_128_DENY_COPY, 1, 1, 0},
      {1, 0x2FFF, 1, 1, 1},  // owner rights override every flag
  };
  // The two pages differ in the case of the extension but form one run, so the flags now decide.
  // Level is 128 in every row, yet the 40-bit flags deny as well.
  for (const Case& c : cases) {
    CPageManager one;
    one.AddPath("/x.PDF(1)");
    one.AddPath("/x.pdf(2)");
    one.SetPDFinfoByFile("/x.pdf", Encrypted(c.authority, c.flags));
    EXPECT_TRUE(one.IsSingleEncryptedPdf());
    EXPECT_EQ(one.CanPrint(), c.print) << c.flags;
    EXPECT_EQ(one.CanEditPages(), c.edit) << c.flags;
    EXPECT_EQ(one.CanCopy("/x.pdf"), c.copy) << c.flags;
    EXPECT_EQ(one.CanCopy("/y.pdf"), 1);
  }
}

TEST(PageManagerSecurity, ByFileOperationsIgnoreSuffixAndCase) {
  CPageManager list;
  list.AddPath("/a.pdf(1)");
  list.AddPath("/A.PDF(2)");
  list.AddPath("/b.pdf");
  EXPECT_EQ(list.SetPDFinfoByFile("/none.pdf", Encrypted(0, 0)), -1);
  EXPECT_EQ(list.SetPDFinfoByFile("", Encrypted(0, 0)), -1);
  // Only index 1 gets the record, so the lookup has to pass over the unencrypted index 0, and
  // PropagatePDFinfo has something to copy there.
  list.SetPDFinfo(1, Encrypted(0, 4, "secret"));
  PDFInfo found;
  ASSERT_EQ(list.GetPDFinfoByFile("/a.pdf(9)", found), 1);
  EXPECT_EQ(SecretView(found.szUserPassward), "secret");
  EXPECT_EQ(list.PropagatePDFinfo("/a.pdf"), 1);
  EXPECT_EQ(SecretView(list.GetPDFinfo(0).szUserPassward), "secret");
  EXPECT_EQ(list.GetPDFinfo(2).bEncryption, 0);
  EXPECT_EQ(list.PropagatePDFinfo(""), -1);

  EXPECT_TRUE(list.SetOwnerPasswordByFile("/a.pdf", "owner"));
  EXPECT_EQ(SecretView(list.GetPDFinfo(1).szOwnerPassward), "owner");
  EXPECT_EQ(SecretView(list.GetPDFinfo(1).szUserPassward), "secret");
  EXPECT_FALSE(list.SetOwnerPasswordByFile("/a.pdf", ""));

  EXPECT_EQ(list.ClearPDFinfoByFile("/a.pdf"), 0);
  EXPECT_EQ(list.GetPDFinfo(0).bEncryption, 0);
  // Clearing leaves a password object in place where ReplaceAt leaves null, so a non-null pointer
  // alone does not mean that a page is encrypted.
  ASSERT_NE(list.GetPDFinfo(0).szUserPassward, nullptr);
  EXPECT_EQ(SecretView(list.GetPDFinfo(0).szUserPassward), "");
  EXPECT_EQ(list.GetPDFinfoByFile("/a.pdf", found), 0);
  EXPECT_EQ(list.ClearPDFinfoByFile(""), 0);
}

TEST(PageManagerPasswordCache, FirstEntryPerFileWinsAndApplyFillsPages) {
  CPageManager list;
  list.AddPath("/s.pdf(1)");
  list.AddPath("/s.pdf(2)");
  EXPECT_EQ(list.AddPasswordEntry("/s.pdf", "user", "", 128, 0x4, 0, 1, 1, 0), 1);
  // Returns 1 like the first call, yet the stored entry stays as it was: the lookup below still
  // finds "user", and the pages get level 128, not 40.
  EXPECT_EQ(list.AddPasswordEntry("/s.pdf", "other", "owner", 40, 0, 1, 1, 1, 1), 1);
  EXPECT_EQ(list.AddPasswordEntry("/t.pdf", "u", "o", 40, 0, 1, 0, 1, 1), 0);  // not asked to store
  EXPECT_EQ(list.AddPasswordEntry("", "u", "o", 40, 0, 1, 1, 1, 1), 0);
  EXPECT_EQ(list.GetPasswordCacheCount(), 1);

  PasswordCacheEntry entry;
  EXPECT_EQ(list.FindPasswordEntry("/S.pdf", entry), 0);  // byte-exact
  ASSERT_EQ(list.FindPasswordEntry("/s.pdf(2)", entry), 1);
  EXPECT_EQ(SecretView(entry.userPassword), "user");
  EXPECT_EQ(entry.ownerPassword, nullptr);

  EXPECT_EQ(list.ApplyPasswordCache(), 1);
  EXPECT_EQ(list.GetPasswordCacheCount(), 0);
  for (int i = 0; i < 2; ++i) {
    const PDFInfo info = list.GetPDFinfo(i);
    EXPECT_EQ(info.bEncryption, 1);
    EXPECT_EQ(info.Level, 128);
    EXPECT_EQ(info.lFlag, 0x4);
    EXPECT_EQ(SecretView(info.szUserPassward), "user");
  }
}

TEST(PageManagerPasswordCache, LongPasswordsAreCutAtCharacterBoundaries) {
  CPageManager list;
  // 31 ASCII bytes and a 3-byte character: the character does not fit in 32.
  const std::string password = std::string(31, 'p') + "\xE3\x81\x82";
  list.AddPasswordEntry("/s.pdf", password.c_str(), nullptr, 128, 0, 0, 1, 1, 0);
  PasswordCacheEntry entry;
  ASSERT_EQ(list.FindPasswordEntry("/s.pdf", entry), 1);
  // 31 + 3 is 34 bytes; a plain cut at 32 would keep the lone byte E3, which is not valid UTF-8,
  // so the expected text ends at 31.
  EXPECT_EQ(SecretView(entry.userPassword), std::string(31, 'p'));
}

TEST(PageListUndo, UndoAndRedoCopiesFollowTheEditCycle) {
  g_PageManager.RemoveAll();
  g_PageManagerRedo.RemoveAll();
  g_bPageManagerUndoPending = 0;
  g_PageManager.AddPath("/one.tif");
  ASSERT_EQ(PreparePageListUndo(g_PageManager), 0);
  EXPECT_EQ(g_nPageManagerUndo, 1);
  EXPECT_EQ(g_bPageManagerUndoPending, 1);
  g_PageManager.AddPath("/two.tif");

  // Undo: the edited list is kept for redo once, then the old list returns.
  ASSERT_EQ(SavePageListForRedo(g_PageManager), 0);
  EXPECT_EQ(g_bPageManagerUndoPending, 0);
  // The order matters: the two-page list has to be in the redo copy before this line overwrites it
  // with the saved one-page list.
  g_PageManager.CopyFrom(g_PageManagerUndo[0]);
  EXPECT_EQ(g_PageManager.GetCount(), 1);
  EXPECT_EQ(g_PageManagerRedo.GetCount(), 2);
  // The pending flag is 0 by now. The current list has one page, so an overwrite would show as a
  // redo count of 1.
  SavePageListForRedo(g_PageManager);  // a second undo does not overwrite the redo copy
  EXPECT_EQ(g_PageManagerRedo.GetCount(), 2);

  // A new edit after the undo drops the redo copy.
  PreparePageListUndo(g_PageManager);
  EXPECT_EQ(g_PageManagerRedo.GetCount(), 0);
  g_PageManager.RemoveAll();
  g_PageManagerUndo[0].RemoveAll();
}

TEST(PageListUndo, CopiesSharePasswordsAndTheLastHolderReleasesThem) {
  std::weak_ptr<const SecretText> watch;
  {
    CPageManager list;
    list.AddPath("/s.pdf");
    PDFInfo info = Encrypted(0, 0, "topsecret");
    watch = info.szUserPassward;
    list.SetPDFinfo(0, info);
    // The local record owns the password too and has to let go, or it would keep the password
    // alive by itself.
    info = PDFInfo{};
    CPageManager copy;
    copy.CopyFrom(list);
    EXPECT_EQ(copy.GetPDFinfo(0).szUserPassward.get(), list.GetPDFinfo(0).szUserPassward.get());
    list.RemoveAll();
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace

namespace {

TEST(PageManagerLog, EntriesAreLoggedAndPasswordsNever) {
  const auto dir = vd::test::TestFolder();
  SetAppLogTarget(dir, nullptr);
  SetAppLogLevel(1);
  {
    CPageManager list;
    list.Add("/s.pdf(1)", "BARTEXT", nullptr);
    PDFInfo info;
    info.bEncryption = 1;
    info.szUserPassward = MakeSecret("UserSecret42");
    info.szOwnerPassward = MakeSecret("OwnerSecret42");
    list.SetPDFinfo(0, info);
    list.AddPasswordEntry("/s.pdf", "CacheSecret42", "CacheOwner42", 128, 0, 1, 1, 1, 1);
    list.ApplyPasswordCache();
    list.GetAscii(0, kTagFileName);
    list.GetInt(0, kTagZoom);
    CPageManager copy;
    copy.CopyFrom(list);
    list.ReplaceAt(0, "/t.pdf", nullptr, nullptr);
    list.RemoveAt(0);
  }
  SetAppLogLevel(0);
  SetAppLogTarget({}, nullptr);
  const std::string log = vd::test::ReadFile(dir / "Vorta3App.log");
  for (const char* line : {"PageManager:Add Start", "PageManager:Add End", "PageManager:ReplaceAt End",
                           "PageManager:RemoveAt End", "PageManager:InitPageInfo Start File=/s.pdf(1), BarText=BARTEXT",
                           "PageManager: szBarString Text=BARTEXT", "Text=/s.pdf(1) Index=0 Tag=1",
                           "PageManager:GetInt End  Value=-3 Index=0 Tag=4"}) {
    // Finding these lines proves that the log was written; without that, the password searches
    // below would pass on an empty file.
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  // Two searches cover the four passwords: the first matches the tails of UserSecret42,
  // OwnerSecret42 and CacheSecret42, the second that of CacheOwner42.
  EXPECT_EQ(log.find("Secret42"), std::string::npos);
  EXPECT_EQ(log.find("Owner42"), std::string::npos);
}

}  // namespace

namespace {

TEST(PageManagerList, SetAtCopiesFieldsAsTheSettersStoreThem) {
  CPageManager list;
  list.Add("/a.tif", "KEEP", nullptr);
  PageInfo record;
  record.szFileName = "/b.tif";
  record.szOcrString = "OCR";
  record.nZoom = 0;
  record.nOrientation = 2;
  record.nBrightness = 0;
  record.nContrast = 999;
  record.PDFinfo.bEncryption = 1;
  // SetAt applies the same limits as SetInt: brightness 0 becomes 1 and contrast 999 becomes 255,
  // while zoom 0 and orientation 2 stay.
  ASSERT_EQ(list.SetAt(0, record), 0);
  EXPECT_EQ(Text(list.GetFileName(0)), "/b.tif");
  EXPECT_EQ(Text(list.GetAscii(0, kTagBarString)), "KEEP");  // absent text keeps the page's own
  EXPECT_EQ(Text(list.GetAscii(0, kTagOcrString)), "OCR");
  EXPECT_EQ(list.GetInt(0, kTagZoom), 0);
  EXPECT_EQ(list.GetInt(0, kTagOrientation), 2);
  EXPECT_EQ(list.GetInt(0, kTagBrightness), 1);
  EXPECT_EQ(list.GetInt(0, kTagContrast), 255);
  EXPECT_EQ(list.GetPDFinfo(0).bEncryption, 1);
  EXPECT_EQ(list.SetAt(1, record), -1);
}

}  // namespace

}  // namespace vorta3
