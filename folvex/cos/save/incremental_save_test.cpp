// The incremental update: appended after the untouched original, read back
// by qpdf and by us, encrypted like the file, and cut back on failure.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "folvex/cos/document/info.h"
#include "folvex/cos/document/page_tree_dirty.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/save_test_support.h"
#include "folvex/cos/security/sec_test_support.h"
#include "testing/killed_child.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;
using sec_testing::QpdfEncrypt;

// The cross-reference entry lines of the section that begins at "xref"
// after offset: each must be exactly 20 bytes.
std::vector<std::string> SectionEntries(const std::string& bytes, size_t from) {
  // Works on the raw bytes, so an entry of the wrong width shows up even where a tolerant reader
  // would accept it. Starting the search at the old file length skips the original's own table. A
  // section without a table, such as one that ends in a cross-reference stream, gives an empty
  // list.
  std::vector<std::string> entries;
  size_t at = bytes.find("\nxref\n", from);
  if (at == std::string::npos) return entries;
  at += 6;
  const size_t end = bytes.find("trailer", at);
  // An entry is ten digits, a space, five digits, a space, n or f, then a space and a newline:
  // 10+1+5+1+1+2 = 20. That puts the separators at 10 and 16 and the letter at 17. The size is
  // tested first because the indexing and substr(18) rely on it.
  auto isEntry = [](const std::string& line) {
    if (line.size() != 20 || line[10] != ' ' || line[16] != ' ' || (line[17] != 'n' && line[17] != 'f') ||
        line.substr(18) != " \n") {
      return false;
    }
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15}) {
      if (line[static_cast<size_t>(i)] < '0' || line[static_cast<size_t>(i)] > '9') return false;
    }
    return true;
  };
  while (at < end) {
    const size_t eol = bytes.find('\n', at);
    const std::string line = bytes.substr(at, eol + 1 - at);
    if (isEntry(line)) {
      entries.push_back(line);
    } else {
      // What is no entry has to be the header of a subsection with one object, such as "13 1". The
      // %c takes the character right after the count, which must be the newline, so a 19-byte
      // entry like "0000000500 00000 n" fails here instead of being passed over.
      int number = 0, count = 0;
      char nl = 0;
      EXPECT_TRUE(std::sscanf(line.c_str(), "%d %d%c", &number, &count, &nl) == 3 && count == 1 && nl == '\n')
          << "[" << line << "]";
    }
    at = eol + 1;
  }
  return entries;
}

// Asks pdfinfo, so the answer does not depend on our own reader. No Title line gives an empty
// string, and so does an empty title: begin then stands on the newline and the length is 0.
std::string TitleOf(const fs::path& path, const std::string& password = "") {
  const std::string info = ToolOutput(Args({{"pdfinfo"}, PopplerPassword(password), {path.string()}}));
  const size_t at = info.find("Title:");
  if (at == std::string::npos) return "";
  size_t begin = info.find_first_not_of(' ', at + 6);
  return info.substr(begin, info.find('\n', begin) - begin);
}

// The last startxref in the file belongs to the newest section, because updates go at the end. The
// 10 is the length of "startxref" with its newline, and stoi stops at the line break after the
// digits.
int StartXref(const std::string& bytes) {
  const size_t at = bytes.rfind("startxref\n");
  return at == std::string::npos ? -1 : std::stoi(bytes.substr(at + 10));
}

TEST(IncrementalSave, TitleAppendedAfterTheUnchangedOriginalTwice) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path path = dir / "doc.pdf";
  WriteAll(path, HandMadeFile());
  const std::string original = ReadAll(path);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "", doc.get()), 0);
  // One document object is saved twice, and previous moves on after each round. The second save
  // must therefore leave the first update intact as well, and its /Prev must name the first
  // update's section rather than the original's. That depends on Adopt having moved the document's
  // startxref.
  std::string previous = original;
  for (const std::u16string title : {u"First update", u"Second update"}) {
    ASSERT_EQ(PdfInfoSet(doc.get(), "Title", title), 0);
    ASSERT_EQ(PdfDocSave(doc.get(), path.string(), kPdfSaveIncremental), 0);
    const std::string bytes = ReadAll(path);
    ASSERT_GT(bytes.size(), previous.size());
    EXPECT_EQ(bytes.substr(0, previous.size()), previous);  // nothing before the section changed
    const std::string appended = bytes.substr(previous.size());
    EXPECT_NE(appended.find("/Prev " + std::to_string(StartXref(previous))), std::string::npos) << appended;
    EXPECT_NE(appended.find("/ModDate"), std::string::npos);
    const auto entries = SectionEntries(bytes, previous.size());
    // The count is 2 in the second round too: a save begins with an empty section, so the Info
    // entry of the round before is not repeated.
    ASSERT_EQ(entries.size(), 2u);  // the free head and the Info object
    EXPECT_EQ(entries[0], "0000000000 65535 f \n");
    ExpectQpdfClean(path);
    EXPECT_EQ(TitleOf(path), std::string(title.begin(), title.end()));
    previous = bytes;
  }
  // We read it back too: a fresh open sees the last title and both pages.
  PdfDocumentOwner again;
  ASSERT_EQ(Open(path, "", again.get()), 0);
  std::u16string title;
  ASSERT_EQ(PdfInfoGet(again.get(), "Title", &title), 0);
  EXPECT_EQ(title, u"Second update");
  // The updates hold no page objects, so finding both pages means the reader followed /Prev back
  // to the original section.
  EXPECT_EQ(PdfDocGetPageCount(again.get()), 2);
}

TEST(IncrementalSave, EncryptedDocumentAppendsEncryptedObjectsWithEncryptAndId) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path hand = dir / "hand.pdf";
  WriteAll(hand, HandMadeFile());
  const fs::path path = dir / "locked.pdf";
  ASSERT_TRUE(QpdfEncrypt(hand, "user owner 128 --use-aes=n", path));
  const std::string original = ReadAll(path);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "user", doc.get()), 0);
  ASSERT_EQ(PdfInfoSet(doc.get(), "Title", u"Secret title"), 0);
  // WriteChangedPages tests bit 0x01 and skips a page without it. If it were not set, the section
  // would hold no page and the checks on the inline note below would look at the original object.
  doc->catalog->pages.items[0]->ref.state |= 0x01;  // the first page is written again too
  ASSERT_EQ(PdfDocSave(doc.get(), path.string(), kPdfSaveIncremental), 0);
  const std::string bytes = ReadAll(path);
  EXPECT_EQ(bytes.substr(0, original.size()), original);
  const std::string appended = bytes.substr(original.size());
  // The title must be unreadable both as one-byte text and as two-byte text. The count of 11 in
  // the second search covers six letters and the five zero bytes between them; without it the
  // pattern would end after the S.
  EXPECT_EQ(appended.find("Secret"), std::string::npos);
  EXPECT_EQ(appended.find("S\0e\0c\0r\0e\0t", 0, 11), std::string::npos);
  // Readers start from the newest trailer, and the file key is derived with the first /ID string,
  // so the appended trailer has to repeat both keys for its objects to be decrypted.
  EXPECT_NE(appended.find("/Encrypt "), std::string::npos);
  EXPECT_NE(appended.find("/ID ["), std::string::npos);
  ExpectQpdfClean(path, "user");
  EXPECT_EQ(TitleOf(path, "user"), "Secret title");
  // qpdf decrypts what it shows, so the page's string has to come out as plain text here while the
  // appended bytes must not contain it. Together the two checks catch a string left unencrypted
  // and one encrypted under the wrong key or object number.
  const std::string page =
      ToolOutput({"qpdf", "--password=user", "--show-object=" + std::to_string(doc->catalog->pages.items[0]->ref.number),
                  path.string()});
  EXPECT_NE(page.find("(inline note)"), std::string::npos) << page;
  EXPECT_EQ(appended.find("inline note"), std::string::npos);
  PdfDocumentOwner again;
  ASSERT_EQ(Open(path, "user", again.get()), 0);
  std::u16string title;
  ASSERT_EQ(PdfInfoGet(again.get(), "Title", &title), 0);
  EXPECT_EQ(title, u"Secret title");
}

TEST(IncrementalSave, ChangedSecurityNeedsAFullSave) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path hand = dir / "hand.pdf";
  WriteAll(hand, HandMadeFile());
  const fs::path path = dir / "locked.pdf";
  ASSERT_TRUE(QpdfEncrypt(hand, "'' owner 128 --use-aes=n", path));
  const std::string original = ReadAll(path);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "owner", doc.get()), 0);
  ASSERT_EQ(PdfSecRemove(doc->security.get()), 0);
  // The objects already in the file stay encrypted under the old key, and an appended section
  // cannot change that. The refusal comes before the file is opened for writing, which is why the
  // bytes are compared afterwards.
  EXPECT_EQ(PdfDocSave(doc.get(), path.string(), kPdfSaveIncremental), kPdfSaveNeedsFullRewrite);
  EXPECT_EQ(ReadAll(path), original);
}

TEST(IncrementalSave, RefusedTargetsLeaveFilesAlone) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path path = dir / "doc.pdf";
  WriteAll(path, HandMadeFile());
  const fs::path other = dir / "other.pdf";
  WriteAll(other, HandMadeFile());
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "", doc.get()), 0);
  // The other file holds the same bytes as the document's own. SameFile goes by path and file
  // identity, not by content, so it is still refused.
  EXPECT_EQ(PdfDocSave(doc.get(), other.string(), kPdfSaveIncremental), kPdfSaveNotOwnFile);
  EXPECT_EQ(PdfDocSave(doc.get(), "", kPdfSaveIncremental), kPdfSaveNullPath);
  EXPECT_EQ(ReadAll(other), HandMadeFile());
  EXPECT_EQ(ReadAll(path), HandMadeFile());
}

// The section is appended to the very file the document reads: a file
// removed or put in place of it since the open is refused and nothing is
// created or changed; a symbolic link stays a link and its file grows.
TEST(IncrementalSave, OnlyTheFileTheDocumentReadsIsAppendedTo) {
  const fs::path dir = vd::test::TestFolder();
  // The change to the disk is made between the open and the save. The path still equals the one
  // the document was opened with, so SameFile lets it pass and the refusals come from OpenOwnFile,
  // which looks at what the path names now.
  struct Case {
    const char* what;
    std::function<void(const fs::path& doc)> after_open;
    int status;  // 0, or the save's refusal
  } cases[] = {
      {"file removed", [](const fs::path& doc) { fs::remove(doc); }, PdfErrnoToCode(ENOENT)},
      {"another file renamed over it",
       [&](const fs::path& doc) {
         // The replacement has the very same content, so a comparison of bytes or length would not
         // notice it; the check has to tell the two files apart by identity.
         WriteAll(dir / "other.pdf", HandMadeFile());
         fs::rename(dir / "other.pdf", doc);
       },
       kPdfSaveNotOwnFile},
      {"a folder in its place",
       [](const fs::path& doc) {
         fs::remove(doc);
         fs::create_directory(doc);
       },
       PdfErrnoToCode(EISDIR)},
      {"nothing changed", [](const fs::path&) {}, 0},
  };
  for (const Case& c : cases) {
    for (const bool through_link : {false, true}) {
      const fs::path real = dir / "doc.pdf";
      const fs::path link = dir / "link.pdf";
      // The round before may have left a file, a folder or nothing under this name, and remove_all
      // copes with the three. The remove below takes away the link itself, not what it points to.
      fs::remove_all(real);
      fs::remove(link);
      WriteAll(real, HandMadeFile());
      fs::create_symlink("doc.pdf", link);
      const fs::path named = through_link ? link : real;
      PdfDocumentOwner doc;
      ASSERT_EQ(Open(named, "", doc.get()), 0);
      ASSERT_EQ(PdfInfoSet(doc.get(), "Title", u"Appended"), 0);
      // The change is made to the real file even when the document was opened through the link, so
      // in the first case the link is left pointing at nothing.
      c.after_open(real);
      // Read after the change, so for a replaced file this is the replacement's content, which the
      // refused save must not touch either.
      const std::string before = fs::is_regular_file(real) ? ReadAll(real) : "";
      EXPECT_EQ(PdfDocSave(doc.get(), named.string(), kPdfSaveIncremental), c.status) << c.what << " " << named;
      EXPECT_TRUE(fs::is_symlink(link)) << c.what;
      // In the case named "nothing changed" it is the disk that was left alone. The title was
      // still set, so the save has something to append and the file must grow.
      if (c.status == 0) {
        EXPECT_EQ(ReadAll(real).substr(0, before.size()), before);
        EXPECT_EQ(TitleOf(real), "Appended") << named;
      } else if (fs::is_regular_file(real)) {
        EXPECT_EQ(ReadAll(real), before) << c.what;
      } else {
        EXPECT_FALSE(fs::is_regular_file(real)) << c.what << ": no file is made";
      }
    }
  }
}

// A file the user may not write is refused before a byte is written, as the
// full save refuses it (checked as an unprivileged user: root writes anyway).
TEST(IncrementalSave, AReadOnlyFileIsRefusedAndStaysAsItWas) {
  const fs::path shared = vd::test::MakeSharedFolder();
  // The steps report through the exit code instead of test assertions: 1 is the open, 2 setting
  // the title, 3 a save that did not give EACCES, 4 a file whose bytes changed. The number in a
  // failure message thus names the step.
  const int failed_step = vd::test::RunUnprivileged(
      [&] {
        const fs::path path = shared / "doc.pdf";
        WriteAll(path, HandMadeFile());
        fs::permissions(path, fs::perms::owner_read, fs::perm_options::replace);
        PdfDocumentOwner doc;
        if (Open(path, "", doc.get()) != 0) return 1;
        if (PdfInfoSet(doc.get(), "Title", u"Never written") != 0) return 2;
        if (PdfDocSave(doc.get(), path.string(), kPdfSaveIncremental) != PdfErrnoToCode(EACCES)) return 3;
        return ReadAll(path) == HandMadeFile() ? 0 : 4;
      }).exit_code;
  fs::remove_all(shared);
  EXPECT_EQ(failed_step, 0);
}

TEST(IncrementalSave, AFailedAppendIsCutBackToTheOriginalBytes) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path path = dir / "doc.pdf";
  WriteAll(path, HandMadeFile());
  const std::string original = ReadAll(path);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "", doc.get()), 0);
  ASSERT_EQ(PdfInfoSet(doc.get(), "Title", u"Never written"), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The file may grow by a few bytes only: the append fails half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    // 40 bytes are too few for the section: the start of the table with its free head alone takes
    // 29, before the Info object, its entry and the trailer. With SIGXFSZ ignored, a write past
    // the limit returns an error instead of ending the process, so the save gets to run CutBack.
    const rlim_t limit = original.size() + 40;
    // The hard limit is lowered as well, which an unprivileged process cannot undo. That is
    // acceptable here because the child exits right after the save.
    rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    ::_exit(PdfDocSave(doc.get(), path.string(), kPdfSaveIncremental) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal would also leave a non-zero status, so a normal exit is required
  // before the exit code is taken to mean that the save reported failure.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadAll(path), original);
  // The same save in this process, with a document that has no Info yet:
  // a first attempt fails half-way, the second succeeds.
  std::string noInfo = original;
  // The 13 characters are exactly " /Info 13 0 R" with its leading space. Without the key the
  // document has no Info object, so the save must give the new one a number.
  noInfo.erase(noInfo.find(" /Info 13 0 R"), 13);
  WriteAll(path, noInfo);
  PdfDocumentOwner fresh;
  ASSERT_EQ(Open(path, "", fresh.get()), 0);
  ASSERT_EQ(PdfInfoSet(fresh.get(), "Title", u"Second try"), 0);
  {
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit is kept this time, so the soft one can be raised again for the second attempt
    // in the same process.
    rlimit rl{noInfo.size() + 40, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &rl), 0);
    // The result is kept and checked after the limit and the signal are restored, because both
    // apply to the whole process, including anything the test framework writes.
    const int failed = PdfDocSave(fresh.get(), path.string(), kPdfSaveIncremental);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_NE(failed, 0);
  }
  EXPECT_EQ(ReadAll(path), noInfo);
  // The failed attempt has already given the Info record a number, and the record keeps it.
  // Suppose that was 15 and the next free number is 15 again: WriteEnd finds 15 in use in the
  // section and raises /Size to 16, so the object is not left outside the range the trailer
  // declares.
  ASSERT_EQ(PdfDocSave(fresh.get(), path.string(), kPdfSaveIncremental), 0);
  ExpectQpdfClean(path);
  EXPECT_EQ(TitleOf(path), "Second try");
}

TEST(IncrementalSave, NewObjectsNeverTakeNumbersInUseWhenSizeIsTooSmall) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path path = dir / "small-size.pdf";
  // No Info dictionary, and a trailer whose /Size says 2 while many more objects exist.
  std::string bytes = HandMadeFile();
  const size_t info = bytes.find(" /Info 13 0 R");
  bytes.erase(info, 13);
  const size_t size = bytes.find("/Size ");
  ASSERT_NE(size, std::string::npos);
  // The new text is padded to the old width. With "/Size 15" the span is 8 characters, so "/Size
  // 2", which has 7, gets one space and what follows keeps its place.
  const size_t digits = bytes.find(' ', size + 6) - size;
  bytes.replace(size, digits, "/Size 2" + std::string(digits - 7, ' '));
  WriteAll(path, bytes);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "", doc.get()), 0);
  ASSERT_EQ(PdfInfoSet(doc.get(), "Title", u"New info"), 0);
  ASSERT_EQ(PdfDocSave(doc.get(), path.string(), kPdfSaveIncremental), 0);
  ASSERT_TRUE(doc->info);
  // Going by /Size would hand out number 2, and the new Info would then hide an existing object.
  // The number has to lie past those the table really uses.
  EXPECT_GE(doc->info->id.number, 15);
  const std::string after = ReadAll(path);
  EXPECT_EQ(after.substr(0, bytes.size()), bytes);
  // The search starts at the old length, so only the appended trailer can satisfy it.
  EXPECT_NE(after.find("/Info " + std::to_string(doc->info->id.number) + " 0 R", bytes.size()), std::string::npos);
  EXPECT_EQ(TitleOf(path), "New info");
  EXPECT_EQ(ToolOutput({"qpdf", "--show-npages", path.string()}), "2\n");
}


// What the page operations leave for the save: a page taken out of the list
// with its parent node listed for rebuilding, and a page changed in place.
TEST(IncrementalSave, ChangedPagesAndPageTreeNodesAreAppended) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path path = dir / "doc.pdf";
  WriteAll(path, HandMadeFile());
  const std::string original = ReadAll(path);
  const auto contents = DecodedContents(path);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "", doc.get()), 0);
  PdfPageList& pages = doc->catalog->pages;
  ASSERT_EQ(pages.items.size(), 2u);
  // Taken before the erase, since the record that knows its parent leaves the list on the next
  // line.
  const int32_t parent = pages.items[1]->parentNumber;
  pages.items.erase(pages.items.begin() + 1);
  PdfPageTreeDirty node;
  node.id.number = parent;
  // Dropping the page from the list does not change the node in the file. The entry asks for the
  // node to be written again; without it the old node would still name the page, and qpdf would
  // count 2.
  node.rebuild = 1;
  ASSERT_EQ(PdfPageTreeDirtyAdd(&doc->pageTreeDirty, node), 0);
  pages.items[0]->rotate = 90;
  // The new rotation alone goes unnoticed by the save, which looks at this bit and not at the
  // values.
  pages.items[0]->ref.state |= 0x01;
  ASSERT_EQ(PdfDocSave(doc.get(), path.string(), kPdfSaveIncremental), 0);
  const std::string bytes = ReadAll(path);
  EXPECT_EQ(bytes.substr(0, original.size()), original);
  ExpectQpdfClean(path);
  EXPECT_EQ(ToolOutput({"qpdf", "--show-npages", path.string()}), "1\n");
  const std::string info = PagesAndInfo(path);
  EXPECT_NE(info.find("Page    1 rot:   90"), std::string::npos) << info;
  // The page still shows its content with the resources it inherited.
  EXPECT_EQ(DecodedContents(path), std::vector<std::string>{contents.front()});
  // Text can be extracted only if the rewritten page still finds its font, so this covers the
  // resources that WriteChangedPages turns into an object of their own.
  EXPECT_NE(ToolOutput({"pdftotext", path.string(), "-"}).find("First page"), std::string::npos);
}


// Security set up on a plain document takes effect with a full save; the
// document then reads the encrypted file and may append to it.
TEST(IncrementalSave, AfterSecuritySetUpAndAFullSaveUpdatesAppendEncrypted) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "plain.pdf";
  WriteAll(in, HandMadeFile());
  const fs::path path = dir / "locked.pdf";
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(in, "", doc.get()), 0);
  doc->security = std::make_shared<PdfSecState>();
  ASSERT_EQ(PdfSecSetup(doc->security.get(), doc->file.get(), doc->info.get(), 128, "owner", "user", -4,
                        kPdfSecSetKeyLength | kPdfSecSetOwnerPassword | kPdfSecSetUserPassword | kPdfSecSetP),
            0);
  // Besides writing the encrypted file, this save must bind the document to it. The incremental
  // save below is accepted only if the path is the document's own and the active handler is the
  // one the file was read with.
  ASSERT_EQ(PdfDocSave(doc.get(), path.string(), kPdfSaveFull), 0);
  ExpectQpdfClean(path, "user");
  EXPECT_EQ(DecodedContents(path, "user"), DecodedContents(in));
  int rc = 0;
  ToolOutput({"qpdf", "--check", path.string()}, &rc);
  EXPECT_NE(rc, 0);  // no reading without the password
  // The baseline is the encrypted file, not the plain input: the update has to leave these bytes
  // alone.
  const std::string saved = ReadAll(path);
  ASSERT_EQ(PdfInfoSet(doc.get(), "Title", u"Locked title"), 0);
  ASSERT_EQ(PdfDocSave(doc.get(), path.string(), kPdfSaveIncremental), 0);
  const std::string bytes = ReadAll(path);
  EXPECT_EQ(bytes.substr(0, saved.size()), saved);
  EXPECT_EQ(bytes.find("Locked", saved.size()), std::string::npos);
  ExpectQpdfClean(path, "user");
  EXPECT_EQ(TitleOf(path, "user"), "Locked title");
}


// Bytes before the header shift every offset; the appended section counts
// from the header as the rest of the file does.
TEST(IncrementalSave, BytesBeforeTheHeaderAreAllowedFor) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path path = dir / "prefixed.pdf";
  // The prefix is 7 bytes long, so an object at byte 507 of the file is recorded as 500. The
  // appended entries, /Prev and startxref have the header offset taken off in the same way.
  const std::string original = "JUNK42\n" + HandMadeFile();
  WriteAll(path, original);
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "", doc.get()), 0);
  ASSERT_EQ(PdfInfoSet(doc.get(), "Title", u"Shifted"), 0);
  ASSERT_EQ(PdfDocSave(doc.get(), path.string(), kPdfSaveIncremental), 0);
  EXPECT_EQ(ReadAll(path).substr(0, original.size()), original);
  PdfDocumentOwner again;
  ASSERT_EQ(Open(path, "", again.get()), 0);
  std::u16string title;
  ASSERT_EQ(PdfInfoGet(again.get(), "Title", &title), 0);
  EXPECT_EQ(title, u"Shifted");
  // If startxref were counted from the start of the file, it would point 7 bytes past the table
  // for a reader that adds the header offset.
  EXPECT_EQ(TitleOf(path), "Shifted");
}

// The Info object appended for a new title keeps the keys the engine does
// not model, encrypted like the rest of the section.
TEST(IncrementalSave, InfoKeepsItsOtherKeys) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path plain = dir / "kept.pdf";
  const fs::path locked = dir / "kept-rc4.pdf";
  WriteAll(plain, KeptKeysFile());
  ASSERT_TRUE(QpdfEncrypt(plain, "'' owner 128 --use-aes=n", locked));
  for (const fs::path& path : {plain, locked}) {
    SCOPED_TRACE(path.filename().string());
    const std::string original = ReadAll(path);
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(path, "", doc.get()), 0);
    ASSERT_EQ(PdfInfoSet(doc.get(), "Title", u"New title"), 0);
    ASSERT_EQ(PdfDocSave(doc.get(), path.string(), kPdfSaveIncremental), 0);
    const std::string bytes = ReadAll(path);
    EXPECT_EQ(bytes.substr(0, original.size()), original);
    ExpectQpdfClean(path);
    // qpdf numbers the objects of the file it encrypts in its own way.
    auto refAfter = [](const std::string& dict, const std::string& key) {
      // The space after the key keeps a longer key with the same beginning from matching, and atoi
      // stops at the next space: "/Info 13 0 R" gives "13". A missing key gives an empty string.
      const size_t at = dict.find(key + " ");
      return at == std::string::npos ? std::string() : std::to_string(std::atoi(dict.c_str() + at + key.size() + 1));
    };
    const std::string infoNumber = refAfter(ToolOutput({"qpdf", "--show-object=trailer", path.string()}), "/Info");
    const std::string info = ToolOutput({"qpdf", "--show-object=" + infoNumber, path.string()});
    const std::string ref = refAfter(info, "/Ref");
    // The expected array is built with the number just read, because it differs between the plain
    // and the encrypted file.
    for (const std::string& entry :
         std::vector<std::string>{"/Company (Acme \\(Ltd\\))", "/SourceModified (D:20240102030405Z)",
                                  "/Nested (deep string)", "/Arr [ (a) " + ref + " 0 R ]", "/Count 7"}) {
      EXPECT_NE(info.find(entry), std::string::npos) << entry << "\n" << info;
    }
    // The Info object still names the separate string object, which must stay readable under its
    // old number.
    EXPECT_EQ(ToolOutput({"qpdf", "--show-object=" + ref, path.string()}), "(Referenced value)\n");
    EXPECT_EQ(TitleOf(path, ""), "New title");
    // Checked for the encrypted file alone, since the plain one rightly holds this text. The
    // string sits in a nested dictionary, so encrypting just the top-level strings would not be
    // enough.
    if (path == locked) {
      EXPECT_EQ(bytes.substr(original.size()).find("deep string"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace folvex
