/*
 * Shows a COCRSettingDialog and passes clicks and selections back to it. OnInitDialog fills the
 * controls from the model before connecting them, and ShowValues then keeps the enabled states in
 * step with the OCR check box.
 */
#include "vorta3/app/dialogs/ocr_setting_view.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "vorta3/app/dialogs/wizard_buttons.h"

namespace vorta3 {

using O = COCRSettingDialog;

COCRSettingView::COCRSettingView(COCRSettingDialog& model, QWidget* owner, COCRSettingDialog::AreaDialog area)
    : CVortaDialog(kTemplateOcrSetting, owner), model_(model), area_(std::move(area)) {}

int COCRSettingView::Run(QWidget* clientWindow) {
  return model_.ClientMode() ? DoModalWithParent(clientWindow) : DoModal();
}

void COCRSettingView::OnInitDialog() {
  setWindowTitle(Text(O::kCaptionText));
  SetControlText(O::kOcrCheck, O::kOcrCheckText);
  SetControlText(O::kLanguageLabel, O::kLanguageLabelText);
  SetControlText(O::kAreaLabel, O::kAreaLabelText);
  SetControlText(O::kAreaButton, O::kAreaButtonText);
  SetControlText(IDCANCEL, kTextCancel);
  // Brings the language index into the listed range before it selects an entry below.
  model_.OnInitDialog();
  auto* list = ControlAs<QComboBox>(O::kLanguageList);
  qsizetype longest = 0;
  for (int text : kOcrLanguageTexts) {
    list->addItem(Text(text));
    longest = std::max(longest, Text(text).size());
  }
  // Allows six pixels per character of the longest name, so 20 characters give a popup at least
  // 120 pixels wide.
  list->view()->setMinimumWidth(static_cast<int>(6 * longest));
  list->setCurrentIndex(model_.LanguageIndex());
  SetUpBackButton(*this, O::kBack, model_.ShowBack(), model_.BackEnabled(), [this] { model_.OnBack(); });
  ShowValues();

  connect(list, &QComboBox::currentIndexChanged, this, [this](int index) { model_.OnSelectLanguage(index); });
  // clicked comes from the user only, so setChecked in ShowValues does not call this again.
  connect(ControlAs<QCheckBox>(O::kOcrCheck), &QCheckBox::clicked, this, [this](bool on) {
    model_.OnCheck(on);
    ShowValues();
  });
  connect(ControlAs<QPushButton>(O::kAreaButton), &QPushButton::clicked, this, [this] { model_.OnArea(area_); });
}

void COCRSettingView::ShowValues() {
  ControlAs<QCheckBox>(O::kOcrCheck)->setChecked(model_.OcrOn());
  for (int id : {O::kLanguageLabel, O::kAreaLabel, O::kLanguageList}) Control(id)->setEnabled(model_.OcrOn());
  // An empty area_ has nothing to run, so the button stays disabled even with OCR on.
  Control(O::kAreaButton)->setEnabled(model_.OcrOn() && area_ != nullptr);
}

}  // namespace vorta3
