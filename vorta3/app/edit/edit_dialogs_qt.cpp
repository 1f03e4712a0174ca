/*
 * Answers the edit commands' questions with Qt dialogs. Most methods fill a model, run a view on
 * it, and copy the model's values into the caller's choice only when the view ends with IDOK.
 * Choosing files goes to Qt's own file dialog, with filters converted from the message table, and
 * the overwrite question is repeated until the name is free or the user decides.
 */
#include "vorta3/app/edit/edit_dialogs_qt.h"

#include <QFileDialog>
#include <QStringList>

#include "vorta3/app/dialogs/insert_file_view.h"
#include "vorta3/app/dialogs/pdf_security_view.h"
#include "vorta3/app/dialogs/save_as_view.h"
#include "vorta3/app/scan/pipeline/scan_dialogs.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pdf/pdf_access.h"

namespace vorta3 {
namespace {

QStringList Filters(int text) {
  QStringList filters;
  for (const std::string& f : QtNameFilters(GetLocalize().GetMessageText(text))) filters << QString::fromStdString(f);
  return filters;
}

}  // namespace

// Turns a list of name and pattern pairs parted by bars into Qt filters. "TIFF
// (*.tif)|*.tif;*.tiff||" splits into the name, the patterns and an empty part, and gives "TIFF
// (*.tif *.tiff)".
std::vector<std::string> QtNameFilters(const std::string& text) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<std::string> filters;
  // Steps by pairs; i + 1 must exist, so a last name without patterns is left out. An empty name
  // ends the list.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;
    // Qt reads the patterns from the brackets, so a bracket already in the name is cut off and
    // rebuilt. Without one, find gives npos and the whole name is kept.
    std::string name = parts[i].substr(0, parts[i].find(" ("));
    std::string patterns = parts[i + 1];
    std::replace(patterns.begin(), patterns.end(), ';', ' ');
    filters.push_back(name + " (" + patterns + ")");
  }
  return filters;
}

bool CQtEditDialogs::ChooseFiles(const std::string& folder, std::vector<std::string>& files) {
  // Qt expects the filters joined by two semicolons. A cancelled dialog returns an empty list, so
  // files ends up empty and the result is false.
  const QStringList chosen = QFileDialog::getOpenFileNames(parent_, QString(), QString::fromStdString(folder),
                                                           Filters(199).join(QStringLiteral(";;")));
  files.clear();
  for (const QString& f : chosen) files.push_back(f.toStdString());
  return !files.empty();
}

bool CQtEditDialogs::AskSaveAs(const std::string& name, const std::string& folder, int typeIndex,
                               SaveAsChoice& choice) {
  SaveAsContext context;
  context.canCreatePdf = g_PdfAccess.CanCreate() != 0;
  context.singlePdfLoaded = g_PageManager.CountPdfFiles() == 1;
  context.onlyEncryptedPdf = g_PageManager.IsSingleEncryptedPdf();
  context.pageCount = g_PageManager.GetCount();
  CFileSaveAsDialog model(context);
  CFileSaveAsView view(model, typeIndex, folder, name, parent_);
  if (view.DoModal() != IDOK) return false;
  const int type = view.TypeIndex();
  // A negative type index, meaning no selection, is stored as 0. After a cancel this line is not
  // reached and choice keeps its old values.
  choice = {model.CheckedPath(), type < 0 ? 0 : type, model.m_nMultiPage, model.m_nPage, model.Pages()};
  return true;
}

bool CQtEditDialogs::AskPages(const std::vector<std::string>& references, bool replace, PageChoice& choice) {
  if (replace) {
    // The model is declared apart from the view, which is a temporary: it is gone after the if,
    // and the answers are read from the model.
    CReplaceFileDialog model(references);
    if (CReplaceFileView(model, parent_).DoModal() != IDOK) return false;
    // Replacing has no insert position to choose, so the first field is 0.
    choice = {0, model.m_nAll, model.PageIndex(), model.Pages()};
    return true;
  }
  CInsertFileDialog model(references);
  if (CInsertFileView(model, parent_).DoModal() != IDOK) return false;
  choice = {model.m_nAddPage, model.m_nAll, model.PageIndex(), model.Pages()};
  return true;
}

// Returns 1 to go on and 0 to cancel. all is only ever set, not read or cleared, so the caller
// starts it as false and skips later questions itself.
int CQtEditDialogs::ConfirmOverwrite(std::string& name, bool& all) {
  while (FileExists(name)) {
    const FileExistsReply reply = fileExists_.AskFileExists(
        {name, GetFileDirectory(name), GetFileTitleFromPath(name), GetFileExtension(name), true});
    switch (reply.answer) {
      case FileExistsAnswer::kCancel: return 0;
      case FileExistsAnswer::kYes: return 1;
      case FileExistsAnswer::kAll: all = true; return 1;
      // The break leaves only the switch, so the loop tests the new name too: if b.tif also
      // exists, the user is asked again.
      case FileExistsAnswer::kRename: name = reply.newPath; break;
    }
  }
  return 1;
}

bool CQtEditDialogs::AskPdfSecurity(const std::string& file, const PDFInfo& current, PdfSecurityChoice& choice) {
  CPdfSecurityDialog model(current, file);
  if (CPdfSecurityView(model, parent_).DoModal() != IDOK) return false;
  // The model keeps its check boxes as integers, hence the tests against 0. Both password strings
  // are assigned whatever the flags say, so they are to be read together with openPassword and
  // permissionsPassword.
  choice.openPassword = model.m_nOpenPassword != 0;
  choice.userPassword = model.GetUserPassword();
  choice.permissionsPassword = model.m_nPermissionPassword != 0;
  choice.ownerPassword = model.GetOwnerPassword();
  choice.keyLength = model.KeyLength();
  choice.denyPrint = model.m_nNoPrint != 0;
  choice.denyEdit = model.m_nNoEdit != 0;
  return true;
}

}  // namespace vorta3
