/*
 * Connects the controls of the JPEG, TIFF and PDF settings dialogs to their models, which hold the
 * values and decide the rules. On opening, a view sets its texts, brings the controls to the
 * model's state and connects their signals. A user's action then goes to the model first, and
 * where it can change other controls, the view reads the model again and redraws them. Signals are
 * blocked, or not yet connected, while the code itself sets a slider, tab or list, so that a
 * redraw is not taken for a user's choice.
 */
#include "vorta3/app/dialogs/output_settings_view.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>

#include "vorta3/services/common/localize.h"

namespace vorta3 {

namespace {

// Works for radio buttons and check boxes alike and skips an id that has no such button.
// setChecked emits toggled but not clicked, so the radio handlers, which listen to clicked, do not
// run from here.
void Check(CVortaDialog& d, int id, bool on) {
  if (auto* button = d.ControlAs<QAbstractButton>(id)) button->setChecked(on);
}

// Clearing and filling a combo box changes its current index; unblocked, that would reach OnSelect
// and overwrite the entry held by the model.
void FillList(QComboBox* list, int textId) {
  const QSignalBlocker block(list);
  list->clear();
  // The message is one text with bars between the names: "CCITT Group 4|None|" gives two entries.
  for (const std::string& name : SplitListText(GetLocalize().GetMessageText(textId)))
    list->addItem(QString::fromStdString(name));
}

}  // namespace

// ---- JPEG -------------------------------------------------------------------

CJpegSettingView::CJpegSettingView(CJpegSettingDialog& model, QWidget* owner)
    : CVortaDialog(kTemplateJpegSetting, owner), model_(model) {}

void CJpegSettingView::OnInitDialog() {
  using J = CJpegSettingDialog;
  setWindowTitle(Text(J::kCaptionText));
  SetControlText(IDCANCEL, kTextCancel);
  SetControlText(IDOK, kTextOk);
  SetControlText(J::kMemoLabel, J::kMemoText);
  SetControlText(J::kGroup, J::kGroupText);
  for (int type = 0; type < J::kTypeCount; ++type) {
    const int id = J::kRadioIds[static_cast<size_t>(type)];
    SetControlText(id, J::kRadioTexts[static_cast<size_t>(type)]);
    // type is captured by value because the loop variable is gone when the click comes. The preset
    // also moves the slider, hence the full redraw.
    connect(ControlAs<QRadioButton>(id), &QRadioButton::clicked, this, [this, type] {
      model_.OnChooseType(type);
      ShowValues();
    });
  }
  ControlAs<QLabel>(J::kLeftLabel)->setText("<<<" + Text(J::kSmallerText));
  ControlAs<QLabel>(J::kRightLabel)->setText(Text(J::kBetterText) + ">>>");
  auto* slider = ControlAs<QSlider>(J::kSlider);
  slider->setRange(0, 100);
  slider->setTickInterval(10);
  slider->setTickPosition(QSlider::TicksBelow);
  // Runs at each step of a drag and updates just the number; the radio buttons wait until the
  // slider is released.
  connect(slider, &QSlider::valueChanged, this, [this](int value) {
    model_.OnSliderMoved(value);
    ControlAs<QLabel>(CJpegSettingDialog::kValueLabel)->setText(QString::number(model_.Quality()));
  });
  // Letting go of the slider makes the quality the user's own, and the redraw then selects the
  // matching radio button.
  connect(slider, &QSlider::sliderReleased, this, [this] {
    model_.OnSliderTakenByUser();
    ShowValues();
  });
  // Arrow keys make the quality the user's own; page keys, Home and End do not.
  connect(slider, &QSlider::actionTriggered, this, [this](int action) {
    if (action != QAbstractSlider::SliderSingleStepAdd && action != QAbstractSlider::SliderSingleStepSub) return;
    // actionTriggered comes before the slider's value changes, so the call is queued until
    // valueChanged has given the model the new quality. Run at once on a step from 70 to 71, it
    // would take 70 as the own quality, and ShowValues would put the slider back to 70.
    QMetaObject::invokeMethod(
        this,
        [this] {
          model_.OnSliderTakenByUser();
          ShowValues();
        },
        Qt::QueuedConnection);
  });
  ShowValues();
}

// Brings radio buttons, slider and number to the model's state; called after each change that can
// affect more than the number.
void CJpegSettingView::ShowValues() {
  using J = CJpegSettingDialog;
  for (int type = 0; type < J::kTypeCount; ++type)
    Check(*this, J::kRadioIds[static_cast<size_t>(type)], type == model_.QualityType());
  auto* slider = ControlAs<QSlider>(J::kSlider);
  {
    // Without the block, setValue would report the model's own quality back to it as a slider
    // move. The label is therefore set directly below.
    const QSignalBlocker block(slider);
    slider->setValue(model_.Quality());
  }
  ControlAs<QLabel>(J::kValueLabel)->setText(QString::number(model_.Quality()));
}

// ---- TIFF -------------------------------------------------------------------

CTiffSettingView::CTiffSettingView(CTiffSettingDialog& model, QWidget* owner)
    : CVortaDialog(kTemplateTiffSetting, owner), model_(model) {}

// The signals are connected last: adding the first tab already makes it current, and that must not
// reach the model as a tab change.
void CTiffSettingView::OnInitDialog() {
  using T = CTiffSettingDialog;
  setWindowTitle(Text(T::kCaptionText));
  SetControlText(T::kListLabel, T::kListLabelText);
  SetControlText(IDOK, kTextOk);
  SetControlText(IDCANCEL, kTextCancel);
  auto* tabs = ControlAs<QTabBar>(T::kTabControl);
  for (int text : T::kTabTexts) tabs->addTab(Text(text));
  setTabOrder(Control(T::kListLabel), Control(T::kList));
  // The model must be initialised before ShowTab, which asks it for the front tab and the selected
  // entry.
  model_.OnInit();
  ShowTab();
  // The bar has already switched when this runs, but the model still has the old tab in front. It
  // first finishes with that tab and then takes the new one; ShowTab refills the list.
  connect(tabs, &QTabBar::currentChanged, this, [this](int tab) {
    model_.OnTabChanging();
    model_.OnTabChanged(tab);
    ShowTab();
  });
  connect(ControlAs<QComboBox>(T::kList), &QComboBox::currentIndexChanged, this,
          [this](int entry) { model_.OnSelect(entry); });
}

// Serves both ways of changing tabs, by mouse through the bar and by key through the model, so it
// sets the bar as well as the list.
void CTiffSettingView::ShowTab() {
  using T = CTiffSettingDialog;
  auto* tabs = ControlAs<QTabBar>(T::kTabControl);
  {
    // After a key step the bar still shows the old tab; unblocked, moving it would send the same
    // change to the model a second time.
    const QSignalBlocker block(tabs);
    tabs->setCurrentIndex(model_.FrontTab());
  }
  auto* list = ControlAs<QComboBox>(T::kList);
  FillList(list, T::kListTexts[static_cast<size_t>(model_.FrontTab())]);
  // The block inside FillList ended when it returned, so selecting the entry needs one of its own.
  const QSignalBlocker block(list);
  list->setCurrentIndex(model_.SelectedEntry());
}

// Ctrl+Tab and Ctrl+Page Down go one tab forward, Ctrl+Shift+Tab and Ctrl+Page Up one back; other
// keys go to the base dialog.
void CTiffSettingView::keyPressEvent(QKeyEvent* event) {
  const bool control = event->modifiers() & Qt::ControlModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  int step = 0;
  if (control && ((event->key() == Qt::Key_Tab && !shift) || event->key() == Qt::Key_PageDown)) step = 1;
  // Qt usually reports Shift+Tab as Key_Backtab, but Key_Tab with Shift is accepted too.
  if (control && ((event->key() == Qt::Key_Backtab) || (event->key() == Qt::Key_Tab && shift) ||
                  event->key() == Qt::Key_PageUp))
    step = -1;
  if (step == 0) return CVortaDialog::keyPressEvent(event);
  model_.OnStepTab(step);
  ShowTab();
}

// ---- PDF --------------------------------------------------------------------

CPdfSettingView::CPdfSettingView(CPdfSettingDialog& model, QWidget* owner, bool jpegTransferSupported)
    : CVortaDialog(kTemplatePdfSetting, owner), model_(model), jpegSupported_(jpegTransferSupported) {}

void CPdfSettingView::OnInitDialog() {
  using P = CPdfSettingDialog;
  setWindowTitle(Text(P::kCaptionText));
  SetControlText(IDOK, kTextOk);
  SetControlText(IDCANCEL, kTextCancel);
  SetControlText(P::kLanguageLabel, P::kLanguageLabelText);
  SetControlText(P::kOcrCheck, P::kOcrText);
  SetControlText(P::kGroup, P::kGroupText);
  SetControlText(P::kJpegCheck, P::kJpegText);
  auto* list = ControlAs<QComboBox>(P::kLanguageList);
  for (int text : P::kLanguageTexts) list->addItem(Text(text));
  // OnInit comes before the values are read because it corrects them: an unknown language becomes
  // the first, and the JPEG transfer is cleared when the scanner does not support it.
  model_.OnInit(jpegSupported_);
  const PdfSetting value = model_.GetSetting();
  for (int choice = 0; choice < P::kChoices; ++choice) {
    const int id = P::kRadioIds[static_cast<size_t>(choice)];
    SetControlText(id, P::kRadioTexts[static_cast<size_t>(choice)]);
    Check(*this, id, choice == value.CompType);
    connect(ControlAs<QRadioButton>(id), &QRadioButton::clicked, this,
            [this, choice] { model_.SetCompression(choice); });
  }
  // The list and check boxes get their values before their signals are connected below, so showing
  // them does not write to the model.
  list->setCurrentIndex(value.OCRLang);
  Check(*this, P::kOcrCheck, value.OCRInfo != 0);
  Check(*this, P::kJpegCheck, value.JpegTrans != 0);
  // Without the scanner's support the box is grey as well as unticked, so the user cannot turn the
  // transfer on.
  Control(P::kJpegCheck)->setEnabled(model_.JpegTransferSupported());
  connect(list, &QComboBox::currentIndexChanged, this, [this](int index) { model_.SetLanguage(index); });
  connect(ControlAs<QCheckBox>(P::kOcrCheck), &QCheckBox::toggled, this, [this](bool on) { model_.SetOcrText(on); });
  connect(ControlAs<QCheckBox>(P::kJpegCheck), &QCheckBox::toggled, this,
          [this](bool on) { model_.SetJpegTransfer(on); });
}

}  // namespace vorta3
