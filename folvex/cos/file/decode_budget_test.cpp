// The decode budget of a document: a small file whose object streams each
// inflate to nearly 200 MiB stops decoding once the budget is spent, fast and
// within bounded memory, and what was loaded stays usable; ordinary object
// streams stay decoded while their objects are read, so reading them again
// costs nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/status.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;

constexpr int kStreams = 20;
constexpr size_t kPadding = (size_t{199} << 20);

// Raw deflate of bytes: with Z_FULL_FLUSH the blocks stand alone, so the
// padding, compressed once, can follow every stream's own header.
std::string Deflate(const std::string& bytes, int flush) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, flush);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string BigEndian(uint64_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// A file of kStreams object streams holding one object each (<< /Mark i >>,
// numbered 3 + kStreams + i), each stream inflating to its object and
// paddingBytes of spaces.
fs::path MakeFile(const char* name, size_t paddingBytes) {
  const fs::path path = vd::test::TestFolder() / name;
  const std::string padding(paddingBytes, ' ');
  const std::string paddingDeflated = Deflate(padding, Z_FINISH);
  const uLong paddingAdler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(padding.data()),
                                     static_cast<uInt>(padding.size()));
  std::string out = "%PDF-1.5\n";
  std::vector<int64_t> offsets(2 * kStreams + 4, 0);
  auto object = [&](int number, const std::string& body) {
    offsets[static_cast<size_t>(number)] = static_cast<int64_t>(out.size());
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  for (int i = 0; i < kStreams; ++i) {
    const std::string header = std::to_string(3 + kStreams + i) + " 0 ";
    const std::string head = header + "<< /Mark " + std::to_string(i) + " >>";
    const uLong adler = adler32_combine(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(head.data()),
                                                static_cast<uInt>(head.size())),
                                        paddingAdler, static_cast<z_off_t>(padding.size()));
    const std::string data = std::string("\x78\xDA", 2) + Deflate(head, Z_FULL_FLUSH) + paddingDeflated +
                             BigEndian(adler, 4);
    object(3 + i, "<< /Type /ObjStm /N 1 /First " + std::to_string(header.size()) + " /Filter /FlateDecode /Length " +
                      std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  }
  // The cross-reference stream: type 1 for the plain objects, type 2 for
  // each object in its stream.
  const int xrefNumber = 3 + 2 * kStreams;
  offsets[static_cast<size_t>(xrefNumber)] = static_cast<int64_t>(out.size());
  std::string rows = BigEndian(0, 1) + BigEndian(0, 4) + BigEndian(0xFFFF, 2);
  for (int n = 1; n <= xrefNumber; ++n) {
    if (n >= 3 + kStreams && n < xrefNumber) {
      rows += BigEndian(2, 1) + BigEndian(static_cast<uint64_t>(n - kStreams), 4) + BigEndian(0, 2);
    } else {
      rows += BigEndian(1, 1) + BigEndian(static_cast<uint64_t>(offsets[static_cast<size_t>(n)]), 4) + BigEndian(0, 2);
    }
  }
  const int64_t xrefAt = static_cast<int64_t>(out.size());
  out += std::to_string(xrefNumber) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xrefNumber + 1) +
         " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows +
         "\nendstream\nendobj\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << out;
  return path;
}

void OpenFile(const fs::path& path, PdfFile* file) {
  ASSERT_EQ(file->input.Open(path.string()), kPdfOk);
  int64_t header = 0, startxref = 0;
  ASSERT_EQ(PdfFileCheckHeader(file->input, &header, &file->version), kPdfOk);
  ASSERT_EQ(PdfFileFindStartXref(file->input, &startxref), kPdfOk);
  ASSERT_EQ(PdfXrefInit(file, startxref, header), kPdfOk);
  ASSERT_EQ(PdfXrefReadChain(file), kPdfOk);
}

TEST(DecodeBudget, ObjectStreamsStopOnceTheBudgetIsSpent) {
  const fs::path path = MakeFile("bomb.pdf", kPadding);
  ASSERT_LT(fs::file_size(path), size_t{8} << 20);  // a few MB
  PdfFile file;
  ASSERT_NO_FATAL_FAILURE(OpenFile(path, &file));
  std::vector<int> loaded;
  for (int i = 0; i < kStreams; ++i) {
    std::string text;
    if (PdfObjLoad(&file, 3 + kStreams + i, &text) == kPdfOk) {
      EXPECT_EQ(text, "<< /Mark " + std::to_string(i) + " >>");
      PdfObjPop(&file);
      loaded.push_back(i);
    }
  }
  // 512 MiB of budget: the third stream spends it.
  EXPECT_EQ(loaded, (std::vector<int>{0, 1, 2}));
  // The cache kept its newest stream: that object still loads; a dropped one
  // would have to be decoded again, and no more decodes are allowed.
  size_t cached = 0;
  for (const auto& c : file.objStms) cached += c->data.size();
  EXPECT_LE(cached, kPadding + 64);
  std::string text;
  ASSERT_EQ(PdfObjLoad(&file, 3 + kStreams + 2, &text), kPdfOk);
  PdfObjPop(&file);
  EXPECT_NE(PdfObjLoad(&file, 3 + kStreams + 0, &text), kPdfOk);
}

// A page's resources are spread over many object streams (pdfTeX writes a
// hundred objects to each); reading them page after page must not inflate
// the same streams over and over.
TEST(DecodeBudget, ObjectStreamsReadInTurnAreDecodedOnce) {
  const fs::path path = MakeFile("spread.pdf", 4096);
  PdfFile file;
  ASSERT_NO_FATAL_FAILURE(OpenFile(path, &file));
  uint64_t afterFirstRound = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kStreams; ++i) {
      std::string text;
      ASSERT_EQ(PdfObjLoad(&file, 3 + kStreams + i, &text), kPdfOk) << "round " << round << " object " << i;
      EXPECT_EQ(text, "<< /Mark " + std::to_string(i) + " >>");
      PdfObjPop(&file);
    }
    if (round == 0) afterFirstRound = file.decodedForParsing;
  }
  EXPECT_GT(afterFirstRound, uint64_t{kStreams} * 4096);
  EXPECT_EQ(file.decodedForParsing, afterFirstRound);
}

}  // namespace
}  // namespace folvex
