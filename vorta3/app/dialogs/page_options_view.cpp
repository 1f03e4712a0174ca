/*
 * Shows either option dialog as radio buttons with a drawn preview. The shared base holds a
 * reference to the model's type: a click writes it at once and ShowType then brings radios and
 * picture into line. Each derived view supplies the picture and passes OK on to its model. The job
 * functions run the same views on a temporary model and copy the type back only after OK.
 */
#include "vorta3/app/dialogs/page_options_view.h"

#include <QLabel>
#include <QPainter>
#include <QRadioButton>

namespace vorta3 {

namespace {

// The sheet's coordinates below are fixed for this size: 12 + 40 + 12 wide and 4 + 56 + 4 high.
// Another size would leave the sheet off centre.
constexpr int kPictureSize = 64;

// A sheet with a letter on it, turned by `degrees`, and dashed cutting lines.
QPixmap SheetPicture(int degrees, bool cutAcross, bool cutDown) {
  QPixmap picture(kPictureSize, kPictureSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF sheet(12, 4, 40, 56);
  painter.setPen(QPen(Qt::black, 1.5));
  painter.setBrush(Qt::white);
  painter.drawRect(sheet);
  // The origin moves to the sheet's centre so that the letter turns in place. The restore below
  // undoes this, which keeps the cutting lines upright.
  painter.save();
  painter.translate(sheet.center());
  painter.rotate(degrees);
  QFont font = painter.font();
  font.setPixelSize(24);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::darkBlue);
  painter.drawText(QRectF(-16, -16, 32, 32), Qt::AlignCenter, "A");
  painter.restore();
  painter.setPen(QPen(Qt::red, 1.5, Qt::DashLine));
  if (cutAcross) painter.drawLine(QPointF(sheet.left() - 4, sheet.center().y()), QPointF(sheet.right() + 4, sheet.center().y()));
  if (cutDown) painter.drawLine(QPointF(sheet.center().x(), sheet.top() - 2), QPointF(sheet.center().x(), sheet.bottom() + 2));
  return picture;
}

}  // namespace

// The type is held by reference and the radio lists as spans, so the model and the arrays must
// outlive the view.
COptionPictureView::COptionPictureView(int templateNumber, QWidget* owner, int& type, std::span<const int> radioIds,
                                       std::span<const int> radioTexts, int captionText)
    : CVortaDialog(templateNumber, owner),
      type_(type),
      radioIds_(radioIds),
      radioTexts_(radioTexts),
      captionText_(captionText) {}

void COptionPictureView::OnInitDialog() {
  setWindowTitle(Text(captionText_));
  SetControlText(IDOK, kTextOk);
  SetControlText(IDCANCEL, kTextCancel);
  for (size_t i = 0; i < radioIds_.size(); ++i) {
    // The split has three radios but two texts, so its radio at index 2 is hidden.
    if (i < radioTexts_.size()) {
      SetControlText(radioIds_[i], radioTexts_[i]);
    } else {
      Control(radioIds_[i])->hide();  // a choice only callers can preset
    }
    connect(ControlAs<QRadioButton>(radioIds_[i]), &QRadioButton::clicked, this, [this, i] {
      // A radio's position is its type value, so the order of the id arrays must match the type
      // constants.
      type_ = static_cast<int>(i);
      ShowType();
    });
  }
  ShowType();
}

void COptionPictureView::ShowType() {
  for (size_t i = 0; i < radioIds_.size(); ++i) {
    auto* radio = ControlAs<QRadioButton>(radioIds_[i]);
    // Radios are not exclusive here, so a preset type with no radio shows none checked.
    radio->setAutoExclusive(false);
    // With exclusivity off, clicking the checked radio unchecks it, and this sets it again.
    // setChecked does not emit clicked, so the handler is not entered a second time.
    radio->setChecked(type_ == static_cast<int>(i));
  }
  // The split's picture id serves both dialogs, since the rotate dialog's kPicture has the same
  // value, 1265.
  ControlAs<QLabel>(CSplitSettingDialog::kPicture)->setPixmap(Picture(type_));
}

CSplitSettingView::CSplitSettingView(CSplitSettingDialog& model, QWidget* owner)
    : COptionPictureView(kTemplateSplitSetting, owner, model.m_nType, CSplitSettingDialog::kRadioIds,
                         CSplitSettingDialog::kRadioTexts, CSplitSettingDialog::kCaptionText),
      model_(model) {}

QPixmap CSplitSettingView::Picture(int type) const {
  // A job-form model gives the number without reading the profile. 148 draws only the line across,
  // 149 only the line down, and 150 both.
  const int number = CSplitSettingDialog(0, type).PictureNumber();
  return SheetPicture(0, number != 149, number != 148);
}

CRotateSettingView::CRotateSettingView(CRotateSettingDialog& model, QWidget* owner)
    : COptionPictureView(kTemplateRotateSetting, owner, model.m_nType, CRotateSettingDialog::kRadioIds,
                         CRotateSettingDialog::kRadioTexts, CRotateSettingDialog::kCaptionText),
      model_(model) {}

QPixmap CRotateSettingView::Picture(int type) const {
  switch (type) {
    case CRotateSettingDialog::kLeft: return SheetPicture(-90, false, false);
    case CRotateSettingDialog::kHalfTurn: return SheetPicture(180, false, false);
    // Covers kRight and any unknown type, matching the default in PictureNumber.
    default: return SheetPicture(90, false, false);
  }
}

namespace {

// The model is built in its job form, so its OnOK stores nothing in the profile. On cancel the
// job's type is left alone, and Enable is not changed in either case.
template <class Model, class View>
void EditJobOption(EnableType& value, QWidget* owner) {
  Model options(value.Enable, value.Type);
  if (View(options, owner).DoModal() == IDOK) value.Type = options.m_nType;
}

}  // namespace

void EditJobSplit(EnableType& split, QWidget* owner) {
  EditJobOption<CSplitSettingDialog, CSplitSettingView>(split, owner);
}

void EditJobRotation(EnableType& rotation, QWidget* owner) {
  EditJobOption<CRotateSettingDialog, CRotateSettingView>(rotation, owner);
}

}  // namespace vorta3
