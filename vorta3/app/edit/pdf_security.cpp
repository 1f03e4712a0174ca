// The security of the PDF file shown: setting it (128-bit keys unless the
// user insists on 40 bits after a warning) and removing it. The page list's
// security records follow only a change the engine made.
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/app_log_dumps.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pdf/pdf_security_passwords.h"

namespace vorta3 {
namespace {

constexpr int kTextWeakKey = 834;
constexpr int kTextSecuritySaved = 733;
constexpr int kTextRemoveQuestion = 714, kTextRemoved = 713, kTextNotRemoved = 712;

// The engine's permission codes by key length and what is forbidden.
long PermissionCode(int keyLength, bool denyPrint, bool denyEdit) {
  if (keyLength == 40) return denyPrint && denyEdit ? 6 : denyPrint ? 2 : denyEdit ? 4 : 1;
  return denyPrint && denyEdit ? 0x2100 : denyPrint ? 0x2000 : denyEdit ? 0x100 : 0x20;
}

// The record in the debug log, without its passwords.
void Dump(const PDFInfo& info) {
  PDFInfoView view;
  view.bEncryption = info.bEncryption;
  view.bUEncryption = info.bUEncryption;
  view.bOEncryption = info.bOEncryption;
  view.has_user_password = info.szUserPassward != nullptr;
  view.has_owner_password = info.szOwnerPassward != nullptr;
  view.Authority = info.Authority;
  view.Level = info.Level;
  view.lFlag = info.lFlag;
  DumpVtAPIPDFInfo(&view);
}

}  // namespace

void CEditCommands::OnPdfSecurity() {
  std::string file;
  int page = 1;
  if (!pdf_ || !dialogs_ || !CurrentPage(file, page)) return;
  PDFInfo info;
  g_PageManager.GetPDFinfoByFile(file.c_str(), info);
  if (pdf_->CheckOwnerAuthority(file, info) == 0) return;
  g_PageManager.GetPDFinfoByFile(file.c_str(), info);

  PdfSecurityChoice choice;
  if (!dialogs_->AskPdfSecurity(file, info, choice)) {
    if (info.szUserPassward && info.szOwnerPassward) {
      info.Authority = 1;
      g_PageManager.SetPDFinfoByFile(file.c_str(), info);
      app_.RefreshPageListState();
    }
    return;
  }
  // 40-bit keys are broken in seconds: the user says so once more.
  if (choice.keyLength == 40 &&
      GetMessageBoxPort().Show(nullptr, GetLocalize().GetMessageText(kTextWeakKey), "", MB_YESNO) != IDYES)
    return;
  PDFInfo secured;
  if (!SetSecurityPasswords(secured, choice.openPassword ? choice.userPassword : nullptr,
                            choice.permissionsPassword ? choice.ownerPassword : nullptr)) {
    WriteAppLog("CEditCommands::OnPdfSecurity: no owner password could be made");
    return;
  }
  secured.Authority = 0;
  secured.Level = static_cast<short>(choice.keyLength == 40 ? 40 : 128);
  secured.lFlag = PermissionCode(secured.Level, choice.denyPrint, choice.denyEdit);
  Dump(secured);
  const int done = pdf_->IsEncrypted(file) == 0 ? pdf_->Encrypt(file, secured) : pdf_->ChangeSecurity(file, secured);
  if (done != 1) return;
  // The page list keeps the passwords the user typed; an owner password
  // nobody was told gives this program no more rights than anyone else.
  if (!choice.permissionsPassword || SecretView(choice.ownerPassword).empty()) secured.szOwnerPassward = nullptr;
  if (secured.szUserPassward && secured.szOwnerPassward) secured.Authority = 1;
  g_PageManager.SetPDFinfoByFile(file.c_str(), secured);
  app_.RefreshPageListState();
  ShowText(kTextSecuritySaved);
}

void CEditCommands::OnRemovePdfSecurity() {
  std::string file;
  int page = 1;
  if (!pdf_ || !CurrentPage(file, page)) return;
  if (GetMessageBoxPort().Show(nullptr, GetLocalize().GetMessageText(kTextRemoveQuestion), "", MB_OKCANCEL) != IDOK)
    return;
  if (pdf_->RemoveSecurity(file) == 0) return ShowText(kTextNotRemoved);
  g_PageManager.ClearPDFinfoByFile(file.c_str());
  app_.RefreshPageListState();
  ShowText(kTextRemoved);
}

}  // namespace vorta3
