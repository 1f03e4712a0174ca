/*
 * Drives CPdfAccess with plain, encrypted and foreign PDF files and checks what the user is asked,
 * what he is told and what becomes of the file. The suite set-up builds the files once; each
 * fixture case has its own page manager and message-box recorder and puts an access object over an
 * engine. Outcomes are read from the scripted prompt's list, the recorded texts, the page
 * manager's password cache and the files. Register places an access object in global slots, so the
 * cases that call it clear the slots while the object still lives.
 */
#include "vorta3/services/pdf/pdf_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <optional>

#include "testing/test_folder.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pdf/com_pdf_engine.h"
#include "vorta3/services/pdf/pagelift_pdf_engine.h"
#include "vorta3/services/pdf/pdf_test_support.h"

namespace vorta3 {
namespace {

namespace fs = std::filesystem;
using namespace pdftest;

// Answers the password dialog from a script (nullopt: Cancel) and records
// every time it was shown.
class ScriptedPrompt : public IPdfPasswordPrompt {
 public:
  explicit ScriptedPrompt(std::deque<std::optional<std::string>> answers) : answers_(std::move(answers)) {}
  bool AskPassword(std::string_view file, int mode, SharedSecret& typed) override {
    // Recorded before the answer is looked at, so a cancelled dialog counts as shown too.
    shown.push_back({std::string(file), mode});
    // A nullopt entry is used up by its Cancel, while an empty script goes on cancelling, so one
    // question too many ends the asking instead of looping.
    if (answers_.empty() || !answers_.front()) {
      if (!answers_.empty()) answers_.pop_front();
      return false;
    }
    typed = MakeSecret(*answers_.front());
    answers_.pop_front();
    return true;
  }
  std::vector<std::pair<std::string, int>> shown;

 private:
  std::deque<std::optional<std::string>> answers_;
};

class RecordingBoxes : public MessageBoxPort {
 public:
  // Installs itself for its lifetime. The destructor sets null, not the port that was there
  // before, so two recorders must not overlap.
  RecordingBoxes() { SetMessageBoxPort(this); }
  ~RecordingBoxes() override { SetMessageBoxPort(nullptr); }
  int Show(WindowRef, std::string_view text, std::string_view, unsigned) override {
    texts.emplace_back(text);
    return IDOK;
  }
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view, std::string_view) override { return {}; }
  std::vector<std::string> texts;
};

// Expected texts come from the program's own table, so the cases hold whatever the wording is;
// SetUp calls InitLocalize for this.
std::string Text(int id) { return GetLocalize().GetMessageText(id); }

class PdfAccessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path dir = vd::test::SuiteFolder();
    ASSERT_TRUE(RegisterFolvex(dir / "home"));
    ASSERT_TRUE(MakeOwnPdf(dir / "own3.pdf", 3));
    ASSERT_TRUE(QpdfEncrypt(dir / "own3.pdf", dir / "u128.pdf", "user1", "owner1", 128));
    // With an empty user password the file opens without asking, yet it still has an owner
    // password guarding its security settings.
    ASSERT_TRUE(QpdfEncrypt(dir / "own3.pdf", dir / "o128.pdf", "", "owner1", 128));
    MakeInfoPdf(dir / "foreign.pdf", "", "Another Maker");
    ASSERT_TRUE(QpdfEncrypt(dir / "own3.pdf", dir / "aes256.pdf", "user1", "owner1", 256, true));
  }
  void SetUp() override { GetLocalize().InitLocalize(); }
  static std::string File(const char* name) { return (vd::test::SuiteFolder() / name).string(); }
  // Edits work on a copy in the case's own folder, because the suite's files are shared by the
  // cases that follow.
  static std::string Copy(const char* name) {
    const fs::path to = vd::test::TestPath(name);
    fs::copy_file(File(name), to, fs::copy_options::overwrite_existing);
    return to.string();
  }
  CPageManager pages_;
  RecordingBoxes boxes_;
};

TEST_F(PdfAccessTest, UnencryptedFilesAskNothing) {
  ScriptedPrompt prompt({});
  CPdfAccess access(std::make_unique<CComPdfEngine>(), pages_);
  access.SetPrompt(&prompt);
  EXPECT_EQ(access.GetPageCount(File("own3.pdf")), 3);
  PDFInfo info;
  EXPECT_EQ(access.CheckOwnerAuthority(File("own3.pdf"), info), 1);
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_TRUE(boxes_.texts.empty());
  // A file without encryption leaves no entry in the password cache.
  EXPECT_EQ(pages_.GetPasswordCacheCount(), 0);
}

TEST_F(PdfAccessTest, AsksUntilThePasswordOpensTheFile) {
  ScriptedPrompt prompt({"wrong", "also wrong", "user1"});
  CPdfAccess access(std::make_unique<CComPdfEngine>(), pages_);
  access.SetPrompt(&prompt);
  EXPECT_EQ(access.GetPageCount(File("u128.pdf")), 3);
  ASSERT_EQ(prompt.shown.size(), 3u);
  EXPECT_EQ(prompt.shown[0], std::make_pair(File("u128.pdf"), 0));
  // One box for each of the two wrong answers; the third opens the file and gives none.
  EXPECT_EQ(boxes_.texts, std::vector<std::string>(2, Text(646)));
  PasswordCacheEntry entry;
  ASSERT_GE(pages_.FindPasswordEntry(File("u128.pdf").c_str(), entry), 0);
  EXPECT_EQ(SecretView(entry.userPassword), "user1");
  // The password is kept in the slot it matched; the other slot stays empty.
  EXPECT_EQ(SecretView(entry.ownerPassword), "");
  EXPECT_EQ(entry.Level, 128);
}

TEST_F(PdfAccessTest, AnOwnerPasswordTypedToOpenIsKeptAsTheOwners) {
  ScriptedPrompt prompt({"owner1"});
  CPdfAccess access(std::make_unique<CComPdfEngine>(), pages_);
  access.SetPrompt(&prompt);
  EXPECT_EQ(access.GetPageCount(File("u128.pdf")), 3);
  PasswordCacheEntry entry;
  ASSERT_GE(pages_.FindPasswordEntry(File("u128.pdf").c_str(), entry), 0);
  // The dialog asked for the password that opens the file (mode 0), but what was typed is the
  // owner's, so it is stored in the owner slot and not in the user slot.
  EXPECT_EQ(SecretView(entry.userPassword), "");
  EXPECT_EQ(SecretView(entry.ownerPassword), "owner1");
}

TEST_F(PdfAccessTest, CancelGivesNothingAndCallsNoEngine) {
  ScriptedPrompt prompt({std::nullopt});
  CPdfAccess access(std::make_unique<CComPdfEngine>(), pages_);
  access.SetPrompt(&prompt);
  EXPECT_EQ(access.GetPageCount(File("u128.pdf")), 0);
  EXPECT_EQ(prompt.shown.size(), 1u);
  EXPECT_TRUE(boxes_.texts.empty());
  const std::string target = Copy("u128.pdf");
  const std::string before = vd::test::ReadFile(target);
  // The script is used up by now, so a question here would be a Cancel too. The edit must give 0
  // and leave every byte as it was.
  EXPECT_EQ(access.ZELDeletePages(target, 1, 1), 0);
  EXPECT_EQ(vd::test::ReadFile(target), before);
}

TEST_F(PdfAccessTest, PasswordsOfListedPagesAreUsedWithoutAsking) {
  ScriptedPrompt prompt({});
  CPdfAccess access(std::make_unique<CComPdfEngine>(), pages_);
  access.SetPrompt(&prompt);
  ASSERT_GE(pages_.AddPath(File("u128.pdf").c_str()), 0);
  PDFInfo info;
  info.bEncryption = 1;
  info.bUEncryption = 1;
  info.bOEncryption = 1;
  // The record of page-list entry 0 is the only source of the password: the script is empty, so
  // any question would end as a Cancel and the count would not be 3.
  info.szUserPassward = MakeSecret("user1");
  ASSERT_GE(pages_.SetPDFinfo(0, info), 0);
  EXPECT_EQ(access.GetPageCount(File("u128.pdf")), 3);
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(PdfAccessTest, OwnerOnlyFilesOpenFreelyButAskForTheOwnerPasswordToUnlock) {
  ScriptedPrompt prompt({"bad", "owner1"});
  CPdfAccess access(std::make_unique<CComPdfEngine>(), pages_);
  access.SetPrompt(&prompt);
  const std::string pdf = Copy("o128.pdf");
  EXPECT_EQ(access.GetPageCount(pdf), 3);
  EXPECT_TRUE(prompt.shown.empty());
  PasswordCacheEntry entry;
  // The file is encrypted, so it gets a cache entry although it opened with both passwords empty.
  ASSERT_GE(pages_.FindPasswordEntry(pdf.c_str(), entry), 0);
  EXPECT_EQ(SecretView(entry.userPassword), "");
  EXPECT_EQ(SecretView(entry.ownerPassword), "");

  // Removing the security takes the owner password, which the empty cache entry cannot supply:
  // "bad" is refused with one box, then "owner1" is accepted, both asked for in mode 1.
  EXPECT_EQ(access.RemoveSecurity(pdf), 1);
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_EQ(prompt.shown[1].second, 1);
  EXPECT_EQ(boxes_.texts, std::vector<std::string>{Text(646)});
  // qpdf exits with 2 here when the file is not encrypted.
  EXPECT_EQ(vd::test::RunTool({"qpdf", "--is-encrypted", pdf}).exit_code, 2);
  EXPECT_TRUE(QpdfCheck(pdf));
}

TEST_F(PdfAccessTest, NoDialogForAClientOrAnEngineWithoutSecurity) {
  ScriptedPrompt prompt({"user1"});
  {
    CPdfAccess access(std::make_unique<CComPdfEngine>(), pages_);
    access.SetPrompt(&prompt);
    // With the prompt off the engine gets empty passwords, so the count is 0 even though the
    // script holds the right answer.
    access.SetPromptEnabled(false);
    EXPECT_EQ(access.GetPageCount(File("u128.pdf")), 0);
  }
  {
    CPdfAccess access(std::make_unique<CPageliftPdfEngine>(), pages_);
    access.SetPrompt(&prompt);
    // The count itself is left open; what matters is that an engine without the security
    // capability brings up no dialog.
    access.GetPageCount(File("u128.pdf"));
    EXPECT_EQ(access.CanSecure(), 0);
    EXPECT_EQ(access.CanAppend(), 0);
    EXPECT_EQ(access.CanCreate(), 0);
  }
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(PdfAccessTest, FilesOfOtherProducersAreRefusedWithAMessage) {
  ScriptedPrompt prompt({});
  CPdfAccess access(std::make_unique<CComPdfEngine>(), pages_);
  access.SetPrompt(&prompt);
  EXPECT_EQ(access.GetPageCount(File("foreign.pdf")), 0);
  PdfPageImage image;
  // The string behind the view is a temporary that lives until the whole expression ends, long
  // enough for the call.
  EXPECT_EQ(access.GetPageImage(std::string_view(File("foreign.pdf")), 1, image), 0);
  // Each refused read tells the file's name with the reason.
  EXPECT_EQ(boxes_.texts, std::vector<std::string>(2, File("foreign.pdf") + "\n" + Text(663)));
  // Other operations refuse it silently.
  EXPECT_EQ(access.ZELDeletePages(File("foreign.pdf"), 1, 1), 0);
  EXPECT_EQ(boxes_.texts.size(), 2u);
}

// An encryption the engine does not read is named to the user, without a
// password dialog that no password could satisfy.
TEST_F(PdfAccessTest, AesEncryptedFilesAreRefusedWithAMessage) {
  // The script holds a password that is right for the file, which shows that the refusal comes
  // before any question.
  ScriptedPrompt prompt({"user1"});
  CPdfAccess access(std::make_unique<CComPdfEngine>(), pages_);
  access.SetPrompt(&prompt);
  EXPECT_EQ(access.GetPageCount(File("aes256.pdf")), 0);
  PdfPageImage image;
  EXPECT_EQ(access.GetPageImage(std::string_view(File("aes256.pdf")), 1, image), 0);
  EXPECT_EQ(boxes_.texts, std::vector<std::string>(2, File("aes256.pdf") + "\n" + Text(835)));
  // An empty text 835 would let the comparison above pass with a message that gives no reason.
  EXPECT_NE(Text(835), "");
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_EQ(pages_.GetPasswordCacheCount(), 0);
}

TEST_F(PdfAccessTest, PagesBecomeServicePagesTopLineFirst) {
  CPdfAccess access(std::make_unique<CPageliftPdfEngine>(), pages_);
  pagefiles::PdfPageImage page;
  ASSERT_TRUE(access.GetPageImage(File("own3.pdf"), 3, page));
  EXPECT_EQ(page.width, 1700);
  EXPECT_EQ(page.length, 2200);
  EXPECT_EQ(page.samples, 1);
  EXPECT_EQ(page.bits, 1);
  EXPECT_EQ(page.resolution, 200);
  // Patterns count from 0 and pages from 1, so page 3 carries pattern 2. The engine's lines of 216
  // bytes must have been cut to the 213 that 1700 one-bit pixels need.
  EXPECT_EQ(page.pixels, BilevelPattern(1700, 2200, 2));
  EXPECT_FALSE(access.GetPageImage(File("own3.pdf"), 4, page));
}

TEST_F(PdfAccessTest, DeleteLastPageLeavesTwoOfThree) {
  CPdfAccess access(std::make_unique<CComPdfEngine>(), pages_);
  access.Register();
  const std::string pdf = Copy("own3.pdf");
  const int deleted = DeleteLastPage(pdf);
  // The slots point at the local `access`, so they are cleared as soon as the call is done.
  pagefiles::SetPdfPageAccess(nullptr);
  pagefiles::SetPdfPageImageReader(nullptr);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(PdfinfoPages(pdf), 2);
  EXPECT_TRUE(QpdfCheck(pdf));
}

TEST(PdfPageImages, RecordsThatDisagreeWithTheirPixelsAreRefused) {
  // Five pixels of 24 bits are 15 bytes, padded to 16; two such lines make 32 bytes, and 30 remain
  // once the padding is dropped.
  PdfPageImage good;
  good.width = 5;
  good.height = 2;
  good.samples = 3;
  good.bits = 8;
  good.bytesPerLine = 16;
  good.pixels.assign(32, 0);
  good.pixels[16] = 7;  // the top line's first byte
  pagefiles::PdfPageImage out;
  ASSERT_TRUE(ToServicePageImage(good, out));
  EXPECT_EQ(out.pixels.size(), 30u);
  EXPECT_EQ(out.pixels[0], 7);
  struct Row {
    const char* what;
    void (*spoil)(PdfPageImage&);
  };
  // Each row breaks one thing: 31 bytes are one short of two lines, 12 bytes cannot hold the 15 of
  // a line, and 1 << 30 pixels of 3 bytes go past an int.
  const Row rows[] = {
      {"short pixels", [](PdfPageImage& i) { i.pixels.resize(31); }},
      {"line too short", [](PdfPageImage& i) { i.bytesPerLine = 12; }},
      {"no width", [](PdfPageImage& i) { i.width = 0; }},
      {"negative height", [](PdfPageImage& i) { i.height = -2; }},
      {"odd depth", [](PdfPageImage& i) { i.bits = 4; }},
      {"huge width", [](PdfPageImage& i) { i.width = 1 << 30; }},
  };
  for (const Row& row : rows) {
    PdfPageImage bad = good;
    row.spoil(bad);
    EXPECT_FALSE(ToServicePageImage(bad, out)) << row.what;
  }
}

// An engine that records the pages it is asked to delete.
class DeletingEngine : public CPdfEngine {
 public:
  // All capability bits are set so that the access layer lets the deletion through; the fixed
  // count of 3 means no file has to exist.
  DeletingEngine() { capabilities_ = kPdfAllCapabilities; }
  int GetPageCount(std::string_view, std::string_view, std::string_view) override { return 3; }
  int DeletePages(std::string_view file, std::string_view, std::string_view, int first, int count) override {
    deleted.push_back({std::string(file), first, count});
    return 1;
  }
  struct Call {
    std::string file;
    int first, count;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> deleted;
};

TEST(PdfDeleteLastPage, RemovesTheLastPageThroughTheAccessLayer) {
  CPageManager pages;
  auto engine = std::make_unique<DeletingEngine>();
  // The access object takes the engine over, so this plain pointer is good only while `access`
  // lives.
  DeletingEngine* seen = engine.get();
  CPdfAccess access(std::move(engine), pages);
  access.Register();
  EXPECT_EQ(DeleteLastPage("/docs/three.pdf"), 0);
  // The last of 3 pages is page 3, and one page is deleted.
  EXPECT_EQ(seen->deleted, (std::vector<DeletingEngine::Call>{{"/docs/three.pdf", 3, 1}}));

  // A layer that cannot delete pages leaves the file and says so.
  CPdfAccess readOnly(std::make_unique<CPageliftPdfEngine>(), pages);
  // The later registration takes the place of the first, so the next call reaches the read-only
  // engine.
  readOnly.Register();
  const fs::path own = vd::test::TestPath("own.pdf");
  ASSERT_TRUE(MakeOwnPdf(own, 2));
  const std::string before = vd::test::ReadFile(own);
  EXPECT_LT(DeleteLastPage(own.string()), 0);
  EXPECT_EQ(vd::test::ReadFile(own), before);
  pagefiles::SetPdfPageAccess(nullptr);
  pagefiles::SetPdfPageImageReader(nullptr);
}

}  // namespace
}  // namespace vorta3
