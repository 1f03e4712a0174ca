/*
 * Puts the folder-size warning settings into Qt widgets and passes each user action to the model.
 * The model holds the five entries and an edit copy of the one shown, and it decides whether an
 * entry may be left. After a change of entry, a tick or a chosen folder, ShowValues fills the
 * widgets from the model again. Typed text goes the other way, straight into the edit copy.
 */
#include "vorta3/app/dialogs/folder_capacity_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include "vorta3/app/dialogs/wizard_buttons.h"
#include "vorta3/services/common/ui_helpers.h"

namespace vorta3 {

using F = CFolderCapacityDialog;

CFolderCapacityView::CFolderCapacityView(CFolderCapacityDialog& model, QWidget* owner)
    : CVortaDialog(kTemplateFolderCapacity, owner), model_(model) {}

int CFolderCapacityView::Run(QWidget* clientWindow) {
  return model_.ClientMode() ? DoModalWithParent(clientWindow) : DoModal();
}

void CFolderCapacityView::OnInitDialog() {
  model_.SetOwner(static_cast<const QWidget*>(this));
  setWindowTitle(Text(F::kCaptionText));
  SetControlText(F::kListLabel, F::kListLabelText);
  SetControlText(F::kCheck, F::kCheckText);
  SetControlText(F::kPathLabel, F::kPathLabelText);
  SetControlText(F::kSizeLabel, F::kSizeLabelText);
  SetControlText(F::kBrowse, F::kBrowseText);
  SetControlText(IDCANCEL, kTextCancel);
  auto* size = ControlAs<QLineEdit>(F::kSizeEdit);
  size->setMaxLength(F::kSizeChars);
  // Digits only, and at most kSizeChars of them, so the largest entry is 999999999 and fits an
  // int.
  size->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), size));
  // The model loads its entries here, so this comes before the list is filled from ItemText and
  // Selected.
  model_.OnInitDialog();
  auto* list = ControlAs<QComboBox>(F::kList);
  for (int i = 0; i < F::kEntries; ++i) list->addItem(QString::fromStdString(model_.ItemText(i)));
  list->setCurrentIndex(model_.Selected());
  SetUpBackButton(*this, F::kBack, model_.ShowBack(), model_.BackEnabled(), [this] { model_.OnBack(); });
  ShowValues();

  // Connected after the list is filled; otherwise addItem and setCurrentIndex above would already
  // call OnSelect.
  connect(list, &QComboBox::currentIndexChanged, this, [this, list](int index) {
    if (!model_.OnSelect(index)) {
      // Going back to the refused entry changes the index again. Without the blocker that would
      // call OnSelect a second time.
      const QSignalBlocker quiet(list);
      list->setCurrentIndex(model_.Selected());
    }
    ShowValues();
  });
  // `clicked` comes from the user alone, so the setChecked in ShowValues does not run this again.
  connect(ControlAs<QCheckBox>(F::kCheck), &QCheckBox::clicked, this, [this, list](bool on) {
    model_.OnCheck(on);
    list->setItemText(model_.Selected(), QString::fromStdString(model_.ItemText(model_.Selected())));
    ShowValues();
  });
  connect(ControlAs<QLineEdit>(F::kPathEdit), &QLineEdit::textEdited, this,
          [this](const QString& path) { model_.SetPathText(path.toStdString()); });
  connect(size, &QLineEdit::textEdited, this, [this](const QString& text) { model_.SetSizeText(text.toStdString()); });
  connect(ControlAs<QPushButton>(F::kBrowse), &QPushButton::clicked, this, [this] {
    const std::string chosen =
        BrowseForFolder(static_cast<const QWidget*>(this), {}, Text(F::kChooseFolderText).toStdString(), model_.BrowseStart());
    // An empty result leaves the path as it was.
    if (chosen.empty()) return;
    model_.SetPathText(chosen);
    ShowValues();
  });
}

void CFolderCapacityView::ShowValues() {
  const F::Entry& shown = model_.Shown();
  ControlAs<QCheckBox>(F::kCheck)->setChecked(shown.check != 0);
  ControlAs<QLineEdit>(F::kPathEdit)->setText(QString::fromStdString(shown.path));
  ControlAs<QLineEdit>(F::kSizeEdit)->setText(QString::fromStdString(shown.size));
  const bool fields = model_.FieldsEnabled();
  for (int id : {F::kUnitLabel, F::kPathLabel, F::kSizeLabel, F::kBrowse, F::kPathEdit, F::kSizeEdit})
    Control(id)->setEnabled(fields);
}

}  // namespace vorta3
