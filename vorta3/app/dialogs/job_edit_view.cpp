/*
 * Puts the job editor's model on screen and carries the user's input back to it. OnInitDialog lets
 * the model read the job, fills the controls from it and connects each control's signal only after
 * its value is set. Typing and choosing then go straight into the model, while OK and Cancel end
 * in its OnOK and OnCancel. The details button opens a settings dialog on m_File or m_Common, and
 * that record is replaced only when the dialog is accepted.
 */
#include "vorta3/app/dialogs/job_edit_view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "vorta3/app/dialogs/job_scan_batch_file_dialog.h"
#include "vorta3/app/dialogs/scan_batch_file_view.h"
#include "vorta3/services/common/string_helpers.h"

namespace vorta3 {

using E = CJobEditDialog;

CJobEditView::CJobEditView(CJobEditDialog& model, QWidget* owner, ChoosePrinter choosePrinter)
    : CVortaDialog(E::kTemplate, owner), model_(model), choosePrinter_(std::move(choosePrinter)) {}

void CJobEditView::OnInitDialog() {
  // This comes first because the number, title and function shown below are taken from the model.
  model_.OnInitDialog();
  setWindowTitle(Text(E::kCaptionText));
  SetControlText(E::kTitleLabel, E::kTitleText);
  SetControlText(E::kFunctionLabel, E::kFunctionText);
  SetControlText(E::kDetailsButton, E::kDetailsText);
  SetControlText(IDOK, 83);
  SetControlText(IDCANCEL, 82);
  ControlAs<QLabel>(E::kNumberLabel)->setText(QString::fromStdString(model_.NumberText()));
  auto* title = ControlAs<QLineEdit>(E::kTitleEdit);
  title->setText(QString::fromStdString(model_.Title()));
  connect(title, &QLineEdit::textChanged, this, [this, title](const QString& text) {
    model_.OnTitleChanged(text.toStdString());
    // A title beginning with a blank is emptied as it is typed.
    if (model_.Title().empty() && !text.isEmpty()) {
      // Without the blocker, clear() would emit textChanged again and re-enter this handler; the
      // model's title is already empty by now.
      const QSignalBlocker block(title);
      title->clear();
    }
  });
  auto* functions = ControlAs<QComboBox>(E::kFunctionList);
  for (size_t i = 0; i < E::kFunctionCodes.size(); ++i)
    functions->addItem(Text(E::kFunctionTexts[i]), E::kFunctionCodes[i]);
  // Selected before the signal is connected, so showing the stored function does not count as a
  // choice by the user.
  functions->setCurrentIndex(model_.FunctionIndex());
  connect(functions, &QComboBox::currentIndexChanged, this, [this](int index) { model_.OnChooseFunction(index); });
  connect(ControlAs<QPushButton>(E::kDetailsButton), &QPushButton::clicked, this, [this] { OnDetails(); });
}

bool CJobEditView::OnOK() {
  const bool closes = model_.OnOK();
  // A title cut to its limit is shown cut.
  ControlAs<QLineEdit>(E::kTitleEdit)->setText(QString::fromStdString(model_.Title()));
  return closes;
}

void CJobEditView::reject() {
  model_.OnCancel();
  CVortaDialog::reject();
}

void CJobEditView::OnDetails() {
  const int function = model_.DetailsFunction();
  if (function == kJobScanToFolder) {
    CJobScanBatchFileDialog batch(model_.DriverTagsFile());
    batch.SetSetting(model_.m_File);
    // `path` refers into m_File, so it must not be used once the record is replaced below.
    const std::string& path = model_.m_File.FileName;
    CScanBatchFileView view(batch, this, GetFileDirectory(path), RemoveFileExtension(GetFileNameFromPath(path)),
                            model_.m_File.FileFormatIndex);
    if (view.exec() == QDialog::Accepted && !view.Path().empty()) model_.m_File = batch.GetSetting();
    return;
  }
  // Any function other than folder or mail gets the printer form.
  const int mode = function == kJobScanToMail ? CScanSettingDialog::kMail : CScanSettingDialog::kPrinter;
  CScanSettingDialog settings(mode, model_.m_Common);
  settings.m_strDriverTags = model_.DriverTagsFile();
  if (mode == CScanSettingDialog::kMail) settings.m_nTemplate = CScanSettingDialog::kJobMailTemplate;
  CScanSettingView view(settings, nullptr, choosePrinter_);
  if (view.DoModal() == IDOK) model_.m_Common = settings.m_Job;
}

}  // namespace vorta3
