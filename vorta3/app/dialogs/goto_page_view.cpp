/*
 * Shows two dialogs: the go-to-page question and the properties of an image. The question hands
 * its text to the model and closes only when the model accepts it. The properties view only reads
 * its model, so the values must be set before the dialog is initialised. Both views keep a
 * reference, so the model has to outlive them.
 */
#include "vorta3/app/dialogs/goto_page_view.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"

namespace vorta3 {

CGotoPageView::CGotoPageView(CGotoPageDialog& model, QWidget* owner)
    : CVortaDialog(kTemplateGotoPage, owner), model_(model) {}

void CGotoPageView::OnInitDialog() {
  using G = CGotoPageDialog;
  setWindowTitle(Text(G::kCaptionText));
  SetControlText(G::kPageLabel, G::kPageLabelText);
  SetControlText(IDOK, kTextOk);
  SetControlText(IDCANCEL, kTextCancel);
  auto* edit = ControlAs<QLineEdit>(G::kPageEdit);
  edit->setText(QString::number(model_.GetPage()));
  // With the current number selected, the first key typed replaces it.
  edit->selectAll();
  edit->setFocus();
}

bool CGotoPageView::OnOK() {
  auto* edit = ControlAs<QLineEdit>(CGotoPageDialog::kPageEdit);
  // On success the model already holds the new page, and the caller reads it from there.
  if (model_.OnOK(edit->text().toStdString())) return true;
  AppMessageBox(this, GetLocalize().GetMessageText(CGotoPageDialog::kNotANumberText), true);
  // Back to the refused text, all of it selected, so that the next try overwrites it.
  edit->setFocus();
  edit->selectAll();
  return false;
}

CImagePropertyView::CImagePropertyView(const CImagePropertyDialog& model, QWidget* owner)
    : CVortaDialog(kTemplateImageProperty, owner), model_(model) {}

std::string CImagePropertyView::LocaleTime(CImagePropertyDialog::Clock::time_point time) {
  // The language of the texts: Japanese for a Japanese language id, else English.
  const QLocale locale((GetLocalize().GetLangId() & 0x3FF) == 0x11 ? QLocale::Japanese : QLocale::English);
  // Gives local time in whole seconds; fractions are dropped.
  const QDateTime local = QDateTime::fromSecsSinceEpoch(CImagePropertyDialog::Clock::to_time_t(time));
  return (locale.toString(local.date(), QLocale::ShortFormat) + "  " +
          locale.toString(local.time(), QLocale::LongFormat))
      .toStdString();
}

void CImagePropertyView::OnInitDialog() {
  using I = CImagePropertyDialog;
  setWindowTitle(Text(I::kCaptionText));
  // The first element spells out std::pair so that the type of the whole list can be deduced; the
  // others can then be plain braces.
  for (const auto& [id, text] : {std::pair{I::kWidthLabel, I::kWidthText}, {I::kHeightLabel, I::kHeightText},
                                 {I::kResolutionLabel, I::kResolutionText}, {I::kSizeLabel, I::kSizeText},
                                 {I::kCreatedLabel, I::kCreatedText}, {I::kModifiedLabel, I::kModifiedText},
                                 {I::kAccessedLabel, I::kAccessedText}, {I::kResolutionUnit, I::kDpiText},
                                 {I::kSizeUnit, I::kBytesText}, {IDOK, kTextOk}}) {
    SetControlText(id, text);
  }
  // Width and height share one unit, which has to match how SetImageInfo computed them:
  // millimetres for a PDF page, pixels otherwise.
  const QString unit = model_.m_bMillimetres ? QStringLiteral("mm") : Text(I::kPixelsText);
  ControlAs<QLabel>(I::kWidthUnit)->setText(unit);
  ControlAs<QLabel>(I::kHeightUnit)->setText(unit);
  // 0 means the kind has no text, so the label is emptied instead of looking up text 0.
  ControlAs<QLabel>(I::kTypeValue)->setText(model_.m_nTypeText != 0 ? Text(model_.m_nTypeText) : QString());
  // The pairs hold pointers into the model, so no string is copied into the list.
  for (const auto& [id, value] : {std::pair{I::kWidthValue, &model_.m_szWidth}, {I::kHeightValue, &model_.m_szHeight},
                                  {I::kResolutionValue, &model_.m_szResolution}, {I::kSizeValue, &model_.m_szSize},
                                  {I::kCreatedValue, &model_.m_szCreated}, {I::kModifiedValue, &model_.m_szModified},
                                  {I::kAccessedValue, &model_.m_szAccessed}}) {
    ControlAs<QLabel>(id)->setText(QString::fromStdString(*value));
  }
}

}  // namespace vorta3
