// The full rewrite: every corpus file saved comes out whole and the same to
// a reader, the original survives any failure, and the document works on
// the new file afterwards.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>

#include "folvex/cos/document/info.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/save_test_support.h"
#include "folvex/cos/security/sec_test_support.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;
using sec_testing::QpdfEncrypt;

TEST(FullSave, EveryCorpusFileKeepsPagesBoxesInfoContentsAndRendering) {
  const fs::path dir = vd::test::TestFolder();
  for (const CorpusFile& file : MakeCorpus(dir)) {
    SCOPED_TRACE(file.name);
    const fs::path out = dir / (file.path.stem().string() + "-saved.pdf");
    fs::remove(out);  // a new file each time
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(file.path, file.password, doc.get()), 0);
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    // The output is encrypted with the same password when the input was.
    ExpectQpdfClean(out, file.password);
    EXPECT_EQ(PagesAndInfo(out, file.password), PagesAndInfo(file.path, file.password));
    EXPECT_EQ(PageLabels(out, file.password), PageLabels(file.path, file.password));
    // The catalog entries of the hand-made file come through, whether the
    // engine models them or keeps them as read.
    const std::string before = Plain(file.path, file.password);
    const std::string after = Plain(out, file.password);
    for (const char* token : {"/HideToolbar true", "/Direction /R2L", "/Marked true", "/S /GTS_PDFA1", "/Lang (en)",
                              "<x:xmpmeta xmlns:x='adobe:ns:meta/'>", "/Title (Start)"}) {
      EXPECT_EQ(after.find(token) != std::string::npos, before.find(token) != std::string::npos) << token;
    }
    const auto contents = DecodedContents(file.path, file.password);
    EXPECT_EQ(DecodedContents(out, file.password), contents);
    EXPECT_FALSE(contents.empty());
    EXPECT_TRUE(Rendered(out, dir, file.password) == Rendered(file.path, dir, file.password));  // pixel-equal
    // Strings at any depth read back the same (an encrypted output encrypts
    // them under the number of the object that holds them).
    if (file.path.stem() == "hand" || file.path.stem().string().rfind("rc4", 0) == 0) {
      const std::vector<std::string> pw = QpdfPassword(file.password);
      std::string first = ToolOutput(Args({{"qpdf"}, pw, {"--show-object=4", out.string()}}));
      // The annotation given in place is written as an object of its own,
      // which the page's /Annots names.
      if (const int annot = RefAfter(first, "/Annots ["); annot != 0) {
        first += ToolOutput(Args({{"qpdf"}, pw, {"--show-object=" + std::to_string(annot), out.string()}}));
      }
      EXPECT_NE(first.find("(inline note)"), std::string::npos) << first;
      EXPECT_NE(first.find("/NM (ABCD)"), std::string::npos) << first;
    }
    // The document is now bound to the new file and reads its pages from it.
    EXPECT_EQ(doc->path, out.string());
    PdfResourceStore store;
    PdfPageContent content;
    ASSERT_EQ(PdfPageLoad(doc.get(), 0, true, true, &store, &content), 0);
    ASSERT_FALSE(content.contents.empty());
    EXPECT_GT(content.contents.front().stream->length, 0);
  }
}

TEST(FullSave, HeaderNumberingAndKeptEntries) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "in.pdf";
  WriteAll(in, HandMadeFile());
  for (const auto& [name, header] : {std::pair{"out.pdf", "%PDF-1.3\n"}, std::pair{"out.KXR", "%KXR-1.3\n"}}) {
    SCOPED_TRACE(name);
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(in, "", doc.get()), 0);
    ASSERT_EQ(PdfDocSave(doc.get(), (dir / name).string(), kPdfSaveCopy), 0);
    const std::string bytes = ReadAll(dir / name);
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(bytes.substr(0, 9), header);
    // A comment line of four bytes above 127 marks the file as binary.
    ASSERT_EQ(bytes[9], '%');
    for (int i = 10; i < 14; ++i) EXPECT_GE(static_cast<unsigned char>(bytes[i]), 128u);
    EXPECT_EQ(bytes[14], '\n');
    // Info first, the catalog next, one /Pages node over both pages.
    EXPECT_EQ(bytes.find("1 0 obj"), 15u);
    EXPECT_NE(bytes.find("/Info 1 0 R"), std::string::npos);
    EXPECT_NE(bytes.find("/Root 2 0 R"), std::string::npos);
  }
  // The outline, the annotation and the inherited values come through, with
  // references to the pages as they are now numbered.
  const fs::path out = dir / "out.pdf";
  const std::string outline = ToolOutput({"qpdf", "--json", "--json-key=outlines", out.string()});
  EXPECT_NE(outline.find("\"title\": \"Start\""), std::string::npos) << outline;
  EXPECT_NE(outline.find("\"destpageposfrom1\": 1"), std::string::npos) << outline;
  // Info 1, catalog 2, the /Pages node 3, the pages 4 and 5: the annotation
  // names its page by the new number.
  const std::string annotation = ToolOutput({"qpdf", "--show-object=5", out.string()});
  EXPECT_NE(annotation.find("/Annots [ "), std::string::npos) << annotation;
  EXPECT_NE(ReadAll(out).find("/P 5 0 R"), std::string::npos);
  EXPECT_EQ(ToolOutput({"qpdf", "--show-npages", out.string()}), "2\n");
}

TEST(FullSave, SavingOntoItsOwnFileWorksTwice) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path path = dir / "own.pdf";
  WriteAll(path, HandMadeFile());
  const auto contents = DecodedContents(path);
  const auto rendering = Rendered(path, dir);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "", doc.get()), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(PdfDocSave(doc.get(), path.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(path);
    EXPECT_EQ(DecodedContents(path), contents);
    EXPECT_TRUE(Rendered(path, dir) == rendering);  // pixel-equal
  }
  EXPECT_EQ(TemporaryFiles(dir), 0u);
}

// The save runs in a child whose files may not grow past limit bytes: a
// write fails half-way, as on a full disk.
int SaveWithFileLimit(PdfDocument* doc, const fs::path& path, int32_t flags, rlim_t limit) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    const int s = PdfDocSave(doc, path.string(), flags);
    ::_exit(s == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FullSave, AFailedWriteLeavesTheOriginalWhole) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path path = dir / "own.pdf";
  WriteAll(path, HandMadeFile());
  const std::string original = ReadAll(path);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "", doc.get()), 0);
  // Onto the document's own file, and onto another file that exists.
  const fs::path other = dir / "other.pdf";
  WriteAll(other, "other bytes");
  for (const fs::path& target : {path, other}) {
    SCOPED_TRACE(target);
    const std::string before = ReadAll(target);
    EXPECT_EQ(SaveWithFileLimit(doc.get(), target, kPdfSaveFull, 600), 1);
    EXPECT_EQ(ReadAll(target), before);
    EXPECT_EQ(TemporaryFiles(dir), 0u);
  }
  EXPECT_EQ(ReadAll(path), original);
  // The document was not rebound: it still saves from its own file.
  const fs::path good = dir / "good.pdf";
  ASSERT_EQ(PdfDocSave(doc.get(), good.string(), kPdfSaveFull), 0);
  ExpectQpdfClean(good);
}

TEST(FullSave, BadTargetsAreRefusedAndNothingIsLost) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path path = dir / "in.pdf";
  WriteAll(path, HandMadeFile());
  const std::string original = ReadAll(path);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "", doc.get()), 0);
  EXPECT_EQ(PdfDocSave(doc.get(), (dir / "no-such-folder" / "x.pdf").string(), kPdfSaveFull), -97);
  EXPECT_EQ(PdfDocSave(doc.get(), "", kPdfSaveFull), kPdfSaveNullPath);
  PdfDocument empty;
  EXPECT_EQ(PdfDocSave(&empty, (dir / "y.pdf").string(), kPdfSaveFull), kPdfSaveNoCatalog);
  EXPECT_EQ(ReadAll(path), original);
  EXPECT_EQ(doc->path, path.string());
  EXPECT_FALSE(fs::exists(dir / "y.pdf"));
}

TEST(FullSave, EncryptionRemovedWritesTheFileInTheClear) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path hand = dir / "hand.pdf";
  WriteAll(hand, HandMadeFile());
  const fs::path locked = dir / "locked.pdf";
  ASSERT_TRUE(QpdfEncrypt(hand, "'' owner 128 --use-aes=n", locked));
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(locked, "owner", doc.get()), 0);  // removing security takes the owner
  ASSERT_TRUE(doc->security);
  ASSERT_EQ(PdfSecRemove(doc->security.get()), 0);
  const fs::path out = dir / "clear.pdf";
  ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
  ExpectQpdfClean(out);
  int rc = 0;
  EXPECT_EQ(ToolOutput({"qpdf", "--is-encrypted", out.string()}, &rc), "");
  EXPECT_NE(rc, 0);
  EXPECT_EQ(ReadAll(out).find("/Encrypt"), std::string::npos);
  EXPECT_EQ(DecodedContents(out), DecodedContents(hand));
  EXPECT_TRUE(doc->security);  // the handler is still there
  EXPECT_EQ(PagesAndInfo(out), PagesAndInfo(hand));
}


struct DamagedCase {
  const char* name;
  std::vector<std::string> objects;  // object i + 1; 1 is the catalog
};

// Files with broken references: the save still writes a whole file in which
// every number given is an object, and a reference to something that was
// not there reads as null.
TEST(FullSave, DamagedReferencesSaveToAWholeFile) {
  const fs::path dir = vd::test::TestFolder();
  const std::string content = Stream("", "0 0 1 rg 10 10 50 30 re f");
  const DamagedCase cases[] = {
      {"dangling references in kept values",
       {"<< /Type /Catalog /Pages 2 0 R /Outlines 40 0 R /Names << /Dests 41 0 R >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [42 0 R] /Thumb 43 0 R >>", content}},
      {"content that is no stream and a missing one",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R 50 0 R] >>", content, "<< /Not /AStream >>"}},
      {"resources naming missing objects",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 60 0 R >> /XObject << /Im1 61 0 R >>"
        " /ExtGState 62 0 R >> >>",
        content}},
      {"outline items in a loop",
       {"<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", content,
        "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>",
        "<< /Title (loop) /Parent 5 0 R /Next 6 0 R /Prev 6 0 R /Dest [3 0 R /Fit] >>"}},
      {"a kept value reaching the page tree and pages",
       {"<< /Type /Catalog /Pages 2 0 R /OpenAction [3 0 R /Fit] /Extra << /Tree 2 0 R /Node 5 0 R >> >>",
        "<< /Type /Pages /Kids [5 0 R] /Count 1 >>", "<< /Type /Page /Parent 5 0 R /Contents 4 0 R >>", content,
        "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>"}},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = dir / "damaged.pdf";
    const fs::path out = dir / "damaged-saved.pdf";
    WriteAll(in, vd::test::MakePdfFile(c.objects, ""));
    fs::remove(out);
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(in, "", doc.get()), 0);
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out);
    EXPECT_EQ(ToolOutput({"qpdf", "--show-npages", out.string()}), "1\n");
    EXPECT_EQ(DecodedContents(out).front().find("0 0 1 rg 10 10 50 30 re f"), 0u);
  }
}


TEST(FullSave, ThroughASymbolicLinkTheLinkStaysAndItsFileKeepsItsMode) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path real = dir / "real.pdf";
  WriteAll(real, HandMadeFile());
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path link = dir / "link.pdf";
  fs::remove(link);  // from an earlier run
  fs::create_symlink(real, link);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(link, "", doc.get()), 0);
  ASSERT_EQ(PdfDocSave(doc.get(), link.string(), kPdfSaveFull), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(real).substr(0, 8), "%PDF-1.3");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ExpectQpdfClean(link);
  EXPECT_EQ(TemporaryFiles(dir), 0u);
}


// A catalog without a usable page tree saves with an empty /Pages node.
TEST(FullSave, CatalogWithoutPagesSavesAnEmptyTree) {
  const fs::path dir = vd::test::TestFolder();
  const std::vector<std::string> files[] = {
      {"<< /Type /Catalog /Lang (x) >>"},
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Font >>"},
  };
  for (const auto& objects : files) {
    SCOPED_TRACE(objects.front());
    const fs::path in = dir / "in.pdf";
    const fs::path out = dir / "out.pdf";
    WriteAll(in, vd::test::MakePdfFile(objects, ""));
    fs::remove(out);
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(in, "", doc.get()), 0);
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out);
    EXPECT_EQ(ToolOutput({"qpdf", "--show-npages", out.string()}), "0\n");
  }
}

TEST(FullSave, InfoAndContentStreamKeysTheEngineDoesNotModelSurviveWithTheirValues) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path plain = dir / "info-keys.pdf";
  WriteAll(plain, KeptKeysFile());
  auto qpdf = [&](const std::string& name, const std::vector<std::string>& options) {
    const fs::path path = dir / name;
    int rc = 0;
    const std::string log =
        ToolOutput(Args({{"qpdf", "--allow-weak-crypto", plain.string()}, options, {path.string()}}), &rc);
    EXPECT_EQ(rc, 0) << log;
    return path;
  };
  const std::pair<std::string, fs::path> files[] = {
      {"in the clear", plain},
      {"RC4", qpdf("info-keys-rc4.pdf", {"--encrypt", "", "owner", "128", "--use-aes=n", "--"})},
  };
  for (const auto& [name, in] : files) {
    SCOPED_TRACE(name);
    const fs::path out = dir / (in.stem().string() + "-saved.pdf");
    fs::remove(out);
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(in, "", doc.get()), 0);
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out);
    const int infoNumber = RefAfter(ShowObject(out, "trailer"), "/Info");
    ASSERT_GT(infoNumber, 0);
    const std::string info = ShowObject(out, std::to_string(infoNumber));
    // Every key with its strings read back as they were (decrypted once,
    // encrypted once).
    for (const char* entry : {"/Title (Kept keys)", "/Company (Acme \\(Ltd\\))", "/SourceModified (D:20240102030405Z)",
                              "/Nested (deep string)", "/Count 7"}) {
      EXPECT_NE(info.find(entry), std::string::npos) << entry << "\n" << info;
    }
    // Both references reach the carried object under its new number.
    const int ref = RefAfter(info, "/Ref");
    ASSERT_GT(ref, 0) << info;
    EXPECT_EQ(ShowObject(out, std::to_string(ref)), "(Referenced value)\n");
    EXPECT_NE(info.find("[ (a) " + std::to_string(ref) + " 0 R ]"), std::string::npos) << info;
    // The page's content stream keeps its other keys beside a /Length that
    // counts the bytes written, and its data.
    const std::string pages = ToolOutput({"qpdf", "--show-pages", out.string()});
    const size_t content = pages.find("content:\n");
    ASSERT_NE(content, std::string::npos) << pages;
    const int contentNumber = std::atoi(pages.c_str() + content + 9);
    ASSERT_GT(contentNumber, 0) << pages;
    const std::string stream = ShowObject(out, std::to_string(contentNumber));
    const std::vector<std::string> streamEntries = {"/DL 25", "/PrivateNote (stream note)", "/Deep [ (inner) ]",
                                                    "/Ref " + std::to_string(ref) + " 0 R"};
    for (const std::string& entry : streamEntries) {
      EXPECT_NE(stream.find(entry), std::string::npos) << entry << "\n" << stream;
    }
    EXPECT_EQ(
        ToolOutput({"qpdf", "--show-object=" + std::to_string(contentNumber), "--filtered-stream-data", out.string()}),
        "0 0 1 rg 10 10 50 30 re f");
    const std::string bytes = ReadAll(out);
    if (in != plain) {
      for (const char* text : {"deep string", "stream note", "inner"}) {
        EXPECT_EQ(bytes.find(text), std::string::npos) << text;
      }
    } else {
      // qpdf sorts keys; the file itself has the modelled key first, then
      // the kept ones in file order.
      EXPECT_LT(bytes.find("/Title"), bytes.find("/Company"));
      EXPECT_LT(bytes.find("/Company"), bytes.find("/SourceModified"));
      EXPECT_LT(bytes.find("/SourceModified"), bytes.find("/Custom"));
    }
  }
}

// A page the tree lists twice is two pages, as other readers count it, and
// the save writes the second as a page object of its own; numbers written
// from values come back as the file gave them.
TEST(FullSave, APageListedTwiceIsTwoPagesAndNumbersComeBackAsRead) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "twice.pdf";
  WriteAll(in, vd::test::MakePdfFile(
                   {
                       "<< /Type /Catalog /Pages 2 0 R >>",
                       "<< /Type /Pages /Kids [3 0 R 3 0 R 5 0 R] /Count 3 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.2 841.68] /Contents 4 0 R"
                       " /Annots [<< /Type /Annot /Subtype /Square /Rect [72.1 700.05 200 720.3] >>] >>",
                       Stream("", "0 0 1 rg 10 10 50 30 re f"),
                       // A node listed in its own kids still ends.
                       "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 100.5 -0.25] >>",
                   },
                   ""));
  ASSERT_EQ(ToolOutput({"qpdf", "--show-npages", in.string()}), "3\n");
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(in, "", doc.get()), 0);
  EXPECT_EQ(PdfDocGetPageCount(doc.get()), 3);
  const fs::path out = dir / "twice-saved.pdf";
  fs::remove(out);
  ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
  ExpectQpdfClean(out);
  EXPECT_EQ(ToolOutput({"qpdf", "--show-npages", out.string()}), "3\n");
  EXPECT_NE(ToolOutput({"pdfinfo", out.string()}).find("Pages:           3"), std::string::npos);
  EXPECT_EQ(PagesAndInfo(out), PagesAndInfo(in));
  const std::string bytes = ReadAll(out);
  for (const char* text : {"595.2 841.68", "[72.1 700.05 200 720.3]", "0 -0.25 100.5 0"}) {
    EXPECT_NE(bytes.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(bytes.find("595.200012"), std::string::npos);
  // Three page objects, each once in the one /Kids array.
  const std::string pages = ToolOutput({"qpdf", "--show-pages", out.string()});
  std::set<std::string> objects;
  std::istringstream lines(pages);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("page ", 0) == 0) objects.insert(line.substr(line.find(':')));
  }
  EXPECT_EQ(objects.size(), 3u) << pages;
  EXPECT_EQ(DecodedContents(out)[0], DecodedContents(out)[1]);

  // The saved file opens again with its three pages.
  PdfDocumentOwner again;
  ASSERT_EQ(Open(out, "", again.get()), 0);
  EXPECT_EQ(PdfDocGetPageCount(again.get()), 3);
}

// Page trees whose references name the wrong objects (qpdf accepts the
// first of them): the save writes every object under a number of its own
// and every page the open listed, with its content.
TEST(FullSave, PageTreesNamingTheWrongObjectsKeepEveryPage) {
  const fs::path dir = vd::test::TestFolder();
  const std::string blue = Stream("", "0 0 1 rg 10 10 50 30 re f");
  const std::string red = Stream("", "1 0 0 rg 20 20 30 30 re f");
  const struct {
    const char* name;
    std::vector<std::string> objects;
    const char* trailer;
    int32_t pages;
  } cases[] = {
      {"a page naming itself its parent",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 3 0 R /Contents 4 0 R >>", blue},
       "", 1},
      {"a page whose parent is another page",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 5 0 R /Contents 4 0 R >>", blue, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
        red},
       "", 2},
      {"a page whose parent is its content stream",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 4 0 R /Contents 4 0 R >>", blue},
       "", 1},
      {"/Info naming the page tree",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", blue},
       " /Info 2 0 R", 1},
      {"the catalog listed among the pages",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 1 0 R] /Count 2 /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", blue},
       "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = dir / "shape.pdf";
    const fs::path out = dir / "shape-saved.pdf";
    WriteAll(in, vd::test::MakePdfFile(c.objects, c.trailer));
    fs::remove(out);
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(in, "", doc.get()), 0);
    ASSERT_EQ(PdfDocGetPageCount(doc.get()), c.pages);
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out);
    EXPECT_EQ(ToolOutput({"qpdf", "--show-npages", out.string()}), std::to_string(c.pages) + "\n");
    const std::vector<std::string> contents = DecodedContents(out);
    ASSERT_FALSE(contents.empty());
    EXPECT_EQ(contents.front().find("0 0 1 rg 10 10 50 30 re f"), 0u);
    if (c.pages == 2 && c.objects.size() > 5) {
      EXPECT_EQ(contents.back().find("1 0 0 rg"), 0u);
    }
    PdfDocumentOwner again;
    ASSERT_EQ(Open(out, "", again.get()), 0);
    EXPECT_EQ(PdfDocGetPageCount(again.get()), c.pages);
  }
}

// A content stream whose /Length is damaged saves with its data, neither
// cut short nor carrying the file's tail.
TEST(FullSave, ADamagedLengthSavesTheDataUpToEndstream) {
  const fs::path dir = vd::test::TestFolder();
  const std::string data = "0 0 1 rg 10 10 50 30 re f";
  // Past the end, too short, too long, negative, zero, missing.
  for (const char* length : {"/Length 99999", "/Length 5", "/Length 40", "/Length -40", "/Length 0", ""}) {
    SCOPED_TRACE(length);
    const fs::path in = dir / "length.pdf";
    const fs::path out = dir / "length-saved.pdf";
    WriteAll(in, vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
                                          "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
                                          "<< " + std::string(length) + " >>\nstream\n" + data + "\nendstream"},
                                         ""));
    fs::remove(out);
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(in, "", doc.get()), 0);
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out);
    const std::vector<std::string> contents = DecodedContents(out);
    ASSERT_EQ(contents.size(), 1u);
    EXPECT_EQ(contents.front(), data);
  }
}

// Filter parameters of a content stream come back as they were read: the
// JBIG2 globals stream is written and named by its new number, a DCT entry
// without /ColorTransform stays null.
TEST(FullSave, ContentStreamFilterParametersKeepWhatTheyName) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "parms.pdf";
  const fs::path out = dir / "parms-saved.pdf";
  WriteAll(in, vd::test::MakePdfFile(
                   {"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
                    "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 6 0 R] >>",
                    Stream("/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 5 0 R >>", "page data"),
                    Stream("", "global segments"),
                    Stream("/Filter [/DCTDecode] /DecodeParms [<< >>]", "jpeg data")},
                   ""));
  fs::remove(out);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(in, "", doc.get()), 0);
  ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
  // (qpdf cannot decode this made-up content; it only reads the objects.)
  const std::string written = ReadAll(out);
  const size_t at = written.find("/JBIG2Globals ");
  ASSERT_NE(at, std::string::npos) << written;
  const int globals = std::atoi(written.c_str() + at + 14);
  EXPECT_EQ(ToolOutput({"qpdf", "--show-object=" + std::to_string(globals), "--raw-stream-data", out.string()}),
            "global segments");
  EXPECT_EQ(Plain(out).find("/DecodeParms [ <<"), std::string::npos);
}

// A tree of 300 levels: the open lists its page and a full save writes it
// under the one node it makes. A list the open could not make whole is
// not saved without the pages it lacks.
TEST(FullSave, ADeepPageTreeSavesItsPagesAndAListCutShortIsNotSaved) {
  const fs::path dir = vd::test::TestFolder();
  const int depth = 300;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  for (int i = 0; i < depth; ++i) {
    const int self = i + 2;
    const std::string parent = i == 0 ? "" : " /Parent " + std::to_string(self - 1) + " 0 R";
    objects.push_back("<< /Type /Pages" + parent + " /Kids [" + std::to_string(self + 1) + " 0 R] /Count 1 >>");
  }
  objects.push_back("<< /Type /Page /Parent " + std::to_string(depth + 1) + " 0 R /MediaBox [0 0 10 10] >>");
  const fs::path in = dir / "deep.pdf";
  const fs::path out = dir / "deep-saved.pdf";
  WriteAll(in, vd::test::MakePdfFile(objects, ""));
  fs::remove(out);
  {
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(in, "", doc.get()), 0);
    EXPECT_FALSE(doc->catalog->pages.truncated);
    EXPECT_EQ(PdfDocGetPageCount(doc.get()), 1);
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out);
    EXPECT_EQ(ToolOutput({"qpdf", "--show-npages", out.string()}), "1\n");
  }
  fs::remove(out);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(in, "", doc.get()), 0);
  doc->catalog->pages.truncated = true;
  EXPECT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), kPdfSavePagesLost);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(TemporaryFiles(dir), 0u);
}

// Keys of the trailer beyond those a writer makes anew travel with the
// file: a full save renumbers what they name, an incremental update repeats
// them.
TEST(FullSave, TrailerKeysOfTheFileAreKeptByBothSaves) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "trailer.pdf";
  WriteAll(in, vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                                        "(only the trailer names this)"},
                                       " /DocChecksum /0123456789ABCDEF0123456789ABCDEF /MyKey (kept) /MyRef 4 0 R"));
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(in, "", doc.get()), 0);
  const fs::path out = dir / "trailer-saved.pdf";
  ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
  ExpectQpdfClean(out);
  std::string trailer = ShowObject(out, "trailer");
  for (const char* text : {"/DocChecksum /0123456789ABCDEF0123456789ABCDEF", "/MyKey (kept)"}) {
    EXPECT_NE(trailer.find(text), std::string::npos) << trailer;
  }
  const int ref = RefAfter(trailer, "/MyRef");
  ASSERT_GT(ref, 0) << trailer;
  EXPECT_EQ(ShowObject(out, std::to_string(ref)), "(only the trailer names this)\n");
  EXPECT_EQ(trailer.find("/XRefStm"), std::string::npos);

  // The document is bound to the saved file: an update there repeats them.
  ASSERT_EQ(PdfInfoSet(doc.get(), "Title", u"Updated"), 0);
  ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveIncremental), 0);
  ExpectQpdfClean(out);
  trailer = ShowObject(out, "trailer");
  EXPECT_NE(trailer.find("/MyKey (kept)"), std::string::npos) << trailer;
  EXPECT_EQ(RefAfter(trailer, "/MyRef"), ref) << trailer;
  EXPECT_NE(trailer.find("/DocChecksum"), std::string::npos) << trailer;
}

// A file read without /ID is written with one: two strings of 16 bytes,
// the first kept from the file when it has one. The same document gives
// the same identifier whatever name it is written under (a save goes to a
// temporary name renamed over the target); another document another one.
TEST(FullSave, AFileReadWithoutAnIdentifierIsWrittenWithOne) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "no-id.pdf";
  const fs::path other = dir / "no-id-other.pdf";
  WriteAll(in, KeptKeysFile());
  WriteAll(other, KeptKeysFile() + "% another file of another size\n");
  ASSERT_EQ(ShowObject(in, "trailer").find("/ID"), std::string::npos);
  std::vector<std::string> ids;
  for (const auto& [source, name] : {std::pair{in, "a.pdf"}, {in, "b.pdf"}, {other, "c.pdf"}}) {
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(source, "", doc.get()), 0);
    const fs::path out = dir / name;
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out);
    const std::string trailer = ShowObject(out, "trailer");
    // "/ID [ <32 digits> <32 digits> ]"
    const size_t at = trailer.find("/ID [ ");
    ASSERT_NE(at, std::string::npos) << trailer;
    const std::string id = trailer.substr(at + 6, 69);
    ASSERT_EQ(id.size(), 69u) << trailer;
    for (const size_t start : {size_t{0}, size_t{35}}) {
      EXPECT_EQ(id[start], '<') << trailer;
      EXPECT_EQ(id[start + 33], '>') << trailer;
      EXPECT_EQ(id.find_first_not_of("0123456789abcdef", start + 1), start + 33) << trailer;
    }
    ids.push_back(id.substr(35));
  }
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_NE(ids[0], ids[2]);
}

// A full save leaves out an outline without items, a name dictionary whose
// trees hold no name, a structure tree without elements and a form without
// fields; the same entries with something in them are kept.
TEST(FullSave, EmptyTreesAndFormsAreLeftOut) {
  const fs::path dir = vd::test::TestFolder();
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>";
  const struct {
    const char* name;
    std::string catalogKeys;
    std::vector<std::string> more;  // objects from 4
    bool kept;
  } cases[] = {
      {"outline", " /Outlines 4 0 R", {"<< /Type /Outlines /Count 0 >>"}, false},
      {"names", " /Names << /Dests << /Names [] >> >>", {}, false},
      {"structure tree", " /StructTreeRoot 4 0 R", {"<< /Type /StructTreeRoot >>"}, false},
      {"form", " /AcroForm << /Fields [ ] >>", {}, false},
      {"form with its fields by reference", " /AcroForm << /Fields 4 0 R >>", {"[]"}, false},
      {"outline with an item", " /Outlines 4 0 R",
       {"<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>", "<< /Title (One) /Parent 4 0 R /Dest [3 0 R /Fit] >>"},
       true},
      {"names with a name", " /Names << /Dests << /Names [(a) [3 0 R /Fit]] >> >>", {}, true},
      {"form with a field", " /AcroForm << /Fields [4 0 R] >>",
       {"<< /FT /Tx /T (f) /Rect [0 0 10 10] /Subtype /Widget /P 3 0 R >>"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R" + c.catalogKeys + " >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page};
    objects.insert(objects.end(), c.more.begin(), c.more.end());
    const fs::path in = dir / "in.pdf";
    const fs::path out = dir / "out.pdf";
    WriteAll(in, vd::test::MakePdfFile(objects, ""));
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(in, "", doc.get()), 0);
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out);
    const std::string key = c.catalogKeys.substr(1, c.catalogKeys.find(' ', 1) - 1);
    const std::string catalog = ShowObject(out, RefAfter(ShowObject(out, "trailer"), "/Root"));
    EXPECT_EQ(catalog.find(key) != std::string::npos, c.kept) << catalog;
  }
}

}  // namespace
}  // namespace folvex
