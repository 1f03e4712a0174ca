// A full save copies stream data from the source file piece by piece: every
// stream comes through byte for byte (plain, RC4-encrypted across pieces,
// with a damaged /Length), and a source cut short since it was opened makes
// the save fail without touching the target. Each case runs with resources
// read into their kinds' records, as the program reads them, and kept as
// they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/save_test_support.h"
#include "folvex/cos/security/sec_test_support.h"
#include "folvex/resources/res_readers.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;

// Opens path, its resources read into records when asked.
int OpenAs(const fs::path& path, const std::string& password, bool records, PdfDocument* doc) {
  const int s = Open(path, password, doc);
  if (s == 0 && records) PdfResInstallReaders(doc);
  return s;
}

class StreamCopy : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(ReadAs, StreamCopy, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Records" : "Kept"; });

// Bytes no filter would shrink, the same every run.
std::string Noise(size_t n) {
  std::string out(n, '\0');
  uint32_t x = 2463534242u;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

// A grey image of width x height samples, unfiltered, drawn on one page;
// lengthEntry is its /Length as written. The image is the last object, so
// that cutting the file short cuts its data.
std::string ImageFile(int width, int height, const std::string& lengthEntry, const std::string& imageData) {
  const std::string content = "q " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm /Im0 Do Q";
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
          "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
      Stream("", content),
      "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
          " /ColorSpace /DeviceGray /BitsPerComponent 8 " + lengthEntry + " >>\nstream\n" + imageData + "\nendstream",
  });
}

std::string Base64Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  uint32_t bits = 0;
  int have = 0;
  for (const char c : text) {
    const int v = value(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      out += static_cast<char>((bits >> have) & 0xFF);
    }
  }
  return out;
}

// The data of the streams qpdf reads (decrypted, still encoded) whose
// dictionaries name a /Subtype or a /Length1 and are no metadata: images,
// forms and font programs, which a save copies as they are (content,
// metadata, object and cross-reference streams it writes anew). Sorted:
// what two files hold whatever their numbering.
std::vector<std::string> CopiedStreams(const fs::path& path, const std::string& password = "") {
  const std::string json =
      ToolOutput(Args({{"qpdf"},
                       QpdfPassword(password),
                       {"--json-output=2", "--json-stream-data=inline", "--decode-level=none", "--json-key=qpdf",
                        path.string(), "-"}}));
  std::vector<std::string> out;
  const std::string key = "\"data\": \"";
  for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
    at += key.size();
    const size_t end = json.find('"', at);
    if (end == std::string::npos) break;
    const std::string data = Base64Decode(std::string_view(json).substr(at, end - at));
    // The dictionary follows the data: up to the brace that closes it.
    const size_t open = json.find('{', end);
    size_t close = open;
    for (int depth = 0; close != std::string::npos && close < json.size(); ++close) {
      depth += json[close] == '{' ? 1 : json[close] == '}' ? -1 : 0;
      if (depth == 0) break;
    }
    const std::string dict = open == std::string::npos ? std::string() : json.substr(open, close - open);
    const auto has = [&](const char* name) { return dict.find(name) != std::string::npos; };
    if ((has("\"/Subtype\"") || has("\"/Length1\"")) && !has("\"/Metadata\"")) out.push_back(data);
    at = end;
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The corpus of every kind of file, and images larger than two copy pieces,
// plain and under RC4 of 40 and 128 bits (the pieces cross the cipher's
// running state), saved: qpdf finds nothing wrong, and every image, form
// and font program reads back the same bytes.
TEST_P(StreamCopy, EveryStreamComesThroughByteForByte) {
  const fs::path dir = vd::test::TestFolder();
  std::vector<CorpusFile> files = MakeCorpus(dir);
  const fs::path large = dir / "large-image.pdf";
  const std::string pixels = Noise(1280 * 2048);
  WriteAll(large, ImageFile(1280, 2048, "/Length " + std::to_string(pixels.size()), pixels));
  files.push_back({"large image", large, ""});
  struct Encrypted {
    const char* name;
    const char* encrypt;
    const char* password;
  };
  for (const Encrypted& e : {Encrypted{"large-rc4-40", "'' owner 40", ""},
                             Encrypted{"large-rc4-128", "user owner 128 --use-aes=n", "user"}}) {
    const fs::path path = dir / (std::string(e.name) + ".pdf");
    ASSERT_TRUE(sec_testing::QpdfEncrypt(large, e.encrypt, path));
    files.push_back({e.name, path, e.password});
  }
  for (const CorpusFile& file : files) {
    SCOPED_TRACE(file.name);
    const fs::path out = dir / (file.path.stem().string() + "-copied.pdf");
    fs::remove(out);
    PdfDocumentOwner doc;
    ASSERT_EQ(OpenAs(file.path, file.password, GetParam(), doc.get()), 0);
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out, file.password);
    const std::vector<std::string> before = CopiedStreams(file.path, file.password);
    if (file.name.rfind("large", 0) == 0) {
      EXPECT_EQ(before.size(), 1u);
    }
    EXPECT_TRUE(before == CopiedStreams(out, file.password));
  }
}

// An image whose /Length is damaged is copied from the file up to its
// "endstream": neither cut short nor carrying the file's tail.
TEST_P(StreamCopy, AnImageWithADamagedLengthIsCopiedUpToEndstream) {
  const fs::path dir = vd::test::TestFolder();
  const std::string data = Noise(64 * 48);
  // Past the end, too short, too long, negative, zero, missing.
  for (const char* length : {"/Length 999999", "/Length 5", "/Length 4000", "/Length -40", "/Length 0", ""}) {
    SCOPED_TRACE(length);
    const fs::path in = dir / "length.pdf";
    const fs::path out = dir / "length-saved.pdf";
    WriteAll(in, ImageFile(64, 48, length, data));
    fs::remove(out);
    PdfDocumentOwner doc;
    ASSERT_EQ(OpenAs(in, "", GetParam(), doc.get()), 0);
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out);
    const std::vector<std::string> streams = CopiedStreams(out);
    EXPECT_NE(std::find(streams.begin(), streams.end(), data), streams.end());
  }
}

// The source cut short after it was opened (the image's data runs past the
// new end): the save fails, the target keeps what it held and no temporary
// file is left.
TEST_P(StreamCopy, ASourceCutShortAfterOpenFailsTheSave) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "cut.pdf";
  const fs::path out = dir / "target.pdf";
  const std::string data = Noise(1280 * 2048);
  const std::string file = ImageFile(1280, 2048, "/Length " + std::to_string(data.size()), data);
  WriteAll(in, file);
  WriteAll(out, "what the target held");
  PdfDocumentOwner doc;
  ASSERT_EQ(OpenAs(in, "", GetParam(), doc.get()), 0);
  fs::resize_file(in, file.find(data) + data.size() / 2);
  EXPECT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), kPdfSaveSourceChanged);
  EXPECT_EQ(ReadAll(out), "what the target held");
  EXPECT_EQ(TemporaryFiles(dir), 0u);
  // Saved over itself, the cut file stays as it is too.
  const std::string cut = ReadAll(in);
  EXPECT_EQ(PdfDocSave(doc.get(), in.string(), kPdfSaveFull), kPdfSaveSourceChanged);
  EXPECT_EQ(ReadAll(in), cut);
  EXPECT_EQ(TemporaryFiles(dir), 0u);
}

}  // namespace
}  // namespace folvex
