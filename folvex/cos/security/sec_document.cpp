// The security step of the document open, and the hooks by which the file
// layer and the writer crypt strings and streams.
#include "folvex/cos/document/document.h"
#include "folvex/cos/security/sec_permissions.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/xref.h"

namespace folvex {
namespace {

int EncryptStringHook(PdfFile* file, std::string* token) {
  if (file == nullptr || token == nullptr) return kPdfBadArgument;
  if (file->security == nullptr) return kPdfOk;
  std::string out;
  const int status = PdfSecCryptString(file->security, file->current.number,
                                       static_cast<uint16_t>(file->current.generation), *token, &out);
  if (status == kPdfOk) *token = std::move(out);
  return status;
}

int EncryptStreamHook(PdfFile* file, PdfStream* stream) {
  return PdfSecEncryptStream(file, stream, file != nullptr ? file->security : nullptr);
}

PdfObjRef EncryptRefHook(const PdfFile* file) {
  return file != nullptr && file->security != nullptr ? file->security->ref : PdfObjRef{};
}

}  // namespace

bool PdfSecMetadataInClear(const PdfFile* file) {
  return file != nullptr && file->security != nullptr && file->security->encryptMetadata == 0;
}

namespace {

bool ChangeForbiddenHook(const PdfFile* file) { return file != nullptr && PdfSecChangeForbidden(file->security); }

}  // namespace

void PdfSecInstallReadHooks(PdfFile* file, PdfSecHandler* handler) {
  if (file == nullptr) return;
  file->security = handler;
  file->decryptString = handler ? PdfSecDecryptString : nullptr;
  file->decryptStream = handler ? PdfSecDecryptStream : nullptr;
  file->metadataInClear = handler ? PdfSecMetadataInClear : nullptr;
  file->changeForbidden = handler ? ChangeForbiddenHook : nullptr;
}

void PdfSecInstallWriteHooks(PdfFile* output, PdfSecHandler* handler) {
  if (output == nullptr) return;
  output->security = handler;
  output->encryptOutput = handler != nullptr ? 1 : 0;
  output->encryptString = handler ? EncryptStringHook : nullptr;
  output->encryptStream = handler ? EncryptStreamHook : nullptr;
  output->metadataInClear = handler ? PdfSecMetadataInClear : nullptr;
  output->encryptRef = handler ? EncryptRefHook : nullptr;
}

int PdfSecDocumentOpen(PdfDocument* doc, std::string_view password, bool emptyPasswordOnly) {
  if (doc == nullptr || !doc->file) return kPdfBadArgument;
  auto state = std::make_shared<PdfSecState>();
  const int status = PdfSecOpen(doc->file.get(), state.get(), password, emptyPasswordOnly);
  if (status != kPdfOk) {
    // A wrong or missing password and security we do not handle keep their
    // codes; anything else (a damaged or unreadable /Encrypt) is a failure
    // of the security step.
    return status == kPdfSecWrongPassword || status == kPdfSecPasswordNeeded || status == kPdfSecUnsupported
               ? status
               : kPdfSecFailed;
  }
  doc->security = std::move(state);
  return kPdfOk;
}

}  // namespace folvex
