/*
 * Exercises the PDF writer from single tokens up to whole files, and compares either the exact
 * bytes written or what reading them back gives. The small cases hand a lambda to Written, which
 * opens a new file, runs the lambda, closes the writer and returns the text. The file cases follow
 * the order the writer needs: begin an object, write its header and body, note the position, then
 * write the table and trailer. One PdfFile carries the state between those steps, since it
 * collects the offsets that the table later prints. Finished files are reopened with PdfDocOpen
 * and also checked by the external tool qpdf.
 */
#include "folvex/cos/file/writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "folvex/cos/document/document.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/file/writer_test_support.h"
#include "folvex/cos/filters/deflate.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/status.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "testing/files.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;

// Joins the name to the test's folder and creates nothing in between, so a name such as
// "no/such/dir/out.pdf" stays a path that cannot be opened for writing.
fs::path TempPath(const std::string& name) {
  const fs::path dir = vd::test::TestFolder();
  return dir / name;
}

using vd::test::ReadFile;

using writetest::Written;

TEST(Writer, TokensAndTypedValues) {
  EXPECT_EQ(Written([](PdfWriter* w) {
              PdfWriteToken(w, "/Type", 5, kPdfSepBlank);
              PdfWriteToken(w, "/Page", 5, kPdfSepLine);
            }),
            "/Type /Page\n");
  const int32_t wValues[3] = {1, 2, 1};
  // This writer puts one blank between items. PdfWriteNumberArray below ends each number with a
  // blank of its own, hence the doubled blanks in "[ 1  2  ]". The comparisons are byte for byte,
  // so the two spacings are not interchangeable.
  EXPECT_EQ(Written([&](PdfWriter* w) { PdfWriteIntArray(w, "/W", wValues, 3); }), "/W [ 1 2 1 ]\n");
  EXPECT_EQ(Written([](PdfWriter* w) {
              const PdfNumber n[2] = {PdfNumber::Integer(1), PdfNumber::Integer(2)};
              PdfWriteNumberArray(w, "/Key", n, 2);
            }),
            "/Key [ 1  2  ]\n");
  EXPECT_EQ(Written([](PdfWriter* w) {
              // The third number is default-made and so unset: the array ends before it, and the 5
              // behind it is dropped even though it has a value.
              const PdfNumber n[4] = {PdfNumber::Integer(2), PdfNumber::Integer(3), PdfNumber{}, PdfNumber::Integer(5)};
              PdfWriteNumberArrayN(n, 4, "/A", w);
              const PdfNumber unset[4] = {};
              PdfWriteRect(unset, "/B", w);  // nothing at all
              // A number of kind kNull differs from an unset one: it is written as the word null
              // and the array goes on to the 9.
              const PdfNumber box[4] = {PdfNumber::Integer(0), PdfNumber::Real(0.5f), PdfNumber{PdfNumber::kNull, 0},
                                        PdfNumber::Integer(9)};
              PdfWriteRect(box, "/MediaBox", w);
            }),
            "/A [ 2 3 ]\n/MediaBox [ 0 0.5 null 9 ]\n");
  EXPECT_EQ(Written([](PdfWriter* w) {
              PdfWriteBool(w, "/T", 1);
              PdfWriteBool(w, "/F", 0);
              // A bool that is neither 0 nor 1 writes nothing, key included. The unset number and
              // the empty text below are left out in the same way, which is why /U, /N and /E are
              // missing from the expected text.
              PdfWriteBool(w, "/U", 2);
              PdfWriteInt(w, "/I", -7);
              PdfWriteLong(w, "/L", 5000000000LL);
              PdfWriteReal(w, "/R", 0.25f);
              PdfWriteNumber(w, "/N", PdfNumber{});
              PdfWriteRef(w, "/Root", 12, 0);
              PdfWriteKeyText(w, "/E", "");
            }),
            "/T true\n/F false\n/I -7\n/L 5000000000\n/R 0.25\n/Root 12 0 R\n");
  EXPECT_EQ(Written([](PdfWriter* w) {
              // With zone '+' the offset follows as 09'00'. With 'Z' the text ends at the letter,
              // and a default date writes neither key nor value. Month, day and time are padded to
              // two digits.
              PdfDate d{2004, 3, 5, 6, 7, 8, '+', 9, 0};
              PdfWriteDate(d, w, nullptr, "/M");
              PdfDate z{2024, 12, 31, 23, 59, 58, 'Z', 0, 0};
              PdfWriteDate(z, w, nullptr, "/Z");
              PdfWriteDate(PdfDate{}, w, nullptr, "/Unset");
            }),
            "/M (D:20040305060708+09'00')\n/Z (D:20241231235958Z)\n");
  // A token longer than the buffer goes out directly, after what was buffered.
  const std::string big(2000, 'x');
  EXPECT_EQ(Written([&](PdfWriter* w) {
              // The order matters here: the single "a" is still in the 1022-byte buffer when the
              // 2000-byte token arrives, so it has to reach the file first or the output would
              // start with the x's.
              PdfWriteToken(w, "a", 1, kPdfSepBlank);
              PdfWriteToken(w, big.data(), static_cast<int64_t>(big.size()), kPdfSepLine);
              PdfWriteToken(w, "b", 1, kPdfSepNone);
            }),
            "a " + big + "\nb");
}

TEST(Writer, FailuresAreReported) {
  PdfWriter w;
  EXPECT_EQ(PdfWriterOpen(&w, TempPath("no/such/dir/out.pdf").string(), "wb"), -97);
  // The folder exists this time; it is the mode that is refused, as the writer takes just "wb" and
  // "a+b".
  EXPECT_EQ(PdfWriterOpen(&w, TempPath("x.pdf").string(), "rb"), kPdfBadArgument);
  EXPECT_EQ(PdfWriteToken(nullptr, "a", 1, 0), kPdfBadArgument);
  if (fs::exists("/dev/full")) {
    PdfWriter full;
    ASSERT_EQ(PdfWriterOpen(&full, "/dev/full", "wb"), kPdfOk);
    EXPECT_EQ(PdfWriteRaw(&full, "small"), kPdfOk);  // still buffered
    EXPECT_EQ(PdfWriterFlush(&full), -94);           // the device is full
    EXPECT_EQ(full.count, 5);                        // the buffer is kept
    const std::string big(5000, 'y');
    // 5000 bytes cannot fit behind the five already held, so this call has to go to the device and
    // reports the failure itself instead of leaving it to a later flush.
    EXPECT_EQ(PdfWriteRaw(&full, big), -94);
    // The five bytes are still waiting, so the flush inside the close fails too, and the close
    // must pass that status on; otherwise a caller would take a truncated file for a complete one.
    EXPECT_EQ(PdfWriterClose(&full), -94);
  }
}

// Writes a whole small file, with object 5 numbered but never written.
TEST(Writer, WrittenFileReadsBackAndPassesQpdfCheck) {
  const fs::path path = TempPath("written.pdf");
  const std::string content = "BT /F1 24 Tf 72 700 Td (Written) Tj ET\n";
  std::vector<uint8_t> packed;
  ASSERT_EQ(PdfDeflateCompressVector(reinterpret_cast<const uint8_t*>(content.data()), content.size(), &packed), kPdfZOk);

  PdfDocument source;  // an empty document: no /ID to carry over
  PdfFile out;
  PdfXrefInit(&out, 0, 0);
  PdfWriter w;
  ASSERT_EQ(PdfWriterOpen(&w, path.string(), "wb"), kPdfOk);
  ASSERT_EQ(PdfWriteRaw(&w, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"), kPdfOk);
  // Frames one object. PdfWriteBeginObject has to run before the header, because the offset it
  // records must be that of "N G obj". A failed ASSERT in here leaves the lambda but not the test.
  auto object = [&](int32_t number, const std::string& body) {
    PdfObjRef ref;
    ref.number = number;
    // Set so that the check after PdfWriteBeginObject can see the write bits being cleared.
    ref.state = 1;
    ASSERT_EQ(PdfWriteBeginObject(&ref, &w, &out), kPdfOk);
    EXPECT_EQ(ref.state, 0);
    ASSERT_EQ(PdfWriteObjectHeader(&w, ref), kPdfOk);
    ASSERT_EQ(PdfWriteRaw(&w, body + "\nendobj\n"), kPdfOk);
  };
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
  {
    PdfObjRef ref;
    ref.number = 4;
    ASSERT_EQ(PdfWriteBeginObject(&ref, &w, &out), kPdfOk);
    ASSERT_EQ(PdfWriteObjectHeader(&w, ref), kPdfOk);
    // The caller opens the dictionary and PdfWriteStreamBody closes it, along with the stream and
    // the object. That is why object 4 does not go through the lambda, which would add a second
    // "endobj".
    ASSERT_EQ(PdfWriteRaw(&w, "<<\n"), kPdfOk);
    PdfStream stream;
    stream.length = static_cast<int32_t>(packed.size());
    stream.data.reset(new uint8_t[packed.size()]);
    std::copy(packed.begin(), packed.end(), stream.data.get());
    // Filters are held as codes in text; this one is written as /FlateDecode, matching the
    // deflated bytes in data.
    stream.filterCodes = " 64";
    auto parms = std::make_unique<PdfFilterParms>();
    parms->kind = PdfFilterParms::kFlate;  // all keys absent: an empty dictionary
    stream.parameters.push_back(std::move(parms));
    ASSERT_EQ(PdfWriteStreamBody(&stream, &w, &out, false), kPdfOk);
  }
  object(6, "<< /Title (Written by the engine) >>");
  // Writing an object again keeps its first offset.
  const int64_t firstOffset = PdfXrefGetOffset(&out, 6);
  // The table will go on pointing at the first copy, so the title read back further down is
  // "(Written by the engine)" and not this one.
  object(6, "<< /Title (Second copy) >>");
  EXPECT_EQ(PdfXrefGetOffset(&out, 6), firstOffset);
  out.rootNumber = 1;
  out.infoNumber = 6;
  int64_t startxref = 0;
  // Taken before the table is written, because startxref must name the byte where "xref" begins.
  PdfWriterTell(&w, &startxref);
  int32_t missing = -1;
  ASSERT_EQ(PdfWriteXref(&out, &w, &missing), kPdfOk);
  EXPECT_EQ(missing, 1);  // object 5 was numbered and never written: a free entry
  ASSERT_EQ(PdfWriteTrailer(&source, &out, startxref, &w), kPdfOk);
  ASSERT_EQ(PdfWriterClose(&w), kPdfOk);

  const std::string bytes = ReadFile(path);
  // The highest number is 6, so the section runs from 0 to 6 and holds seven entries, the same
  // figure as /Size. Entry 0 is the head of the free list, with generation 65535.
  EXPECT_NE(bytes.find("xref\n0 7\n0000000000 65535 f \n"), std::string::npos);
  EXPECT_NE(bytes.find("/Size 7\n"), std::string::npos);

  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), "", true), kPdfOk);
  EXPECT_EQ(PdfDocGetPageCount(doc.get()), 1);
  ASSERT_TRUE(doc->info && doc->info->title);
  EXPECT_EQ(*doc->info->title, "(Written by the engine)");
  std::string dict;
  ASSERT_EQ(PdfObjLoad(doc->file.get(), 4, &dict), kPdfOk);
  PdfStream stream;
  // Must follow the load directly: PdfObjLoad leaves the input at the first byte of the stream's
  // data, and that is where the read starts. The pop afterwards restores the previous current
  // object.
  ASSERT_EQ(PdfStreamRead(&stream, dict, doc->file.get(), true), kPdfOk);
  PdfObjPop(doc->file.get());
  PdfDecoded decoded;
  ASSERT_EQ(PdfFilterDecode(&stream, &decoded), kPdfOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded.data()), decoded.size()), content);

  if (vd::test::HaveTool("qpdf")) {
    EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", path.string()}));
  }
}

// A table entry is twenty bytes whatever the offset: past 4 GiB its ten
// digits still say it, past ten digits nothing can, and the table is refused
// instead of written with an entry of the wrong length.
TEST(Writer, TableEntriesHoldTenDigitOffsetsAndRefuseLonger) {
  const struct {
    int64_t offset;
    const char* line;  // null: refused
  } cases[] = {
      {17, "0000000017 00003 n \n"},
      {INT64_C(4294967296), "4294967296 00003 n \n"},
      {INT64_C(9999999999), "9999999999 00003 n \n"},
      {INT64_C(10000000000), nullptr},
      {-1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    std::string line = "untouched";
    EXPECT_EQ(PdfXrefTableLine(c.offset, 3, 'n', &line), c.line != nullptr);
    EXPECT_EQ(line, c.line != nullptr ? c.line : "untouched");
    // The negative offset is tried on the line function alone; the others also go through a whole
    // table.
    if (c.offset < 0) continue;
    PdfFile out;
    ASSERT_EQ(PdfXrefInit(&out, 0, 0), kPdfOk);
    // The entry is set by hand, so an offset past 4 GiB can be tested without writing a file of
    // that size.
    ASSERT_EQ(PdfXrefSetEntry(&out, 1, c.offset, 3, kPdfXrefInUse, -1), kPdfOk);
    const auto path = vd::test::TestPath("table.txt");
    PdfWriter w;
    ASSERT_EQ(PdfWriterOpen(&w, path.string(), "wb"), kPdfOk);
    EXPECT_EQ(PdfWriteXref(&out, &w), c.line != nullptr ? kPdfOk : kPdfFileOffsetTooLarge);
    ASSERT_EQ(PdfWriterClose(&w), kPdfOk);
    if (c.line != nullptr) {
      EXPECT_EQ(ReadFile(path), std::string("xref\n0 2\n0000000000 65535 f \n") + c.line);
    }
  }
}

// A file whose objects lie past ten digits ends in a cross-reference stream
// that names them, with the trailer's keys: the long stream that puts them
// there is a hole of a sparse file.
TEST(Writer, AFileEndingPastTenDigitsEndsInACrossReferenceStream) {
  const auto path = vd::test::TestPath("far.pdf");
  // Deletes the file even when an ASSERT returns early. It is declared before the writer and the
  // document, so it is destroyed after both. The error_code form of remove keeps a failure from
  // throwing out of the destructor.
  struct Removed {
    fs::path path;
    ~Removed() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } removed{path};
  constexpr int64_t kGap = INT64_C(10'000'000'000) + 123;
  const std::string head = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  const std::string open = "4 0 obj\n<< /Length ";
  const std::string close = " >>\nstream\n";
  const int64_t frame = static_cast<int64_t>(head.size() + open.size() + close.size());
  // The length's own digits are part of the opening, so they are counted in advance. The frame is
  // 15 + 19 + 11 = 45 bytes, and 10000000123 - 45 - 11 = 10000000067, which does have eleven
  // digits. The ASSERT below confirms the sum.
  const int64_t length = kGap - frame - 11;  // eleven digits
  const std::string opening = head + open + std::to_string(length) + close;
  ASSERT_EQ(static_cast<int64_t>(opening.size()) + length, kGap);
  // The leading :: is needed, since the local string named open hides the system call.
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, opening.data(), opening.size()), static_cast<ssize_t>(opening.size()));
  // Seeking past the end writes nothing; the next write lands at kGap and the bytes skipped read
  // as zeros.
  ASSERT_EQ(::lseek(fd, kGap, SEEK_SET), kGap);
  PdfWriter w;
  // The writer is told it already stands at kGap, so the offsets recorded for the objects that
  // follow are true file positions.
  PdfWriterAdopt(&w, fd, kGap);
  PdfFile out;
  ASSERT_EQ(PdfXrefInit(&out, 0, 0), kPdfOk);
  // Object 4 was written without PdfWriteBeginObject, so its offset is entered here: 15, right
  // after the header. Left out, number 4 would count as a gap.
  ASSERT_EQ(PdfXrefSetEntry(&out, 4, static_cast<int64_t>(head.size()), 0, kPdfXrefInUse, -1), kPdfOk);
  ASSERT_EQ(PdfWriteRaw(&w, "\nendstream\nendobj\n"), kPdfOk);
  const char* const objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"};
  for (int32_t n = 1; n <= 3; ++n) {
    PdfObjRef ref{n, 0, 0, 0};
    ASSERT_EQ(PdfWriteBeginObject(&ref, &w, &out), kPdfOk);
    ASSERT_EQ(PdfWriteObjectHeader(&w, ref), kPdfOk);
    ASSERT_EQ(PdfWriteRaw(&w, std::string(objects[n - 1]) + "\nendobj\n"), kPdfOk);
  }
  EXPECT_GT(PdfXrefGetOffset(&out, 3), kGap);
  out.rootNumber = 1;
  out.trailerOther.emplace_back("/PrivateNote", "(kept)");
  PdfDocument source;  // an empty document: no /ID to carry over
  int32_t missing = -1;
  ASSERT_EQ(PdfWriteXrefAndTrailer(&source, &out, &w, &missing), kPdfOk);
  EXPECT_EQ(missing, 0);
  ASSERT_EQ(PdfWriterClose(&w), kPdfOk);

  const vd::test::ToolRun check = vd::test::RunTool({"qpdf", "--check", path.string()});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
  EXPECT_EQ(vd::test::RunTool({"qpdf", "--show-npages", path.string()}).out, "1\n");
  const std::string trailer = vd::test::RunTool({"qpdf", "--show-object=trailer", path.string()}).out;
  EXPECT_NE(trailer.find("/Type /XRef"), std::string::npos) << trailer;
  EXPECT_NE(trailer.find("/PrivateNote (kept)"), std::string::npos) << trailer;
  // Objects 1 to 4 are in use and the cross-reference stream takes the next number, 5, so the size
  // is 6.
  EXPECT_NE(trailer.find("/Size 6"), std::string::npos) << trailer;
  PdfDocumentOwner doc;
  ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), "", true), kPdfOk);
  EXPECT_EQ(PdfDocGetPageCount(doc.get()), 1);
}

TEST(Writer, FilterParametersAndFilters) {
  PdfFile file;
  EXPECT_EQ(Written([&](PdfWriter* w) {
              PdfFilterParms ccitt;
              ccitt.kind = PdfFilterParms::kCcitt;
              ccitt.ccitt.kPresent = 1;
              ccitt.ccitt.k = -1;
              ccitt.ccitt.blackIs1 = 1;
              ccitt.ccitt.columns = 1728;
              PdfFilterParmsWrite(w, &ccitt, &file);
              PdfFilterParms null;
              PdfFilterParmsWrite(w, &null, &file);
            }),
            "<<\n/K -1\n/BlackIs1 true\n/Columns 1728\n>>\nnull\n");
  // Two parameter entries and one filter: the filter goes in an array too.
  EXPECT_EQ(Written([&](PdfWriter* w) {
              // The stream has no data, yet its frame is still written in full with /Length 0. The
              // two default parameter records each come out as null.
              PdfStream s;
              s.filterCodes = " 64";
              s.parameters.push_back(std::make_unique<PdfFilterParms>());
              s.parameters.push_back(std::make_unique<PdfFilterParms>());
              PdfWriteStreamBody(&s, w, &file, false);
            }),
            "/Length 0\n/DecodeParms [ null\nnull\n]\n/Filter [ /FlateDecode ]\n>>\nstream\n\nendstream\nendobj\n");
}

// What the parameter reader takes in, the writer gives back.
TEST(Writer, FilterParametersAreWrittenAsRead) {
  // Two things are easy to miss: an empty dictionary comes back as null for /DCTDecode but as an
  // empty dictionary for /JBIG2Decode, and keys follow the writer's order, so /Columns moves
  // behind /EndOfBlock in the last case.
  const struct {
    const char* filter;
    const char* parms;
    const char* written;
  } cases[] = {
      {"/DCTDecode", "<< /ColorTransform 0 >>", "<<\n/ColorTransform 0\n>>\n"},
      {"/DCTDecode", "<< >>", "null\n"},
      {"/JBIG2Decode", "<< /JBIG2Globals 7 0 R >>", "<<\n/JBIG2Globals 7 0 R\n>>\n"},
      {"/JBIG2Decode", "<< >>", "<<\n>>\n"},
      {"/Crypt", "<< /Type /CryptFilterDecodeParms /Name /Identity >>",
       "<<\n/Type /CryptFilterDecodeParms\n/Name /Identity\n>>\n"},
      {"/Crypt", "<< /Name /Identity >>", "<<\n/Name /Identity\n>>\n"},
      {"/CCITTFaxDecode", "<< /K -1 /Columns 8 /EndOfBlock false >>", "<<\n/K -1\n/EndOfBlock false\n/Columns 8\n>>\n"},
  };
  PdfFile file;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " " + c.parms);
    std::vector<std::unique_ptr<PdfFilterParms>> parms;
    ASSERT_EQ(PdfFilterReadParms(&parms, c.filter, c.parms, nullptr), 0);
    ASSERT_EQ(parms.size(), 1u);
    EXPECT_EQ(Written([&](PdfWriter* w) { PdfFilterParmsWrite(w, parms[0].get(), &file); }), c.written);
  }
}

// Puts the current object's number in place of the string. The expected <7> thus proves that
// PdfWriteBeginObject made object 7 current before the string was encrypted.
int FakeEncryptString(PdfFile* file, std::string* token) {
  *token = "<" + std::to_string(file->current.number) + ">";
  return kPdfOk;
}
// Flips the case bit of ASCII letters in place, so 'a' (0x61) becomes 'A' (0x41) and the length
// stays the same.
int FakeEncryptStream(PdfFile*, PdfStream* stream) {
  for (int32_t i = 0; i < stream->length; ++i) stream->data[i] ^= 0x20;
  return kPdfOk;
}

TEST(Writer, EncryptedOutputGoesThroughTheFilesHooks) {
  PdfFile out;
  int dummy = 0;
  // Just a non-null pointer to mark the output as encrypted; neither fake hook reads through it.
  out.security = reinterpret_cast<PdfSecHandler*>(&dummy);
  out.encryptString = FakeEncryptString;
  out.encryptStream = FakeEncryptStream;
  PdfStream stream;
  stream.length = 3;
  stream.data.reset(new uint8_t[3]{'a', 'b', 'c'});
  EXPECT_EQ(Written([&](PdfWriter* w) {
              PdfObjRef ref;
              ref.number = 7;
              PdfWriteBeginObject(&ref, w, &out);
              PdfWriteKeyValue(&out, w, "/T", "(plain)");
              // A name is not a string, so it passes by the hook unchanged, unlike the value of
              // /T.
              PdfWriteKeyValue(&out, w, "/N", "/Name");
              PdfWriteStreamBody(&stream, w, &out, true);
            }),
            "/T <7>\n/N /Name\n/Length 3\n>>\nstream\nABC\nendstream\nendobj\n");
  // The hook changes the data it is given, so an unchanged record shows that the writer passed it
  // a copy. Without that copy, writing the same stream twice would encrypt it twice.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.data.get()), 3), "abc");  // the record keeps its data
}

}  // namespace
}  // namespace folvex
