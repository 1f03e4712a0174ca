// Files past 4 GiB: a page whose objects lie after a stream of more than
// 4 GiB is found through ten-digit table offsets and through wide
// cross-reference stream fields, a full save writes it anew, and an
// incremental update appends to it with offsets and a /Prev past 4 GiB.
// The long stream is a hole of a sparse file, so a fixture takes no disk;
// qpdf and poppler read every file the test makes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "folvex/cos/document/info.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/save_test_support.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;
using namespace savetest;

constexpr int64_t kPastFourGiB = (int64_t{9} << 29) + 12345;  // 4.5 GiB and a little
constexpr int64_t kPastTenDigits = INT64_C(10'000'000'000) + 777;

// Removes the fixture however the case ends: the file takes no disk, but a
// copy by anything that does not keep holes would.
struct RemovedAtEnd {
  fs::path path;
  ~RemovedAtEnd() {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
};

std::string Digits(int64_t v, size_t width) {
  const std::string s = std::to_string(v);
  return std::string(width - std::min(width, s.size()), '0') + s;
}

// v as width big-endian bytes.
std::string Bytes(uint64_t v, int width) {
  std::string out(static_cast<size_t>(width), '\0');
  for (int i = width - 1; i >= 0; --i, v >>= 8) out[static_cast<size_t>(i)] = static_cast<char>(v & 0xFF);
  return out;
}

struct BigFile {
  int64_t longLength = 0;  // the /Length of object 7, the long stream
  int64_t startxref = 0;
  int64_t size = 0;
};

// Object 7, first in the file, is a stream whose data runs up to gap; the
// page's objects 1-6 and the cross-reference section follow it. width 0
// gives a table, else a cross-reference stream (object 8) with offsets of
// width bytes. False when the file system keeps no holes.
bool MakeBigFile(const fs::path& path, int64_t gap, int width, BigFile* out) {
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> >> >>",
      Stream("", "BT /F1 24 Tf 20 50 Td (Far away) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Title (Far away) >>",
  };
  const std::string head = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  const std::string open = head + "7 0 obj\n<< /Length ";
  const std::string close = " >>\nstream\n";
  // The data runs from just after "stream" up to gap.
  const int64_t frame = static_cast<int64_t>(open.size() + close.size());
  out->longLength = gap - frame - 10;
  out->longLength = gap - frame - static_cast<int64_t>(std::to_string(out->longLength).size());
  const std::string opening = open + std::to_string(out->longLength) + close;

  std::string tail = "\nendstream\nendobj\n";
  std::vector<int64_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(gap + static_cast<int64_t>(tail.size()));
    tail += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  offsets.push_back(static_cast<int64_t>(head.size()));  // object 7
  out->startxref = gap + static_cast<int64_t>(tail.size());
  if (width == 0) {
    tail += "xref\n0 8\n0000000000 65535 f \n";
    for (const int64_t o : offsets) tail += Digits(o, 10) + " 00000 n \n";
    tail += "trailer\n<< /Size 8 /Root 1 0 R /Info 6 0 R >>\n";
  } else {
    offsets.push_back(out->startxref);  // object 8, the stream itself
    std::string rows = std::string(1, '\0') + Bytes(0, width) + "\xFF\xFF";
    for (const int64_t o : offsets) rows += "\x01" + Bytes(static_cast<uint64_t>(o), width) + std::string(2, '\0');
    tail += "8 0 obj\n<< /Type /XRef /Size 9 /W [1 " + std::to_string(width) + " 2] /Root 1 0 R /Info 6 0 R /Length " +
            std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
  }
  tail += "startxref\n" + std::to_string(out->startxref) + "\n%%EOF\n";
  out->size = gap + static_cast<int64_t>(tail.size());

  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::pwrite(fd, opening.data(), opening.size(), 0) == static_cast<ssize_t>(opening.size()) &&
            ::pwrite(fd, tail.data(), tail.size(), gap) == static_cast<ssize_t>(tail.size());
  struct stat st {};
  // A file system without holes would have written gigabytes of zeros.
  ok = ok && ::fstat(fd, &st) == 0 && st.st_size == out->size && st.st_blocks * 512 < (int64_t{64} << 20);
  ::close(fd);
  return ok;
}

int64_t FileSize(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? -1 : static_cast<int64_t>(size);
}

// The trailer value after key as qpdf shows the newest trailer.
int64_t TrailerNumber(const fs::path& path, const std::string& key) {
  const std::string trailer = ShowObject(path, "trailer");
  const size_t at = trailer.find(key + " ");
  return at == std::string::npos ? -1 : std::stoll(trailer.substr(at + key.size() + 1));
}

std::string PdfinfoTitle(const fs::path& path) {
  const std::string info = ToolOutput({"pdfinfo", path.string()});
  const size_t at = info.find("Title:");
  if (at == std::string::npos) return "";
  const size_t begin = info.find_first_not_of(' ', at + 6);
  return info.substr(begin, info.find('\n', begin) - begin);
}

struct BigCase {
  const char* name;
  int64_t gap;
  int width;  // 0: a cross-reference table
};

constexpr BigCase kReadable[] = {
    {"ten-digit table offsets", kPastFourGiB, 0},
    {"cross-reference stream of five-byte offsets", kPastFourGiB, 5},
    {"cross-reference stream of eight-byte offsets", kPastFourGiB, 8},
};

TEST(BigFileSave, PagesPastFourGiBOpenSaveAndTakeAnUpdate) {
  for (const BigCase& c : kReadable) {
    SCOPED_TRACE(c.name);
    const fs::path path = vd::test::TestPath("big.pdf");
    const RemovedAtEnd removed{path};
    BigFile big;
    if (!MakeBigFile(path, c.gap, c.width, &big)) GTEST_SKIP() << "no sparse files here";
    ExpectQpdfClean(path);
    const std::vector<std::string> contents = DecodedContents(path);
    ASSERT_EQ(contents.size(), 1u);
    ASSERT_NE(contents[0].find("Far away"), std::string::npos);

    PdfDocumentOwner doc;
    ASSERT_EQ(Open(path, "", doc.get()), 0);
    EXPECT_EQ(PdfDocGetPageCount(doc.get()), 1);
    // The long stream's /Length is read whole, not cut at 32 bits; its data
    // is found where it lies, and is too long to be read into memory.
    {
      std::string text;
      ASSERT_EQ(PdfObjLoad(doc->file.get(), 7, &text), kPdfOk);
      PdfStreamDictInfo info;
      PdfStreamParseDict(text, doc->file.get(), &info);
      EXPECT_EQ(info.length, big.longLength);
      PdfStreamExtent extent;
      ASSERT_TRUE(PdfStreamLocate(text, doc->file.get(), false, &extent));
      EXPECT_EQ(extent.length, big.longLength);
      PdfStream held;
      EXPECT_EQ(PdfStreamRead(&held, text, doc->file.get(), false), kPdfNoMemory);
      EXPECT_EQ(held.data, nullptr);
      PdfObjPop(doc->file.get());
    }

    // A full save writes the page and what it uses, and nothing of the long
    // stream no page reaches.
    const fs::path saved = vd::test::TestPath("saved.pdf");
    ASSERT_EQ(PdfDocSave(doc.get(), saved.string(), kPdfSaveFull), 0);
    EXPECT_LT(FileSize(saved), 100'000);
    ExpectQpdfClean(saved);
    EXPECT_EQ(DecodedContents(saved), contents);

    // An update appended past 4 GiB: its objects, its table and its /Prev
    // name offsets there.
    PdfDocumentOwner update;
    ASSERT_EQ(Open(path, "", update.get()), 0);
    ASSERT_EQ(PdfInfoSet(update.get(), "Title", u"Updated far away"), 0);
    ASSERT_EQ(PdfDocSave(update.get(), path.string(), kPdfSaveIncremental), 0);
    EXPECT_GT(FileSize(path), big.size);
    ExpectQpdfClean(path);
    EXPECT_EQ(TrailerNumber(path, "/Prev"), big.startxref);
    EXPECT_EQ(PdfinfoTitle(path), "Updated far away");
    EXPECT_EQ(DecodedContents(path), contents);
    // And the document reads on from its updated file.
    PdfDocumentOwner again;
    ASSERT_EQ(Open(path, "", again.get()), 0);
    EXPECT_EQ(PdfDocGetPageCount(again.get()), 1);
    std::u16string title;
    ASSERT_EQ(PdfInfoGet(again.get(), "Title", &title), 0);
    EXPECT_EQ(title, u"Updated far away");
  }
}

// Past 9,999,999,999 bytes a table entry cannot say where an object lies:
// the file opens (its own cross-reference stream says it), and an update
// ends in a cross-reference stream instead of a table.
TEST(BigFileSave, AnUpdatePastTenDigitsEndsInACrossReferenceStream) {
  const fs::path path = vd::test::TestPath("huge.pdf");
  const RemovedAtEnd removed{path};
  BigFile big;
  if (!MakeBigFile(path, kPastTenDigits, 5, &big)) GTEST_SKIP() << "no sparse files here";
  ExpectQpdfClean(path);
  for (const std::u16string title : {u"Far past ten digits", u"Again past ten digits"}) {
    SCOPED_TRACE(std::string(title.begin(), title.end()));
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(path, "", doc.get()), 0);
    EXPECT_EQ(PdfDocGetPageCount(doc.get()), 1);
    const int64_t before = FileSize(path);
    ASSERT_EQ(PdfInfoSet(doc.get(), "Title", title), 0);
    ASSERT_EQ(PdfDocSave(doc.get(), path.string(), kPdfSaveIncremental), 0);
    EXPECT_GT(FileSize(path), before);
    ExpectQpdfClean(path);
    EXPECT_NE(ShowObject(path, "trailer").find("/Type /XRef"), std::string::npos);
    EXPECT_EQ(PdfinfoTitle(path), std::string(title.begin(), title.end()));
    EXPECT_EQ(DecodedContents(path).size(), 1u);
  }
  PdfDocumentOwner again;
  ASSERT_EQ(Open(path, "", again.get()), 0);
  std::u16string title;
  ASSERT_EQ(PdfInfoGet(again.get(), "Title", &title), 0);
  EXPECT_EQ(title, u"Again past ten digits");
}

}  // namespace
}  // namespace folvex
