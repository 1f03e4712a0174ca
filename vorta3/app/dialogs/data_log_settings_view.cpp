/*
 * Puts a CDataLogSettingDialog on screen and feeds the user's actions back to it. OnInitDialog
 * fills in texts and tabs, lets the model initialise, shows its state and only then connects the
 * signals. The tab, check, name and browse handlers tell the model first and then call ShowValues,
 * which redraws the controls from the model. The view holds the model by reference and keeps no
 * settings itself, so the model must outlive it.
 */
#include "vorta3/app/dialogs/data_log_settings_view.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>

#include "vorta3/app/dialogs/wizard_buttons.h"
#include "vorta3/services/common/ui_helpers.h"

namespace vorta3 {

using D = CDataLogSettingDialog;

CDataLogSettingView::CDataLogSettingView(CDataLogSettingDialog& model, QWidget* owner, ChooseFile choose)
    : CVortaDialog(kTemplateDataLogSetting, owner), model_(model), choose_(std::move(choose)) {}

int CDataLogSettingView::Run(QWidget* clientWindow) {
  return model_.ClientMode() ? DoModalWithParent(clientWindow) : DoModal();
}

std::string CDataLogSettingView::ChooseLogFile(QWidget* owner, const std::string& folder, const std::string& name) {
  QFileDialog chooser(owner, CVortaDialog::Text(D::kChooserCaptionText));
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setFileMode(QFileDialog::AnyFile);
  // The filter text lists "name|patterns|" pairs.
  const QStringList parts = CVortaDialog::Text(D::kFilterText).split('|', Qt::SkipEmptyParts);
  QStringList filters;
  // Keeps the first of each pair: "Logs (*.csv)|*.csv|All (*)|*|" gives "Logs (*.csv)" and "All
  // (*)". The i + 1 bound drops a last name that has no patterns.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i];
  chooser.setNameFilters(filters);
  if (IsDirectory(folder)) chooser.setDirectory(QString::fromStdString(folder));
  chooser.selectFile(QString::fromStdString(name));
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return {};
  return chooser.selectedFiles().front().toStdString();
}

void CDataLogSettingView::OnInitDialog() {
  model_.SetOwner(static_cast<const QWidget*>(this));
  setWindowTitle(Text(D::kCaptionText));
  SetControlText(D::kCheck, D::kCheckText);
  SetControlText(D::kNameLabel, D::kNameLabelText);
  SetControlText(D::kBrowse, D::kBrowseText);
  SetControlText(IDCANCEL, kTextCancel);
  auto* tabs = ControlAs<QTabBar>(D::kTab);
  tabs->addTab(Text(D::kBarcodeTabText));
  tabs->addTab(Text(D::kOcrTabText));
  tabs->setTabData(0, 1);
  tabs->setTabData(1, 2);
  ControlAs<QLineEdit>(D::kFolderEdit)->setReadOnly(true);
  model_.OnInitDialog();
  // Needs the model's OnInitDialog before it, and comes before the connect below so that it does
  // not reach OnTabChanged.
  tabs->setCurrentIndex(model_.CurrentTab());
  SetUpBackButton(*this, D::kBack, model_.ShowBack(), model_.BackEnabled(), [this] { model_.OnBack(); });
  ShowValues();

  connect(tabs, &QTabBar::currentChanged, this, [this](int tab) {
    model_.OnTabChanged(tab);
    ShowValues();
  });
  // clicked, unlike toggled, is not emitted by the setChecked in ShowValues, so redrawing cannot
  // call back into the model.
  connect(ControlAs<QCheckBox>(D::kCheck), &QCheckBox::clicked, this, [this](bool on) {
    model_.OnCheck(on);
    ShowValues();
  });
  connect(ControlAs<QLineEdit>(D::kNameEdit), &QLineEdit::textEdited, this, [this](const QString& name) {
    model_.OnNameEdited(name.toStdString());
    ShowValues();
  });
  connect(ControlAs<QPushButton>(D::kBrowse), &QPushButton::clicked, this, [this] {
    // Fetched in its own statement so that BrowseName runs before Folder is read; as arguments of
    // one call their order would be open.
    const std::string name = model_.BrowseName();
    model_.OnBrowsed(choose_(this, model_.Folder(), name));
    ShowValues();
  });
}

void CDataLogSettingView::ShowValues() {
  const D::Log& shown = model_.Shown();
  auto* check = ControlAs<QCheckBox>(D::kCheck);
  check->setChecked(shown.enable != 0);
  check->setEnabled(model_.CheckEnabled());
  auto* name = ControlAs<QLineEdit>(D::kNameEdit);
  // Writes only a differing name, because setText moves the cursor to the end and would disturb
  // typing in the middle.
  if (name->text().toStdString() != shown.name) {
    const QSignalBlocker quiet(name);
    name->setText(QString::fromStdString(shown.name));
  }
  ControlAs<QLineEdit>(D::kFolderEdit)->setText(QString::fromStdString(model_.Folder()));
  const bool files = model_.FileControlsEnabled();
  for (int id : {D::kNameLabel, D::kBrowse, D::kFolderEdit, D::kNameEdit}) Control(id)->setEnabled(files);
}

bool CDataLogSettingView::OnOK() {
  const bool close = model_.OnOK();
  // After a refused OK the dialog stays open, so it must show whatever the model now holds.
  if (!close) ShowValues();
  return close;
}

}  // namespace vorta3
