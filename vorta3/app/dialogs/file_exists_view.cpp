/*
 * Shows the two models in Qt controls and passes the user's answers back to them. In the prompt
 * the model records its result before the dialog closes; overwriting all and a successful rename
 * both end with IDOK, so the caller has to read ResultCode to tell them apart. Both views hold
 * their model by reference, so it must outlive them.
 */
#include "vorta3/app/dialogs/file_exists_view.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "vorta3/services/common/localize.h"

#include "vorta3/app/dialogs/output_settings.h"

namespace vorta3 {

namespace {

// "tif|*.tif|" as Qt writes a filter: "tif (*.tif)".
QString QtFilter(const std::string& filter) {
  // The parts are taken in pairs of label and pattern; one left without a partner is skipped.
  // Testing i + 1 also copes with an empty list, where size() - 1 would wrap.
  const std::vector<std::string> parts = SplitListText(filter);
  QStringList filters;
  for (size_t i = 0; i + 1 < parts.size(); i += 2)
    filters << QString::fromStdString(parts[i]) + " (" + QString::fromStdString(parts[i + 1]) + ")";
  return filters.join(";;");
}

std::optional<std::string> AskSystemSavePath(const std::string& initialName, const std::string& filter) {
  // Qt's own overwrite question is switched off; the model may still append an extension, so the
  // name Qt would ask about need not be the final one.
  const QString path = QFileDialog::getSaveFileName(nullptr, QString(), QString::fromStdString(initialName),
                                                    QtFilter(filter), nullptr, QFileDialog::DontConfirmOverwrite);
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace

// An empty std::function would throw when called, so the system dialog takes its place here.
CFileExistsView::CFileExistsView(CFileExistsDialog& model, QWidget* owner, AskSavePath ask)
    : CVortaDialog(kTemplateFileExists, owner), model_(model), ask_(ask ? std::move(ask) : AskSystemSavePath) {}

void CFileExistsView::OnInitDialog() {
  using F = CFileExistsDialog;
  setWindowTitle(Text(F::kCaptionText));
  ControlAs<QLabel>(F::kMessageLabel)
      ->setText(QString::fromStdString(model_.MessageText(GetLocalize().GetMessageText(F::kMessageText))));
  SetControlText(IDOK, F::kYesText);
  SetControlText(F::kAllButton, F::kAllText);
  SetControlText(F::kRenameButton, F::kRenameText);
  SetControlText(IDCANCEL, kTextCancel);
  Control(F::kRenameButton)->setEnabled(model_.RenameAllowed());
  connect(ControlAs<QPushButton>(F::kAllButton), &QPushButton::clicked, this, [this] {
    model_.OnAll();
    // Closes directly, because OnOK would call OnYes and turn the result back into kOverwrite.
    done(IDOK);
  });
  connect(ControlAs<QPushButton>(F::kRenameButton), &QPushButton::clicked, this, [this] { OnRename(); });
}

bool CFileExistsView::OnOK() {
  model_.OnYes();
  return true;
}

void CFileExistsView::OnRename() {
  // The suggested name is the title, without extension; when the model refuses the answer the
  // prompt stays open.
  if (model_.OnRename(ask_(model_.Title(), model_.RenameFilter()))) done(IDOK);
}

CWarningView::CWarningView(CWarningDialog& model) : CVortaDialog(kTemplateWarning), model_(model) {}

void CWarningView::OnInitDialog() {
  using W = CWarningDialog;
  setWindowTitle(Text(W::kCaptionText));
  SetControlText(W::kMessageLabel, W::kMessageText);
  SetControlText(W::kStopCheck, W::kStopText);
  SetControlText(IDOK, kTextOk);
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
  ControlAs<QLabel>(W::kIcon)->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
  ControlAs<QCheckBox>(W::kStopCheck)->setChecked(model_.StopShowing() != 0);
}

bool CWarningView::OnOK() {
  // The box must reach the model first, as the model's OnOK writes its own stored state.
  model_.SetStopShowing(ControlAs<QCheckBox>(CWarningDialog::kStopCheck)->isChecked());
  // The dialog closes even when the profile refused the flag: the warning
  // then only shows again next time.
  (void)model_.OnOK();
  return true;
}

// Returns the flag as it was when the check was built: ticking the box now still gives 0, and the
// tick takes effect with the next CWarningCheck.
int ShowWarningCheck(const CWarningCheck& check) {
  if (check.ShouldShow()) {
    CWarningDialog model;
    CWarningView view(model);
    view.DoModal();
  }
  return check.Flag();
}

}  // namespace vorta3
