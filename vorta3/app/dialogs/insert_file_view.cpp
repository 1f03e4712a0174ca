/*
 * Puts the file page dialogs on screen while the rules stay in the model. Setup fills the widgets
 * from the model, and their signals then write each edit or choice back to it. A page step goes to
 * the model first; the buttons and page number are then read back from it, and the preview is
 * redrawn last, so all three show the same page. The insert dialog builds on this shared setup and
 * adds the choice of position and the arrow icons.
 */
#include "vorta3/app/dialogs/insert_file_view.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>

#include "vorta3/app/views/page_painter.h"

namespace vorta3 {

namespace {

using P = CPageFileDialog;
constexpr int kPreviewInset = 4;

}  // namespace

CPageFileView::CPageFileView(int templateNumber, QWidget* owner, CPageFileDialog& model, int captionText)
    : CVortaDialog(templateNumber, owner), model_(model), captionText_(captionText) {}

void CPageFileView::OnInitDialog() {
  setWindowTitle(Text(captionText_));
  for (const auto& [id, text] : {std::pair{P::kPrevious, P::kPreviousText}, {P::kNext, P::kNextText},
                                 {P::kRangeGroup, P::kRangeGroupText}, {P::kExplanation, P::kExplanationText},
                                 {IDOK, kTextOk}, {IDCANCEL, kTextCancel}}) {
    SetControlText(id, text);
  }
  ControlAs<QLabel>(P::kPageCount)->setText(QString::fromStdString(model_.PageCountText()));
  auto* page = ControlAs<QLineEdit>(P::kPageEdit);
  // The pattern also accepts an empty text, so the user can clear the field before typing a new
  // number.
  page->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), page));
  page->setText(QString::fromStdString(model_.PageText()));
  // textEdited fires for typing but not for setText, so ShowPageButtons can rewrite the field
  // without calling back into the model.
  connect(page, &QLineEdit::textEdited, this, [this](const QString& text) { model_.OnPageTyped(text.toStdString()); });
  const int radios[] = {P::kRadioAll, P::kRadioPreviewed, P::kRadioList};
  for (int choice = 0; choice < 3; ++choice) {
    SetControlText(radios[choice], P::kRadioTexts[choice]);
    auto* radio = ControlAs<QRadioButton>(radios[choice]);
    // m_nAll holds the radio's index, 0 to 2, in the order of the radios array.
    radio->setChecked(model_.m_nAll == choice);
    connect(radio, &QRadioButton::clicked, this, [this, choice] {
      model_.OnPageChoice(choice);
      Control(P::kListEdit)->setEnabled(model_.ListEditEnabled());
    });
  }
  auto* list = ControlAs<QLineEdit>(P::kListEdit);
  list->setEnabled(model_.ListEditEnabled());
  connect(list, &QLineEdit::textEdited, this, [this](const QString& text) { model_.m_szList = text.toStdString(); });
  connect(ControlAs<QPushButton>(P::kPrevious), &QPushButton::clicked, this, [this] {
    const bool focusEdit = model_.OnPrevious();
    ShowPageButtons();
    DrawPreview();
    if (focusEdit) Control(P::kPageEdit)->setFocus();
  });
  connect(ControlAs<QPushButton>(P::kNext), &QPushButton::clicked, this, [this] {
    const bool focusAll = model_.OnNext();
    ShowPageButtons();
    DrawPreview();
    if (focusAll) Control(P::kRadioAll)->setFocus();
  });
  ShowPageButtons();
  // A file whose first page cannot be shown cannot be taken either.
  if (!DrawPreview()) Control(IDOK)->setEnabled(false);
}

void CPageFileView::ShowPageButtons() {
  Control(P::kPrevious)->setEnabled(model_.PreviousEnabled());
  Control(P::kNext)->setEnabled(model_.NextEnabled());
  ControlAs<QLineEdit>(P::kPageEdit)->setText(QString::fromStdString(model_.PageText()));
}

bool CPageFileView::DrawPreview() {
  auto* preview = ControlAs<QLabel>(P::kPreview);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Clearing first leaves no old page behind when loading fails, and lets the null check below
  // tell whether a new picture arrived.
  preview->clear();
  // The inset comes off the whole width and height, not each side: an area of 200 by 300 leaves
  // 196 by 296 for the page.
  const QSize size = preview->contentsRect().size() - QSize(kPreviewInset, kPreviewInset);
  const int result = model_.DrawImage([&](PIXM_PAGE page) {
    const QImage picture = Page2BitMapFit(page, size);
    if (picture.isNull()) return false;
    preview->setPixmap(QPixmap::fromImage(picture));
    return true;
  });
  // A result of 0 without a picture puts up a text instead, and still counts as success for the
  // caller.
  if (result == 0 && preview->pixmap().isNull()) preview->setText(Text(P::kNoPreviewText));
  QApplication::restoreOverrideCursor();
  return result == 0;
}

bool CPageFileView::OnOK() {
  // The model learns whether the page field has the focus and decides from that. A redraw
  // refreshes the page just as the arrow buttons do and returns false, as staying does.
  switch (model_.OnOK(focusWidget() == Control(P::kPageEdit))) {
    case CPageFileDialog::OkResult::kClose: return true;
    case CPageFileDialog::OkResult::kRedraw:
      ShowPageButtons();
      DrawPreview();
      return false;
    case CPageFileDialog::OkResult::kStay: return false;
  }
  return false;
}

// The base keeps its model reference private, so this class holds its own to the same object,
// typed for the insert position.
CInsertFileView::CInsertFileView(CInsertFileDialog& model, QWidget* owner)
    : CPageFileView(kTemplateInsertFile, owner, model, CInsertFileDialog::kCaptionText), model_(model) {}

void CInsertFileView::OnInitDialog() {
  CPageFileView::OnInitDialog();
  using I = CInsertFileDialog;
  for (int position = 0; position < 3; ++position) {
    SetControlText(I::kPositionRadios[position], I::kPositionTexts[position]);
    auto* radio = ControlAs<QRadioButton>(I::kPositionRadios[position]);
    // m_nAddPage is the index into kPositionRadios, and a click stores that same index.
    radio->setChecked(model_.m_nAddPage == position);
    connect(radio, &QRadioButton::clicked, this, [this, position] { model_.m_nAddPage = position; });
  }
  // The page walk's arrows (the replace dialog shows its texts only).
  auto* previous = ControlAs<QPushButton>(P::kPrevious);
  auto* next = ControlAs<QPushButton>(P::kNext);
  previous->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
  next->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  previous->setIconSize(QSize(15, 15));
  next->setIconSize(QSize(15, 15));
}

CReplaceFileView::CReplaceFileView(CReplaceFileDialog& model, QWidget* owner)
    : CPageFileView(kTemplateReplaceFile, owner, model, CReplaceFileDialog::kCaptionText) {}

}  // namespace vorta3
