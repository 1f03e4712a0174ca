#include "vorta3/app/dialogs/select_scanner_view.h"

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
  SetControlText(IDOK, kTextOk);
  SetControlText(IDCANCEL, kTextCancel);
  model_.OnInitDialog();
  auto* list = ControlAs<QListWidget>(S::kList);
  for (const std::string& name : model_.Names()) list->addItem(QString::fromStdString(name));
  list->setCurrentRow(model_.CurrentEntry());
  EnableChoice();
  connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
    model_.OnSelect(row);
    EnableChoice();
  });
  connect(ControlAs<QPushButton>(S::kSettingsButton), &QPushButton::clicked, this,
          [this] { model_.OnSettings(static_cast<intptr_t>(winId()), configure_); });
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
