// Reading /Encrypt dictionaries (good and hostile), passwords against values
// made by the handler itself, and security set-up and removal.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <string>

#include "folvex/cos/document/document.h"
#include "folvex/cos/file/writer.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/security/sec_permissions.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/status.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

// Exercises the security handler from parsing to removal. The SecEncryptDict tests feed dictionary
// text to the reader and check the resulting record or the refusal. The SecPasswords tests let
// MadeHandler compute /O and /U from known passwords and then authenticate against them, so they
// prove that the two directions agree, not that they match another program's output. The SecSetup
// tests go through PdfSecState and check who may change or remove the security.
const std::string k32(32, 'A');
// 62 + 2 digits make 64, or 32 bytes: 31 times 0x44 and a closing 0x41.
const std::string kHex32 = "<" + std::string(62, '4') + "41>";  // 32 bytes written in hexadecimal

// The default /O and /U have the right length but come from no password, which is enough for tests
// of parsing. They are parameters so that a test can pass another length or notation.
std::string Dict(const std::string& extra, const std::string& o = "(" + k32 + ")",
                 const std::string& u = "(" + k32 + ")") {
  return "<< /Filter /Standard /O " + o + " /U " + u + " /P -4 " + extra + " >>";
}

// /Length counts bits and keyLength bytes, so 64 is expected as 8. Revision 2 ignores /Length, and
// encryptMetadata stays 2 unless the dictionary gives the entry.
TEST(SecEncryptDict, ValuesAndDefaults) {
  const struct {
    const char* name;
    std::string dict;
    int16_t keyLength;
    int32_t revision;
    int32_t encryptMetadata;
  } cases[] = {
      {"no length gives 40 bits", Dict("/V 1 /R 2"), 5, 2, 2},
      {"revision 2 keys are always 40 bits", Dict("/V 1 /R 2 /Length 128"), 5, 2, 2},
      {"length 128", Dict("/V 2 /R 3 /Length 128"), 16, 3, 2},
      {"length 64", Dict("/V 2 /R 3 /Length 64"), 8, 3, 2},
      {"length by reference-free integer", Dict("/V 2 /R 3 /Length 40"), 5, 3, 2},
      {"V2 crypt filter",
       Dict("/V 4 /R 4 /Length 128 /CF << /StdCF << /AuthEvent /DocOpen /CFM /V2 /Length 16 >> >> /StmF /StdCF "
            "/StrF /StdCF /EncryptMetadata false"),
       16, 4, 0},
  };
  for (const auto& c : cases) {
    // A fresh pointer for each case is needed: the reader does nothing when the pointer already
    // holds a handler, and a reused one would show the previous case's values.
    std::unique_ptr<PdfSecHandler> h;
    ASSERT_EQ(PdfSecReadEncryptDict(&h, c.dict, nullptr), 0) << c.name;
    EXPECT_EQ(h->keyLength, c.keyLength) << c.name;
    EXPECT_EQ(h->revision, c.revision) << c.name;
    EXPECT_EQ(h->encryptMetadata, c.encryptMetadata) << c.name;
    EXPECT_EQ(h->permissionsP, -4);
  }
}

TEST(SecEncryptDict, OAndUAsHexOrEscapedLiteralGiveTheSameBytes) {
  std::string raw;
  // The bytes run from 3 to 251 in steps of 8, so both control bytes and bytes above 127 are
  // covered.
  for (int i = 0; i < 32; ++i) raw.push_back(static_cast<char>(i * 8 + 3));
  std::string hex = "<";
  std::string literal = "(";
  for (const char ch : raw) {
    char buf[8];
    // Without the cast a negative char would be widened with its sign and print as eight digits.
    // Byte 251 gives FB here and \373 in the literal below.
    std::snprintf(buf, sizeof buf, "%02X", static_cast<uint8_t>(ch));
    hex += buf;
    std::snprintf(buf, sizeof buf, "\\%03o", static_cast<uint8_t>(ch));
    literal += buf;
  }
  hex += ">";
  literal += ")";
  std::unique_ptr<PdfSecHandler> a, b;
  ASSERT_EQ(PdfSecReadEncryptDict(&a, Dict("/V 1 /R 2", hex, hex), nullptr), 0);
  ASSERT_EQ(PdfSecReadEncryptDict(&b, Dict("/V 1 /R 2", literal, literal), nullptr), 0);
  EXPECT_EQ(a->ownerValue.View(), raw);
  EXPECT_EQ(b->ownerValue.View(), raw);
  EXPECT_EQ(b->userValue.View(), raw);
}

// The lengths fail for different reasons: 44 lies in range but is no whole number of bytes, 32 is
// whole but under 40 bits, and the huge one does not fit in 64 bits, so it must not wrap round to
// an acceptable value. Text that yields no dictionary at all gives kPdfNoMemory, while a
// dictionary with an unhandled filter, revision or method gives kPdfSecUnsupported.
TEST(SecEncryptDict, HostileAndUnsupportedDictionariesAreRefused) {
  const std::string short31 = "(" + std::string(31, 'A') + ")";
  const std::string long33 = "(" + std::string(33, 'A') + ")";
  const struct {
    const char* name;
    std::string dict;
    int status;
  } cases[] = {
      {"length 256", Dict("/V 2 /R 3 /Length 256"), kPdfSecFailed},
      {"length not a multiple of 8", Dict("/V 2 /R 3 /Length 44"), kPdfSecFailed},
      {"length 32", Dict("/V 2 /R 3 /Length 32"), kPdfSecFailed},
      {"length negative", Dict("/V 2 /R 3 /Length -128"), kPdfSecFailed},
      {"length huge", Dict("/V 2 /R 3 /Length 99999999999999999999"), kPdfSecFailed},
      {"O shorter than 32", Dict("/V 2 /R 3 /Length 128", short31), kPdfSecFailed},
      {"U shorter than 32", Dict("/V 1 /R 2", "(" + k32 + ")", short31), kPdfSecFailed},
      {"O longer than 32", Dict("/V 1 /R 2", long33), kPdfSecFailed},
      {"U missing", "<< /Filter /Standard /O (" + k32 + ") /P -4 /V 1 /R 2 >>", kPdfSecFailed},
      {"revision 7", Dict("/V 5 /R 7"), kPdfSecUnsupported},
      {"revision 6", Dict("/V 5 /R 6 /Length 256"), kPdfSecFailed},
      {"revision missing", Dict("/V 1"), kPdfSecUnsupported},
      {"another filter", "<< /Filter /Other /V 1 /R 2 >>", kPdfSecUnsupported},
      {"identity streams", Dict("/V 4 /R 4 /StmF /Identity /StrF /StdCF"), kPdfSecUnsupported},
      {"AES crypt filter", Dict("/V 4 /R 4 /CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF /StrF /StdCF"),
       kPdfSecUnsupported},
      {"crypt filter without a method", Dict("/V 4 /R 4 /CF << /StdCF << /Length 16 >> >> /StmF /StdCF /StrF /StdCF"),
       kPdfSecUnsupported},
      {"V4 without StmF", Dict("/V 4 /R 4 /CF << /StdCF << /CFM /V2 >> >>"), kPdfSecUnsupported},
      {"not a dictionary", "[1 2 3]", kPdfNoMemory},
      {"cut short", "<< /Filter /Standard /O (AAAA", kPdfSecUnsupported},
      {"object number without a file", "12 0 R", kPdfNoMemory},
      {"empty", "", kPdfNoMemory},
  };
  for (const auto& c : cases) {
    std::unique_ptr<PdfSecHandler> h;
    PdfFile file;
    // rfind with position 0 tests for a prefix. Only the "12 0 R" case runs without a file, to
    // show that a reference with nothing to read it from is refused.
    const int status = PdfSecReadEncryptDict(&h, c.dict, c.dict.rfind("12", 0) == 0 ? nullptr : &file);
    EXPECT_EQ(status, c.status) << c.name;
    // A refusal must leave no half-filled handler behind, neither with the caller nor in the file.
    EXPECT_EQ(h, nullptr) << c.name;
    EXPECT_EQ(file.security, nullptr) << c.name;
  }
}

TEST(SecEncryptDict, MutatedDictionariesNeverOverrun) {
  // Every byte of good dictionaries replaced, dropped or cut in turn: each
  // read either gives a handler whose values are in range or refuses.
  const std::string seeds[] = {
      Dict("/V 2 /R 3 /Length 128"),
      Dict("/V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /V2 /Length 16 >> >> /StmF /StdCF /StrF /StdCF"),
      Dict("/V 1 /R 2", kHex32, kHex32),
  };
  // Digits alter lengths and revisions; the others open, close or escape tokens, where a parser is
  // most likely to lose its place.
  const char replacements[] = {'0', '9', '(', ')', '<', '>', '/', '\\', ' ', '['};
  for (const std::string& seed : seeds) {
    for (size_t i = 0; i < seed.size(); ++i) {
      // Position i gives twelve variants: the first i bytes alone, the seed without byte i, and
      // ten replacements. With i = 0 the first of them is the empty string.
      std::vector<std::string> variants = {seed.substr(0, i), seed.substr(0, i) + seed.substr(i + 1)};
      for (const char r : replacements) variants.push_back(seed.substr(0, i) + r + seed.substr(i + 1));
      for (const std::string& v : variants) {
        std::unique_ptr<PdfSecHandler> h;
        PdfFile file;
        // Either result is allowed, since some replacements put back the same byte or touch only a
        // value of /O or /U. What matters is that success and a handler go together.
        if (PdfSecReadEncryptDict(&h, v, &file) != 0) {
          EXPECT_EQ(h, nullptr);
          continue;
        }
        ASSERT_NE(h, nullptr);
        // The bounds matter because Key() makes a span of keyLength bytes over the 16-byte
        // fileKey.
        EXPECT_GE(h->keyLength, 5) << v;
        EXPECT_LE(h->keyLength, 16) << v;
        EXPECT_EQ(h->ownerValue.length, 32u) << v;
        EXPECT_EQ(h->userValue.length, 32u) << v;
        // Runs the key derivation on the mutated values as well. The /O and /U bytes were not made
        // from a password, so the empty one must not open them.
        EXPECT_EQ(PdfSecTryEmptyPassword(&file, h.get()), kPdfSecPasswordNeeded) << v;
      }
    }
  }
}

TEST(SecEncryptDict, WrittenDictionaryReadsBackTheSame) {
  std::string raw;
  // The sequence includes bytes that need care in a literal string: i = 0 gives a zero byte, and i
  // = 8 gives 296 % 256 = 40, an opening parenthesis.
  for (int i = 0; i < 32; ++i) raw.push_back(static_cast<char>(i * 37 % 256));  // parentheses, backslash, CR
  std::string hex = "<";
  for (const char ch : raw) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", static_cast<uint8_t>(ch));
    hex += buf;
  }
  hex += ">";
  std::unique_ptr<PdfSecHandler> h;
  ASSERT_EQ(PdfSecReadEncryptDict(&h,
                                  Dict("/V 4 /R 4 /Length 128 /CF << /StdCF << /Type /CryptFilter /AuthEvent /DocOpen "
                                       "/CFM /V2 /Length 16 >> >> /StmF /StdCF /StrF /StdCF /EncryptMetadata false",
                                       hex, hex),
                                  nullptr),
            0);
  // An inline dictionary brings no object number, and the writer takes the number from ref, hence
  // the "7 0 obj" expected below.
  h->ref.number = 7;
  const auto path = vd::test::TestPath("sec_encrypt_dict_written.txt");
  PdfFile out;
  PdfWriter writer;
  ASSERT_EQ(PdfWriterOpen(&writer, path.string(), "wb"), 0);
  EXPECT_EQ(PdfWriteEncryptDict(&writer, &out, h.get()), 0);  // not an encrypted output: nothing
  out.encryptOutput = 1;
  ASSERT_EQ(PdfWriteEncryptDict(&writer, &out, h.get()), 0);
  // The writer must be closed before the file is read back, so that all output has reached it.
  ASSERT_EQ(PdfWriterClose(&writer), 0);
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(text.rfind("7 0 obj", 0), 0u) << text;
  // Cuts out the dictionary between the object header and the last "endobj". The reader gets it
  // inline, because without a file it could not follow a reference.
  const size_t open = text.find("<<");
  const size_t close = text.rfind("endobj");
  ASSERT_NE(close, std::string::npos);
  std::unique_ptr<PdfSecHandler> back;
  ASSERT_EQ(PdfSecReadEncryptDict(&back, text.substr(open, close - open), nullptr), 0) << text;
  EXPECT_EQ(back->ownerValue.View(), raw);
  EXPECT_EQ(back->userValue.View(), raw);
  EXPECT_EQ(back->revision, 4);
  EXPECT_EQ(back->version, 4);
  EXPECT_EQ(back->keyLength, 16);
  EXPECT_EQ(back->permissionsP, -4);
  EXPECT_EQ(back->encryptMetadata, 0);
  ASSERT_EQ(back->cryptFilters.size(), 1u);
  const PdfCryptFilter& f = back->cryptFilters[0];
  EXPECT_EQ(f.name, "/StdCF");
  EXPECT_EQ(f.method, PdfCryptFilter::kMethodV2);
  EXPECT_EQ(f.length, 16);
  // All four flags show that each entry of the source filter was written and found again, rather
  // than filled in from the defaults of PdfCryptFilter.
  EXPECT_EQ(f.flags, PdfCryptFilter::kSawType | PdfCryptFilter::kSawMethod | PdfCryptFilter::kSawLength |
                         PdfCryptFilter::kSawAuthEvent);
  EXPECT_EQ(back->stmF, "/StdCF");
}

// A handler set up from two passwords, with the values the handler makes.
std::unique_ptr<PdfSecHandler> MadeHandler(int32_t revision, int16_t keyLength, const std::string& user,
                                           const std::string& owner, const PdfBytes* id) {
  auto h = PdfSecNew();
  // Revision, key length and permissions must be set before the two calls below, which derive
  // their values from them.
  h->revision = revision;
  h->version = revision == 2 ? 1 : 2;
  h->keyLength = keyLength;
  h->permissionsP = -3904;
  // The owner value comes first because the file key is hashed from it; in the other order /U
  // would belong to a different key and no password would open.
  EXPECT_EQ(PdfSecComputeOwnerValue(owner, user, h.get()), 0);
  // The handler's own fileKey serves as the output, so the returned record already holds the key
  // that authentication should find.
  EXPECT_EQ(PdfSecComputeUserValue(h->fileKey.data(), user, h.get(), id), 0);
  return h;
}

TEST(SecPasswords, UserAndOwnerPasswordsForEveryKeyLength) {
  PdfFile file;
  PdfBytesSetString(&file.id[0], "<00112233445566778899aabbccddeeff>");
  for (const int32_t revision : {2, 3, 4}) {
    for (const int16_t n : {5, 6, 8, 12, 15, 16}) {
      // Revision 2 has 5-byte keys only, so the longer lengths apply to revisions 3 and 4.
      if (revision == 2 && n != 5) continue;
      auto made = MadeHandler(revision, n, "user pw", "owner pw", file.id);
      const std::array<uint8_t, 16> key = made->fileKey;
      // Cleared before each attempt, so that a matching key afterwards can only have been stored
      // by that attempt.
      made->fileKey = {};
      SCOPED_TRACE("revision " + std::to_string(revision) + " n " + std::to_string(n));
      EXPECT_EQ(PdfSecAuthenticate(&file, made.get(), "user pw"), 0);
      EXPECT_EQ(made->ownerAuthority, 0);
      EXPECT_EQ(made->fileKey, key);
      made->fileKey = {};
      // The owner password leads to the same key by a detour: it decrypts /O to the user password,
      // and the file key is computed from that.
      EXPECT_EQ(PdfSecAuthenticate(&file, made.get(), "owner pw"), 0);
      EXPECT_EQ(made->ownerAuthority, 1);
      EXPECT_EQ(made->fileKey, key);
      // The recovered user password is the padded form of the real one.
      EXPECT_EQ(made->userPassword.length(), 32);
      EXPECT_EQ(made->userPassword.View().substr(0, 7), "user pw");
      made->fileKey = {};
      EXPECT_EQ(PdfSecAuthenticate(&file, made.get(), "neither"), kPdfSecWrongPassword);
      EXPECT_EQ(made->fileKey, (std::array<uint8_t, 16>{}));  // a failed check changes nothing
      EXPECT_EQ(PdfSecTryEmptyPassword(&file, made.get()), kPdfSecPasswordNeeded);
    }
  }
}

// The user password is empty, so the identifier is the only thing that differs between the two
// attempts. Under the other /ID the derived key no longer reproduces /U, which looks just like a
// wrong password.
TEST(SecPasswords, TheIdTakesPartInTheKey) {
  PdfFile a, b;
  PdfBytesSetString(&a.id[0], "<01>");
  PdfBytesSetString(&b.id[0], "<02>");
  auto h = MadeHandler(3, 16, "", "o", a.id);
  EXPECT_EQ(PdfSecTryEmptyPassword(&a, h.get()), 0);
  EXPECT_EQ(PdfSecTryEmptyPassword(&b, h.get()), kPdfSecPasswordNeeded);
  // No handler means no encryption, so there is nothing to ask a password for.
  EXPECT_EQ(PdfSecTryEmptyPassword(&a, nullptr), 0);
}

TEST(SecPasswords, Rc4UsesNPlusFiveKeyBytes) {
  uint8_t key[16];
  for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(i + 1);
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t a[8], b[8];
  ASSERT_EQ(PdfSecRc4(key, 8, data, 8, a), 0);
  key[13] ^= 0xFF;  // past n + 5 = 13 bytes: no effect
  ASSERT_EQ(PdfSecRc4(key, 8, data, 8, b), 0);
  EXPECT_EQ(0, std::memcmp(a, b, 8));
  key[12] ^= 0xFF;  // inside: changes the output
  ASSERT_EQ(PdfSecRc4(key, 8, data, 8, b), 0);
  EXPECT_NE(0, std::memcmp(a, b, 8));
  // 4 and 17 lie just outside the accepted 5 to 16; the status 5 is kPdfBadArgument.
  EXPECT_EQ(PdfSecRc4(key, 4, data, 8, a), 5);
  EXPECT_EQ(PdfSecRc4(key, 17, data, 8, a), 5);
  EXPECT_EQ(PdfSecRc4(nullptr, 5, data, 8, a), 5);
}

TEST(SecPasswords, PasswordsAreWiped) {
  PdfSecPassword p;
  p.Set("secret that is longer than thirty-two bytes in all");
  EXPECT_EQ(p.length(), 32);
  // The view points into the area that Set clears, so this fails if Set wipes before taking its
  // own copy.
  p.Set(p.View().substr(0, 6));  // from itself
  EXPECT_EQ(p.View(), "secret");
  p.Wipe();
  EXPECT_EQ(p.length(), 0);
  EXPECT_TRUE(p.View().empty());
}

TEST(SecSetup, SetUpChangeAndRemove) {
  PdfFile file;
  PdfInfo info;
  info.title = "(A title)";
  PdfSecState state;
  int32_t p = 0;
  ASSERT_EQ(PdfSecPermissionsToP(16, ENCRYPTION_128_DENY_COPY | ENCRYPTION_128_PRINT, &p), 0);
  // Level 128 is expected to give revision 3 and version 2; level 40, further down, gives revision
  // 2.
  ASSERT_EQ(PdfSecSetup(&state, &file, &info, 128, "owner", "user", p, 15, "20260101120000"), 0);
  PdfSecHandler* h = state.secActive;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(state.encryptOnSave, 1);
  EXPECT_EQ(h->revision, 3);
  EXPECT_EQ(h->version, 2);
  // Whoever sets the passwords holds owner rights at once, without authenticating.
  EXPECT_EQ(h->ownerAuthority, 1);
  EXPECT_EQ(h->comPermissions, ENCRYPTION_128_DENY_COPY | ENCRYPTION_128_PRINT);
  // 34 characters are 32 hexadecimal digits, a 16-byte digest, plus the two angle brackets.
  EXPECT_EQ(file.id[1].length, 34u);
  EXPECT_EQ(file.id[0].View(), file.id[1].View());  // a file without /ID gets both strings
  // The values made open with both passwords.
  const auto key = h->fileKey;
  EXPECT_EQ(PdfSecCheckUserPassword(&file, h, "user"), 0);
  EXPECT_EQ(PdfSecCheckOwnerPassword(&file, h, "owner"), 0);
  // Both checks store the key they derive, so equality shows that each password arrives at the key
  // made during set-up.
  EXPECT_EQ(h->fileKey, key);
  // The same clock and Info give the same identifier.
  PdfFile again;
  PdfSecMakeFileId(&again, &info, "20260101120000");
  EXPECT_EQ(again.id[1].View(), file.id[1].View());

  PdfSecState other;
  // Equal passwords are refused when they are not empty; the next case shows that two empty ones
  // are accepted. Since the user password is tried first, an equal owner password would not lead
  // to owner rights.
  EXPECT_EQ(PdfSecSetup(&other, &file, nullptr, 40, "same", "same", -4, 15), kPdfSecSamePasswords);
  PdfSecState empty;
  ASSERT_EQ(PdfSecSetup(&empty, &file, nullptr, 40, "", "", -4, 15), 0);
  EXPECT_EQ(empty.secActive->ownerAuthority, 1);
  EXPECT_EQ(empty.secActive->revision, 2);
  PdfSecState badLevel;
  EXPECT_EQ(PdfSecSetup(&badLevel, &file, nullptr, 64, "o", "u", -4, 15), kPdfSecBadLevel);

  EXPECT_EQ(PdfSecRemove(&state), 0);
  EXPECT_EQ(state.secActive, nullptr);
  EXPECT_EQ(state.encryptOnSave, 0);
  PdfSecState none;
  // Removing security where there is none counts as success, so callers need not ask first.
  EXPECT_EQ(PdfSecRemove(&none), 0);
}

TEST(SecSetup, FileIdentifiersForFilesWrittenWithoutOne) {
  PdfInfo info;
  info.title = "(T)";
  std::pair<std::string, std::string> a, b, c;
  // Without a source file there is no earlier identifier to keep, so both strings come out the
  // same.
  ASSERT_EQ(PdfMakeFileId(nullptr, "/data/out.pdf", &info, "20260101", &a), 0);
  ASSERT_EQ(PdfMakeFileId(nullptr, "/data/other.pdf", &info, "20260101", &b), 0);
  EXPECT_EQ(a.first, a.second);
  EXPECT_EQ(a.second.size(), 34u);
  EXPECT_NE(a.second, b.second);  // same second, same folder: still apart
  // The path goes into the identifier only in digested form and must not be readable in it.
  EXPECT_EQ(a.second.find("data"), std::string::npos);
  PdfFile file;
  PdfBytesSetString(&file.id[0], "<abcdef>");
  // Null info and an empty date are accepted. The first string names the document for good, the
  // second this particular save.
  ASSERT_EQ(PdfMakeFileId(&file, "/data/out.pdf", nullptr, {}, &c), 0);
  EXPECT_EQ(c.first, "<abcdef>");  // the file's own first string stays
  EXPECT_NE(c.second, c.first);
  EXPECT_EQ(PdfMakeFileId(&file, "x", nullptr, {}, nullptr), 5);
}

TEST(SecSetup, UserRightsCannotChangeOrRemoveSecurity) {
  PdfFile file;
  PdfBytesSetString(&file.id[0], "<0a0b>");
  PdfSecState state;
  state.secRead = MadeHandler(3, 16, "user", "owner", file.id);
  ASSERT_EQ(PdfSecAuthenticate(&file, state.secRead.get(), "user"), 0);
  // secRead owns the record and secActive only points to it, so the authority gained below is seen
  // through both.
  state.secActive = state.secRead.get();
  state.encryptOnSave = 1;
  // The level is valid and the passwords differ, so the lack of owner rights is the only reason
  // left for this refusal.
  EXPECT_EQ(PdfSecSetup(&state, &file, nullptr, 40, "a", "b", -4, 15), kPdfSecOwnerNeeded);
  EXPECT_EQ(PdfSecRemove(&state), kPdfSecRemoveNeedsOwner);
  const auto key = state.secRead->fileKey;
  EXPECT_EQ(PdfSecChangeOwnerAuthority(&state, &file, "nope"), kPdfSecWrongOwnerPassword);
  EXPECT_EQ(state.secRead->ownerAuthority, 0);
  // Raising the rights needs the real owner password and must keep the file key, as data already
  // encrypted depends on it.
  EXPECT_EQ(PdfSecChangeOwnerAuthority(&state, &file, "owner"), 0);
  EXPECT_EQ(state.secRead->ownerAuthority, 1);
  EXPECT_EQ(state.secRead->fileKey, key);
  EXPECT_EQ(PdfSecRemove(&state), 0);
  EXPECT_EQ(state.encryptOnSave, 0);
  // Removal only stops encryption on saving. The record read from the file stays active, unlike
  // the one made by PdfSecSetup in SetUpChangeAndRemove, where secActive becomes null.
  EXPECT_EQ(state.secActive, state.secRead.get());
}

}  // namespace
}  // namespace folvex
