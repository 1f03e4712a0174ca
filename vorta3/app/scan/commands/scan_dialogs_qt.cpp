#include "vorta3/app/scan/commands/scan_dialogs_qt.h"

#include <algorithm>

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "vorta3/services/common/localize.h"

namespace vorta3 {

namespace {

// The output types in the order of their type codes (0 TIFF, 1 BMP, 2 PDF, 3 JPG).
const QStringList& TypeFilters() {
  static const QStringList filters{"TIFF (*.tif)", "BMP (*.bmp)", "PDF (*.pdf)", "JPG (*.jpg)"};
  return filters;
}

QString Text(int id) { return QString::fromUtf8(GetLocalize().GetMessageText(id)); }

constexpr int kTextBatchCaption = 212;
constexpr int kTextScanContinue = 817;

}  // namespace

bool CQtScanDialogs::AskBatchFile(BatchFileChoice& choice, const std::string& initialFolder) {
  const int index = std::clamp(choice.filterIndex - 1, 0, static_cast<int>(TypeFilters().size()) - 1);
  QString selected = TypeFilters()[index];
  const QString start = QString::fromStdString(initialFolder) + "/" + QString::fromStdString(choice.path);
  const QString path = QFileDialog::getSaveFileName(parent_, Text(kTextBatchCaption), start,
                                                    TypeFilters().join(";;"), &selected,
                                                    QFileDialog::DontConfirmOverwrite);
  if (path.isEmpty()) return false;
  choice.path = path.toStdString();
  choice.filterIndex = static_cast<int>(TypeFilters().indexOf(selected)) + 1;
  if (choice.filterIndex <= 0) choice.filterIndex = 1;
  return true;
}

bool CQtScanDialogs::AskContinue(ContinueChoice&) {
  return QMessageBox::question(parent_, QString(), Text(kTextScanContinue), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

FileExistsReply CQtScanDialogs::AskFileExists(const FileExistsQuestion& question) {
  FileExistsReply reply;
  const auto answer = QMessageBox::question(parent_, QString(), QString::fromStdString(question.name),
                                            QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::Cancel);
  reply.answer = answer == QMessageBox::Yes        ? FileExistsAnswer::kYes
                 : answer == QMessageBox::YesToAll ? FileExistsAnswer::kAll
                                                   : FileExistsAnswer::kCancel;
  return reply;
}

}  // namespace vorta3
