// Setting up, removing and taking over the security of an open document,
// and making its file identifier.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "folvex/cos/security/sec_handler.h"
#include "platform/clock.h"

namespace folvex {

struct PdfDocument;
struct PdfFile;
struct PdfInfo;

// The security a document holds: the handler read from the file, the one
// applied on save (the same record, or a changed copy), and whether a save
// encrypts.
struct PdfSecState {
  std::unique_ptr<PdfSecHandler> secRead;
  std::unique_ptr<PdfSecHandler> secChanged;  // owns secActive when it is not secRead
  PdfSecHandler* secActive = nullptr;
  int32_t encryptOnSave = 0;
};

// Bits of PdfSecSetup's `what`.
inline constexpr int32_t kPdfSecSetKeyLength = 1;
inline constexpr int32_t kPdfSecSetOwnerPassword = 2;
inline constexpr int32_t kPdfSecSetUserPassword = 4;
inline constexpr int32_t kPdfSecSetP = 8;

// file receives the new /ID (and its handler pointer is left to the caller);
// info gives the strings hashed into the /ID (may be null); now is the time
// text hashed with them ("%04d%02d%02d%02d%02d%02d"; empty: the local time).
int PdfSecSetup(PdfSecState* state, PdfFile* file, const PdfInfo* info, int32_t keyBits, std::string_view ownerPassword,
                std::string_view userPassword, int32_t permissionsP, int32_t what, std::string_view now = {});
int PdfSecRemove(PdfSecState* state);
int PdfSecChangeOwnerAuthority(PdfSecState* state, const PdfFile* file, std::string_view password);

int PdfSecMakeFileId(PdfFile* file, const PdfInfo* info, std::string_view now = {});
// An /ID pair for a file written without one: the first string is the
// file's own when it has one, else the new one. The new string digests the
// time (now: empty for the clock), the path and the Info values, so that
// files written in the same second stay apart. 0; 5 for a null output.
int PdfMakeFileId(const PdfFile* file, const std::string& path, const PdfInfo* info, std::string_view now,
                  std::pair<std::string, std::string>* out);
// The clock's local time as "%04d%02d%02d%02d%02d%02d". 5 for a null output.
int PdfDateNow(const vd::platform::Clock& clock, std::string* out);

}  // namespace folvex

namespace folvex {

// The security step of opening: reads file's /Encrypt into state (as secRead
// and secActive, encryptOnSave set), tries the empty password and then, unless
// only the empty one is allowed, the given one. 0 (also without /Encrypt);
// -9005 wrong password; -9006 a password is needed; -9015 security we do not
// handle; -9003 a damaged /Encrypt; -108 an /Encrypt object that cannot be
// read. On failure file keeps no handler.
int PdfSecOpen(PdfFile* file, PdfSecState* state, std::string_view password, bool emptyPasswordOnly);

// The security step for PdfDocOpen: PdfSecOpen into a new doc->security.
// -9005, -9006 and -9015 keep their codes; every other failure is -9003.
int PdfSecDocumentOpen(PdfDocument* doc, std::string_view password, bool emptyPasswordOnly);

// Points a file being read at its handler and installs the decrypting hooks
// of the file layer (null handler: removes them).
void PdfSecInstallReadHooks(PdfFile* file, PdfSecHandler* handler);
// The same for an output file: its strings and streams are encrypted with
// handler as they are written.
void PdfSecInstallWriteHooks(PdfFile* output, PdfSecHandler* handler);
// True when the file's handler keeps /Metadata streams in the clear
// (/EncryptMetadata false).
bool PdfSecMetadataInClear(const PdfFile* file);

}  // namespace folvex
