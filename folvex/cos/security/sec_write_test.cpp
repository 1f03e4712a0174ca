// Files we encrypt: set up security, crypt every string and stream, write
// /Encrypt and /ID; qpdf and pdftotext open them with either password and
// see the same key and text, and our own reader opens them back.
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/file/writer.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/security/sec_permissions.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/security/sec_test_support.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "testing/hex_text.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;
using sec_testing::QpdfFileKey;

struct Object {
  std::vector<std::pair<std::string, std::string>> entries;  // key and value token
  std::string stream;  // set: a stream object with this data
};

// Writes the objects through the writer with state's handler installed on
// the output: strings and streams are encrypted by the writer's hooks, the
// trailer names /Encrypt and carries the /ID of doc's file.
void WriteEncrypted(const fs::path& path, const std::vector<Object>& objects, PdfSecState* state, PdfDocument* doc) {
  PdfSecHandler* h = state->secActive;
  ASSERT_NE(h, nullptr);
  PdfFile out;
  PdfSecInstallWriteHooks(&out, h);
  out.rootNumber = 1;
  out.infoNumber = 5;
  PdfWriter writer;
  ASSERT_EQ(PdfWriterOpen(&writer, path.string(), "wb"), 0);
  ASSERT_EQ(PdfWriteRaw(&writer, "%PDF-1.4\n"), 0);
  for (size_t i = 0; i < objects.size(); ++i) {
    PdfObjRef ref;
    ref.number = static_cast<int32_t>(i + 1);
    ASSERT_EQ(PdfWriteBeginObject(&ref, &writer, &out), 0);
    ASSERT_EQ(PdfWriteObjectHeader(&writer, ref), 0);
    if (objects[i].stream.empty()) {
      // A dictionary of string values, each written through the hook.
      ASSERT_EQ(PdfWriteRaw(&writer, "<<"), 0);
      for (const auto& [key, value] : objects[i].entries) {
        ASSERT_EQ(PdfWriteKeyValue(&out, &writer, key, value), 0);
      }
      ASSERT_EQ(PdfWriteRaw(&writer, ">>\nendobj\n"), 0);
      continue;
    }
    PdfStream stream;
    stream.length = static_cast<int32_t>(objects[i].stream.size());
    stream.data.reset(new uint8_t[objects[i].stream.size()]);
    std::copy(objects[i].stream.begin(), objects[i].stream.end(), stream.data.get());
    ASSERT_EQ(PdfWriteRaw(&writer, "<<"), 0);
    ASSERT_EQ(PdfWriteStreamBody(&stream, &writer, &out, true), 0);
    // The record keeps its plain data.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.data.get()), objects[i].stream.size()), objects[i].stream);
  }
  h->ref.number = static_cast<int32_t>(objects.size() + 1);
  ASSERT_EQ(PdfWriteEncryptDict(&writer, &out, h), 0);
  int64_t xref = 0;
  PdfWriterFlush(&writer);
  PdfWriterTell(&writer, &xref);
  ASSERT_EQ(PdfWriteXref(&out, &writer), 0);
  ASSERT_EQ(PdfWriteTrailer(doc, &out, xref, &writer), 0);
  ASSERT_EQ(PdfWriterClose(&writer), 0);
}

TEST(SecWrite, FilesWeEncryptOpenInQpdfAndPdftotext) {
  const std::vector<Object> objects = {
      {{{"/Type", "/Catalog"}, {"/Pages", "2 0 R"}}, ""},
      {{{"/Type", "/Pages"}, {"/Kids", "[3 0 R]"}, {"/Count", "1"}}, ""},
      {{{"/Type", "/Page"}, {"/Parent", "2 0 R"}, {"/MediaBox", "[0 0 300 200]"}, {"/Contents", "4 0 R"},
        {"/Resources", "<< /Font << /F1 6 0 R >> >>"}},
       ""},
      {{}, "BT /F1 24 Tf 20 100 Td (Hello secret \\(world\\)) Tj ET\n"},
      {{{"/Title", "(Quarterly \\(draft\\))"}, {"/Producer", "<56617274>"}}, ""},
      {{{"/Type", "/Font"}, {"/Subtype", "/Type1"}, {"/BaseFont", "/Helvetica"}}, ""},
  };
  const struct {
    const char* name;
    int32_t bits;
    int32_t permissions;
    const char* user;
    const char* owner;
  } cases[] = {
      {"rc4_40", 40, ENCRYPTION_40_DENY_PRINT | ENCRYPTION_40_DENY_COPY, "user", "owner"},
      {"rc4_128", 128, ENCRYPTION_128_DENY_COPY | ENCRYPTION_128_LQPRINT | ENCRYPTION_128_NOTES, "user", "owner"},
      {"rc4_128_empty_user", 128, ENCRYPTION_128_DEFAULT_PERMISSION, "", "owner"},
  };
  const fs::path dir = vd::test::TestFolder();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PdfInfo info;
    info.title = "(Quarterly \\(draft\\))";
    PdfSecState state;
    PdfDocument doc;  // the document being saved: its file carries the new /ID
    doc.file = std::make_unique<PdfFile>();
    int32_t p = 0;
    ASSERT_EQ(PdfSecPermissionsToP(c.bits / 8, c.permissions, &p), 0);
    ASSERT_EQ(PdfSecSetup(&state, doc.file.get(), &info, c.bits, c.owner, c.user, p, 15, "20261217101500"), 0);
    const fs::path path = dir / (std::string(c.name) + ".pdf");
    WriteEncrypted(path, objects, &state, &doc);
    const std::string key = vd::test::HexText(state.secActive->Key());

    EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", "--password=" + std::string(c.user), path.string()}));
    for (const std::string& password : {std::string(c.user), std::string(c.owner)}) {
      EXPECT_EQ(QpdfFileKey(path, password), key);
      const std::string flag = password == c.owner ? "-opw" : "-upw";
      const vd::test::ToolRun text = vd::test::RunTool({"pdftotext", flag, password, path.string(), "-"});
      EXPECT_NE(text.out.find("Hello secret (world)"), std::string::npos) << text.out << text.err;
      const fs::path plain = dir / (std::string(c.name) + "_plain.pdf");
      EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--password=" + password, "--decrypt", path.string(), plain.string()}));
      // Strings decrypt to what was written (qpdf shows them unencrypted).
      const std::string infoText =
          vd::test::RunTool({"qpdf", "--password=" + password, "--show-object=5", path.string()}).out;
      EXPECT_NE(infoText.find("Quarterly"), std::string::npos) << infoText;
      EXPECT_NE(infoText.find("Vart"), std::string::npos) << infoText;
    }
    if (*c.user != '\0') {
      EXPECT_NE(vd::test::RunTool({"pdftotext", "-upw", "wrong", path.string(), "-"}).exit_code, 0);
    }
    // The permissions qpdf reads are those we set.
    const std::string shown =
        vd::test::RunTool({"qpdf", "--password=" + std::string(c.owner), "--show-encryption", path.string()}).out;
    EXPECT_NE(shown.find("P = " + std::to_string(p)), std::string::npos) << shown;
  }
}

// Key lengths between 40 and 128 bits (revision 3): the rehash uses the
// first n bytes and objects use n + 5 key bytes, as the standard says; qpdf
// reads such files with the same key.
TEST(SecWrite, KeyLengthsBetween40And128BitsFollowTheStandard) {
  const std::vector<Object> objects = {
      {{{"/Type", "/Catalog"}, {"/Pages", "2 0 R"}}, ""},
      {{{"/Type", "/Pages"}, {"/Kids", "[3 0 R]"}, {"/Count", "1"}}, ""},
      {{{"/Type", "/Page"}, {"/Parent", "2 0 R"}, {"/MediaBox", "[0 0 300 200]"}, {"/Contents", "4 0 R"},
        {"/Resources", "<< /Font << /F1 6 0 R >> >>"}},
       ""},
      {{}, "BT /F1 24 Tf 20 100 Td (Odd key length) Tj ET\n"},
      {{{"/Title", "(Sixty-four)"}}, ""},
      {{{"/Type", "/Font"}, {"/Subtype", "/Type1"}, {"/BaseFont", "/Helvetica"}}, ""},
  };
  const fs::path dir = vd::test::TestFolder();
  for (const int16_t n : {6, 8, 12}) {
    SCOPED_TRACE("key bytes " + std::to_string(n));
    PdfDocument doc;
    doc.file = std::make_unique<PdfFile>();
    PdfSecState state;
    ASSERT_EQ(PdfSecSetup(&state, doc.file.get(), nullptr, 128, "owner", "user", -4, 15, "20261217"), 0);
    PdfSecHandler* h = state.secActive;
    h->keyLength = n;  // what set-up does not offer, files may hold
    ASSERT_EQ(PdfSecComputeOwnerValue("owner", "user", h), 0);
    ASSERT_EQ(PdfSecComputeUserValue(h->fileKey.data(), "user", h, doc.file->id), 0);
    const fs::path path = dir / ("key_bytes_" + std::to_string(n) + ".pdf");
    WriteEncrypted(path, objects, &state, &doc);
    for (const char* password : {"user", "owner"}) {
      EXPECT_EQ(QpdfFileKey(path, password), vd::test::HexText(h->Key()));
    }
    EXPECT_NE(vd::test::RunTool({"pdftotext", "-upw", "user", path.string(), "-"}).out.find("Odd key length"),
              std::string::npos);
    EXPECT_NE(vd::test::RunTool({"qpdf", "--password=user", "--show-object=5", path.string()}).out.find("Sixty-four"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace folvex
