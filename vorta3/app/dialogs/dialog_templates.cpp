/*
 * Creates the controls and layouts of the dialogs from a table that pairs a template number with a
 * builder function. BuildDialogTemplate looks the number up and runs the builder, which makes its
 * controls through Make so that they belong to the dialog and are registered under their ids.
 * Builders arrange and preset controls but leave nearly all texts, values and signal connections
 * to the dialog's own class, which finds the controls by id. The exceptions are IDOK and IDCANCEL,
 * connected here to accept and reject. The order of creation matters, as it becomes the tab order
 * that also decides where a label's mnemonic goes.
 */
#include "vorta3/app/dialogs/dialog_templates.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTableWidget>
#include <array>
#include <span>

#include "vorta3/app/dialogs/barcode_sep_set_dialog.h"
#include "vorta3/app/dialogs/batch_sep_page.h"
#include "vorta3/app/dialogs/brightness_dialog.h"
#include "vorta3/app/dialogs/data_log_correct.h"
#include "vorta3/app/dialogs/goto_page.h"
#include "vorta3/app/dialogs/image_property.h"
#include "vorta3/app/dialogs/insert_file_dialog.h"
#include "vorta3/app/dialogs/job_edit_dialog.h"
#include "vorta3/app/dialogs/job_scan_batch_file_dialog.h"
#include "vorta3/app/dialogs/job_tool_dialog.h"
#include "vorta3/app/dialogs/page_scan_dialogs.h"
#include "vorta3/app/dialogs/save_as_dialog.h"
#include "vorta3/app/dialogs/multi_stream_dialog.h"
#include "vorta3/app/dialogs/scan_batch_file_dialog.h"
#include "vorta3/app/dialogs/scan_setting_dialog.h"
#include "vorta3/app/dialogs/data_log_settings.h"
#include "vorta3/app/dialogs/folder_capacity_dialog.h"
#include "vorta3/app/dialogs/dialog_frame.h"
#include "vorta3/app/dialogs/file_exists.h"
#include "vorta3/app/dialogs/naming_schema_dialog.h"
#include "vorta3/app/dialogs/ocr_area_dialog.h"
#include "vorta3/app/dialogs/ocr_setting_dialog.h"
#include "vorta3/app/dialogs/output_settings.h"
#include "vorta3/app/dialogs/page_options.h"
#include "vorta3/app/dialogs/password_input_dialog.h"
#include "vorta3/app/dialogs/pdf_security_dialog.h"
#include "vorta3/app/dialogs/select_scanner.h"

namespace vorta3 {

namespace {

// Puts the dialog last among the constructor arguments, where Qt widgets take their parent:
// Make<QSlider>(d, id, Qt::Horizontal) calls QSlider(Qt::Horizontal, &d). The dialog therefore
// deletes the control. An id must be used once per template, because AddControl overwrites the
// earlier entry and that control could no longer be reached by id.
template <class W, class... Args>
W* Make(CVortaDialog& dialog, int id, Args&&... args) {
  auto* control = new W(std::forward<Args>(args)..., &dialog);
  dialog.AddControl(id, control);
  return control;
}

QPushButton* Button(CVortaDialog& dialog, int id) {
  auto* button = Make<QPushButton>(dialog, id);
  // Push buttons in a QDialog are auto-default, so one with the focus would take over the Enter
  // key. Switching that off leaves Enter to the button marked as default.
  button->setAutoDefault(false);
  return button;
}

// The buttons along the bottom; OK and Cancel close the dialog through the frame.
QHBoxLayout* ButtonRow(CVortaDialog& dialog, std::initializer_list<int> ids) {
  // The row has no parent yet; the caller has to add it to a layout of the dialog, which then owns
  // it.
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (int id : ids) {
    QPushButton* button = Button(dialog, id);
    // Only these two ids are connected. Others, such as a back or rename button, do nothing until
    // the dialog's class connects them.
    if (id == IDOK) {
      button->setDefault(true);
      // accept is virtual, so the click lands in CVortaDialog::accept, where OnOK can still keep
      // the dialog open.
      QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
    } else if (id == IDCANCEL) {
      QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
    }
    row->addWidget(button);
  }
  return row;
}

void BuildJpegSetting(CVortaDialog& d) {
  using J = CJpegSettingDialog;
  auto* top = new QVBoxLayout(&d);
  top->addWidget(Make<QLabel>(d, J::kMemoLabel));
  auto* group = Make<QGroupBox>(d, J::kGroup);
  // Adding a radio button to this layout makes the group box its parent. Lookup by id still works,
  // since the frame's map does not depend on the parent.
  auto* radios = new QGridLayout(group);
  auto* buttons = new QButtonGroup(&d);
  for (int type = 0; type < J::kTypeCount; ++type) {
    auto* radio = Make<QRadioButton>(d, J::kRadioIds[static_cast<size_t>(type)]);
    // The type doubles as the button's id in the group, so the checked id is the type itself and
    // needs no translation.
    buttons->addButton(radio, type);
    // Fills two columns row by row: type 3 goes to row 1, column 1.
    radios->addWidget(radio, type / 2, type % 2);
  }
  top->addWidget(group);
  auto* value = new QHBoxLayout;
  value->addWidget(Make<QLabel>(d, J::kValueLabel));
  // The stretch of 1 gives the slider the spare width, while the label keeps its natural size.
  value->addWidget(Make<QSlider>(d, J::kSlider, Qt::Horizontal), 1);
  top->addLayout(value);
  auto* scale = new QHBoxLayout;
  scale->addWidget(Make<QLabel>(d, J::kLeftLabel));
  // The scale marks are plain digits in every language, so they get their text here instead of a
  // localised one.
  for (auto [id, text] : {std::pair{1127, "0"}, {1128, "50"}, {1169, "100"}}) {
    scale->addWidget(Make<QLabel>(d, id, QString::fromLatin1(text)));
  }
  scale->addWidget(Make<QLabel>(d, J::kRightLabel));
  top->addLayout(scale);
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

void BuildTiffSetting(CVortaDialog& d) {
  using T = CTiffSettingDialog;
  auto* top = new QVBoxLayout(&d);
  // A tab bar without pages: the one list below serves whichever tab is current, so the dialog's
  // class has to refill it on a change.
  top->addWidget(Make<QTabBar>(d, T::kTabControl));
  auto* row = new QHBoxLayout;
  row->addWidget(Make<QLabel>(d, T::kListLabel));
  row->addWidget(Make<QComboBox>(d, T::kList), 1);
  top->addLayout(row);
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

void BuildPdfSetting(CVortaDialog& d) {
  using P = CPdfSettingDialog;
  auto* top = new QVBoxLayout(&d);
  auto* group = Make<QGroupBox>(d, P::kGroup);
  auto* radios = new QVBoxLayout(group);
  auto* buttons = new QButtonGroup(&d);
  for (int choice = 0; choice < P::kChoices; ++choice) {
    auto* radio = Make<QRadioButton>(d, P::kRadioIds[static_cast<size_t>(choice)]);
    // As in the JPEG template, the index of the choice is the button's id in the group.
    buttons->addButton(radio, choice);
    radios->addWidget(radio);
  }
  top->addWidget(group);
  auto* row = new QHBoxLayout;
  row->addWidget(Make<QLabel>(d, P::kLanguageLabel));
  row->addWidget(Make<QComboBox>(d, P::kLanguageList), 1);
  top->addLayout(row);
  top->addWidget(Make<QCheckBox>(d, P::kOcrCheck));
  top->addWidget(Make<QCheckBox>(d, P::kJpegCheck));
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

void BuildFileExists(CVortaDialog& d) {
  using F = CFileExistsDialog;
  auto* top = new QVBoxLayout(&d);
  auto* message = Make<QLabel>(d, F::kMessageLabel);
  // Lets a long message grow downwards instead of stretching the dialog across the screen.
  message->setWordWrap(true);
  top->addWidget(message);
  // The ids set the order from left to right, with the two extra answers between OK and Cancel.
  top->addLayout(ButtonRow(d, {IDOK, F::kAllButton, F::kRenameButton, IDCANCEL}));
}

void BuildWarning(CVortaDialog& d) {
  using W = CWarningDialog;
  auto* top = new QVBoxLayout(&d);
  auto* row = new QHBoxLayout;
  row->addWidget(Make<QLabel>(d, W::kIcon));
  auto* message = Make<QLabel>(d, W::kMessageLabel);
  message->setWordWrap(true);
  row->addWidget(message, 1);
  top->addLayout(row);
  top->addWidget(Make<QCheckBox>(d, W::kStopCheck));
  // There is no Cancel button, yet Escape or the close box still ends the dialog through reject
  // with IDCANCEL.
  top->addLayout(ButtonRow(d, {IDOK}));
}

void BuildPasswordInput(CVortaDialog& d) {
  using P = CPasswordInputDialog;
  auto* top = new QVBoxLayout(&d);
  top->addWidget(Make<QLabel>(d, P::kFileNameText));
  top->addWidget(Make<QLabel>(d, P::kPromptText));
  auto* edit = Make<QLineEdit>(d, P::kPasswordEdit);
  // Shows masking characters in place of what is typed; text() still returns the real input.
  edit->setEchoMode(QLineEdit::Password);
  top->addWidget(edit);
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
  // The one button the dialog gives no localised text keeps its own.
  d.ControlAs<QPushButton>(IDOK)->setText(QStringLiteral("OK"));
}

// A label and its edit (or list) on one row of a grid.
void LabelledRow(CVortaDialog& d, QGridLayout* grid, int row, int label, QWidget* field) {
  grid->addWidget(Make<QLabel>(d, label), row, 0);
  grid->addWidget(field, row, 1);
}

void BuildPdfSecurity(CVortaDialog& d) {
  using S = CPdfSecurityDialog;
  auto* top = new QVBoxLayout(&d);
  auto* file = new QHBoxLayout;
  file->addWidget(Make<QLabel>(d, S::kFileLabel));
  auto* name = Make<QLineEdit>(d, S::kFileName);
  name->setReadOnly(true);
  file->addWidget(name, 1);
  top->addLayout(file);

  // The box is made inline as the parent of its layout and fetched back by id when it is added to
  // the column below. The same pattern repeats for the permission and confirmation groups.
  auto* passwords = new QGridLayout(Make<QGroupBox>(d, S::kPasswordGroup));
  // Spans both columns, so the check box stands as a heading over the label and edit of the next
  // row.
  passwords->addWidget(Make<QCheckBox>(d, S::kOpenCheck), 0, 0, 1, 2);
  LabelledRow(d, passwords, 1, S::kUserLabel, Make<QLineEdit>(d, S::kUserEdit));
  passwords->addWidget(Make<QCheckBox>(d, S::kPermissionCheck), 2, 0, 1, 2);
  LabelledRow(d, passwords, 3, S::kOwnerLabel, Make<QLineEdit>(d, S::kOwnerEdit));
  top->addWidget(d.Control(S::kPasswordGroup));

  auto* permissions = new QGridLayout(Make<QGroupBox>(d, S::kPermissionGroup));
  LabelledRow(d, permissions, 0, S::kKeyLabel, Make<QComboBox>(d, S::kKeyList));
  permissions->addWidget(Make<QCheckBox>(d, S::kNoPrintCheck), 1, 0, 1, 2);
  permissions->addWidget(Make<QCheckBox>(d, S::kNoEditCheck), 2, 0, 1, 2);
  top->addWidget(d.Control(S::kPermissionGroup));

  auto* confirm = new QGridLayout(Make<QGroupBox>(d, S::kConfirmGroup));
  LabelledRow(d, confirm, 0, S::kUserAgainLabel, Make<QLineEdit>(d, S::kUserAgainEdit));
  LabelledRow(d, confirm, 1, S::kOwnerAgainLabel, Make<QLineEdit>(d, S::kOwnerAgainEdit));
  top->addWidget(d.Control(S::kConfirmGroup));
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

// Radio buttons beside the picture of the chosen result.
void BuildOptionPicture(CVortaDialog& d, std::span<const int> radioIds) {
  auto* top = new QVBoxLayout(&d);
  auto* row = new QHBoxLayout;
  auto* radios = new QVBoxLayout;
  // These radio buttons need no button group: they share the dialog as their parent, and Qt makes
  // radio buttons with the same parent exclusive.
  for (int id : radioIds) radios->addWidget(Make<QRadioButton>(d, id));
  radios->addStretch();
  row->addLayout(radios, 1);
  // Registered under the split dialog's id for both templates, so the rotate dialog's own kPicture
  // must have the same value for its lookups to succeed.
  auto* picture = Make<QLabel>(d, CSplitSettingDialog::kPicture);
  // A fixed square keeps the layout still when the picture changes with the choice.
  picture->setFixedSize(64, 64);
  row->addWidget(picture);
  top->addLayout(row);
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

// The radio id arrays convert to a span, so the split and rotate forms can share one builder even
// if their number of choices differs.
void BuildSplitSetting(CVortaDialog& d) { BuildOptionPicture(d, CSplitSettingDialog::kRadioIds); }
void BuildRotateSetting(CVortaDialog& d) { BuildOptionPicture(d, CRotateSettingDialog::kRadioIds); }

void BuildSelectScanner(CVortaDialog& d) {
  using S = CSelectScannerDialog;
  auto* top = new QVBoxLayout(&d);
  top->addWidget(Make<QLabel>(d, S::kListLabel));
  auto* row = new QHBoxLayout;
  auto* list = Make<QListWidget>(d, S::kList);
  row->addWidget(list, 1);
  auto* side = new QVBoxLayout;
  // The two side buttons get no connection here, so they cannot close the dialog by themselves.
  side->addWidget(Button(d, S::kSettingsButton));
  side->addWidget(Button(d, S::kLookAgainButton));
  side->addStretch();
  row->addLayout(side);
  top->addLayout(row);
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

void BuildNamingSchema(CVortaDialog& d) {
  using N = CNamingSchemaDialog;
  auto* top = new QVBoxLayout(&d);
  auto* checks = new QGridLayout;
  int row = 0;
  for (const N::CheckBox& box : N::kChecks) {
    // Here row is a running index over the check boxes, not a grid row: index 5 lands in row 2,
    // column 1.
    checks->addWidget(Make<QCheckBox>(d, box.id), row / 2, row % 2);
    ++row;
  }
  top->addLayout(checks);
  auto* counter = new QGridLayout;
  const std::pair<int, int> edits[] = {{N::kDigitsLabel, N::kDigitsEdit},
                                       {N::kStartLabel, N::kStartEdit},
                                       {N::kStepLabel, N::kStepEdit},
                                       {N::kResetLabel, N::kResetEdit}};
  // Starts again at 0, because the counter rows go into a grid of their own and from here row is a
  // true grid row.
  row = 0;
  for (const auto& [label, edit] : edits) {
    // The label is created just before its edit, so a mnemonic in the label passes to that edit.
    counter->addWidget(Make<QLabel>(d, label), row, 0);
    counter->addWidget(Make<QLineEdit>(d, edit), row, 1);
    ++row;
  }
  top->addLayout(counter);
  auto* example = new QHBoxLayout;
  example->addWidget(Make<QLabel>(d, N::kExampleLabel));
  example->addWidget(Make<QLineEdit>(d, N::kExampleEdit), 1);
  top->addLayout(example);
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

void BuildBatchSepPage(CVortaDialog& d) {
  using B = CBatchSepPage;
  // The page has no OK or Cancel, so nothing in it ends a modal loop; it suits being placed inside
  // another dialog.
  auto* grid = new QGridLayout(&d);
  grid->addWidget(Make<QLabel>(d, B::kSeparateLabel), 0, 0);
  grid->addWidget(Make<QComboBox>(d, B::kSeparateList), 0, 1);
  grid->addWidget(Button(d, B::kBarcodeButton), 0, 2);
  grid->addWidget(Make<QLabel>(d, B::kBatchLabel), 1, 0);
  grid->addWidget(Make<QComboBox>(d, B::kBatchList), 1, 1);
}

// Each option with its note below it.
void BuildBarcodeSepSet(CVortaDialog& d) {
  using B = CBarcodeSepSetDialog;
  auto* top = new QVBoxLayout(&d);
  // Each pair holds a check box id and the id of its note, and the order of the pairs is the order
  // on screen.
  for (const auto& [check, note] : {std::pair{B::kCreateFolderCheck, B::kFirstNote},
                                   std::pair{B::kSeparateAlwaysCheck, B::kSecondNote}}) {
    top->addWidget(Make<QCheckBox>(d, check));
    auto* text = Make<QLabel>(d, note);
    text->setWordWrap(true);
    top->addWidget(text);
  }
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

void BuildDataLogSetting(CVortaDialog& d) {
  using D = CDataLogSettingDialog;
  auto* top = new QVBoxLayout(&d);
  // The tabs carry no pages. One set of controls stands below them, and the view shows the current
  // tab's values in it after each change.
  top->addWidget(Make<QTabBar>(d, D::kTab));
  top->addWidget(Make<QCheckBox>(d, D::kCheck));
  auto* grid = new QGridLayout;
  grid->addWidget(Make<QLabel>(d, D::kNameLabel), 0, 0);
  grid->addWidget(Make<QLineEdit>(d, D::kNameEdit), 0, 1);
  grid->addWidget(Button(d, D::kBrowse), 0, 2);
  // Sits under the name edit and spans the browse button's column too, which leaves more room for
  // a long path.
  grid->addWidget(Make<QLineEdit>(d, D::kFolderEdit), 1, 1, 1, 2);
  top->addLayout(grid);
  // The back button comes first in the row and is not connected here; the view sets it up through
  // SetUpBackButton.
  top->addLayout(ButtonRow(d, {D::kBack, IDOK, IDCANCEL}));
}

void BuildFolderCapacity(CVortaDialog& d) {
  using F = CFolderCapacityDialog;
  auto* grid = new QGridLayout(&d);
  grid->addWidget(Make<QLabel>(d, F::kListLabel), 0, 0);
  grid->addWidget(Make<QComboBox>(d, F::kList), 0, 1, 1, 2);
  grid->addWidget(Make<QCheckBox>(d, F::kCheck), 1, 0, 1, 3);
  grid->addWidget(Make<QLabel>(d, F::kPathLabel), 2, 0);
  grid->addWidget(Make<QLineEdit>(d, F::kPathEdit), 2, 1);
  grid->addWidget(Button(d, F::kBrowse), 2, 2);
  grid->addWidget(Make<QLabel>(d, F::kSizeLabel), 3, 0);
  grid->addWidget(Make<QLineEdit>(d, F::kSizeEdit), 3, 1);
  // The unit is fixed text handed to the constructor, so it shows without a SetControlText call.
  grid->addWidget(Make<QLabel>(d, F::kUnitLabel, "MB"), 3, 2);
  // Spans the three columns, so the width of the buttons does not widen any single column.
  grid->addLayout(ButtonRow(d, {F::kBack, IDOK, IDCANCEL}), 4, 0, 1, 3);
}

void BuildOcrSetting(CVortaDialog& d) {
  using O = COCRSettingDialog;
  auto* grid = new QGridLayout(&d);
  grid->addWidget(Make<QCheckBox>(d, O::kOcrCheck), 0, 0, 1, 2);
  grid->addWidget(Make<QLabel>(d, O::kLanguageLabel), 1, 0);
  grid->addWidget(Make<QComboBox>(d, O::kLanguageList), 1, 1);
  grid->addWidget(Make<QLabel>(d, O::kAreaLabel), 2, 0);
  // Created right after the area label, so a mnemonic in that label moves the focus to this
  // button.
  grid->addWidget(Button(d, O::kAreaButton), 2, 1);
  grid->addLayout(ButtonRow(d, {O::kBack, IDOK, IDCANCEL}), 3, 0, 1, 2);
}

// ---- the page commands' dialogs --------------------------------------------------------------

// The rotate and split rows, the scanner's settings and the dialog's own OK
// and Cancel (they are not the frame's IDOK and IDCANCEL).
void AddScanPageOptions(CVortaDialog& d, QVBoxLayout* top) {
  using O = CScanPageOptions;
  auto* grid = new QGridLayout;
  grid->addWidget(Make<QLabel>(d, O::kScannerLabel), 0, 0);
  grid->addWidget(Button(d, O::kScannerButton), 0, 1);
  grid->addWidget(Make<QCheckBox>(d, O::kRotateCheck), 1, 0);
  grid->addWidget(Button(d, O::kRotateOptions), 1, 1);
  grid->addWidget(Make<QCheckBox>(d, O::kSplitCheck), 2, 0);
  grid->addWidget(Button(d, O::kSplitOptions), 2, 1);
  top->addLayout(grid);
  auto* row = new QHBoxLayout;
  row->addStretch();
  // Made with Button instead of ButtonRow, so a click does not reach accept or reject; the
  // dialog's class has to connect both buttons. Escape still goes through reject in the frame.
  auto* ok = Button(d, O::kOkButton);
  // Enter presses this button although it is not IDOK, because the default mark does not depend on
  // the id.
  ok->setDefault(true);
  row->addWidget(ok);
  row->addWidget(Button(d, O::kCancelButton));
  top->addLayout(row);
}

void BuildAddPage(CVortaDialog& d) {
  auto* top = new QVBoxLayout(&d);
  // Created without Make since it has no id: it is absent from Controls() and SetControlText
  // cannot give it a title.
  auto* group = new QGroupBox(&d);
  auto* radios = new QVBoxLayout(group);
  // The group box becomes the parent of these radio buttons, which makes them exclusive among
  // themselves.
  for (int id : CAddPageDialog::kPositionRadios) radios->addWidget(Make<QRadioButton>(d, id));
  top->addWidget(group);
  AddScanPageOptions(d, top);
}

// A layout constructed with the dialog as parent installs itself on it, so the pointer need not be
// kept.
void BuildReplacePage(CVortaDialog& d) { AddScanPageOptions(d, new QVBoxLayout(&d)); }

// One line of text, wide enough for the scan's longest message.
void BuildScanStatus(CVortaDialog& d) {
  auto* top = new QVBoxLayout(&d);
  auto* text = Make<QLabel>(d, 1399);
  // Keeps the window from jumping in width as shorter and longer messages follow each other.
  // Without buttons, the dialog is closed by its owner's code, by Escape or by the close box.
  text->setMinimumWidth(280);
  top->addWidget(text);
}

void BuildGotoPage(CVortaDialog& d) {
  using G = CGotoPageDialog;
  auto* top = new QVBoxLayout(&d);
  auto* row = new QHBoxLayout;
  row->addWidget(Make<QLabel>(d, G::kPageLabel));
  // Follows its label directly, both for the mnemonic and for the place in the tab order.
  row->addWidget(Make<QLineEdit>(d, G::kPageEdit), 1);
  top->addLayout(row);
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

void BuildImageProperty(CVortaDialog& d) {
  using I = CImagePropertyDialog;
  auto* grid = new QGridLayout(&d);
  grid->addWidget(Make<QLabel>(d, I::kTypeValue), 0, 0, 1, 3);
  // Each row holds the ids of a label, a value and a unit. A 0 in the last place means no unit, as
  // with the three time rows.
  const std::array<std::array<int, 3>, 7> rows{{{I::kWidthLabel, I::kWidthValue, I::kWidthUnit},
                                                {I::kHeightLabel, I::kHeightValue, I::kHeightUnit},
                                                {I::kResolutionLabel, I::kResolutionValue, I::kResolutionUnit},
                                                {I::kSizeLabel, I::kSizeValue, I::kSizeUnit},
                                                {I::kCreatedLabel, I::kCreatedValue, 0},
                                                {I::kModifiedLabel, I::kModifiedValue, 0},
                                                {I::kAccessedLabel, I::kAccessedValue, 0}}};
  // Row 0 is taken by the type line. The seven entries fill rows 1 to 7, so line is 8 when the
  // button row is added.
  int line = 1;
  for (const auto& [label, value, unit] : rows) {
    grid->addWidget(Make<QLabel>(d, label), line, 0);
    grid->addWidget(Make<QLabel>(d, value), line, 1);
    // Without this test the rows lacking a unit would all register a label under id 0.
    if (unit != 0) grid->addWidget(Make<QLabel>(d, unit), line, 2);
    ++line;
  }
  grid->addLayout(ButtonRow(d, {IDOK}), line, 0, 1, 3);
}

void BuildBrightness(CVortaDialog& d) {
  using B = CBrightnessDialog;
  auto* grid = new QGridLayout(&d);
  int line = 0;
  // The two lines have the same make-up, so each is given as its label, bar and value ids and
  // built by one loop body.
  for (const auto [label, bar, value] : {std::array{B::kBrightnessLabel, B::kBrightnessBar, B::kBrightnessValue},
                                         std::array{B::kContrastLabel, B::kContrastBar, B::kContrastValue}}) {
    grid->addWidget(Make<QLabel>(d, label), line, 0);
    auto* scroll = Make<QScrollBar>(d, bar, Qt::Horizontal);
    scroll->setMinimumWidth(160);
    // Scroll bars take no focus by default. This makes them reachable with Tab and lets the
    // label's mnemonic pass to them, as that search skips controls without a focus policy.
    scroll->setFocusPolicy(Qt::StrongFocus);
    grid->addWidget(scroll, line, 1);
    grid->addWidget(Make<QLabel>(d, value), line, 2);
    ++line;
  }
}

// The preview with its page walk and the page-range group.
void AddPageFileChoice(CVortaDialog& d, QBoxLayout* top) {
  using P = CPageFileDialog;
  auto* preview = Make<QLabel>(d, P::kPreview);
  // The frame keeps its size whatever page is shown, so the controls below do not move while
  // paging.
  preview->setFixedSize(160, 200);
  preview->setAlignment(Qt::AlignCenter);
  preview->setFrameShape(QFrame::Box);
  top->addWidget(preview, 0, Qt::AlignHCenter);
  auto* walk = new QHBoxLayout;
  walk->addWidget(Button(d, P::kPrevious));
  auto* page = Make<QLineEdit>(d, P::kPageEdit);
  // Leaves room for a page number only, so the previous and next buttons stay close together.
  page->setMaximumWidth(60);
  walk->addWidget(page);
  walk->addWidget(Make<QLabel>(d, P::kPageCount));
  walk->addWidget(Button(d, P::kNext));
  top->addLayout(walk);
  auto* group = Make<QGroupBox>(d, P::kRangeGroup);
  auto* range = new QGridLayout(group);
  // These radio buttons get the range box as their parent, so they are exclusive among themselves
  // and independent of the position choice in the insert dialog.
  range->addWidget(Make<QRadioButton>(d, P::kRadioAll), 0, 0, 1, 2);
  range->addWidget(Make<QRadioButton>(d, P::kRadioPreviewed), 1, 0, 1, 2);
  range->addWidget(Make<QRadioButton>(d, P::kRadioList), 2, 0);
  // Beside its radio button on the same row, while the first two choices span both columns.
  range->addWidget(Make<QLineEdit>(d, P::kListEdit), 2, 1);
  auto* explanation = Make<QLabel>(d, P::kExplanation);
  explanation->setWordWrap(true);
  range->addWidget(explanation, 3, 0, 1, 2);
  top->addWidget(group);
}

void BuildInsertFile(CVortaDialog& d) {
  auto* top = new QVBoxLayout(&d);
  // Has no id, like the position box of the add-page template, so it cannot be reached through
  // Control.
  auto* position = new QGroupBox(&d);
  auto* radios = new QVBoxLayout(position);
  for (int id : CInsertFileDialog::kPositionRadios) radios->addWidget(Make<QRadioButton>(d, id));
  top->addWidget(position);
  // Adds to the layout it is given, so the preview and range land between the position box above
  // and the buttons below.
  AddPageFileChoice(d, top);
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

void BuildReplaceFile(CVortaDialog& d) {
  auto* top = new QVBoxLayout(&d);
  // Uses the same preview and range ids as the insert dialog, without the choice of position.
  AddPageFileChoice(d, top);
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

void BuildSaveAsPanel(CVortaDialog& d) {
  using S = CFileSaveAsDialog;
  auto* top = new QVBoxLayout(&d);
  // The panel has neither margins nor buttons, so it can sit flush inside the window that holds
  // it.
  top->setContentsMargins(0, 0, 0, 0);
  auto* group = Make<QGroupBox>(d, S::kRangeGroup);
  auto* range = new QGridLayout(group);
  range->addWidget(Make<QRadioButton>(d, S::kRadioAll), 0, 0);
  range->addWidget(Make<QRadioButton>(d, S::kRadioCurrent), 0, 1);
  range->addWidget(Make<QRadioButton>(d, S::kRadioList), 0, 2);
  range->addWidget(Make<QLineEdit>(d, S::kRangeEdit), 0, 3);
  auto* explanation = Make<QLabel>(d, S::kExplanation);
  explanation->setWordWrap(true);
  // Spans the four columns taken by the three radio buttons and the range edit, so the wrapped
  // text uses the full width.
  range->addWidget(explanation, 1, 0, 1, 4);
  top->addWidget(group);
  top->addWidget(Make<QCheckBox>(d, S::kMultiCheck));
}

void BuildDataLogCorrect(CVortaDialog& d) {
  using C = CDataLogCorrectDialog;
  auto* top = new QVBoxLayout(&d);
  auto* file = new QHBoxLayout;
  file->addWidget(Make<QLabel>(d, C::kFileLabel));
  auto* name = Make<QLineEdit>(d, C::kFileEdit);
  name->setReadOnly(true);
  file->addWidget(name, 1);
  top->addLayout(file);
  auto* barcode = Make<QGroupBox>(d, C::kBarcodeGroup);
  auto* lines = new QGridLayout(barcode);
  // The index pairs a label with its edit and is also the grid row. kLineLabels must be at least
  // as long as kLineEdits, since only the edits bound the loop.
  for (size_t i = 0; i < C::kLineEdits.size(); ++i) {
    lines->addWidget(Make<QLabel>(d, C::kLineLabels[i]), static_cast<int>(i), 0);
    lines->addWidget(Make<QLineEdit>(d, C::kLineEdits[i]), static_cast<int>(i), 1);
  }
  top->addWidget(barcode);
  auto* ocr = Make<QGroupBox>(d, C::kOcrGroup);
  (new QVBoxLayout(ocr))->addWidget(Make<QPlainTextEdit>(d, C::kOcrEdit));
  top->addWidget(ocr);
  auto* row = new QHBoxLayout;
  // These buttons stand on the left with OK on the right after the stretch, an arrangement
  // ButtonRow cannot give, as it puts its stretch first.
  for (int id : {C::kPrevious, C::kNext, C::kChange}) row->addWidget(Button(d, id));
  row->addStretch();
  auto* ok = Button(d, IDOK);
  ok->setDefault(true);
  // Makes the same connection as ButtonRow, needed because this OK button is built by hand.
  QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
  row->addWidget(ok);
  top->addLayout(row);
}

// The multi-page mode, the pages-per-file count (4 digits) and the
// naming-schema button, as the scan dialogs show them.
QGroupBox* MultiPageGroup(CVortaDialog& d, int groupId, int listId, int labelId, int editId, int schemaId) {
  // The caller must place the returned box in a layout; until then it is only a child of the
  // dialog without a position. The ids are parameters because the scan dialogs number these
  // controls differently.
  auto* group = Make<QGroupBox>(d, groupId);
  auto* multi = new QGridLayout(group);
  multi->addWidget(Make<QComboBox>(d, listId), 0, 0, 1, 2);
  multi->addWidget(Make<QLabel>(d, labelId), 1, 0);
  auto* count = Make<QLineEdit>(d, editId);
  // Limits the length, not the kind of characters: typing "12345" stops at "1234", and setText
  // cuts to the same length. Checking that it is a number is left to the dialog.
  count->setMaxLength(4);
  multi->addWidget(count, 1, 1);
  multi->addWidget(Button(d, schemaId), 2, 0, 1, 2);
  return group;
}

void BuildScanSetting(CVortaDialog& d) {
  using S = CScanSettingDialog;
  auto* top = new QVBoxLayout(&d);
  // What a paused batch waits for (hidden in the other forms).
  auto* pause = Make<QLabel>(d, S::kPauseLabel);
  pause->setWordWrap(true);
  top->addWidget(pause);
  // The mode's page takes the place holder's place.
  auto* holder = Make<QWidget>(d, S::kPlaceHolder);
  // The empty layout is there so that a page added to it later fills the holder and resizes with
  // it.
  holder->setLayout(new QVBoxLayout);
  // Without this the page would be indented by a second set of margins inside the dialog's own.
  holder->layout()->setContentsMargins(0, 0, 0, 0);
  top->addWidget(holder);
  auto* scanner = new QHBoxLayout;
  scanner->addWidget(Make<QLabel>(d, S::kScannerLabel));
  scanner->addWidget(Button(d, S::kScannerButton));
  scanner->addStretch();
  top->addLayout(scanner);
  auto* options = new QGridLayout;
  options->addWidget(Make<QCheckBox>(d, S::kRotateCheck), 0, 0);
  options->addWidget(Button(d, S::kRotateButton), 0, 1);
  options->addWidget(Make<QCheckBox>(d, S::kSplitCheck), 1, 0);
  options->addWidget(Button(d, S::kSplitButton), 1, 1);
  top->addLayout(options);
  // The order of the ids matters: they are all plain ints, so two swapped ones would compile and
  // register controls under each other's numbers.
  top->addWidget(MultiPageGroup(d, S::kMultiGroup, S::kMultiList, S::kCountLabel, S::kCountEdit, S::kSchemaButton));
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

void BuildFileNamePage(CVortaDialog& d) {
  using F = CFileNamePage;
  auto* grid = new QGridLayout(&d);
  grid->addWidget(Make<QLabel>(d, F::kTypeLabel), 0, 0);
  grid->addWidget(Make<QComboBox>(d, F::kTypeList), 0, 1);
  grid->addWidget(Make<QLabel>(d, F::kNameLabel), 1, 0);
  grid->addWidget(Make<QLineEdit>(d, F::kNameEdit), 1, 1);
  // The frame stores the template number before it starts the build, so it can be read here. Only
  // the job form gets the format and JPEG buttons; looking them up in the plain form returns null.
  if (d.TemplateNumber() == kTemplateFileNamePageJob) {
    auto* row = new QHBoxLayout;
    row->addWidget(Button(d, F::kFormatButton));
    row->addWidget(Button(d, F::kJpegButton));
    grid->addLayout(row, 2, 0, 1, 2);
  }
}

void BuildPrinterPage(CVortaDialog& d) {
  using P = CPrinterPage;
  auto* grid = new QGridLayout(&d);
  grid->addWidget(Make<QLabel>(d, P::kLabel), 0, 0);
  grid->addWidget(Make<QLabel>(d, P::kName), 0, 1);
  // Placed in column 1, below the printer name and not below the label.
  grid->addWidget(Button(d, P::kButton), 1, 1);
}

void BuildScanBatchPanel(CVortaDialog& d) {
  using B = CScanBatchFileDialog;
  auto* grid = new QGridLayout(&d);
  // No margins, and no OK or Cancel: the panel lines up with the window around it, which supplies
  // the closing buttons.
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(Make<QLabel>(d, B::kBatchLabel), 0, 0);
  grid->addWidget(Make<QComboBox>(d, B::kBatchList), 0, 1);
  grid->addWidget(Make<QLabel>(d, B::kSeparateLabel), 1, 0);
  grid->addWidget(Make<QComboBox>(d, B::kSeparateList), 1, 1);
  grid->addWidget(Button(d, B::kBarcodeButton), 1, 2);
  grid->addWidget(Make<QLabel>(d, B::kScannerLabel), 2, 0);
  grid->addWidget(Button(d, B::kScannerButton), 2, 1);
  grid->addWidget(Make<QCheckBox>(d, B::kRotateCheck), 3, 0);
  grid->addWidget(Button(d, B::kRotateButton), 3, 1);
  grid->addWidget(Make<QCheckBox>(d, B::kSplitCheck), 4, 0);
  grid->addWidget(Button(d, B::kSplitButton), 4, 1);
  grid->addWidget(Make<QCheckBox>(d, B::kStreamCheck), 5, 0);
  grid->addWidget(Button(d, B::kStreamButton), 5, 1);
  // Starts at row 0 in column 3 and spans six rows, so it stands beside rows 0 to 5 without
  // stretching any one of them.
  grid->addWidget(MultiPageGroup(d, B::kMultiGroup, B::kMultiList, B::kCountLabel, B::kCountEdit, B::kSchemaButton), 0,
                  3, 6, 1);
  // The job form adds one more row at row 6, under the group's six rows and across the four
  // columns. Its buttons do not exist in the plain form.
  if (d.TemplateNumber() == kTemplateScanBatchPanelJob) {
    using J = CJobScanBatchFileDialog;
    auto* row = new QHBoxLayout;
    row->addWidget(Button(d, J::kFileSettingsButton));
    row->addWidget(Button(d, J::kJpegButton));
    row->addStretch();
    grid->addLayout(row, 6, 0, 1, 4);
  }
}

// The job tool: the report list of the jobs, the details and the buttons.
void BuildJobTool(CVortaDialog& d) {
  using T = CJobToolDialog;
  auto* top = new QVBoxLayout(&d);
  top->addWidget(Make<QLabel>(d, T::kListLabel));
  auto* list = Make<QTableWidget>(d, T::kList);
  // Takes the number of columns from the table of heading texts, so adding a text there adds a
  // column. The headings themselves are not set here.
  list->setColumnCount(static_cast<int>(T::kColumnTexts.size()));
  // Whole rows are selected, one at a time, so a selection stands for a single job that the edit
  // and delete buttons can act on.
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setShowGrid(true);
  // Hides Qt's own row numbers, which could be mistaken for job numbers.
  list->verticalHeader()->hide();
  list->setMinimumSize(500, 300);
  top->addWidget(list);
  auto* details = Make<QPlainTextEdit>(d, T::kDetails);
  details->setReadOnly(true);
  // Caps the details so that extra height goes to the job list.
  details->setMaximumHeight(80);
  top->addWidget(details);
  auto* row = new QHBoxLayout;
  row->addWidget(Button(d, T::kEditButton));
  row->addWidget(Button(d, T::kDeleteButton));
  row->addStretch();
  // Built by hand, as in the correction dialog, to keep OK on the right while edit and delete stay
  // on the left.
  QPushButton* ok = Button(d, IDOK);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
  row->addWidget(ok);
  top->addLayout(row);
}

// The OCR area: the four values with their units, the unit list and the
// OCR text beside the preview frame with its scroll bars and zoom buttons.
void BuildOcrArea(CVortaDialog& d) {
  using A = COCRAreaSettingDialog;
  auto* top = new QHBoxLayout(&d);
  auto* left = new QVBoxLayout;
  auto* group = Make<QGroupBox>(d, A::kGroup);
  auto* values = new QGridLayout(group);
  // Each row holds the ids of a label, an edit and a unit label; the position in the table is the
  // grid row.
  const std::array<std::array<int, 3>, 4> rows{{{A::kBeginXLabel, A::kBeginX, A::kBeginXUnit},
                                                {A::kBeginYLabel, A::kBeginY, A::kBeginYUnit},
                                                {A::kWidthLabel, A::kWidth, A::kWidthUnit},
                                                {A::kLengthLabel, A::kLength, A::kLengthUnit}}};
  for (int row = 0; row < 4; ++row) {
    values->addWidget(Make<QLabel>(d, rows[static_cast<size_t>(row)][0]), row, 0);
    values->addWidget(Make<QLineEdit>(d, rows[static_cast<size_t>(row)][1]), row, 1);
    values->addWidget(Make<QLabel>(d, rows[static_cast<size_t>(row)][2]), row, 2);
  }
  // Row 4 follows the four value rows, so another entry in the table above would need this row and
  // the loop bound moved as well.
  values->addWidget(Make<QLabel>(d, A::kUnitLabel), 4, 0);
  values->addWidget(Make<QComboBox>(d, A::kUnitList), 4, 1, 1, 2);
  left->addWidget(group);
  auto* text = Make<QPlainTextEdit>(d, A::kOcrText);
  text->setReadOnly(true);
  left->addWidget(text);
  // The buttons belong to the left column only, so the preview can use the full height on the
  // right.
  left->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
  top->addLayout(left);
  auto* right = new QVBoxLayout;
  auto* view = new QGridLayout;
  auto* frame = Make<QFrame>(d, A::kPreview);
  frame->setFrameShape(QFrame::Box);
  // A fixed frame gives the preview area constant bounds, with the scroll bars placed along its
  // right and bottom edges.
  frame->setFixedSize(300, 400);
  view->addWidget(frame, 0, 0);
  view->addWidget(Make<QScrollBar>(d, A::kVScroll, Qt::Vertical), 0, 1);
  view->addWidget(Make<QScrollBar>(d, A::kHScroll, Qt::Horizontal), 1, 0);
  right->addLayout(view);
  auto* buttons = new QHBoxLayout;
  // Preview, fit and zoom are unconnected here; this loop only fixes their order.
  for (int id : {A::kPreviewButton, A::kFitButton, A::kZoomInButton, A::kZoomOutButton}) buttons->addWidget(Button(d, id));
  right->addLayout(buttons);
  top->addLayout(right);
}

void BuildJobEdit(CVortaDialog& d) {
  using E = CJobEditDialog;
  auto* top = new QVBoxLayout(&d);
  auto* grid = new QGridLayout;
  grid->addWidget(Make<QLabel>(d, E::kNumberLabel), 0, 0);
  grid->addWidget(Make<QLabel>(d, E::kTitleLabel), 1, 0);
  grid->addWidget(Make<QLineEdit>(d, E::kTitleEdit), 1, 1);
  grid->addWidget(Make<QLabel>(d, E::kFunctionLabel), 2, 0);
  grid->addWidget(Make<QComboBox>(d, E::kFunctionList), 2, 1);
  // In the third column beside the function list, so the button reads as belonging to the chosen
  // function.
  grid->addWidget(Button(d, E::kDetailsButton), 2, 2);
  top->addLayout(grid);
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

// The multi-stream dialog: a grid the view fills with its pages (rows 2 and
// 3 the image pages of the front and the back, row 4 the output files).
void BuildMultiStream(CVortaDialog& d) {
  // Created without a parent; it becomes part of the dialog when addLayout hands it to the top
  // layout below.
  auto* grid = new QGridLayout;
  grid->addWidget(Make<QLabel>(d, 1239), 0, 1);
  grid->addWidget(Make<QLabel>(d, 1240), 0, 2);
  grid->addWidget(Make<QGroupBox>(d, 1228), 1, 1);
  grid->addWidget(Make<QGroupBox>(d, 1229), 1, 2);
  grid->addWidget(Make<QLabel>(d, 1255), 2, 0);
  grid->addWidget(Make<QLabel>(d, 1257), 3, 0);
  grid->addWidget(Make<QLabel>(d, 1259), 4, 0);
  // These labels are registered but placed in no layout. They are hidden explicitly because
  // showing the dialog also shows its children, and they would appear in its top left corner.
  for (int id : {1256, 1258, 1260}) Make<QLabel>(d, id)->hide();
  auto* top = new QVBoxLayout(&d);
  top->addLayout(grid);
  top->addLayout(ButtonRow(d, {IDOK, IDCANCEL}));
}

void BuildStreamImagePage(CVortaDialog& d) {
  using P = CStreamImagePage;
  auto* grid = new QGridLayout(&d);
  // Spans both columns above the three label and list rows, as the switch for the page.
  grid->addWidget(Make<QCheckBox>(d, P::kUse), 0, 0, 1, 2);
  grid->addWidget(Make<QLabel>(d, P::kTypeLabel), 1, 0);
  grid->addWidget(Make<QComboBox>(d, P::kTypeList), 1, 1);
  grid->addWidget(Make<QLabel>(d, P::kResolutionLabel), 2, 0);
  grid->addWidget(Make<QComboBox>(d, P::kResolutionList), 2, 1);
  grid->addWidget(Make<QLabel>(d, P::kDropLabel), 3, 0);
  grid->addWidget(Make<QComboBox>(d, P::kDropList), 3, 1);
}

void BuildStreamFilePage(CVortaDialog& d) {
  using F = CStreamFilePage;
  auto* top = new QVBoxLayout(&d);
  auto* row = new QHBoxLayout;
  row->addWidget(Make<QLabel>(d, F::kTypeLabel));
  row->addWidget(Make<QComboBox>(d, F::kTypeList));
  top->addLayout(row);
  // Reuses the shared group, so the count is limited to four characters here too.
  top->addWidget(MultiPageGroup(d, F::kGroup, F::kMultiList, F::kCountLabel, F::kCountEdit, F::kSchemaButton));
}

struct TemplateEntry {
  int number;
  // A plain function pointer is enough, since the builders share one signature and keep no state
  // between calls.
  void (*build)(CVortaDialog&);
};

// A new template needs an entry here; without one HasTemplate stays false and DoModal returns
// kDialogNoTemplate. Two numbers may share a builder, as the plain and job forms of the file name
// page do, and the builder can then tell them apart by TemplateNumber.
constexpr TemplateEntry kTemplates[] = {
    {kTemplateTiffSetting, BuildTiffSetting}, {kTemplateWarning, BuildWarning},
    {kTemplatePdfSetting, BuildPdfSetting},   {kTemplateJpegSetting, BuildJpegSetting},
    {kTemplateFileExists, BuildFileExists},   {kTemplateSplitSetting, BuildSplitSetting},
    {kTemplateRotateSetting, BuildRotateSetting}, {kTemplateSelectScanner, BuildSelectScanner},
    {kTemplateNamingSchema, BuildNamingSchema},   {kTemplateBatchSepPage, BuildBatchSepPage},
    {kTemplateBarcodeSepSet, BuildBarcodeSepSet},
    {kTemplateDataLogSetting, BuildDataLogSetting}, {kTemplateFolderCapacity, BuildFolderCapacity},
    {kTemplateOcrSetting, BuildOcrSetting},
    {kTemplatePasswordInput, BuildPasswordInput}, {kTemplatePdfSecurity, BuildPdfSecurity},
    {kTemplateAddPage, BuildAddPage}, {kTemplateReplacePage, BuildReplacePage},
    {kTemplateGotoPage, BuildGotoPage}, {kTemplateImageProperty, BuildImageProperty},
    {kTemplateScanStatus, BuildScanStatus},
    {kTemplateBrightness, BuildBrightness}, {kTemplateInsertFile, BuildInsertFile},
    {kTemplateReplaceFile, BuildReplaceFile}, {kTemplateSaveAsPanel, BuildSaveAsPanel},
    {kTemplateDataLogCorrect, BuildDataLogCorrect},
    {kTemplateScanSetting, BuildScanSetting}, {kTemplateScanSettingJobMail, BuildScanSetting},
    {kTemplateFileNamePage, BuildFileNamePage}, {kTemplateFileNamePageJob, BuildFileNamePage},
    {kTemplatePrinterPage, BuildPrinterPage}, {kTemplateScanBatchPanel, BuildScanBatchPanel},
    {kTemplateScanBatchPanelJob, BuildScanBatchPanel}, {kTemplateJobTool, BuildJobTool},
    {kTemplateJobEdit, BuildJobEdit}, {kTemplateOcrArea, BuildOcrArea},
    {kTemplateMultiStream, BuildMultiStream}, {kTemplateStreamImagePage, BuildStreamImagePage},
    {kTemplateStreamFilePage, BuildStreamFilePage},
};

}  // namespace

// Called from the frame's constructor, when the derived dialog does not exist yet, so a builder
// may use only what CVortaDialog and QDialog offer. An unknown number returns false with no
// control created.
bool BuildDialogTemplate(int templateNumber, CVortaDialog& dialog) {
  for (const TemplateEntry& entry : kTemplates) {
    // The first match wins, so a second entry with the same number would never be reached.
    if (entry.number != templateNumber) continue;
    entry.build(dialog);
    return true;
  }
  return false;
}

}  // namespace vorta3
