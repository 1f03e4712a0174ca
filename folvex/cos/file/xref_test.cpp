/*
 * Opens PDF files built in memory and checks what the header, startxref and cross-reference code
 * make of them, then loads objects, streams and single values through the result. PdfBuilder,
 * SimpleFile and ObjectStreamFile produce the bytes, which some cases then damage by editing the
 * text. OpenFile writes them to the test folder, runs the open steps in their required order and
 * leaves file and status in an Opened. LoadText and StreamOf read objects from there and pair each
 * successful load with a pop, which is why many tests end by checking that savedIds is empty.
 * Where qpdf is installed, its own listing of a file serves as the reference.
 */
#include "folvex/cos/file/xref.h"

#include <gtest/gtest.h>


#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/cos/file/lexer_values.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/filters/deflate.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/lexer.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;

// Pads to the ten digits of a table row: 1234 becomes 0000001234. A longer number is left as it
// is, and the min keeps the subtraction from wrapping around.
std::string Pad10(int64_t v) {
  std::string s = std::to_string(v);
  return std::string(10 - std::min<size_t>(10, s.size()), '0') + s;
}

// Writes a PDF file object by object with a classic table; offsets are
// relative to the header, as the format has them.
class PdfBuilder {
 public:
  // The junk before the header is part of the output, but its length is taken off every offset, as
  // the reader adds it back.
  explicit PdfBuilder(std::string junk = "", std::string header = "%PDF-1.4")
      : header_(junk.size()), out_(junk + header + "\n%\xE2\xE3\xCF\xD3\n") {}

  // Objects are numbered from 1 in the order of the calls, so references written into a value,
  // such as "2 0 R", depend on that order.
  int Add(const std::string& value, const std::string& streamData = "", bool withStream = false) {
    // Taken before the object's text is appended, so it points at the "N 0 obj" line.
    offsets_.push_back(static_cast<int64_t>(out_.size()) - header_);
    const int n = static_cast<int>(offsets_.size());
    out_ += std::to_string(n) + " 0 obj\n" + value + "\n";
    if (withStream) out_ += "stream\n" + streamData + "\nendstream\n";
    out_ += "endobj\n";
    return n;
  }
  // Places the table and trailer; extra goes into the trailer dictionary.
  std::string Finish(const std::string& extra = "", int root = 1) {
    // Appends to the same buffer, so it belongs after the last Add and is called once.
    const int64_t xref = static_cast<int64_t>(out_.size()) - header_;
    // Entry 0 is the head of the free list and belongs to no object, hence one more entry than
    // objects, here and in /Size.
    out_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    // A row is exactly 20 bytes: ten digits, a space, five digits, a space, the letter, a space
    // and the newline. Tests that patch a single row count on this.
    for (const int64_t o : offsets_) out_ += Pad10(o) + " 00000 n \n";
    out_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(root) +
            " 0 R" + extra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out_;
  }
  int64_t size() const { return static_cast<int64_t>(out_.size()) - header_; }

 private:
  int64_t header_;
  std::string out_;
  // Element i belongs to object i + 1.
  std::vector<int64_t> offsets_;
};

const std::string kContent = "BT /F1 24 Tf 72 700 Td (Hello) Tj ET\n";

std::string Deflated(const std::string& s) {
  std::vector<uint8_t> packed;
  PdfDeflateCompressVector(reinterpret_cast<const uint8_t*>(s.data()), s.size(), &packed);
  return std::string(packed.begin(), packed.end());
}

// Catalog, pages, one page, a deflated content stream whose /Length is an
// indirect object, and that length.
std::string SimpleFile(const std::string& junk = "", const std::string& header = "%PDF-1.4") {
  // The order of the Add calls fixes the numbers 1 to 5 used in the references below.
  PdfBuilder b(junk, header);
  const std::string packed = Deflated(kContent);
  b.Add("<< /Type /Catalog /Pages 2 0 R >>");
  b.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
  // /Length 5 0 R makes the reader load object 5 while it is still busy with object 4.
  b.Add("<< /Length 5 0 R /Filter /FlateDecode >>", packed, true);
  b.Add(std::to_string(packed.size()));
  // Object 6 does not exist here. The trailer parser only records the number of /Info, and the
  // tests look at no more than that.
  return b.Finish(" /Info 6 0 R /ID [<0123><4567>]");
}

// The status is that of the first open step that failed, or of the chain when the earlier ones
// passed.
struct Opened {
  PdfFile file;
  int status = 0;
};

// Open steps: header, startxref, the chain.
void OpenFile(const std::string& bytes, const std::string& name, Opened* o) {
  const fs::path path = vd::test::TestPath(name);
  vd::test::WriteFile(path, bytes);
  // A fatal assertion returns from the function it stands in, so OpenFile has to be void and hands
  // its results back through o. Failures of the later steps go into status instead, for the tests
  // to compare.
  ASSERT_EQ(o->file.input.Open(path.string()), 0);
  int64_t header = 0;
  o->status = PdfFileCheckHeader(o->file.input, &header, &o->file.version);
  if (o->status != kPdfOk) return;
  int64_t startxref = 0;
  o->status = PdfFileFindStartXref(o->file.input, &startxref);
  if (o->status != kPdfOk) return;
  // startxref is relative to the header. The sum with the header offset is made in here and is
  // where the chain begins.
  PdfXrefInit(&o->file, startxref, header);
  o->status = PdfXrefReadChain(&o->file);
}

// Returns "<missing>" when the load fails. Nothing is popped then, because a failed load must
// leave the stack as it was.
std::string LoadText(PdfFile* file, int32_t number) {
  std::string text;
  if (PdfObjLoad(file, number, &text) != kPdfOk) return "<missing>";
  EXPECT_EQ(file->current.number, number);
  EXPECT_EQ(PdfObjPop(file), kPdfOk);
  return text;
}

// A key that is absent and a key with an empty value both give "".
std::string ValueOf(const std::string& dict, const char* key) {
  size_t n = 0;
  const char* v = PdfLexFindKeyValue(dict.data(), dict.data() + dict.size(), key, &n);
  return v ? std::string(v, n) : "";
}

// Object number read as a stream: its raw (decrypted) data.
bool ReadStreamObject(PdfFile* file, int32_t number, PdfStream* stream) {
  // The stream is read while its object is still the current one. The pop comes before the status
  // is returned, so a failed read keeps the stack balanced too.
  std::string dict;
  if (PdfObjLoad(file, number, &dict) != kPdfOk) return false;
  const int status = PdfStreamRead(stream, dict, file, true);
  PdfObjPop(file);
  return status == kPdfOk;
}

std::string StreamOf(PdfFile* file, int32_t number) {
  PdfStream stream;
  if (!ReadStreamObject(file, number, &stream)) return "<missing>";
  PdfDecoded decoded;
  // The decode status is ignored: the result is whatever could be decoded, and the caller compares
  // the text.
  PdfFilterDecode(&stream, &decoded);
  return std::string(reinterpret_cast<const char*>(decoded.data()), decoded.size());
}

TEST(FileLayer, ReadsAClassicFileWithAndWithoutJunk) {
  struct Case {
    const char* name;
    std::string junk;
    std::string header;
    float version;
  };
  // The offsets in the tables are the same with and without junk before the header. With 100 bytes
  // of junk each of them must be shifted by 100 for the loads below to work.
  const Case cases[] = {{"plain", "", "%PDF-1.4", 1.4f},
                        {"junk_before_header", std::string(100, 'j'), "%PDF-1.4", 1.4f},
                        {"alternative_header_k", "", "%KXR-1.3", 1.3f},
                        {"alternative_header_z", "xx\n", "%ZRN-1.5", 1.5f}};
  for (const Case& c : cases) {
    Opened o;
    OpenFile(SimpleFile(c.junk, c.header), std::string(c.name) + ".pdf", &o);
    ASSERT_EQ(o.status, kPdfOk) << c.name;
    EXPECT_FLOAT_EQ(o.file.version, c.version) << c.name;
    EXPECT_EQ(o.file.headerOffset, static_cast<int64_t>(c.junk.size())) << c.name;
    EXPECT_EQ(o.file.rootNumber, 1) << c.name;
    EXPECT_EQ(o.file.infoNumber, 6) << c.name;
    // Five objects and the free entry 0.
    EXPECT_EQ(o.file.size, 6) << c.name;
    EXPECT_EQ(o.file.id[0].View(), "<0123>") << c.name;
    EXPECT_EQ(o.file.id[1].View(), "<4567>") << c.name;
    EXPECT_EQ(ValueOf(LoadText(&o.file, 3), "/Type"), "/Page") << c.name;
    EXPECT_EQ(StreamOf(&o.file, 4), kContent) << c.name;
    int32_t length = 0;
    EXPECT_EQ(PdfObjReadIndirectInt(&o.file, 5, &length), kPdfOk);
    EXPECT_EQ(length, static_cast<int32_t>(Deflated(kContent).size()));
    EXPECT_EQ(LoadText(&o.file, 7), "<missing>") << c.name;  // beyond the table
    EXPECT_EQ(o.file.savedIds.count(), 0) << c.name;           // loads and pops balance
  }
}

TEST(FileLayer, NewestSectionOfAnIncrementalUpdateWins) {
  std::string base = SimpleFile();
  // "startxref" and its newline are ten characters, so the number starts there.
  const int64_t firstXref = std::stoll(base.substr(base.rfind("startxref") + 10));
  const int64_t objOffset = static_cast<int64_t>(base.size());
  base += "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 200] /Contents 4 0 R >>\nendobj\n";
  const int64_t xref = static_cast<int64_t>(base.size());
  // The update has three subsections: the free entry 0, a new place for object 3, and object 5
  // marked as free. Everything else has to come from the section behind /Prev.
  base += "xref\n0 1\n0000000000 65535 f \n3 1\n" + Pad10(objOffset) + " 00000 n \n5 1\n0000000000 00001 f \n";
  base += "trailer\n<< /Size 7 /Root 1 0 R /Prev " + std::to_string(firstXref) + " >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  Opened o;
  OpenFile(base, "incremental.pdf", &o);
  ASSERT_EQ(o.status, kPdfOk);
  EXPECT_EQ(ValueOf(LoadText(&o.file, 3), "/MediaBox"), "[0 0 100 200]");
  // The old section lists object 5 as in use. It is read later, so its entry must not replace the
  // free one.
  EXPECT_EQ(PdfXrefGetEntry(&o.file, 5).type, kPdfXrefFree);  // freed by the update
  EXPECT_EQ(LoadText(&o.file, 5), "<missing>");
  EXPECT_EQ(ValueOf(LoadText(&o.file, 2), "/Count"), "1");    // untouched objects from the old section
}

// Every object qpdf lists must load from the same place, whatever form qpdf
// wrote the file in.
void CompareWithQpdf(const fs::path& path) {
  // qpdf prints one line for each object, either with a file offset or with an object stream and
  // an index.
  const std::string xref = vd::test::RunTool({"qpdf", "--show-xref", path.string()}).out;
  ASSERT_FALSE(xref.empty()) << path;
  Opened o;
  // Written under another name, so that the file qpdf is asked about stays untouched.
  OpenFile(vd::test::ReadFile(path), path.filename().string() + ".copy", &o);
  ASSERT_EQ(o.status, kPdfOk) << path;
  int checked = 0;
  std::istringstream in(xref);
  for (std::string l; std::getline(in, l);) {
    int number = 0;
    int generation = 0;
    long long offset = 0;
    int index = 0;
    PdfXrefEntry e;
    // sscanf returns how many fields it filled. On a compressed line it stops at the word after
    // the colon with two, and the second pattern is tried.
    if (std::sscanf(l.c_str(), "%d/%d: uncompressed; offset = %lld", &number, &generation, &offset) == 3) {
      e = PdfXrefGetEntry(&o.file, number);
      EXPECT_EQ(e.offset, offset) << path << " " << l;
      EXPECT_EQ(e.type, kPdfXrefInUse) << l;
    } else if (std::sscanf(l.c_str(), "%d/%d: compressed; stream = %lld, index = %d", &number, &generation, &offset,
                           &index) == 4) {
      e = PdfXrefGetEntry(&o.file, number);
      // For a compressed object, offset holds the number of the object stream and generation the
      // index in it, as ReadOneStream stores them.
      EXPECT_EQ(e.streamKind, 2) << l;
      EXPECT_EQ(e.offset, offset) << l;
      EXPECT_EQ(e.generation, index) << l;
    } else {
      continue;
    }
    const std::string ours = LoadText(&o.file, number);
    ASSERT_NE(ours, "<missing>") << path << " " << l;
    // The two texts may differ in spacing and key order, so just the /Type value is compared, and
    // only where qpdf shows one.
    const std::string theirs = vd::test::RunTool({"qpdf", "--show-object=" + std::to_string(number), path.string()}).out;
    const std::string type = ValueOf(theirs, "/Type");
    if (!type.empty()) {
      EXPECT_EQ(ValueOf(ours, "/Type"), type) << path << " " << l;
    }
    ++checked;
  }
  // Fails if no line matched either pattern. Otherwise a change in qpdf's output would let the
  // test pass without comparing anything.
  EXPECT_GT(checked, 0) << path;
  EXPECT_EQ(o.file.savedIds.count(), 0);
}

TEST(FileLayer, AgreesWithQpdfOnTheFilesItWrites) {
  if (!vd::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path source = vd::test::TestPath("source.pdf");
  vd::test::WriteFile(source, SimpleFile());
  struct Case {
    const char* name;
    std::vector<std::string> options;
  };
  // Together these give plain tables, cross-reference streams and the two-part layout of
  // linearized files, where /Prev leads to a section at another place in the file.
  const Case cases[] = {{"object_streams", {"--object-streams=generate"}},
                        {"qdf", {"--qdf"}},
                        {"linearized", {"--linearize"}},
                        {"linearized_object_streams", {"--linearize", "--object-streams=generate"}},
                        {"hybrid_preserve", {"--object-streams=generate", "--compress-streams=n"}}};
  for (const Case& c : cases) {
    const fs::path out = vd::test::TestPath(std::string(c.name) + ".pdf");
    std::vector<std::string> qpdf = {"qpdf"};
    qpdf.insert(qpdf.end(), c.options.begin(), c.options.end());
    qpdf.insert(qpdf.end(), {source.string(), out.string()});
    ASSERT_TRUE(vd::test::RunToolChecked(qpdf)) << c.name;
    CompareWithQpdf(out);
    Opened o;
    OpenFile(vd::test::ReadFile(out), std::string(c.name) + ".again", &o);
    ASSERT_EQ(o.status, kPdfOk);
    // The page's content stream decodes to the same text, wherever it sits.
    const std::string page = LoadText(&o.file, [&] {
      // qpdf may number the objects anew, so the page is looked up by its type. Numbers without an
      // object give "<missing>", which has no /Type and is passed over.
      for (int32_t n = 1; n < 20; ++n) {
        if (ValueOf(LoadText(&o.file, n), "/Type") == "/Page") return n;
      }
      // Object 0 cannot be loaded, so a page that was not found shows up as an empty /Contents
      // below.
      return 0;
    }());
    const std::string contents = ValueOf(page, "/Contents");
    ASSERT_FALSE(contents.empty()) << c.name;
    // /Contents is a reference such as "4 0 R", of which the leading number is all that is needed.
    EXPECT_EQ(StreamOf(&o.file, PdfLexStrInt(contents)), kContent) << c.name;
  }
}

// A cross-reference stream and an object stream written by hand, without filters.
std::string ObjectStreamFile(int32_t claimedN, int32_t first, const std::string& wArray, int32_t indexCount,
                             const std::string& extends = "") {
  // The offsets come from the text as it is built, so each part must be appended right after its
  // offset is taken. Element n of offsets belongs to object n.
  std::string out = "%PDF-1.5\n";
  std::vector<int64_t> offsets(8, 0);
  offsets[1] = static_cast<int64_t>(out.size());
  out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  // Object stream 5 holds objects 2 and 3.
  const std::string o2 = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  const std::string o3 = "<< /Type /Page /Parent 2 0 R >>";
  // The head of an object stream pairs each object number with its offset behind /First. The text
  // of object 2 is 41 bytes and one space follows, so this reads "2 0 3 42 ".
  std::string head = "2 0 3 " + std::to_string(o2.size() + 1) + " ";
  // The objects start right behind the head, here at byte 9. A negative first argument asks for
  // this true value, any other is written as given.
  const int32_t realFirst = static_cast<int32_t>(head.size());
  const std::string body = head + o2 + " " + o3;
  offsets[5] = static_cast<int64_t>(out.size());
  // claimedN goes into /N unchecked, so a test can state more objects than the two in the body.
  // extends is pasted in as raw text and can carry any further keys.
  out += "5 0 obj\n<< /Type /ObjStm /N " + std::to_string(claimedN) + " /First " +
         std::to_string(first < 0 ? realFirst : first) + " /Length " + std::to_string(body.size()) + extends +
         " >>\nstream\n" + body + "\nendstream\nendobj\n";
  offsets[6] = static_cast<int64_t>(out.size());
  // Rows of /W [1 2 1]: type, offset or stream number, generation or index.
  std::string rows;
  // Appends four bytes, with f2 in big-endian order. Two bytes for f2 are enough while the offsets
  // stay below 65536.
  auto row = [&](int type, int64_t f2, int f3) {
    rows.push_back(static_cast<char>(type));
    rows.push_back(static_cast<char>((f2 >> 8) & 0xFF));
    rows.push_back(static_cast<char>(f2 & 0xFF));
    rows.push_back(static_cast<char>(f3));
  };
  // The seven rows stand for objects 0 to 6 in this order. Object 1 begins at byte 9, right behind
  // the header line, so its row is 01 00 09 00.
  row(0, 0, 255);
  row(1, offsets[1], 0);
  row(2, 5, 0);
  row(2, 5, 1);
  // Object 4 is not in the file, but it needs a row, or those of objects 5 and 6 would be taken
  // for 4 and 5.
  row(0, 0, 0);
  row(1, offsets[5], 0);
  row(1, offsets[6], 0);
  // /Length counts the rows really present, so a larger indexCount promises entries that the data
  // does not have.
  out += "6 0 obj\n<< /Type /XRef /Size 7 /W " + wArray + " /Index [0 " + std::to_string(indexCount) +
         "] /Root 1 0 R /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
  // No trailer keyword is written. The dictionary of object 6 supplies /Size and /Root.
  out += "startxref\n" + std::to_string(offsets[6]) + "\n%%EOF\n";
  return out;
}

TEST(FileLayer, HandWrittenCrossReferenceAndObjectStreams) {
  Opened o;
  OpenFile(ObjectStreamFile(2, -1, "[1 2 1]", 7), "objstm.pdf", &o);
  ASSERT_EQ(o.status, kPdfOk);
  EXPECT_EQ(o.file.rootNumber, 1);
  // streamKind 2 is what tells the loader to look inside an object stream rather than at a file
  // offset.
  EXPECT_EQ(PdfXrefGetEntry(&o.file, 3).streamKind, 2);
  EXPECT_EQ(PdfXrefGetEntry(&o.file, 3).offset, 5);  // the object stream's number, unshifted
  EXPECT_EQ(ValueOf(LoadText(&o.file, 2), "/Count"), "1");
  EXPECT_EQ(ValueOf(LoadText(&o.file, 3), "/Type"), "/Page");
  EXPECT_EQ(o.file.savedIds.count(), 0);
}

TEST(FileLayer, HostileFilesFailCleanly) {
  struct Case {
    const char* name;
    std::string bytes;
    int openStatus;        // of the whole open
    int32_t loadable;      // an object that must (>0) or must not (<0) load; 0 to skip
  };
  std::string simple = SimpleFile();
  // The offset of the good table, which the cases below use for /Prev and for cutting the file.
  const int64_t xrefAt = std::stoll(simple.substr(simple.rfind("startxref") + 10));

  // A trailer whose /Prev points at its own section.
  std::string selfPrev = simple;
  // Replacing zero characters inserts the text. It lands behind the table, so no offset changes.
  // The second visit to the same section ends the chain, and the open succeeds.
  selfPrev.replace(selfPrev.rfind(" >>\nstartxref"), 0, " /Prev " + std::to_string(xrefAt));
  // Two sections pointing at each other.
  std::string pingPong = simple;
  {
    const size_t at = pingPong.rfind(" >>\nstartxref");
    // Ten zeros hold the place first, because the offset of the second section is known only once
    // the text has its final length.
    pingPong.replace(at, 0, " /Prev " + Pad10(0));
    const int64_t second = static_cast<int64_t>(pingPong.size());
    // " /Prev " is seven characters long, so this overwrites exactly the ten zeros.
    pingPong.replace(at + 7, 10, Pad10(second));
    pingPong += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 7 /Root 1 0 R /Prev " + std::to_string(xrefAt) +
                " >>\nstartxref\n" + std::to_string(second) + "\n%%EOF\n";
  }
  // The entry of object 2 points at object 3's text.
  std::string wrongNumber = simple;
  {
    const size_t table = wrongNumber.find("xref\n0 6\n");
    // Skips the two heading lines and the 20-byte rows of objects 0 and 1, which leads to the row
    // of object 2.
    const size_t entry2 = table + std::string("xref\n0 6\n").size() + 2 * 20;
    const size_t obj3 = wrongNumber.find("3 0 obj");
    // The row now leads to "3 0 obj". Loading object 2 must fail rather than return the text of
    // object 3.
    wrongNumber.replace(entry2, 10, Pad10(static_cast<int64_t>(obj3)));
  }
  // /Length far past the end of the file.
  std::string longLength = simple;
  // Both texts are 13 characters, so the table's offsets still hold.
  longLength.replace(longLength.find("/Length 5 0 R"), 13, "/Length 99999");
  std::string negativeLength = simple;
  // Two spaces fill the value up to the same 13 characters.
  negativeLength.replace(negativeLength.find("/Length 5 0 R"), 13, "/Length -40  ");
  // The number written is the size of the resulting file: ten bytes for the keyword line, three
  // digits, and seven for the rest make 20. It is the smallest value refused for lying past the
  // end.
  std::string startAtEnd = simple.substr(0, simple.rfind("startxref")) + "startxref\n" +
                           std::to_string(simple.rfind("startxref") + 20) + "\n%%EOF\n";

  const Case cases[] = {
      {"empty", "", kPdfFileNoStructure, 0},
      {"no_header", "hello world\n" + simple.substr(9), kPdfFileNoStructure, 0},
      {"no_eof", simple.substr(0, simple.rfind("%%EOF")), kPdfFileNoStructure, 0},
      {"truncated", simple.substr(0, simple.size() / 2), kPdfFileNoStructure, 0},
      {"startxref_zero", simple.substr(0, simple.rfind("startxref")) + "startxref\n0\n%%EOF\n", kPdfFileNoStructure, 0},
      {"startxref_past_end", startAtEnd, kPdfFileNoStructure, 0},
      {"prev_to_itself", selfPrev, kPdfOk, 3},
      {"prev_ping_pong", pingPong, kPdfOk, 3},
      {"entry_with_wrong_number", wrongNumber, kPdfOk, -2},
      {"length_past_end", longLength, kPdfOk, 4},
      {"negative_length", negativeLength, kPdfOk, 4},
      {"table_garbage", simple.substr(0, static_cast<size_t>(xrefAt)) + "xref\n0 6\nnonsense\n", kPdfFileNoStructure, 0},
      {"table_count_lies", [&] {
         std::string s = simple;
         // Six rows follow, then "trailer" stands where the seventh offset is due, and the open
         // ends with a token error long before the stated count.
         s.replace(s.find("xref\n0 6\n"), 9, "xref\n0 2000000000\n");
         return s;
       }(), kPdfFileTokenError, 0},
      {"w_too_wide", ObjectStreamFile(2, -1, "[1 9 1]", 7), kPdfNoMemory, 0},
      {"w_missing", ObjectStreamFile(2, -1, "", 7), kPdfNoMemory, 0},
      {"index_count_lies", ObjectStreamFile(2, -1, "[1 2 1]", 2000000000), kPdfOk, 3},
      {"objstm_n_lies", ObjectStreamFile(1000000, -1, "[1 2 1]", 7), kPdfOk, 3},
      {"objstm_n_huge", ObjectStreamFile(2000000000, -1, "[1 2 1]", 7), kPdfOk, -3},
      {"objstm_first_past_data", ObjectStreamFile(2, 100000, "[1 2 1]", 7), kPdfOk, -3},
      {"objstm_extends_itself", ObjectStreamFile(1, -1, "[1 2 1]", 7, " /Extends 5 0 R"), kPdfOk, -3},
      // The object stream's own dictionary refers to objects it holds: each
      // reference would open the stream again.
      {"objstm_dict_refers_into_itself",
       ObjectStreamFile(2, -1, "[1 2 1]", 7, " /Filter 2 0 R /DecodeParms 3 0 R /Length2 3 0 R"), kPdfOk, -2},
  };
  // Each case gets its own Opened, so nothing read from one file can carry over to the next.
  for (const Case& c : cases) {
    Opened o;
    OpenFile(c.bytes, std::string(c.name) + ".pdf", &o);
    EXPECT_EQ(o.status, c.openStatus) << c.name;
    if (c.loadable > 0) {
      EXPECT_NE(LoadText(&o.file, c.loadable), "<missing>") << c.name;
    } else if (c.loadable < 0) {
      // The negative sign only marks the expectation, so it is taken off to get the object number.
      EXPECT_EQ(LoadText(&o.file, -c.loadable), "<missing>") << c.name;
    }
    // Holds for failed loads as well: an error halfway through nested loads must undo the ones
    // before it.
    EXPECT_EQ(o.file.savedIds.count(), 0) << c.name;
  }
}

TEST(FileLayer, StreamDataIsCappedByTheFile) {
  std::string simple = SimpleFile();
  simple.replace(simple.find("/Length 5 0 R"), 13, "/Length 99999");  // same width: offsets hold
  Opened o;
  OpenFile(simple, "capped.pdf", &o);
  ASSERT_EQ(o.status, kPdfOk);
  PdfStream stream;
  ASSERT_TRUE(ReadStreamObject(&o.file, 4, &stream));
  // The stated length must not be taken over as it is, and what replaces it cannot exceed the size
  // of the file.
  EXPECT_LT(stream.length, 99999);
  EXPECT_LE(stream.length, static_cast<int32_t>(simple.size()));
  PdfDecoded decoded;
  // The deflated data is followed by the rest of the file: the inflater stops
  // at the end of its data, and the content comes back.
  PdfFilterDecode(&stream, &decoded);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded.data()), decoded.size()), kContent);
}

// A /Length that disagrees with where "endstream" stands: the data is what
// lies before the keyword (less its end of line), never the objects after.
TEST(FileLayer, StreamDataEndsAtEndstreamWhateverTheLength) {
  // 29 bytes long. A /Length of 30 takes in the newline and still ends right at the keyword, so
  // the newline counts as data. 59 runs on into the next object and is not accepted.
  const std::string data = "q 1 0 0 rg 10 10 50 30 re f Q";
  // With a /Length that agrees, even the keyword inside the data is data.
  const std::string keyword = "BT (endstream\\) is text) Tj ET";
  const struct {
    const char* name;
    std::string content, length;
    const char* eol;  // before "endstream"
    std::string expected;
  } cases[] = {
      {"right", keyword, std::to_string(keyword.size()), "\n", keyword},
      {"right, CR LF", keyword, std::to_string(keyword.size()), "\r\n", keyword},
      {"counting the end of line", data, std::to_string(data.size() + 1), "\n", data + "\n"},
      {"past the end of the file", data, "99999", "\n", data},
      {"into the next object", data, std::to_string(data.size() + 30), "\n", data},
      {"short", data, "5", "\n", data},
      {"short, CR LF", data, "5", "\r\n", data},
      {"short, CR", data, "7", "\r", data},
      {"no end of line", data, "3", "", data},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b;
    b.Add("<< /Type /Catalog /Pages 2 0 R >>");
    b.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    // The stream is spelled out inside the value, because Add with withStream puts a newline
    // before "endstream" in every case, and here the line end varies.
    b.Add("<< /Length " + c.length + " >>\nstream\n" + c.content + c.eol + "endstream", "", false);
    // Gives a stream that is read too far something to run into.
    b.Add("(next object)");
    Opened o;
    OpenFile(b.Finish(), "length.pdf", &o);
    ASSERT_EQ(o.status, kPdfOk);
    PdfStream stream;
    ASSERT_TRUE(ReadStreamObject(&o.file, 4, &stream));
    ASSERT_NE(stream.data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data.get()), static_cast<size_t>(stream.length)),
              c.expected);
  }
}

TEST(FileLayer, LinesAndErrors) {
  const fs::path path = vd::test::TestPath("lines.txt");
  vd::test::WriteFile(path, "abc\r\ndef\rghi\nlast");
  PdfInput in;
  ASSERT_EQ(in.Open(path.string()), 0);
  std::string line;
  // The result counts the bytes consumed with the line end, here three letters and CR LF. The line
  // itself is stored without it.
  EXPECT_EQ(PdfFileReadLine(in, &line, 255), 5u);
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(PdfFileReadLine(in, &line, 255), 4u);
  EXPECT_EQ(line, "def");
  // With a limit of 2 the line is cut to "gh", but all four bytes up to the newline are consumed,
  // so the next call starts on a new line.
  EXPECT_EQ(PdfFileReadLine(in, &line, 2), 4u);
  EXPECT_EQ(line, "gh");
  // The last line has no line end, so the count is just its four letters.
  EXPECT_EQ(PdfFileReadLine(in, &line, 255), 4u);
  EXPECT_EQ(line, "last");
  PdfInput missing;
  EXPECT_EQ(missing.Open(vd::test::TestPath("does-not-exist.pdf").string()), -97);
  // A full disk has a code of its own, different from that of a general I/O error.
  EXPECT_EQ(PdfErrnoToCode(ENOSPC), -94);
  EXPECT_EQ(PdfErrnoToCode(EIO), -100);
}

TEST(StreamObject, FilterNamesAndParameters) {
  struct Case {
    const char* value;
    const char* codes;
  };
  // Each code is written with a space before it, in the order of the filters. One name that is not
  // accepted turns the whole result into "-1", as do the short form /AHx and a list of seven
  // filters. An empty list gives an empty string.
  const Case cases[] = {{"/FlateDecode", " 64"},
                        {"[/ASCII85Decode /FlateDecode]", " 2 64"},
                        {"/AHx", "-1"},
                        {"[/FlateDecode /JBIG2Decode]", "-1"},
                        {"[/FlateDecode /FlateDecode /FlateDecode /FlateDecode /FlateDecode /FlateDecode /FlateDecode]", "-1"},
                        {"[]", ""}};
  for (const Case& c : cases) {
    std::string codes;
    PdfFilterNamesToCodes(c.value, &codes);
    EXPECT_EQ(codes, c.codes) << c.value;
  }
  // The way back: several filters become an array, a single one a bare name, and none gives no
  // /Filter key at all.
  EXPECT_EQ(PdfFilterCodesToNames(" 2 64"), "/Filter [ /ASCII85Decode /FlateDecode ]\n");
  EXPECT_EQ(PdfFilterCodesToNames(" 64"), "/Filter /FlateDecode\n");
  EXPECT_EQ(PdfFilterCodesToNames(""), "");

  PdfStreamDictInfo info;
  // /DecodeParms stands before /Filter here, so the parameters can be matched to their filters
  // only once both keys are known. The null keeps the first place, which gives the dictionary to
  // the second filter.
  PdfStreamParseDict("<< /DecodeParms [null << /Predictor 12 /Columns 5 >>] /Length 9 /Filter [/ASCII85Decode /FlateDecode] >>",
                     nullptr, &info);
  EXPECT_EQ(info.length, 9);
  EXPECT_EQ(info.filterCodes, " 2 64");
  ASSERT_EQ(info.parameters.size(), 2u);
  EXPECT_EQ(info.parameters[0]->kind, PdfFilterParms::kNull);
  EXPECT_EQ(info.parameters[1]->kind, PdfFilterParms::kFlate);
  EXPECT_EQ(info.parameters[1]->flate.predictor, 12);
  EXPECT_EQ(info.parameters[1]->flate.columns, 5);
  // A key that is not given stays at -1, so it can be told apart from a stated value.
  EXPECT_EQ(info.parameters[1]->flate.colors, -1);

  std::vector<std::unique_ptr<PdfFilterParms>> parms;
  ASSERT_EQ(PdfFilterReadParms(&parms, "/CCITTFaxDecode", "<< /K -1 /Columns 1728 /BlackIs1 true >>", nullptr), 0);
  ASSERT_EQ(parms.size(), 1u);
  EXPECT_EQ(parms[0]->kind, PdfFilterParms::kCcitt);
  EXPECT_EQ(parms[0]->ccitt.kPresent, 1);
  EXPECT_EQ(parms[0]->ccitt.k, -1);
  EXPECT_EQ(parms[0]->ccitt.columns, 1728);
  EXPECT_EQ(parms[0]->ccitt.blackIs1, 1);
  // /EndOfLine and /Rows are not in the dictionary. Their unset values differ: 2 for the flag and
  // -1 for the number.
  EXPECT_EQ(parms[0]->ccitt.endOfLine, 2);
  EXPECT_EQ(parms[0]->ccitt.rows, -1);
  EXPECT_EQ(PdfFilterReadParms(&parms, "", "<< >>", nullptr), kPdfBadArgument);
  // The parameters are a reference, and without a file there is nothing to look it up in.
  EXPECT_EQ(PdfFilterReadParms(&parms, "/FlateDecode", "9 0 R", nullptr), kPdfNoMemory);
}

TEST(LexerValues, InlineAndReferencedValues) {
  PdfBuilder b;
  b.Add("<< /Type /Catalog >>");
  b.Add("[0 0 612.5 792]");
  b.Add("(text \\) string)");
  // Mixes references and direct values. /Gone names an object that does not exist, and /Bad has a
  // name among its numbers.
  b.Add("<< /Box 2 0 R /Name 3 0 R /Inline (inline) /Arr [1 2.5 3] /Gone 9 0 R /Bad [1 /x] >>");
  Opened o;
  OpenFile(b.Finish(), "values.pdf", &o);
  ASSERT_EQ(o.status, kPdfOk);
  const std::string dict = LoadText(&o.file, 4);
  const char* end = dict.data() + dict.size();
  // The pointers lead into dict, so dict must stay unchanged as long as they are in use.
  auto at = [&](const char* key) {
    size_t n = 0;
    return PdfLexFindKeyValue(dict.data(), end, key, &n);
  };

  std::vector<PdfNumber> numbers;
  const char* p = at("/Box");
  ASSERT_EQ(PdfReadNumberArray(&p, end, &numbers, &o.file), kPdfOk);
  ASSERT_EQ(numbers.size(), 4u);
  EXPECT_FLOAT_EQ(numbers[2].AsReal(), 612.5f);
  // The array was read from object 2, but the cursor moves over the reference in the dictionary,
  // not over the array.
  EXPECT_EQ(std::string(p, 6), " /Name");  // "2 0 R" consumed
  p = at("/Arr");
  PdfNumber three[3];
  ASSERT_EQ(PdfReadNumberArrayN(&p, end, three, 3, &o.file), kPdfOk);
  EXPECT_EQ(three[2].AsInt(), 3);
  p = at("/Bad");
  // The two failures have different codes: -1 for an element that is not a number, 1 for a
  // reference to a missing object.
  EXPECT_EQ(PdfReadNumberArray(&p, end, &numbers, &o.file), -1);
  p = at("/Gone");
  EXPECT_EQ(PdfReadNumberArray(&p, end, &numbers, &o.file), 1);

  PdfBytes text;
  p = at("/Name");
  ASSERT_EQ(PdfReadStringValue(&p, end, &text, &o.file), kPdfOk);
  EXPECT_EQ(text.View(), "(text \\) string)");
  p = at("/Inline");
  ASSERT_EQ(PdfReadStringValue(&p, end, &text, &o.file), kPdfOk);
  EXPECT_EQ(text.View(), "(inline)");
  std::string found;
  EXPECT_EQ(PdfLexFindKeyString(dict.data(), end, "/Inline", &found, &o.file), kPdfOk);
  EXPECT_EQ(found, "(inline)");
  // A key that is absent is not an error. The result is emptied, so the "(inline)" of the call
  // before does not remain.
  EXPECT_EQ(PdfLexFindKeyString(dict.data(), end, "/Nothing", &found, &o.file), kPdfOk);
  EXPECT_EQ(found, "");

  float reals[4] = {};
  // One function fills either integers or reals, depending on which pointer is given. With
  // neither, it reports a bad argument below.
  EXPECT_EQ(PdfReadIntOrRealArray("2 0 R", nullptr, reals, 4, &o.file), kPdfOk);
  EXPECT_FLOAT_EQ(reals[3], 792.0f);
  int32_t ints[3] = {};
  EXPECT_EQ(PdfReadIntOrRealArray("[4 5 6]", ints, nullptr, 3, &o.file), kPdfOk);
  EXPECT_EQ(ints[1], 5);
  EXPECT_EQ(PdfReadIntOrRealArray("(no)", ints, nullptr, 3, &o.file), kPdfBadArgument);
  EXPECT_EQ(PdfReadIntOrRealArray("[1]", nullptr, nullptr, 1, &o.file), kPdfBadArgument);
  PdfFloatArray all;
  EXPECT_EQ(PdfReadRealArrayRef("2 0 R", &all, &o.file), kPdfOk);
  ASSERT_EQ(all.count, 4);
  EXPECT_FLOAT_EQ(all.items[2], 612.5f);
  EXPECT_EQ(PdfReadRealArrayRef("[]", &all, &o.file), kPdfOk);
  // The four numbers of the call before must be gone.
  EXPECT_EQ(all.count, 0);
  EXPECT_EQ(o.file.savedIds.count(), 0);
}

TEST(FileLayer, CompressedCrossReferenceStreamMissingItsChecksum) {
  if (!vd::test::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const fs::path source = vd::test::TestPath("checksum_source.pdf");
  vd::test::WriteFile(source, SimpleFile());
  const fs::path packed = vd::test::TestPath("checksum_packed.pdf");
  ASSERT_TRUE(vd::test::RunToolChecked({"qpdf", "--object-streams=generate", source.string(), packed.string()}));
  std::string bytes = vd::test::ReadFile(packed);
  // Cut the last four bytes (the checksum) of the cross-reference stream's
  // data and shorten its /Length to match: the entries are all still there.
  const size_t xrefObj = bytes.rfind("/Type /XRef");
  ASSERT_NE(xrefObj, std::string::npos);
  // Looks for /Length from the start of this object, since the key may stand before or after
  // /Type.
  const size_t lengthAt = bytes.find("/Length ", bytes.rfind(" obj", xrefObj));
  ASSERT_NE(lengthAt, std::string::npos);
  const size_t numberAt = lengthAt + 8;
  const size_t numberEnd = bytes.find_first_not_of("0123456789", numberAt);
  const int length = std::stoi(bytes.substr(numberAt, numberEnd - numberAt));
  const size_t dataAt = bytes.find("stream", numberEnd);
  const size_t dataStart = bytes.find('\n', dataAt) + 1;
  std::string shorter = std::to_string(length - 4);
  // Pads with spaces to the old width, so that 100 becomes "96 " and the data does not move.
  shorter.resize(numberEnd - numberAt, ' ');
  bytes.replace(numberAt, numberEnd - numberAt, shorter);
  // The checksum is the last four of the stated bytes, so it begins at the old length less 4.
  bytes.erase(dataStart + static_cast<size_t>(length) - 4, 4);
  bytes.insert(dataStart + static_cast<size_t>(length) - 4, "    ");  // keep every offset where it was
  Opened o;
  OpenFile(bytes, "checksum_cut.pdf", &o);
  // ReadOneStream accepts a damaged stream as long as it decoded to something, so the open must
  // succeed.
  ASSERT_EQ(o.status, kPdfOk);
  // The stream itself reads as damaged.
  std::string dict;
  const size_t objLine = bytes.rfind('\n', bytes.rfind(" obj", xrefObj)) + 1;
  const int32_t xrefNumber = std::stoi(bytes.substr(objLine));
  // Makes sure the cross-reference stream can be loaded as an object. If the file already lists
  // it, the entry stays as it is and the call still returns kPdfOk.
  ASSERT_EQ(PdfXrefSetEntry(&o.file, xrefNumber, static_cast<int64_t>(objLine), 0, kPdfXrefInUse, -1), kPdfOk);
  ASSERT_EQ(PdfObjLoad(&o.file, xrefNumber, &dict), kPdfOk);
  PdfStream stream;
  ASSERT_EQ(PdfStreamRead(&stream, dict, &o.file, true), kPdfOk);
  PdfObjPop(&o.file);
  PdfDecoded decoded;
  EXPECT_EQ(PdfFilterDecode(&stream, &decoded), kPdfFilterDamaged);
  EXPECT_FALSE(decoded.empty());

  // Shows that the entries from the damaged stream really lead to objects.
  EXPECT_EQ(ValueOf(LoadText(&o.file, o.file.rootNumber), "/Type"), "/Catalog");
}

}  // namespace
}  // namespace folvex
