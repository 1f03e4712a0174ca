/*
 * Ties the controls to the model, which holds the names, the choice and the file writes. The model
 * loads first, then FillList copies its names and chosen row into the list widget. A row the user
 * picks goes back through OnSelect, after which the OK and settings buttons follow CanConfirm.
 * Cancelling lets the model restore the file before the window closes.
 */
#include "vorta3/app/dialogs/select_scanner_view.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

namespace vorta3 {

using S = CSelectScannerDialog;

CSelectScannerView::CSelectScannerView(CSelectScannerDialog& model, QWidget* owner,
                                       CSelectScannerDialog::ConfigureDriver configure)
    : CVortaDialog(kTemplateSelectScanner, owner), model_(model), configure_(std::move(configure)) {}

void CSelectScannerView::OnInitDialog() {
  setWindowTitle(Text(S::kCaptionText));
  SetControlText(S::kListLabel, S::kListLabelText);
  SetControlText(S::kSettingsButton, S::kSettingsText);
  SetControlText(S::kLookAgainButton, S::kLookAgainText);
  SetControlText(IDOK, kTextOk);
  SetControlText(IDCANCEL, kTextCancel);
  model_.OnInitDialog();
  auto* list = ControlAs<QListWidget>(S::kList);
  FillList();
  connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
    // Clearing and refilling the list change the current row too; only the user's own changes may
    // reach OnSelect.
    if (filling_) return;
    model_.OnSelect(row);
    EnableChoice();
  });
  connect(ControlAs<QPushButton>(S::kLookAgainButton), &QPushButton::clicked, this, [this] {
    // Asking every driver takes a while: the user asked for it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    model_.OnLookAgain();
    QApplication::restoreOverrideCursor();
    // The names and the chosen row may both have moved, so the whole list is rebuilt.
    FillList();
  });
  connect(ControlAs<QPushButton>(S::kSettingsButton), &QPushButton::clicked, this,
          [this] { model_.OnSettings(static_cast<intptr_t>(winId()), configure_); });
}

void CSelectScannerView::FillList() {
  auto* list = ControlAs<QListWidget>(S::kList);
  filling_ = true;
  list->clear();
  for (const std::string& name : model_.Names()) list->addItem(QString::fromStdString(name));
  // With no entry chosen this is -1, which leaves no row current.
  list->setCurrentRow(model_.CurrentEntry());
  filling_ = false;
  EnableChoice();
}

void CSelectScannerView::EnableChoice() {
  Control(IDOK)->setEnabled(model_.CanConfirm());
  Control(S::kSettingsButton)->setEnabled(model_.CanConfirm());
}

void CSelectScannerView::reject() {
  model_.OnCancel();
  CVortaDialog::reject();
}

}  // namespace vorta3
