/*
 * Connects the widgets of the correction dialog to its model. Typed text goes to the model at
 * once, and the fields and button states are read back from it, so the model alone decides what is
 * kept. OnInitDialog connects the signals, lets the model load its page and then shows it. The
 * previous and next buttons refill the fields only when the model agrees to leave the page. While
 * code fills a field, showing_ keeps the signals from counting as edits.
 */
#include "vorta3/app/dialogs/data_log_correct_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vorta3 {

namespace {

using C = CDataLogCorrectDialog;

}  // namespace

CDataLogCorrectView::CDataLogCorrectView(CDataLogCorrectDialog& model, QWidget* owner)
    : CVortaDialog(kTemplateDataLogCorrect, owner), model_(model) {}

void CDataLogCorrectView::OnInitDialog() {
  setWindowTitle(Text(C::kCaptionText));
  for (const auto& [id, text] : {std::pair{C::kFileLabel, C::kFileText}, {C::kBarcodeGroup, C::kBarcodeText},
                                 {C::kOcrGroup, C::kOcrText}, {C::kPrevious, C::kPreviousText},
                                 {C::kNext, C::kNextText}, {C::kChange, C::kChangeText}, {IDOK, C::kOkText}}) {
    SetControlText(id, text);
  }
  for (size_t i = 0; i < C::kLineEdits.size(); ++i) {
    SetControlText(C::kLineLabels[i], C::kLineTexts[i]);
    auto* edit = ControlAs<QLineEdit>(C::kLineEdits[i]);
    edit->setReadOnly(!model_.BarcodeWritable());
    connect(edit, &QLineEdit::textChanged, this, [this, i](const QString& text) {
      // setText emits textChanged as typing does. Without this check, merely showing a page would
      // mark it as changed.
      if (showing_) return;
      model_.OnBarcodeEdited(static_cast<int>(i), text.toStdString());
      // The model may keep less than was typed. The field is set again only when the two differ,
      // because setText moves the cursor to the end and would disturb typing in the middle of a
      // line.
      const QString kept = QString::fromStdString(model_.Line(static_cast<int>(i)));
      if (kept != text) {
        showing_ = true;  // the line cut to its length
        ControlAs<QLineEdit>(C::kLineEdits[i])->setText(kept);
        showing_ = false;
      }
      UpdateButtons();
    });
  }
  auto* ocr = ControlAs<QPlainTextEdit>(C::kOcrEdit);
  ocr->setReadOnly(!model_.OcrWritable());
  connect(ocr, &QPlainTextEdit::textChanged, this, [this, ocr] {
    if (showing_) return;
    model_.OnOcrEdited(ocr->toPlainText().toStdString());
    UpdateButtons();
  });
  connect(ControlAs<QPushButton>(C::kPrevious), &QPushButton::clicked, this, [this] {
    if (model_.OnPrevious()) ShowMovedPage();
  });
  connect(ControlAs<QPushButton>(C::kNext), &QPushButton::clicked, this, [this] {
    if (model_.OnNext()) ShowMovedPage();
  });
  connect(ControlAs<QPushButton>(C::kChange), &QPushButton::clicked, this, [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    model_.OnChange();
    QApplication::restoreOverrideCursor();
    // Shown again whatever came of the change: the page may have moved on, taken a new file name
    // or stayed with its edits.
    ShowMovedPage();
  });
  // The model has to load its page before ShowValues reads the texts from it.
  model_.OnInitDialog();
  ShowValues();
}

void CDataLogCorrectView::ShowValues() {
  showing_ = true;
  ControlAs<QLineEdit>(C::kFileEdit)->setText(QString::fromStdString(model_.FileNameShown()));
  for (size_t i = 0; i < C::kLineEdits.size(); ++i) {
    ControlAs<QLineEdit>(C::kLineEdits[i])->setText(QString::fromStdString(model_.Line(static_cast<int>(i))));
  }
  ControlAs<QPlainTextEdit>(C::kOcrEdit)->setPlainText(QString::fromStdString(model_.OcrText()));
  showing_ = false;
  UpdateButtons();
}

void CDataLogCorrectView::ShowMovedPage() {
  ShowValues();
  // A page button that just went grey leaves the focus nowhere.
  if (focusWidget() == nullptr || !focusWidget()->isEnabled()) Control(IDOK)->setFocus();
}

void CDataLogCorrectView::UpdateButtons() {
  Control(C::kPrevious)->setEnabled(model_.PreviousEnabled());
  Control(C::kNext)->setEnabled(model_.NextEnabled());
  Control(C::kChange)->setEnabled(model_.ChangeAllowed() && model_.ChangeEnabled());
}

// QDialog sends Esc and the close box here, past the OK button. Asking the model first gives them
// the same questions, and a No leaves the dialog open.
void CDataLogCorrectView::reject() {
  if (model_.OnOK()) CVortaDialog::reject();
}

}  // namespace vorta3
