/*
 * Connects the widgets of the naming schema dialog to CNamingSchemaDialog, which holds all the
 * rules. Each click or keystroke is passed to the model, and ShowValues() then copies the model's
 * whole state back, so a rule that changes other boxes or edits shows at once, together with a new
 * example name. OnOK() asks the model and turns its message number into a message box.
 */
#include "vorta3/app/dialogs/naming_schema_view.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"

namespace vorta3 {

using N = CNamingSchemaDialog;

namespace {

// One row for each counter edit: the ids of the edit and its label, the label's text number and
// the longest text allowed.
struct CounterEdit {
  int edit, label, text, chars;
};
constexpr CounterEdit kCounterEdits[] = {
    {N::kDigitsEdit, N::kDigitsLabel, 615, N::kDigitsChars},
    {N::kStartEdit, N::kStartLabel, 616, N::kStartChars},
    {N::kStepEdit, N::kStepLabel, 617, N::kStepChars},
    {N::kResetEdit, N::kResetLabel, 763, N::kResetChars},
};

void SetEditText(N& model, int edit, std::string text) {
  // The default case stands for the reset edit, here and in EditText(), so another row in
  // kCounterEdits needs its own case in both.
  switch (edit) {
    case N::kDigitsEdit: return model.SetDigitsText(std::move(text));
    case N::kStartEdit: return model.SetStartText(std::move(text));
    case N::kStepEdit: return model.SetStepText(std::move(text));
    default: return model.SetResetText(std::move(text));
  }
}

const std::string& EditText(const N& model, int edit) {
  switch (edit) {
    case N::kDigitsEdit: return model.DigitsText();
    case N::kStartEdit: return model.StartText();
    case N::kStepEdit: return model.StepText();
    default: return model.ResetText();
  }
}

}  // namespace

CNamingSchemaView::CNamingSchemaView(CNamingSchemaDialog& model, QWidget* owner, bool barcodeSupported,
                                     bool imprinterSupported)
    : CVortaDialog(kTemplateNamingSchema, owner),
      model_(model),
      barcodeSupported_(barcodeSupported),
      imprinterSupported_(imprinterSupported) {}

void CNamingSchemaView::OnInitDialog() {
  setWindowTitle(Text(N::kCaptionText));
  SetControlText(N::kExampleLabel, 605);
  SetControlText(IDOK, kTextOk);
  SetControlText(IDCANCEL, kTextCancel);
  // Must come before ShowValues() below, which reads the check states set up here.
  model_.OnInitDialog(barcodeSupported_, imprinterSupported_);
  for (const N::CheckBox& box : N::kChecks) {
    SetControlText(box.id, box.text);
    // setChecked() doesn't send clicked, so ShowValues() can set the boxes without coming back
    // here. The flag is copied into the handler because the loop's reference is gone by the time
    // it runs.
    connect(ControlAs<QCheckBox>(box.id), &QCheckBox::clicked, this, [this, flag = box.flag](bool on) {
      model_.OnCheck(flag, on);
      ShowValues();
    });
  }
  for (const CounterEdit& e : kCounterEdits) {
    SetControlText(e.label, e.text);
    auto* edit = ControlAs<QLineEdit>(e.edit);
    edit->setMaxLength(e.chars);
    // The pattern also accepts an empty edit, so the model still has to deal with one. The edit
    // owns the validator as its parent.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    // textEdited is sent for typing only, so the text that ShowValues() sets isn't passed to the
    // model again.
    connect(edit, &QLineEdit::textEdited, this, [this, id = e.edit](const QString& text) {
      SetEditText(model_, id, text.toStdString());
      ShowValues();
    });
  }
  ControlAs<QLineEdit>(N::kExampleEdit)->setReadOnly(true);
  ShowValues();
}

void CNamingSchemaView::ShowValues() {
  for (const N::CheckBox& box : N::kChecks) {
    auto* check = ControlAs<QCheckBox>(box.id);
    check->setChecked(model_.Checked(box.flag));
    check->setEnabled(model_.Enabled(box.flag));
  }
  const bool counter = model_.Checked(kSchemaCounter);
  for (const CounterEdit& e : kCounterEdits) {
    auto* edit = ControlAs<QLineEdit>(e.edit);
    const QString text = QString::fromStdString(EditText(model_, e.edit));
    // setText() moves the cursor to the end, so the text is replaced only where the model changed
    // it. Typing 0 as the step, for example, makes the model hold "1" and the edit follows.
    if (edit->text() != text) {
      const QSignalBlocker block(edit);
      edit->setText(text);
    }
    edit->setEnabled(counter);
    Control(e.label)->setEnabled(counter);
  }
  ControlAs<QLineEdit>(N::kExampleEdit)->setText(QString::fromStdString(model_.Example()));
}

bool CNamingSchemaView::OnOK() {
  const int result = model_.OnOK();
  // Only positive results are message numbers. The redraw shows the counter that the model
  // switches on for 619. A result of -1 shows no message here, but OK is still refused.
  if (result > 0) {
    AppMessageBox(static_cast<const QWidget*>(this), GetLocalize().GetMessageText(result), true);
    ShowValues();
  }
  return result == 0;
}

}  // namespace vorta3
