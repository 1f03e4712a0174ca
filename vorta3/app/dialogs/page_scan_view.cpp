/*
 * Puts the scan choices on screen and keeps widgets and model in step. The shared base sets the
 * texts and wires the controls; a click on a check box changes the model first, and ShowOptions
 * then redraws from it. OK goes through the subclass's Accept, which writes the profile, while
 * Cancel closes without writing. The model is held by reference, so it must outlive the view, and
 * it keeps clicked changes even after Cancel.
 */
#include "vorta3/app/dialogs/page_scan_view.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "vorta3/app/dialogs/page_options_view.h"

namespace vorta3 {

CScanPageOptionsView::CScanPageOptionsView(int templateNumber, QWidget* owner, CScanPageOptions& options,
                                           int captionText, int splitText, std::string currentReference,
                                           ScannerSettingsRun scanner)
    : CVortaDialog(templateNumber, owner),
      options_(options),
      captionText_(captionText),
      splitText_(splitText),
      currentReference_(std::move(currentReference)),
      scanner_(std::move(scanner)) {}

void CScanPageOptionsView::OnInitDialog() {
  using O = CScanPageOptions;
  setWindowTitle(Text(captionText_));
  // Only the first entry spells out std::pair: the list's element type is deduced from it, and the
  // braced entries after it convert to that type.
  for (const auto& [id, text] : {std::pair{O::kScannerLabel, O::kScannerLabelText},
                                 {O::kScannerButton, O::kScannerButtonText}, {O::kRotateCheck, O::kRotateText},
                                 {O::kRotateOptions, O::kRotateOptionsText}, {O::kSplitCheck, splitText_},
                                 {O::kSplitOptions, O::kSplitOptionsText}, {O::kOkButton, O::kOkText},
                                 {O::kCancelButton, O::kCancelText}}) {
    SetControlText(id, text);
  }
  // `clicked` answers the user and not setChecked, so ShowOptions can set the box without running
  // this handler again.
  connect(ControlAs<QCheckBox>(O::kRotateCheck), &QCheckBox::clicked, this, [this](bool on) {
    options_.m_nRotate = on ? 1 : 0;
    ShowOptions();
  });
  connect(ControlAs<QCheckBox>(O::kSplitCheck), &QCheckBox::clicked, this, [this](bool on) {
    options_.m_nBunkatsu = on ? 1 : 0;
    ShowOptions();
  });
  // The option dialogs keep their own settings; their answer is not needed here.
  connect(ControlAs<QPushButton>(O::kRotateOptions), &QPushButton::clicked, this, [] {
    // The model is a named local because the view is built on it; the temporary view is gone
    // before the model is.
    CRotateSettingDialog model;
    CRotateSettingView(model).DoModal();
  });
  connect(ControlAs<QPushButton>(O::kSplitOptions), &QPushButton::clicked, this, [] {
    CSplitSettingDialog model;
    CSplitSettingView(model).DoModal();
  });
  connect(ControlAs<QPushButton>(O::kScannerButton), &QPushButton::clicked, this, [this] {
    options_.OnScannerSettings(this, currentReference_, scanner_);
    ShowOptions();
  });
  connect(ControlAs<QPushButton>(O::kOkButton), &QPushButton::clicked, this, [this] {
    // When the profile refuses a write, done is not called: the dialog stays open with the choices
    // still in the model.
    if (Accept()) done(IDOK);
  });
  connect(ControlAs<QPushButton>(O::kCancelButton), &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  ShowOptions();
}

// Copies one way, from model to widgets, so it has to run after each change to the model. Each
// options button follows its check box: with m_nRotate at 0 the rotate options are disabled.
void CScanPageOptionsView::ShowOptions() {
  using O = CScanPageOptions;
  ControlAs<QCheckBox>(O::kRotateCheck)->setChecked(options_.m_nRotate != 0);
  Control(O::kRotateOptions)->setEnabled(options_.RotateOptionsEnabled());
  ControlAs<QCheckBox>(O::kSplitCheck)->setChecked(options_.m_nBunkatsu != 0);
  Control(O::kSplitOptions)->setEnabled(options_.SplitOptionsEnabled());
}

// The model is passed on twice: the base sees it as CScanPageOptions for the shared choices, and
// model_ keeps the full type for the position and OnAccept. Both refer to the same object.
CAddPageView::CAddPageView(CAddPageDialog& model, QWidget* owner, std::string currentReference,
                           ScannerSettingsRun scanner)
    : CScanPageOptionsView(kTemplateAddPage, owner, model, CAddPageDialog::kCaptionText, CAddPageDialog::kSplitText,
                           std::move(currentReference), std::move(scanner)),
      model_(model) {}

void CAddPageView::OnInitDialog() {
  CScanPageOptionsView::OnInitDialog();
  // The loop index is also the stored value, so the radio and text arrays must stay in the order
  // kBefore, kAfter, kAtEnd. An m_nAddPage of 2 checks radio 1389, which carries text 537.
  for (int position = 0; position < 3; ++position) {
    const int id = CAddPageDialog::kPositionRadios[position];
    SetControlText(id, CAddPageDialog::kPositionTexts[position]);
    auto* radio = ControlAs<QRadioButton>(id);
    radio->setChecked(model_.m_nAddPage == position);
    // `position` is captured by value because the loop variable is gone by the time a click
    // arrives.
    connect(radio, &QRadioButton::clicked, this, [this, position] { model_.m_nAddPage = position; });
  }
}

// Needs no OnInitDialog of its own, since the base already covers the controls this dialog uses;
// only the caption, split text and template differ.
CReplacePageView::CReplacePageView(CReplacePageDialog& model, QWidget* owner, std::string currentReference,
                                   ScannerSettingsRun scanner)
    : CScanPageOptionsView(kTemplateReplacePage, owner, model, CReplacePageDialog::kCaptionText,
                           CReplacePageDialog::kSplitText, std::move(currentReference), std::move(scanner)),
      model_(model) {}

}  // namespace vorta3
