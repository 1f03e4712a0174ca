// The standard security handler (/Filter /Standard) with the RC4 cipher:
// revisions 2, 3 and 4, 40- to 128-bit keys, crypt filters of method /V2.
// One record per /Encrypt dictionary; keys and passwords are wiped when the
// record goes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/filters/crypt.h"
#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfFile;
class PdfWriter;

// Status codes of the security handler and its set-up.
inline constexpr int kPdfSecFailed = -9003;          // cipher failure or a damaged /Encrypt dictionary
inline constexpr int kPdfSecWrongPassword = -9005;
inline constexpr int kPdfSecPasswordNeeded = -9006;
inline constexpr int kPdfSecOwnerNeeded = kPdfNotPermitted;
inline constexpr int kPdfSecRemoveNeedsOwner = -9008;
inline constexpr int kPdfSecLevelMismatch = -9009;
inline constexpr int kPdfSecBadLevel = -9010;
inline constexpr int kPdfSecBadPermissions = -9011;
inline constexpr int kPdfSecWrongOwnerPassword = -9012;
inline constexpr int kPdfSecAlreadyEncrypted = -9013;
inline constexpr int kPdfSecNoEncryptionObject = -9014;
inline constexpr int kPdfSecUnsupported = -9015;
inline constexpr int kPdfSecSamePasswords = -9016;

// One /CF entry.
struct PdfCryptFilter {
  static constexpr int32_t kSawType = 1, kSawMethod = 2, kSawLength = 4, kSawAuthEvent = 8;
  static constexpr int32_t kMethodNone = 1, kMethodV2 = 2;
  static constexpr int32_t kAuthDocOpen = 1, kAuthEfOpen = 2;
  std::string name;  // the key with its "/", e.g. "/StdCF"
  int32_t flags = 0;
  int32_t length = 128;
  int32_t method = kMethodNone;
  int32_t authEvent = kAuthDocOpen;
};

// A password of at most 32 bytes in a fixed area that is wiped on reuse and
// on destruction. Never logged.
class PdfSecPassword {
 public:
  PdfSecPassword() = default;
  PdfSecPassword(const PdfSecPassword& other) { Set(other.View()); }
  PdfSecPassword& operator=(const PdfSecPassword& other);
  ~PdfSecPassword() { Wipe(); }
  void Set(std::string_view password);  // keeps the first 32 bytes
  void Wipe();
  std::string_view View() const { return {bytes_.data(), static_cast<size_t>(length_)}; }
  int32_t length() const { return length_; }
  bool empty() const { return length_ == 0; }

 private:
  std::array<char, 36> bytes_{};
  int32_t length_ = 0;
};

struct PdfSecHandler {
  PdfObjRef ref;
  PdfBytes ownerValue;  // /O, 32 bytes
  PdfBytes userValue;   // /U, 32 bytes
  int32_t permissionsP = 0;
  int32_t comPermissions = 0;
  int32_t version = 0;
  int32_t revision = 0;
  PdfSecPassword userPassword;
  PdfSecPassword ownerPassword;
  std::vector<PdfCryptFilter> cryptFilters;
  std::string stmF;
  std::string strF;
  int32_t encryptMetadata = 2;  // 1 true, 0 false, 2 not given
  int16_t keyLength = 0;        // n, bytes
  std::array<uint8_t, 16> fileKey{};
  int32_t ownerAuthority = 0;   // 1 owner rights, 0 user rights

  PdfSecHandler() = default;
  PdfSecHandler(const PdfSecHandler&) = delete;
  PdfSecHandler& operator=(const PdfSecHandler&) = delete;
  ~PdfSecHandler();

  std::span<const uint8_t> Key() const { return {fileKey.data(), static_cast<size_t>(keyLength)}; }
  bool UsesRevision3() const { return revision == 3 || revision == 4; }
};

// The key of one object: MD5 of the file key and the object's number and
// generation, of which the first min(n + 5, 16) bytes are used.
struct PdfSecObjectKeyBytes {
  std::array<uint8_t, 16> bytes{};
  uint32_t length = 0;
  ~PdfSecObjectKeyBytes();
};

// ---- records -------------------------------------------------------------------

std::unique_ptr<PdfSecHandler> PdfSecNew();
// Copies every field of from into to, with its own copies of what it owns.
// 5 when to is null; 0 (nothing copied) when from is null; -108 without memory.
int PdfSecCopy(const PdfSecHandler* from, PdfSecHandler* to);

// ---- /Encrypt ------------------------------------------------------------------

// Reads an /Encrypt value (inline dictionary, or "N G R" / "N" read from file)
// into a new handler that becomes file's handler. Nothing (0) when *out
// already holds one. -108 when the object cannot be read; -9015 for a filter,
// revision or crypt filter we do not handle; -9003 for values that cannot be
// right (key length, /O or /U length).
int PdfSecReadEncryptDict(std::unique_ptr<PdfSecHandler>* out, std::string_view value, PdfFile* file);
int PdfSecReadCryptFilters(std::vector<PdfCryptFilter>* out, std::string_view value, PdfFile* file);
int PdfSecReadCryptFilter(PdfCryptFilter* filter, std::string_view value, PdfFile* file);

// Writes the /Encrypt object (numbered by handler->ref) when file's output is
// to be encrypted; nothing otherwise.
int PdfWriteEncryptDict(PdfWriter* writer, PdfFile* file, PdfSecHandler* handler);
int PdfWriteCryptFilters(PdfWriter* writer, const std::vector<PdfCryptFilter>& filters);

// ---- keys ----------------------------------------------------------------------

// The 32-byte padded form of a password.
void PdfSecPadPassword(std::string_view password, uint8_t out[32]);
// The file key of a password into keyOut (16 bytes; the first n used). id is
// the document's /ID pair (token text) or null. 0, 5, -9003.
int PdfSecComputeKey(uint8_t* keyOut, std::string_view password, const PdfSecHandler* handler, const PdfBytes* id);
// Sets ownerValue from the two passwords.
int PdfSecComputeOwnerValue(std::string_view ownerPassword, std::string_view userPassword, PdfSecHandler* handler);
// Computes the file key of the user password into keyOut and sets userValue.
int PdfSecComputeUserValue(uint8_t* keyOut, std::string_view userPassword, PdfSecHandler* handler, const PdfBytes* id);
int PdfSecObjectKey(const PdfSecHandler* handler, int32_t objectNumber, int32_t generation, PdfSecObjectKeyBytes* out);
// RC4 with the first n + 5 (at most 16) bytes of key; 5 unless 4 < n <= 16.
int PdfSecRc4(const uint8_t* key, int32_t n, const uint8_t* data, size_t dataLength, uint8_t* out);

// ---- data ----------------------------------------------------------------------

// Crypts (RC4 is its own inverse) the bytes of a string token for an object:
// a hexadecimal string comes back hexadecimal, a literal one escaped. Other
// tokens come back unchanged. 5 for a null handler or output.
int PdfSecCryptString(const PdfSecHandler* handler, int32_t objectNumber, int32_t generation, std::string_view token,
                      std::string* out);
// Keys rc4 for one object's data taken in pieces (a stream copied chunk by
// chunk): the pieces crypted in order give what PdfSecCryptBytes gives over
// all of them.
int PdfSecBeginObjectCrypt(const PdfSecHandler* handler, int32_t objectNumber, int32_t generation, PdfRc4Stream* rc4);
// Crypts bytes in place for an object.
int PdfSecCryptBytes(const PdfSecHandler* handler, int32_t objectNumber, int32_t generation, std::span<uint8_t> data);
// The lexer's hook: decrypts a string token read from file for its current
// object. 0 without a handler, or for an object inside an object stream
// (already decrypted with its stream).
int PdfSecDecryptString(PdfFile* file, std::string* token);
// Decrypts a stream's raw data read from file for its current object.
int PdfSecDecryptStream(PdfFile* file, PdfStream* stream);
// Encrypts a stream's data in place for the output's current object; 5 for a
// null file or stream, 0 without a handler.
int PdfSecEncryptStream(PdfFile* file, PdfStream* stream, const PdfSecHandler* handler);

// ---- passwords -----------------------------------------------------------------

// 0 with the file key stored, -9005, 5, -9003.
int PdfSecCheckUserPassword(const PdfFile* file, PdfSecHandler* handler, std::string_view password);
int PdfSecCheckOwnerPassword(const PdfFile* file, PdfSecHandler* handler, std::string_view password);
// The padded user password recovered from the owner password.
int PdfSecRecoverUserPassword(std::string_view ownerPassword, PdfSecPassword* userPasswordOut,
                              const PdfSecHandler* handler);
// User password first, then owner password. 0, -9005 or another status.
int PdfSecAuthenticate(const PdfFile* file, PdfSecHandler* handler, std::string_view password);
// 0 without a handler or when the empty password opens; -9006 when a password
// is needed.
int PdfSecTryEmptyPassword(const PdfFile* file, PdfSecHandler* handler);

// ---- string helpers ------------------------------------------------------------

// Resolves the escapes of a literal string token in place (parentheses kept).
int PdfUnescapeString(std::string* token);
// The bytes of a literal or hexadecimal string token; none for other tokens
// or a hexadecimal string with a non-hex character. -1 for a null output.
int PdfDecodeStringBytes(std::string_view token, std::string* out);
int PdfHexDigitValue(char c);
int PdfIsHexDigit(char c);

}  // namespace folvex
