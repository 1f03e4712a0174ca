/*
 * Connects two scroll bars and their number labels to CBrightnessDialog. A bar's action is
 * translated to a scroll code, the model works out the new position, and ShowValues writes that
 * position back to the bar, so the model and not the scroll bar decides where it ends. Pages that
 * arrive while the window is hidden update the model alone, and ShowTool brings the controls up to
 * date.
 */
#include "vorta3/app/dialogs/brightness_view.h"

#include <QLabel>
#include <QScrollBar>

namespace vorta3 {

namespace {

using B = CBrightnessDialog;

// The bar's actions as the scroll codes of the rules.
int ScrollCode(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return B::kLineLeft;
    case QAbstractSlider::SliderSingleStepAdd: return B::kLineRight;
    case QAbstractSlider::SliderPageStepSub: return B::kPageLeft;
    case QAbstractSlider::SliderPageStepAdd: return B::kPageRight;
    case QAbstractSlider::SliderMove: return B::kThumbTrack;
    case QAbstractSlider::SliderToMinimum: return B::kLeft;
    case QAbstractSlider::SliderToMaximum: return B::kRight;
    default: return -1;
  }
}

int BarId(B::Bar bar) { return bar == B::kBrightness ? B::kBrightnessBar : B::kContrastBar; }

}  // namespace

CBrightnessView::CBrightnessView(CBrightnessDialog& model) : CVortaDialog(kTemplateBrightness), model_(model) {
  setModal(false);
  setWindowFlag(Qt::Tool);
}

void CBrightnessView::ShowTool() {
  ShowModeless();
  ShowValues();  // pages handed over while hidden
  raise();
}

void CBrightnessView::OnInitDialog() {
  setWindowTitle(Text(B::kCaptionText));
  SetControlText(B::kBrightnessLabel, B::kBrightnessText);
  SetControlText(B::kContrastLabel, B::kContrastText);
  model_.ReadKitValues();
  for (B::Bar bar : {B::kBrightness, B::kContrast}) {
    auto* scroll = ControlAs<QScrollBar>(BarId(bar));
    // The range has to be set before the first ShowValues: a scroll bar's default range of 0 to 99
    // would cut a position such as 200.
    scroll->setRange(B::kMinimum, B::kMaximum);
    scroll->setPageStep(1);
    scroll->setSingleStep(1);
    connect(scroll, &QScrollBar::actionTriggered, this, [this, bar](int action) { OnAction(bar, action); });
  }
  ShowValues();
}

// Qt emits actionTriggered after moving the slider position but before changing the value, so the
// position can still be corrected here. A page step moves the slider by 1, while the model goes
// from 100 to 110, and ShowValues then puts the bar at 110. An action the model does not take puts
// the slider back.
void CBrightnessView::OnAction(B::Bar bar, int action) {
  const int code = ScrollCode(action);
  auto* scroll = ControlAs<QScrollBar>(BarId(bar));
  if (code < 0 || !model_.OnScroll(bar, code, scroll->sliderPosition())) {
    scroll->setSliderPosition(model_.Position(bar));
    return;
  }
  ShowValues();
}

void CBrightnessView::ShowValues() {
  for (B::Bar bar : {B::kBrightness, B::kContrast}) {
    auto* scroll = ControlAs<QScrollBar>(BarId(bar));
    // Setting the slider position of a tracking bar triggers a move action. Without the blocker,
    // showing a value would come back through OnAction and be written to the kit as a user's move.
    const QSignalBlocker quiet(scroll);
    scroll->setSliderPosition(model_.Position(bar));
    scroll->setValue(model_.Position(bar));
    ControlAs<QLabel>(bar == B::kBrightness ? B::kBrightnessValue : B::kContrastValue)
        ->setText(QString::number(model_.Position(bar)));
  }
}

void CBrightnessView::UpdateFromPage(PIXM_SETTINGS settings, PIXM_PAGE page) {
  model_.UpdateFromPage(settings, page);
  // A hidden window is skipped, as ShowTool fills the controls when it next appears.
  if (isVisible()) ShowValues();
}

void CBrightnessView::keyPressEvent(QKeyEvent* event) {
  // Enter closes the tool like Esc and the close box: it only hides.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    hide();
    return;
  }
  CVortaDialog::keyPressEvent(event);
}

bool CBrightnessView::StepFocused(bool up) {
  for (B::Bar bar : {B::kBrightness, B::kContrast}) {
    // The bar that has the focus in this window, whichever window is active.
    if (focusWidget() != Control(BarId(bar))) continue;
    model_.OnScroll(bar, up ? B::kLineRight : B::kLineLeft);
    ShowValues();
    // True tells the caller that the key was used up, even when the bar already stood at its end.
    return true;
  }
  return false;
}

}  // namespace vorta3
