// Files encrypted by qpdf open with the right password, give the file key
// qpdf reports and the stream bytes qpdf decodes; wrong passwords and
// security we do not handle are refused.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/document/info.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/security/sec_permissions.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/security/sec_test_support.h"
#include "folvex/cos/syntax/lexer.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "testing/hex_text.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;
using sec_testing::QpdfEncrypt;
using sec_testing::QpdfFileKey;

// A small two-page document with text in its content streams and an Info
// dictionary whose title holds characters that need escapes.
std::string PlainPdf() {
  // Object N stands at index N - 1. The two empty slots become the content streams 4 and 6 below,
  // once their text is known.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
      "",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>",
      "",
      "<< /Title (Report \\(draft\\) one) /Producer <48656c6c6f> >>",
  };
  auto stream = [](const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  std::string content1;
  for (int i = 0; i < 40; ++i) content1 += "BT /F1 12 Tf 10 " + std::to_string(10 + i * 4) + " Td (Line " + std::to_string(i) + ") Tj ET\n";
  objects[3] = stream(content1);
  objects[5] = stream("0 0 1 rg 10 10 50 50 re f\n");
  vd::test::PdfFileLayout layout;
  layout.header = "%PDF-1.4\n";
  // /Info points at the last object, whose escaped title decodes to "Report (draft) one", the text
  // the tests compare with.
  layout.trailerExtra = " /Info 7 0 R";
  return vd::test::MakePdfFile(objects, layout);
}

// Each test writes its own copy: CTest runs the tests of this program in
// parallel processes.
fs::path PlainFile() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "_" + test->name();
  // Parameterised tests have a slash in their suite and test names, which would be read as a
  // folder in the path.
  for (char& ch : name) {
    if (ch == '/') ch = '_';
  }
  const fs::path path = vd::test::TestFolder() / ("plain_" + name + ".pdf");
  std::ofstream(path, std::ios::binary) << PlainPdf();
  return path;
}

// An opened file: the file layer read and security applied.
struct Opened {
  // file.security points at a handler owned by security, so the two are kept side by side and live
  // equally long.
  PdfFile file;
  PdfSecState security;
  int status = 0;
};

// Takes the steps of an open one by one, without a PdfDocument, so that tests can reach the file
// and the security state. Each step runs only if the one before returned 0: the header offset and
// startxref feed the cross-reference reader, and the /Encrypt entry is known only after the chain
// is read.
int Open(const fs::path& path, const std::string& password, Opened* out, bool emptyOnly = false) {
  PdfFile& f = out->file;
  int s = f.input.Open(path.string());
  int64_t header = 0, startxref = 0;
  float version = 0;
  if (s == 0) s = PdfFileCheckHeader(f.input, &header, &version);
  if (s == 0) s = PdfFileFindStartXref(f.input, &startxref);
  if (s == 0) s = PdfXrefInit(&f, startxref, header);
  if (s == 0) s = PdfXrefReadChain(&f);
  if (s == 0) s = PdfSecOpen(&f, &out->security, password, emptyOnly);
  out->status = s;
  return s;
}

// Object N's stream data decrypted and decoded; nullopt when N is no stream.
std::optional<std::string> DecodedStream(PdfFile* file, int32_t number) {
  std::string text;
  // A successful load has to be matched by the PdfObjPop below; a failed one is not popped.
  if (PdfObjLoad(file, number, &text) != 0) return std::nullopt;
  std::optional<std::string> result;
  size_t n = 0;
  // A dictionary with /Length is taken for a stream, and PdfStreamRead settles it. The /Encrypt
  // dictionary has a /Length too, so the walk over a file's objects steps over it.
  if (text.rfind("<<", 0) == 0 && PdfLexFindKeyValue(text.data(), text.data() + text.size(), "/Length", &n)) {
    PdfStream stream;
    if (PdfStreamRead(&stream, text, file, true) == 0) {  // decrypted by the file's hook
      PdfDecoded decoded;
      PdfFilterDecode(&stream, &decoded);
      // Copied before PdfFilterRelease, which gives the decoded buffer back.
      result = std::string(reinterpret_cast<const char*>(decoded.data()), decoded.size());
      PdfFilterRelease(&stream, &decoded);
    }
  }
  PdfObjPop(file);
  return result;
}

struct Case {
  const char* name;
  // The arguments begin with the user password, the owner password and the key bits; user and
  // owner below repeat the passwords and must agree with them.
  const char* qpdfArgs;  // after --encrypt
  std::string user, owner;
  int revision;
};

// The table covers revisions 2 to 4 with both passwords, one of them, or limited permissions. An
// empty owner means that the user password serves as both.
const Case kCases[] = {
    {"r2_40bit_both", "u1 o1 40", "u1", "o1", 2},
    {"r2_40bit_owner_only", "'' o2 40", "", "o2", 2},
    {"r2_40bit_restricted", "u3 o3 40 --print=n --modify=n --extract=n", "u3", "o3", 2},
    {"r3_128bit_both", "u4 o4 128 --use-aes=n", "u4", "o4", 3},
    {"r3_128bit_user_only", "u5 '' 128 --use-aes=n", "u5", "", 3},
    {"r3_128bit_restricted", "u6 o6 128 --use-aes=n --print=low --modify=annotate --extract=n", "u6", "o6", 3},
    {"r4_v2_filter", "u7 o7 128 --use-aes=n --force-V4", "u7", "o7", 4},
    {"r4_v2_filter_owner_only", "'' o8 128 --use-aes=n --force-V4", "", "o8", 4},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class QpdfEncrypted : public ::testing::TestWithParam<Case> {};

// Opens each file with no password, a wrong one, the user's and the owner's, and takes qpdf as the
// reference for the file key and the decoded streams.
TEST_P(QpdfEncrypted, OpensWithEachPasswordAndMatchesQpdf) {
  const Case& c = GetParam();
  const fs::path plain = PlainFile();
  const fs::path path = vd::test::TestFolder() / (std::string(c.name) + ".pdf");
  ASSERT_TRUE(QpdfEncrypt(plain, c.qpdfArgs, path)) << c.name;

  // Empty password: opens only when there is no user password.
  {
    Opened o;
    const int s = Open(path, "", &o, true);
    EXPECT_EQ(s, c.user.empty() ? 0 : kPdfSecPasswordNeeded) << c.name;
    if (s != 0) {
      EXPECT_EQ(o.file.security, nullptr);
    }
  }
  // A wrong password, never the key of a right one.
  {
    Opened o;
    // Without a user password, "wrong" still opens the file, since the empty password does; the
    // open must then return 0 and not report the wrong one.
    EXPECT_EQ(Open(path, "wrong", &o), c.user.empty() ? 0 : kPdfSecWrongPassword) << c.name;
  }
  const std::string userName = c.user.empty() ? "" : c.user;
  // qpdf uses the user password as the owner password when none is given: for r3_128bit_user_only
  // both names are "u5".
  const std::string ownerName = c.owner.empty() ? c.user : c.owner;
  // Both passwords must lead to this one key, although qpdf is asked with the user password alone.
  const std::string qpdfKey = QpdfFileKey(path, userName);
  ASSERT_FALSE(qpdfKey.empty());

  for (const std::string& password : {userName, ownerName}) {
    Opened o;
    ASSERT_EQ(Open(path, password, &o), 0) << c.name << " with a password of " << password.size() << " bytes";
    PdfSecHandler* h = o.security.secRead.get();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->revision, c.revision);
    EXPECT_EQ(vd::test::HexText(h->Key()), qpdfKey) << c.name;
    // Owner rights are expected when the password is the owner's and not also the user's. "u5"
    // serves as both, and the user check wins, so 0 is expected; "o2" beside an empty user
    // password gives 1.
    const bool owner = password == ownerName && !(password == userName && !c.user.empty());
    EXPECT_EQ(h->ownerAuthority, owner ? 1 : 0) << c.name;
    if (h->ownerAuthority == 1) {
      // The user password recovered from the owner password opens the file too.
      std::array<uint8_t, 16> before = h->fileKey;
      EXPECT_EQ(PdfSecCheckUserPassword(&o.file, h, h->userPassword.View()), 0);
      EXPECT_EQ(h->fileKey, before);
    }

    // Every stream decrypts and decodes to what qpdf gives.
    int streams = 0;
    // Object 0 is the head of the free list, so the walk starts at 1; size is one past the highest
    // number.
    for (int32_t n = 1; n < o.file.size; ++n) {
      if (n == h->ref.number) continue;  // the /Encrypt dictionary itself
      const std::optional<std::string> ours = DecodedStream(&o.file, n);
      if (!ours) continue;
      ++streams;
      const std::string theirs = vd::test::RunTool({"qpdf", "--password=" + password, "--show-object=" + std::to_string(n),
                                                    "--filtered-stream-data", path.string()})
                                     .out;
      EXPECT_EQ(*ours, theirs) << c.name << " object " << n;
    }
    // The two content streams are the least to expect; without this a reader that found no streams
    // would pass.
    EXPECT_GE(streams, 2) << c.name;

    // Strings of the Info dictionary decrypt with that object's key.
    std::string info;
    // Loading makes this the current object, whose number goes into the string key, so the title
    // is decrypted before PdfObjPop.
    ASSERT_EQ(PdfObjLoad(&o.file, o.file.infoNumber, &info), 0);
    std::string title;
    ASSERT_TRUE(PdfLexFindKeyValueDup(info.data(), info.data() + info.size(), "/Title", &title));
    ASSERT_EQ(PdfSecDecryptString(&o.file, &title), 0);
    std::string bytes;
    PdfDecodeStringBytes(title, &bytes);
    EXPECT_EQ(bytes, "Report (draft) one") << c.name;
    PdfObjPop(&o.file);
  }
}

INSTANTIATE_TEST_SUITE_P(Security, QpdfEncrypted, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Goes through PdfDocOpen with PdfSecDocumentOpen as its security step, so the title and the pages
// have to come out right from the open itself.
TEST(QpdfEncryptedDocument, TheDocumentOpenTakesPasswordsAndDecrypts) {
  const fs::path plain = PlainFile();
  const struct {
    const char* name;
    const char* args;
    const char* password;
    bool emptyOnly;
    int status;
    const char* extra = "";  // further qpdf options
  } cases[] = {
      {"doc_r3", "u o 128 --use-aes=n", "u", false, 0},
      {"doc_r3", "u o 128 --use-aes=n", "o", false, 0},
      {"doc_r3", "u o 128 --use-aes=n", "x", false, kPdfSecWrongPassword},
      {"doc_r3", "u o 128 --use-aes=n", "u", true, kPdfSecPasswordNeeded},
      {"doc_r2_empty_user", "'' o 40", "", true, 0},
      {"doc_r4", "u o 128 --use-aes=n --force-V4", "o", false, 0},
      {"doc_aes", "u o 128 --use-aes=y", "u", false, kPdfSecUnsupported},
      // Objects inside object streams: decrypted once, with their stream.
      {"doc_objstm", "u o 128 --use-aes=n", "u", false, 0, "--object-streams=generate"},
      {"doc_objstm_40", "u o 40", "o", false, 0, "--object-streams=generate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with " + c.password);
    const fs::path path = vd::test::TestFolder() / (std::string(c.name) + ".pdf");
    // Cases with the same name encrypt to the same path again, each replacing the file before it.
    ASSERT_TRUE(QpdfEncrypt(plain, c.args, path, c.extra));
    PdfDocumentOwner doc;
    ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), c.password, c.emptyOnly, PdfSecDocumentOpen), c.status);
    if (c.status != 0) {
      EXPECT_EQ(doc->file, nullptr);
      EXPECT_EQ(doc->security, nullptr);
      continue;
    }
    EXPECT_EQ(PdfDocGetPageCount(doc.get()), 2);
    ASSERT_TRUE(doc->info && doc->info->title);
    std::string title;
    PdfDecodeStringBytes(*doc->info->title, &title);
    EXPECT_EQ(title, "Report (draft) one");  // decrypted by the open
    ASSERT_NE(doc->security, nullptr);
    // After the open the active handler is the one the file reads with, and encryptOnSave notes
    // that a save is to stay encrypted.
    EXPECT_EQ(doc->security->secActive, doc->file->security);
    EXPECT_EQ(doc->security->encryptOnSave, 1);
    // Streams read through the file layer come out decrypted.
    const PdfPage& page = *doc->catalog->pages.items[0];
    int32_t contents = 0;
    // The object number is looked up in the page's dictionary because qpdf may number objects
    // anew.
    ASSERT_TRUE(PdfLexIsReference(
        PdfLexFindKeyValue(page.dictText.data(), page.dictText.data() + page.dictText.size(), "/Contents", nullptr),
        page.dictText.data() + page.dictText.size(), &contents));
    const std::optional<std::string> data = DecodedStream(doc->file.get(), contents);
    ASSERT_TRUE(data.has_value());
    EXPECT_NE(data->find("(Line 39) Tj"), std::string::npos);
  }
}

// Writes a document with an XMP stream and encrypts it twice, once with the metadata left in
// clear. The same bytes have to come back both times, so decrypting clear metadata by mistake
// fails as much as not decrypting the encrypted copy.
TEST(QpdfEncryptedDocument, MetadataLeftInClearIsReadAsIs) {
  const std::string xml = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  const std::string pdf = [&] {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
        "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xml.size()) + " >>\nstream\n" + xml +
            "\nendstream",
    };
    std::string out = "%PDF-1.6\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 5\n0000000000 65535 f \n";
    for (const size_t o : offsets) {
      char line[32];
      // An entry is exactly 20 bytes: 10 digits, a space, 5 digits, a space, "n", a space and a
      // newline.
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
      out += line;
    }
    return out + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  }();
  const fs::path plain = vd::test::TestFolder() / "metadata_plain.pdf";
  std::ofstream(plain, std::ios::binary) << pdf;
  for (const bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "metadata in clear" : "metadata encrypted");
    const fs::path path = vd::test::TestFolder() / (clear ? "metadata_clear.pdf" : "metadata_encrypted.pdf");
    ASSERT_TRUE(QpdfEncrypt(plain, clear ? "u o 128 --use-aes=n --force-V4 --cleartext-metadata" : "u o 128 --use-aes=n --force-V4",
                            path, "--object-streams=disable"));
    PdfDocumentOwner doc;
    ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), "u", false, PdfSecDocumentOpen), 0);
    // /EncryptMetadata false reads as 0; 2 means that neither true nor false was read.
    EXPECT_EQ(doc->security->secRead->encryptMetadata, clear ? 0 : 2);
    int32_t metadata = 0;
    const std::string& catalog = doc->catalog->dictText;
    ASSERT_TRUE(PdfLexIsReference(
        PdfLexFindKeyValue(catalog.data(), catalog.data() + catalog.size(), "/Metadata", nullptr),
        catalog.data() + catalog.size(), &metadata));
    const std::optional<std::string> data = DecodedStream(doc->file.get(), metadata);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, xml);
  }
}

TEST(QpdfEncryptedSetup, ChangedSecurityIsACopyAndRemovingItRestoresTheFilesOwn) {
  const fs::path plain = PlainFile();
  const fs::path path = vd::test::TestFolder() / "setup.pdf";
  ASSERT_TRUE(QpdfEncrypt(plain, "us ow 128 --use-aes=n", path));
  // With user rights nothing may change.
  {
    Opened o;
    ASSERT_EQ(Open(path, "us", &o), 0);
    EXPECT_EQ(PdfSecSetup(&o.security, &o.file, nullptr, 40, "a", "b", -4, 15), kPdfSecOwnerNeeded);
    EXPECT_EQ(PdfSecRemove(&o.security), kPdfSecRemoveNeedsOwner);
    // The user password is no owner password, so the rights stay as they were; "ow" then raises
    // them on the same open file without opening it again.
    EXPECT_EQ(PdfSecChangeOwnerAuthority(&o.security, &o.file, "us"), kPdfSecWrongOwnerPassword);
    EXPECT_EQ(PdfSecChangeOwnerAuthority(&o.security, &o.file, "ow"), 0);
    EXPECT_EQ(o.security.secRead->ownerAuthority, 1);
  }
  Opened o;
  ASSERT_EQ(Open(path, "ow", &o), 0);
  PdfSecHandler* read = o.security.secRead.get();
  const std::array<uint8_t, 16> readKey = read->fileKey;
  const std::string readId(o.file.id[0].View());
  // Changing only the permissions keeps the passwords read from the file.
  ASSERT_EQ(PdfSecSetup(&o.security, &o.file, nullptr, 128, "", "", -3904, 9, "20261217"), 0);
  PdfSecHandler* active = o.security.secActive;
  ASSERT_NE(active, read);
  // /P goes into the key computation, so new permissions need a new key; the handler read from the
  // file has to keep -4 and its own key, or the file's streams would no longer decrypt.
  EXPECT_EQ(active->permissionsP, -3904);
  EXPECT_EQ(read->permissionsP, -4);
  EXPECT_EQ(read->fileKey, readKey);  // the file is still read with its own key
  // The first /ID string goes into the key as well, so it may not change while the file is still
  // read.
  EXPECT_EQ(std::string(o.file.id[0].View()), readId);  // the first /ID string stays
  // Empty passwords were passed to PdfSecSetup, yet "ow" and "us" must open the new handler too.
  EXPECT_EQ(PdfSecCheckOwnerPassword(&o.file, active, "ow"), 0);
  EXPECT_EQ(PdfSecCheckUserPassword(&o.file, active, "us"), 0);
  EXPECT_EQ(PdfSecRemove(&o.security), 0);
  // Removal puts the file's own handler back, since the input stays encrypted, and turns
  // encryption off for the save.
  EXPECT_EQ(o.security.secActive, read);
  EXPECT_EQ(o.security.encryptOnSave, 0);
}

TEST(QpdfEncryptedDocument, PermissionsOfTheFileGovernChangesWithUserRights) {
  const fs::path plain = PlainFile();
  const struct {
    const char* name;
    const char* args;
    int32_t permissions;  // the permission words /P stands for
  } cases[] = {
      {"perm_40_no_modify", "u o 40 --modify=n", ENCRYPTION_40_DENY_EDIT},
      {"perm_40_all", "u o 40", ENCRYPTION_40_DEFAULT_PERMISSION},
      {"perm_128_none", "u o 128 --use-aes=n --modify=none", ENCRYPTION_128_DENY_EDIT | ENCRYPTION_128_PRINT},
      {"perm_128_assembly", "u o 128 --use-aes=n --modify=assembly", ENCRYPTION_128_ASSEMBLY | ENCRYPTION_128_PRINT},
      // /P -4 reads as -1028 at 128 bits (bit 11 clear), which is "edit".
      {"perm_128_all", "u o 128 --use-aes=n", ENCRYPTION_128_EDIT | ENCRYPTION_128_PRINT},
      {"perm_v4_none", "u o 128 --use-aes=n --force-V4 --modify=none", ENCRYPTION_128_DENY_EDIT | ENCRYPTION_128_PRINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = vd::test::TestFolder() / (std::string(c.name) + ".pdf");
    ASSERT_TRUE(QpdfEncrypt(plain, c.args, path));
    // A title change is expected to be refused when the word has the 40-bit deny-edit bit or one
    // of the bits in 0xF00.
    const bool forbidden = (c.permissions & (ENCRYPTION_40_DENY_EDIT | 0xF00)) != 0;
    for (const char* password : {"u", "o"}) {
      SCOPED_TRACE(password);
      PdfDocumentOwner doc;
      ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), password, false, PdfSecDocumentOpen), 0);
      ASSERT_NE(doc->security, nullptr);
      EXPECT_EQ(doc->security->secActive->comPermissions, c.permissions);
      const bool refused = forbidden && password == std::string("u");
      EXPECT_EQ(PdfInfoSet(doc.get(), "Title", u"Changed"), refused ? kPdfSecOwnerNeeded : 0);
      std::string title;
      PdfDecodeStringBytes(*doc->info->title, &title);
      if (refused) {
        EXPECT_EQ(title, "Report (draft) one");  // the old value stays
        // Owner rights lift the refusal.
        ASSERT_EQ(PdfSecChangeOwnerAuthority(doc->security.get(), doc->file.get(), "o"), 0);
        EXPECT_EQ(PdfInfoSet(doc.get(), "Title", u"Changed"), 0);
      }
    }
  }
}

TEST(QpdfEncryptedDocument, KeyLengthOnlyInTheCryptFilter) {
  // qpdf's /V 4 files carry /Length at the top and in /StdCF (in bytes);
  // with the top one blanked out the crypt filter's length is the key's
  // (128 bits when it gives none).
  const fs::path plain = PlainFile();
  const fs::path made = vd::test::TestFolder() / "v4_lengths.pdf";
  ASSERT_TRUE(QpdfEncrypt(plain, "u o 128 --use-aes=n --force-V4", made));
  std::ifstream in(made, std::ios::binary);
  const std::string original((std::istreambuf_iterator<char>(in)), {});
  const std::string top = "/Filter /Standard /Length 128 ";
  ASSERT_NE(original.find(top), std::string::npos);
  const struct {
    const char* name;
    std::string cfLength;  // replaces "/Length 16 >>" inside /StdCF (same size)
    int status;
  } cases[] = {
      {"cf_bytes", "/Length 16 >>", 0},
      {"cf_bits", "/Length 128>>", 0},
      {"cf_default", "           >>", 0},
      {"cf_odd", "/Length 99 >>", kPdfSecFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string pdf = original;
    // "/Filter /Standard" has 17 characters, and blanks fill up the other 13 of 30. The file keeps
    // its size, so the offsets in the cross-reference table stay right.
    pdf.replace(pdf.find(top), top.size(), "/Filter /Standard" + std::string(top.size() - 17, ' '));
    const size_t cf = pdf.find("/Length 16 >>");
    ASSERT_NE(cf, std::string::npos);
    // Each replacement is 13 characters for the same reason.
    pdf.replace(cf, c.cfLength.size(), c.cfLength);
    const fs::path path = vd::test::TestFolder() / (std::string(c.name) + ".pdf");
    std::ofstream(path, std::ios::binary) << pdf;
    for (const char* password : {"u", "o"}) {
      PdfDocumentOwner doc;
      ASSERT_EQ(PdfDocOpen(doc.get(), path.string(), password, false, PdfSecDocumentOpen), c.status) << password;
      if (c.status != 0) continue;
      // 16 is taken as bytes, 128 as bits, and an absent length as 128 bits, so the key is 16
      // bytes in each. 99 is too large for bytes and not a multiple of 8, so cf_odd fails.
      EXPECT_EQ(doc->security->secRead->keyLength, 16);
      std::string title;
      PdfDecodeStringBytes(*doc->info->title, &title);
      EXPECT_EQ(title, "Report (draft) one");
    }
  }
}

// Both files are refused by their /Encrypt dictionary: the reader takes "/V2" as the cipher of a
// filter, and the AES ones name another.
TEST(QpdfEncryptedRefused, AesAndNewerRevisionsGive9015) {
  const fs::path plain = PlainFile();
  const struct {
    const char* name;
    const char* args;
  } cases[] = {
      {"aes128", "u o 128 --use-aes=y"},
      {"aes256", "u o 256"},
  };
  for (const auto& c : cases) {
    const fs::path path = vd::test::TestFolder() / (std::string(c.name) + ".pdf");
    ASSERT_TRUE(QpdfEncrypt(plain, c.args, path)) << c.name;
    // The answer has to be the same whichever password is given, right ones included, as the
    // cipher and not the password is the obstacle.
    for (const char* password : {"", "u", "o"}) {
      Opened o;
      EXPECT_EQ(Open(path, password, &o), kPdfSecUnsupported) << c.name;
      EXPECT_EQ(o.file.security, nullptr);
    }
  }
}

}  // namespace
}  // namespace folvex
