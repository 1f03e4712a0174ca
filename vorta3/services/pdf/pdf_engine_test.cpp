/*
 * Runs the two PDF engines on generated files and checks their results, with qpdf and poppler's
 * tools as outside witnesses. The suite set-up registers Folvex in a test home and builds the
 * plain, encrypted and foreign files once, and cases that change a file work on copies. Later
 * tests cover the read-only engine, the choice between engines, line padding, damaged files and an
 * edit killed part-way. GetLastError speaks of the latest call, so a status is read right after
 * the call it describes.
 */
#include "vorta3/services/pdf/com_pdf_engine.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include "platform/gdi/gdi_recording.h"
#include "platform/paths.h"
#include "testing/test_folder.h"
#include "vorta3/services/pdf/pagelift_pdf_engine.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/pdf/pdf_test_support.h"

namespace vorta3 {
namespace {

namespace fs = std::filesystem;
using namespace pdftest;

constexpr char kUser[] = "user1";
constexpr char kOwner[] = "owner1";

class ComEngine : public ::testing::Test {
 protected:
  // Runs once, before the first fixture object and the engine inside it are made, so the
  // registration is in place by then. The encrypted files are derived from own3.pdf, which
  // therefore comes first.
  static void SetUpTestSuite() {
    const fs::path dir = vd::test::SuiteFolder();
    ASSERT_TRUE(RegisterFolvex(dir / "home"));
    ASSERT_TRUE(MakeOwnPdf(dir / "own3.pdf", 3));
    ASSERT_TRUE(QpdfEncrypt(dir / "own3.pdf", dir / "u128.pdf", kUser, kOwner, 128));
    ASSERT_TRUE(QpdfEncrypt(dir / "own3.pdf", dir / "u40.pdf", kUser, kOwner, 40));
    ASSERT_TRUE(QpdfEncrypt(dir / "own3.pdf", dir / "o128.pdf", "", kOwner, 128));
    MakeInfoPdf(dir / "foreign.pdf", "", "Another Maker");
    // The user password is empty here, so no password is lacking when the engine refuses this
    // file; only the AES encryption is left as the reason.
    ASSERT_TRUE(QpdfEncrypt(dir / "own3.pdf", dir / "aes128.pdf", "", kOwner, 128, true));
    ASSERT_TRUE(QpdfEncrypt(dir / "own3.pdf", dir / "aes256.pdf", kUser, kOwner, 256, true));
  }
  static std::string File(const char* name) { return (vd::test::SuiteFolder() / name).string(); }
  // A copy of a suite file this case may change.
  static std::string Copy(const char* name) {
    const fs::path to = vd::test::TestPath(name);
    fs::copy_file(File(name), to, fs::copy_options::overwrite_existing);
    return to.string();
  }

  // The test framework builds a new fixture for each case, so neither a status nor a sleep hook
  // carries over to the next.
  CComPdfEngine engine_;
};

TEST_F(ComEngine, OnlyFilesOfTheSuiteOpen) {
  struct Row {
    const char* creator;
    const char* producer;
    int pages;
  };
  // Either entry alone is enough. The word must begin the entry, and more text may follow it:
  // "DIRURO Scan" passes, "My Diruro" does not. Both DIRURO and Diruro are accepted, while diruro
  // is not.
  const Row rows[] = {
      {"DIRURO Scan", "", 1},
      {"Diruro", "", 1},
      {"", "Dozor Ezedirivuvor 2", 1},
      {"diruro", "", 0},                            // case matters
      {"My Diruro", "Other", 0},                   // the word not at the start
      {"Other", "The Dozor Ezedirivuvor", 0},
      {"", "", 0},                                  // no entries at all
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.creator) + "/" + row.producer);
    const fs::path pdf = vd::test::TestPath("gate.pdf");
    MakeInfoPdf(pdf, row.creator, row.producer);
    EXPECT_EQ(engine_.GetPageCount(pdf.string(), "", ""), row.pages);
    if (row.pages == 0) {
      EXPECT_EQ(engine_.GetLastError(), kPdfStatusNotOurs);
      PDFInfo info;
      // The gate stands before the security calls as well, so a foreign file fails here with the
      // same status as in the count.
      EXPECT_EQ(engine_.CheckOwnerAuthority(pdf.string(), "", "", info), 0);
      EXPECT_EQ(engine_.GetLastError(), kPdfStatusNotOurs);
    }
  }
}

TEST_F(ComEngine, PageCountsTakeTheRightPasswords) {
  struct Row {
    const char* file;
    const char* user;
    const char* owner;
    int pages;
  };
  // Either password alone opens an encrypted file, at 40 and at 128 bits. The file o128.pdf has an
  // empty user password and opens with none. A wrong or lacking password, a missing file and a
  // foreign one all give the same 0, so only the status can tell them apart.
  const Row rows[] = {
      {"own3.pdf", "", "", 3},        {"u128.pdf", kUser, "", 3},    {"u128.pdf", "", kOwner, 3},
      {"u128.pdf", "wrong", "", 0},   {"u128.pdf", "", "", 0},       {"u40.pdf", kUser, "", 3},
      {"u40.pdf", "", kOwner, 3},     {"u40.pdf", "nope", "", 0},    {"o128.pdf", "", "", 3},
      {"missing.pdf", "", "", 0},     {"foreign.pdf", "", "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " " + row.user + "/" + row.owner);
    EXPECT_EQ(engine_.GetPageCount(File(row.file), row.user, row.owner), row.pages);
  }
  EXPECT_EQ(PdfinfoPages(File("own3.pdf")), 3);
  // An empty file name is a plain failure, with the general status instead of one about passwords
  // or the producer.
  EXPECT_EQ(engine_.GetPageCount("", "", ""), 0);
  EXPECT_EQ(engine_.GetLastError(), kPdfStatusFailed);
}

// AES is not read: the engine's status says so after the document that
// never opened is let go, whatever password was given.
TEST_F(ComEngine, AesEncryptedFilesFailWithTheUnsupportedSecurityStatus) {
  for (const char* file : {"aes128.pdf", "aes256.pdf"}) {
    // For aes128.pdf the empty password is the right one and the owner's is right too, so the
    // status cannot come from a wrong password.
    for (const char* owner : {"", kOwner}) {
      SCOPED_TRACE(std::string(file) + " " + owner);
      EXPECT_EQ(engine_.GetPageCount(File(file), "", owner), 0);
      EXPECT_EQ(engine_.GetLastError(), kPdfStatusUnsupportedSecurity);
      PdfPageImage image;
      EXPECT_EQ(engine_.RenderPage(File(file), "", owner, 1, image, 100), 0);
      EXPECT_EQ(engine_.GetLastError(), kPdfStatusUnsupportedSecurity);
    }
  }
  // A later failure of another kind is not taken for it.
  EXPECT_EQ(engine_.GetPageCount(File("missing.pdf"), "", ""), 0);
  EXPECT_NE(engine_.GetLastError(), kPdfStatusUnsupportedSecurity);
}

TEST_F(ComEngine, TellsEncryptionAndPasswordNeedsWithoutPasswords) {
  EXPECT_EQ(engine_.IsEncrypted(File("own3.pdf")), 0);
  EXPECT_EQ(engine_.IsEncrypted(File("u128.pdf")), 1);
  // The call gives 1 and still leaves a status: the file was tried without a password and wanted
  // one.
  EXPECT_EQ(engine_.GetLastError(), kPdfStatusNeedsPassword);
  EXPECT_EQ(engine_.IsEncrypted(File("o128.pdf")), 1);
  // A missing file answers 1 here but 0 from NeedsPassword below, so a 1 does not prove that there
  // is an encrypted file.
  EXPECT_EQ(engine_.IsEncrypted(File("missing.pdf")), 1);
  EXPECT_EQ(engine_.NeedsPassword(File("u128.pdf")), 1);
  EXPECT_EQ(engine_.NeedsPassword(File("u40.pdf")), 1);
  // Encrypted, yet opened by the empty user password: this is the case in which IsEncrypted and
  // NeedsPassword differ for a file that exists.
  EXPECT_EQ(engine_.NeedsPassword(File("o128.pdf")), 0);
  EXPECT_EQ(engine_.NeedsPassword(File("missing.pdf")), 0);
  EXPECT_EQ(engine_.NeedsPassword(File("own3.pdf")), 0);
}

TEST_F(ComEngine, ReadsSecuritySettingsAndChecksPasswords) {
  PDFInfo info;
  // Set beforehand to show that reading the settings fills in level and flags but leaves the
  // caller's password alone.
  info.szUserPassward = MakeSecret("kept");
  ASSERT_EQ(engine_.GetSecurityInfo(File("u128.pdf"), kUser, kOwner, info), 1);
  EXPECT_EQ(info.bEncryption, 1);
  EXPECT_EQ(info.Level, 128);
  EXPECT_NE(info.bUEncryption, 0);
  EXPECT_NE(info.bOEncryption, 0);
  EXPECT_EQ(SecretView(info.szUserPassward), "kept");
  // Without encryption there are no settings to read, and the call gives 0.
  EXPECT_EQ(engine_.GetSecurityInfo(File("own3.pdf"), "", "", info), 0);

  PDFInfo unused;
  // The answer has three values: 2 for a file without encryption, whatever passwords come with it,
  // 1 when the owner password is right, and 0 when it is lacking. A caller that tests only for 1
  // would turn away unencrypted files.
  EXPECT_EQ(engine_.CheckOwnerAuthority(File("own3.pdf"), "x", "y", unused), 2);
  EXPECT_EQ(engine_.CheckOwnerAuthority(File("u128.pdf"), kUser, kOwner, unused), 1);
  EXPECT_EQ(engine_.CheckOwnerAuthority(File("u128.pdf"), kUser, "", unused), 0);
  EXPECT_EQ(engine_.CheckOwnerPassword(File("u128.pdf"), kUser, kOwner), 1);
  EXPECT_EQ(engine_.CheckOwnerPassword(File("u128.pdf"), kUser, "bad"), 0);
  // A file without encryption passes the owner check with empty passwords.
  EXPECT_EQ(engine_.CheckOwnerPassword(File("own3.pdf"), "", ""), 1);
  EXPECT_EQ(engine_.CheckUserPassword(File("u128.pdf"), kUser, ""), 1);
  EXPECT_EQ(engine_.CheckUserPassword(File("u128.pdf"), "bad", ""), 0);
}

TEST_F(ComEngine, EncryptsChangesAndRemovesSecurity) {
  const std::string pdf = Copy("own3.pdf");
  PDFInfo settings;
  settings.Level = 128;
  settings.lFlag = ENCRYPTION_128_DENY_PRINT;
  settings.szUserPassward = MakeSecret("abc");
  settings.szOwnerPassward = MakeSecret("def");
  ASSERT_EQ(engine_.Encrypt(pdf, settings), 1) << engine_.GetLastError();
  EXPECT_TRUE(QpdfCheck(pdf, "abc"));
  // The helper gives -1 when the file does not open, here because it now wants a password.
  EXPECT_EQ(PdfinfoPages(pdf), -1);
  EXPECT_EQ(PdfinfoPages(pdf, "abc"), 3);
  // A file that needs a password is not encrypted again.
  EXPECT_EQ(engine_.Encrypt(pdf, settings), 0);

  // A wrong owner password changes nothing on disk.
  const std::string before = vd::test::ReadFile(pdf);
  PDFInfo changed;
  changed.Level = 40;
  changed.lFlag = ENCRYPTION_40_DENY_EDIT;
  changed.szUserPassward = MakeSecret("n1");
  changed.szOwnerPassward = MakeSecret("n2");
  // The user password is right and only the owner's is wrong, so the refusal shows that opening
  // the file is not enough to change its security.
  EXPECT_EQ(engine_.ChangeSecurity(pdf, "abc", "wrong", changed), 0);
  EXPECT_EQ(vd::test::ReadFile(pdf), before);
  ASSERT_EQ(engine_.ChangeSecurity(pdf, "abc", "def", changed), 1);
  EXPECT_TRUE(QpdfCheck(pdf, "n1"));
  EXPECT_EQ(PdfinfoPages(pdf, "n1"), 3);
  // The old user password must be dead after the change, not merely joined by the new one.
  EXPECT_EQ(PdfinfoPages(pdf, "abc"), -1);

  ASSERT_EQ(engine_.RemoveSecurity(pdf, "n1", "n2"), 1);
  EXPECT_TRUE(QpdfCheck(pdf));
  EXPECT_EQ(PdfinfoPages(pdf), 3);
  EXPECT_EQ(vd::test::RunTool({"qpdf", "--is-encrypted", pdf}).exit_code, 2);
  // Nothing left to remove; an unencrypted file stays unencrypted on change.
  EXPECT_EQ(engine_.RemoveSecurity(pdf, "", ""), 0);
  // Gives 1 although there was no security to change, and the new passwords are not applied: the
  // count below still works without one.
  EXPECT_EQ(engine_.ChangeSecurity(pdf, "", "", changed), 1);
  EXPECT_EQ(PdfinfoPages(pdf), 3);
}

TEST_F(ComEngine, EditRetriesPauseBetweenAttempts) {
  std::vector<std::chrono::milliseconds> pauses;
  // The hook records each pause instead of waiting. It refers to the local list while the engine
  // is a fixture member that outlives it, so no retry may run after the body ends.
  engine_.SetSleep([&](std::chrono::milliseconds pause) { pauses.push_back(pause); });
  EXPECT_EQ(engine_.InsertPagesRetry(File("missing.pdf"), "", "", 1, File("own3.pdf"), "", "", 1, 1, 0), 0);
  // Five pauses of 400 ms would be two seconds of real waiting.
  EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(5, std::chrono::milliseconds(400)));
  pauses.clear();
  // The source fails the producer gate on each attempt. The target is the shared suite file
  // itself, so the cases after this one count on the refusal leaving it unchanged.
  EXPECT_EQ(engine_.ReplacePagesRetry(File("own3.pdf"), "", "", 1, File("foreign.pdf"), "", "", 1, 1, 0), 0);
  EXPECT_EQ(pauses.size(), 5u);
  pauses.clear();
  // Without names nothing is tried.
  EXPECT_EQ(engine_.InsertPagesRetry("", "", "", 1, File("own3.pdf"), "", "", 1, 1, 0), 0);
  EXPECT_TRUE(pauses.empty());
}

TEST_F(ComEngine, RendersPagesWhenTheLibraryDraws) {
  PdfPageImage image;
  // At 300 dpi a page of 8.5 by 11 inches gives 2550 by 3300 pixels. A line is 2550 * 3 = 7650
  // bytes, padded to 7652.
  ASSERT_EQ(engine_.RenderPage(File("own3.pdf"), "", "", 1, image, 300), 1) << engine_.GetLastError();
  EXPECT_EQ(image.width, 2550);
  EXPECT_EQ(image.height, 3300);
  EXPECT_EQ(image.bytesPerLine, 7652);
  EXPECT_EQ(image.samples, 3);
  EXPECT_EQ(image.bits, 8);
  EXPECT_EQ(image.resolution, 300);
  EXPECT_EQ(image.pixels.size(), 7652u * 3300u);
}

// The page image is poppler's rendering of the page without smoothing, to
// a pixel. The engine draws at the zoom dpi * 100 / 72 truncated (416 for
// 300 dpi), so the page fills 299.52 dpi of the 300-dpi bitmap; poppler
// renders at that resolution, and the strip of the bitmap past the drawn
// page stays white.
TEST_F(ComEngine, PageImagesMatchPdftoppm) {
  PdfPageImage image;
  ASSERT_EQ(engine_.RenderPage(File("own3.pdf"), "", "", 2, image, 300), 1) << engine_.GetLastError();
  ASSERT_EQ(image.width, 2550);
  ASSERT_EQ(image.height, 3300);
  const fs::path ppm = vd::test::TestPath("page");
  ASSERT_TRUE(vd::test::RunToolChecked({"pdftoppm", "-r", "299.52", "-aa", "no", "-aaVector", "no", "-f", "2", "-l",
                                        "2", "-singlefile", File("own3.pdf"), ppm.string()}));
  const std::string bytes = vd::test::ReadFile(ppm.string() + ".ppm");
  std::istringstream header(bytes);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  header >> magic >> width >> height >> maxValue;
  ASSERT_EQ(magic, "P6");
  // At 299.52 dpi the page is about 2545.9 by 3294.7 pixels, so poppler's picture is a few pixels
  // smaller than the bitmap; eight or more would mean another scale.
  ASSERT_TRUE(width <= image.width && width > image.width - 8) << width;
  ASSERT_TRUE(height <= image.height && height > image.height - 8) << height;
  // One whitespace byte parts the largest value from the pixels, hence the 1 added to the position
  // after the header.
  const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
  ASSERT_EQ(bytes.size(), start + 3u * static_cast<std::size_t>(width) * height);
  // Black or white, top line first, for both pictures.
  const auto ours = [&](int x, int y) {
    const auto* p = image.pixels.data() + static_cast<std::size_t>(image.height - 1 - y) * image.bytesPerLine + 3 * x;
    // The three bytes are only summed, so it does not matter that one picture holds blue first and
    // the other red first. Black means an average below 128.
    return p[0] + p[1] + p[2] < 3 * 128;
  };
  const auto theirs = [&](int x, int y) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + start +
                    3u * (static_cast<std::size_t>(y) * width + x);
    return p[0] + p[1] + p[2] < 3 * 128;
  };
  // Two renderers may round an edge of a black run the other way: a pixel
  // matches when poppler has its colour within one pixel.
  long unmatched = 0, outside = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const bool black = ours(x, y);
      // Pixels beyond poppler's picture have nothing to be compared with; there a black one counts
      // as drawn outside the page.
      if (x >= width || y >= height) {
        outside += black ? 1 : 0;
        continue;
      }
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx) {
          const int tx = x + dx, ty = y + dy;
          // The range checks come first, so a neighbour past the edge of poppler's picture is
          // skipped and not read.
          matched = tx >= 0 && ty >= 0 && tx < width && ty < height && theirs(tx, ty) == black;
        }
      unmatched += matched ? 0 : 1;
    }
  }
  EXPECT_EQ(unmatched, 0);
  EXPECT_EQ(outside, 0);
}

// A page bitmap that memory cannot hold is made on a file in the private
// temporary folder: the page comes out the same, and the file goes with
// the bitmap. When no bitmap can be made at all the engine says -1.
TEST_F(ComEngine, APageBitmapMemoryCannotHoldIsMadeOnAFile) {
  PdfPageImage inMemory;
  ASSERT_EQ(engine_.RenderPage(File("own3.pdf"), "", "", 2, inMemory, 100), 1) << engine_.GetLastError();
  // Counts the bitmap files still lying in the private temporary folder, known by names that begin
  // with DIB.
  const auto leftBehind = [] {
    int files = 0;
    for (const auto& e : fs::directory_iterator(*vd::platform::PrivateTempFolder()))
      files += e.path().filename().string().starts_with("DIB") ? 1 : 0;
    return files;
  };
  // The recording starts after the page in memory was drawn, so the first CreateDIBSection it sees
  // belongs to the next rendering and is the one made to fail.
  vd::gdi::GdiRecording recording;
  recording.FailCall("CreateDIBSection", 1);
  PdfPageImage onFile;
  ASSERT_EQ(engine_.RenderPage(File("own3.pdf"), "", "", 2, onFile, 100), 1) << engine_.GetLastError();
  EXPECT_EQ(onFile.width, inMemory.width);
  EXPECT_EQ(onFile.height, inMemory.height);
  EXPECT_TRUE(onFile.pixels == inMemory.pixels);
  const auto calls = recording.CallsNamed("CreateDIBSection");
  // The failed attempt in memory and the one on the file that followed it.
  ASSERT_EQ(calls.size(), 2u);
  // The second bitmap lies on a section (the call's fifth number).
  std::istringstream second(calls[1]);
  std::string name;
  long hdc = 0, width = 0, height = 0, bits = 0, section = 0, offset = -1;
  second >> name >> hdc >> width >> height >> bits >> section >> offset;
  EXPECT_NE(section, 0) << calls[1];
  EXPECT_EQ(offset, 0) << calls[1];
  EXPECT_EQ(leftBehind(), 0);

  // Without a number every call fails, so the attempt on a file is lost too. The output must stay
  // empty and the temporary file must still be removed.
  recording.FailCall("CreateDIBSection");
  PdfPageImage none;
  EXPECT_EQ(engine_.RenderPage(File("own3.pdf"), "", "", 2, none, 100), 0);
  EXPECT_EQ(engine_.GetLastError(), kPdfStatusFailed);
  EXPECT_TRUE(none.pixels.empty());
  EXPECT_EQ(leftBehind(), 0);
}

TEST_F(ComEngine, InsertsReplacesAndDeletesPages) {
  // The page count runs 3, 4, 6, 6, 3: one page put before the first (after 0), pages 2 and 3
  // added after page 4, one page replaced without changing the number, then three pages deleted
  // from page 2 on.
  const std::string target = Copy("own3.pdf");
  ASSERT_EQ(engine_.InsertPages(target, "", "", 0, File("own3.pdf"), "", "", 1, 1, 0), 1);
  EXPECT_EQ(PdfinfoPages(target), 4);
  ASSERT_EQ(engine_.InsertPages(target, "", "", 4, File("own3.pdf"), "", "", 2, 2, 0), 1);
  EXPECT_EQ(PdfinfoPages(target), 6);
  ASSERT_EQ(engine_.ReplacePages(target, "", "", 1, File("own3.pdf"), "", "", 3, 1, 0), 1);
  EXPECT_EQ(PdfinfoPages(target), 6);
  ASSERT_EQ(engine_.DeletePages(target, "", "", 2, 3), 1);
  EXPECT_EQ(PdfinfoPages(target), 3);
  EXPECT_TRUE(QpdfCheck(target));

  // A page turned 270 degrees, added to a new file and turned 180 more.
  const fs::path turned = vd::test::TestPath("turned.pdf");
  ASSERT_TRUE(vd::test::RunToolChecked({"qpdf", "--rotate=270:1", File("own3.pdf"), turned.string()}));
  const std::string made = vd::test::TestPath("made.pdf").string();
  ASSERT_EQ(engine_.CreateFromPages(made, 0, turned.string(), "", "", 1, 1, 180), 1);
  EXPECT_EQ(PdfinfoPages(made), 1);
  const vd::test::ToolRun info = vd::test::RunTool({"pdfinfo", "-f", "1", "-l", "1", made});
  const std::size_t rot = info.out.find("rot:");
  ASSERT_NE(rot, std::string::npos) << info.out;
  // The turn is added to the one the page already has: 270 + 180 = 450, which is 90 after a full
  // circle. A result of 180 would mean that the page's own turn was lost.
  EXPECT_EQ(std::stoi(info.out.substr(rot + 4)), 90) << info.out;
  // Source and target are the same file here, and the call is refused.
  EXPECT_EQ(engine_.CreateFromPages(made, 1, made, "", "", 1, 0, 0), 0);
}

TEST(PageliftEngine, ReadsTheSuitesFilesOnly) {
  const fs::path dir = vd::test::TestFolder();
  ASSERT_TRUE(MakeOwnPdf(dir / "own.pdf", 3));
  MakeInfoPdf(dir / "foreign.pdf", "", "Another Maker");
  CPageliftPdfEngine engine;
  ASSERT_TRUE(engine.IsReady());
  EXPECT_EQ(engine.GetCapabilities(), kPdfCanRead);
  EXPECT_EQ(engine.GetLastError(), kPdfStatusPagelift);
  EXPECT_EQ(engine.GetPageCount((dir / "own.pdf").string(), "", ""), PdfinfoPages(dir / "own.pdf"));
  EXPECT_EQ(engine.GetPageCount((dir / "missing.pdf").string(), "", ""), 0);

  PdfPageImage image;
  ASSERT_EQ(engine.RenderPageRetry((dir / "own.pdf").string(), "", "", 2, image, 300), 1);
  // The call asks for 300 dpi, but this engine returns the page at 200, so a caller must take the
  // resolution and the size from the image and not from its request.
  EXPECT_EQ(image.resolution, 200);
  EXPECT_EQ(image.samples, 1);
  EXPECT_EQ(image.bits, 1);
  EXPECT_EQ(image.width, 1700);
  EXPECT_EQ(image.bytesPerLine, 216);
  ASSERT_EQ(image.height, 2200);
  // The lines of the page, bottom line first.
  const auto rows = BilevelPattern(1700, 2200, 1);
  // Line y from the top lies at 2199 - y in the image. The image steps by 216 bytes and the
  // pattern by 213, so just the 213 bytes with pixels are compared and the padding is left out.
  for (int y : {0, 1, 1000, 2199})
    EXPECT_EQ(std::memcmp(image.pixels.data() + static_cast<std::size_t>(2199 - y) * 216, rows.data() + y * 213, 213),
              0)
        << y;
  // The status is the same fixed value after a success as before any call, so with this engine
  // only the return value tells how a call went.
  EXPECT_EQ(engine.GetLastError(), kPdfStatusPagelift);
  EXPECT_EQ(engine.RenderPage((dir / "own.pdf").string(), "", "", 4, image, 300), 0);
  // Editing is not offered.
  EXPECT_EQ(engine.InsertPagesRetry((dir / "own.pdf").string(), "", "", 1, (dir / "own.pdf").string(), "", "", 1, 1,
                                    0),
            0);
}

TEST(PageliftEngine, WithoutTheLibraryNothingIsRead) {
  CPageliftPdfEngine engine(vd::test::FreshFolder("nolib"));
  EXPECT_FALSE(engine.IsReady());
  // The capability is reported even when the library did not load; IsReady is what tells the two
  // states apart.
  EXPECT_EQ(engine.GetCapabilities(), kPdfCanRead);
  EXPECT_EQ(engine.GetPageCount("/nowhere.pdf", "", ""), 0);
}

TEST(EngineChoice, FolvexOnlyWhenItsClassIsRegistered) {
  const fs::path empty = vd::test::FreshFolder("emptyhome");
  ::setenv("VORTADESK_HOME", empty.c_str(), 1);
  EXPECT_FALSE(CPdfEngineHolder::IsComEngineAvailable());
  // With an empty home no class is registered, and the choice falls to the read-only engine. After
  // the registration the same call gives the engine with all capabilities, so the choice is made
  // anew at each call.
  EXPECT_EQ(CPdfEngineHolder::ChooseEngine()->GetCapabilities(), kPdfCanRead);
  ASSERT_TRUE(RegisterFolvex(vd::test::FreshFolder("home")));
  EXPECT_TRUE(CPdfEngineHolder::IsComEngineAvailable());
  EXPECT_EQ(CPdfEngineHolder::ChooseEngine()->GetCapabilities(), kPdfAllCapabilities);
  // An owner without an engine answers 0 everywhere.
  CPdfEngineHolder none(nullptr);
  EXPECT_EQ(none.GetCapabilities(), 0);
  EXPECT_EQ(none.GetPageCount("x.pdf", "", ""), 0);
}

// 2550 pixels of 24 bits are 61200 bits, rounded up to 1913 words or 7652 bytes. The last row
// would need 3221225472 bytes, more than an int holds, and gives 0 like the width of 0.
TEST(EngineRecords, LinesArePaddedToFourBytes) {
  EXPECT_EQ(PaddedLineBytes(1700, 1), 216);
  EXPECT_EQ(PaddedLineBytes(2550, 24), 7652);
  EXPECT_EQ(PaddedLineBytes(1239, 24), 3720);
  EXPECT_EQ(PaddedLineBytes(5, 8), 8);
  EXPECT_EQ(PaddedLineBytes(0, 24), 0);
  EXPECT_EQ(PaddedLineBytes(1 << 30, 24), 0);
}

}  // namespace
}  // namespace vorta3

namespace vorta3 {
namespace {

// Damaged and hostile files: every engine refuses them with a plain 0 (a
// file whose pages can still be found may be read) and leaves them as they
// were.
TEST(HostilePdfs, AreRefusedWithoutHarm) {
  const fs::path dir = vd::test::TestFolder();
  ASSERT_TRUE(pdftest::RegisterFolvex(dir / "home"));
  ASSERT_TRUE(pdftest::MakeOwnPdf(dir / "own.pdf", 2));
  const std::string own = vd::test::ReadFile(dir / "own.pdf");
  struct Row {
    const char* name;
    std::string bytes;
    // Set for the file that has lost only its trailer: its pages are still there, so an engine may
    // find and draw them.
    bool mayRead = false;
  };
  // The loop's page node names itself as its child, and the huge count claims 2147483647 pages
  // with none listed. Both carry a creator the engines accept, so they get past the producer gate
  // and it is the page tree that is put to the test.
  const Row rows[] = {
      {"empty", ""},
      {"garbage", std::string(4096, '\xA5')},
      {"header only", "%PDF-1.4\n"},
      {"cut in half", own.substr(0, own.size() / 2)},
      {"no trailer", own.substr(0, own.rfind("trailer")), true},
      {"pages loop",
       vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
                              "<< /Creator (Diruro) >>"},
                             " /Info 3 0 R")},
      {"huge count",
       vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [] /Count 2147483647 >>", "<< /Creator (Diruro) >>"},
                             " /Info 3 0 R")},
  };
  // The same two engines go through all rows, so a bad file must not leave either of them unable
  // to take the next.
  CComPdfEngine folvex;
  CPageliftPdfEngine pagelift;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path pdf = dir / "hostile.pdf";
    vd::test::WriteFile(pdf, row.bytes);
    for (CPdfEngine* engine : {static_cast<CPdfEngine*>(&folvex), static_cast<CPdfEngine*>(&pagelift)}) {
      PdfPageImage image;
      const int rendered = engine->RenderPageRetry(pdf.string(), "", "", 1, image, 300);
      if (!row.mayRead) {
        EXPECT_EQ(rendered, 0);
        EXPECT_TRUE(image.pixels.empty());
      }
      const int pages = engine->GetPageCount(pdf.string(), "", "");
      // Neither the claimed 2147483647 nor a negative number may come through as a page count.
      EXPECT_TRUE(pages == 0 || pages == 1) << pages;
    }
    EXPECT_EQ(folvex.DeletePages(pdf.string(), "", "", 1, 1), 0);
    EXPECT_EQ(folvex.RemoveSecurity(pdf.string(), "", ""), 0);
    // Read after both engines have tried to draw and count and Folvex has tried to edit, so a
    // write by any of these calls would show.
    EXPECT_EQ(vd::test::ReadFile(pdf), row.bytes);
  }
}

}  // namespace
}  // namespace vorta3

namespace vorta3 {
namespace {

// An edit cut off at any moment (the process killed) leaves the file as it
// was or completely edited, never half written.
TEST(PdfEditKilled, LeavesTheFileWholeOrEdited) {
  const fs::path dir = vd::test::TestFolder();
  ASSERT_TRUE(pdftest::RegisterFolvex(dir / "home"));
  ASSERT_TRUE(pdftest::MakeOwnPdf(dir / "own.pdf", 6));
  ASSERT_TRUE(pdftest::QpdfEncrypt(dir / "own.pdf", dir / "before.pdf", "u", "o", 128));
  const std::string before = vd::test::ReadFile(dir / "before.pdf");
  const fs::path pdf = dir / "edited.pdf";
  int whole = 0, edited = 0;
  // Twenty rounds, with the kill coming from 0 to 57 ms after the fork in steps of 3 ms, so that
  // it falls at different points of the edit.
  for (int delayUs = 0; delayUs < 60000; delayUs += 3000) {
    // Each round starts again from the original bytes, since the round before may have completed
    // its edit and changed the passwords.
    vd::test::WriteFile(pdf, before);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it runs neither the exit handlers nor the rest of the
    // tests inherited from the parent.
    if (child == 0) {
      CComPdfEngine engine;
      PDFInfo changed;
      changed.Level = 128;
      changed.lFlag = ENCRYPTION_128_DENY_PRINT;
      changed.szUserPassward = MakeSecret("new");
      changed.szOwnerPassward = MakeSecret("owner");
      ::_exit(engine.ChangeSecurity(pdf.string(), "u", "o", changed) == 1 ? 0 : 1);
    }
    ::usleep(static_cast<useconds_t>(delayUs));
    ::kill(child, SIGKILL);
    // Waiting for the child makes sure it is gone before the file is read; otherwise a write could
    // still be under way during the comparison.
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string after = vd::test::ReadFile(pdf);
    // Identical bytes mean that the edit never took effect. Any difference must be the complete
    // edit: the file passes qpdf's check with the new password and still has its 6 pages.
    if (after == before) {
      ++whole;
    } else {
      ++edited;
      EXPECT_TRUE(pdftest::QpdfCheck(pdf, "new")) << delayUs;
      EXPECT_EQ(pdftest::PdfinfoPages(pdf, "new"), 6) << delayUs;
    }
  }
  // Both outcomes are seen over the range of delays; either is sound.
  RecordProperty("whole", whole);
  // How the rounds divide depends on the speed of the machine, so both numbers go into the test
  // report and neither has to be above zero.
  RecordProperty("edited", edited);
  EXPECT_GT(whole + edited, 0);
}

}  // namespace
}  // namespace vorta3
