/*
 * Shows the scan-settings model and its page models on screen. Each OnInitDialog copies model
 * values into controls and connects signals that write edits straight back; the mode decides
 * whether the placeholder holds the file-name, printer or batch page. The file-name page reports
 * changes through callbacks, and the dialog refreshes what depends on them, such as OK and the
 * multi-page list. The views keep references, so the models must outlive them. Edits reach the
 * model before OK, and nothing here rolls them back on Cancel.
 */
#include "vorta3/app/dialogs/scan_setting_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "vorta3/app/dialogs/naming_schema_view.h"
#include "vorta3/app/dialogs/output_settings_view.h"
#include "vorta3/app/dialogs/page_options_view.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

using S = CScanSettingDialog;

// ---- file-name page ---------------------------------------------------------------------

CFileNamePageView::CFileNamePageView(CFileNamePage& model, bool binaryScanner)
    : CVortaDialog(model.m_nTemplate), model_(model), binary_(binaryScanner) {}

// Controls are filled before the signals are connected, so the start values do not come back as
// edits. The format and JPEG buttons are fetched with a null check, since a template may lack
// them.
void CFileNamePageView::OnInitDialog() {
  using F = CFileNamePage;
  SetControlText(F::kTypeLabel, F::kTypeLabelText);
  SetControlText(F::kNameLabel, model_.m_nTemplate == F::kJobTemplate ? F::kNameLabelJobText : F::kNameLabelText);
  if (Control(F::kFormatButton)) SetControlText(F::kFormatButton, F::kFormatButtonText);
  if (Control(F::kJpegButton)) SetControlText(F::kJpegButton, F::kJpegButtonText);
  // Has to come before the type is shown: on a bilevel scanner JPEG drops out of the list and a
  // stored type 3 becomes 0.
  model_.RebuildTypes(binary_);
  auto* types = ControlAs<QComboBox>(F::kTypeList);
  for (const std::string& type : model_.TypeEntries()) types->addItem(QString::fromStdString(type));
  types->setCurrentIndex(model_.m_nFileType);
  auto* name = ControlAs<QLineEdit>(F::kNameEdit);
  name->setText(QString::fromStdString(model_.m_strName));
  const auto showButtons = [this] {
    if (QWidget* b = Control(CFileNamePage::kFormatButton)) b->setEnabled(model_.FormatButtonEnabled());
    if (QWidget* b = Control(CFileNamePage::kJpegButton)) b->setEnabled(model_.JpegButtonEnabled());
  };
  showButtons();
  // The model takes the text before the callback runs, because the callback goes by the model's
  // name to decide on OK.
  connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
    model_.m_strName = text.toStdString();
    if (onNameChanged) onNameChanged();
  });
  connect(types, &QComboBox::currentIndexChanged, this, [this, showButtons](int index) {
    model_.m_nFileType = index;
    showButtons();
    if (onTypeChanged) onTypeChanged(index);
  });
  if (auto* format = ControlAs<QPushButton>(F::kFormatButton))
    connect(format, &QPushButton::clicked, this, [this] { OnFormatSettings(); });
  if (auto* jpeg = ControlAs<QPushButton>(F::kJpegButton))
    connect(jpeg, &QPushButton::clicked, this, [this] { OnJpegSettings(); });
}

// The job form's format buttons edit the page's values in the output
// settings' job forms.
void CFileNamePageView::OnFormatSettings() {
  const FormatSettings kind = FormatSettingsOf(model_.m_nFileType);
  if (kind == FormatSettings::kPdf) {
    const PdfSetting& p = model_.m_Pdf;
    CPdfSettingDialog pdf(p.CompType, p.OCRLang, p.OCRInfo, p.JpegTrans);
    // The settings dialog works on the values handed to it; the page's record changes only when OK
    // copies the result back.
    if (CPdfSettingView(pdf, this).DoModal() == IDOK) model_.m_Pdf = pdf.GetSetting();
  } else if (kind == FormatSettings::kTiff) {
    const TiffSetting& t = model_.m_Tiff;
    CTiffSettingDialog tiff(t.Binary, t.Gray, t.Color);
    if (CTiffSettingView(tiff, this).DoModal() == IDOK) model_.m_Tiff = tiff.GetSetting();
  }
}

void CFileNamePageView::OnJpegSettings() {
  if (!JpegSettingsEnabled(model_.m_nFileType)) return;
  const JpegSetting& j = model_.m_Jpeg;
  CJpegSettingDialog jpeg(j.Quality, j.QType, j.Option);
  if (CJpegSettingView(jpeg, this).DoModal() != IDOK) return;
  model_.m_Jpeg = jpeg.GetSetting();
  // The dialog model keeps a JPEG quality of its own, so a new value is handed on to keep the two
  // equal.
  if (onJpegQuality) onJpegQuality(model_.m_Jpeg.Quality);
}

// ---- printer page -----------------------------------------------------------------------

CPrinterPageView::CPrinterPageView(CPrinterPage& model, ChoosePrinter choose)
    : CVortaDialog(CPrinterPage::kTemplate), model_(model), choose_(std::move(choose)) {}

void CPrinterPageView::OnInitDialog() {
  using P = CPrinterPage;
  SetControlText(P::kLabel, P::kLabelText);
  SetControlText(P::kButton, P::kButtonText);
  ControlAs<QLabel>(P::kName)->setText(QString::fromStdString(model_.PrinterName()));
  Control(P::kButton)->setEnabled(model_.ButtonEnabled());
  connect(ControlAs<QPushButton>(P::kButton), &QPushButton::clicked, this, [this] {
    // The chooser edits these local handles, so a cancelled choice leaves the model's printer as
    // it was. Without a chooser the button does nothing.
    PrinterBlob devMode = model_.GetDevMode();
    PrinterBlob devNames = model_.GetDevNames();
    if (!choose_ || !choose_(devMode, devNames)) return;
    model_.TakeChosenPrinter(std::move(devMode), std::move(devNames));
    ControlAs<QLabel>(CPrinterPage::kName)->setText(QString::fromStdString(model_.PrinterName()));
  });
}

// ---- the dialog --------------------------------------------------------------------------

CScanSettingView::CScanSettingView(CScanSettingDialog& model, QWidget* owner, ChoosePrinter choosePrinter,
                                   std::string currentReference, ScannerSettingsRun scanner)
    : CVortaDialog(model.m_nTemplate, owner),
      model_(model),
      choosePrinter_(std::move(choosePrinter)),
      currentReference_(std::move(currentReference)),
      scanner_(std::move(scanner)) {}

// ShowMultiPage and the OK state come last because they depend on the file type and name, and
// filling the name page may change the type.
void CScanSettingView::OnInitDialog() {
  // A job's form starts from the job's own driver settings.
  if (!model_.ProfileForm() && !model_.m_Job.ScannerSettingFile.empty())
    LoadScannerTags(model_.m_Job.ScannerSettingFile, true);
  setWindowTitle(Text(model_.CaptionText()));
  SetControlText(IDOK, model_.OkText());
  SetControlText(IDCANCEL, model_.CancelText());
  if (model_.PauseText() != 0)
    SetControlText(S::kPauseLabel, model_.PauseText());
  else
    Control(S::kPauseLabel)->hide();
  SetControlText(S::kScannerLabel, S::kScannerLabelText);
  SetControlText(S::kScannerButton, S::kScannerButtonText);
  SetControlText(S::kRotateCheck, S::kRotateText);
  SetControlText(S::kRotateButton, S::kRotateButtonText);
  SetControlText(S::kSplitCheck, S::kSplitText);
  SetControlText(S::kSplitButton, S::kSplitButtonText);
  SetControlText(S::kMultiGroup, S::kMultiGroupText);
  SetControlText(S::kCountLabel, S::kCountText);
  SetControlText(S::kSchemaButton, S::kSchemaButtonText);

  QWidget* holder = Control(S::kPlaceHolder);
  const int mode = model_.Mode();
  if (mode == S::kMail) {
    namePage_ = std::make_unique<CFileNamePageView>(model_.m_FileNamePage, model_.BinaryScanner());
    namePage_->onNameChanged = [this] { Control(IDOK)->setEnabled(model_.OkEnabled()); };
    // The model learns the new type first, as the rebuilt list depends on it: type 3, JPEG, cuts
    // the list to one entry.
    namePage_->onTypeChanged = [this](int type) {
      model_.OnFileTypeChanged(type);
      ShowMultiPage();
    };
    namePage_->onJpegQuality = [this](int quality) { model_.m_nJpegQuality = quality; };
    namePage_->Create(holder);
    // The layout makes the page a Qt child of the holder while the unique_ptr owns it. The member
    // dies before the base class deletes its children, and a dying widget leaves its parent, so it
    // is deleted once. The other pages follow the same scheme.
    holder->layout()->addWidget(namePage_.get());
  } else if (mode == S::kPrinter) {
    printerPage_ = std::make_unique<CPrinterPageView>(model_.m_PrinterPage, choosePrinter_);
    printerPage_->Create(holder);
    holder->layout()->addWidget(printerPage_.get());
    // Printing takes every page as it comes: no split, turn, files or names.
    for (int id : {S::kSchemaButton, S::kSplitButton, S::kRotateButton, S::kRotateCheck, S::kSplitCheck,
                   S::kMultiGroup, S::kCountLabel}) {
      Control(id)->hide();
      Control(id)->setEnabled(false);
    }
    Control(S::kMultiList)->setEnabled(false);
    Control(S::kCountEdit)->setEnabled(false);
  } else {
    batchPage_ = std::make_unique<CBatchSepPageView>(model_.m_BatchSepPage);
    model_.m_BatchSepPage.SetDetectValue(model_.m_nJobSepValue);
    model_.m_BatchSepPage.SetSeparationAllowed(model_.m_bSeparationAllowed);
    batchPage_->CreateWithMode(holder, mode);
    holder->layout()->addWidget(batchPage_.get());
    for (int id : {S::kSchemaButton, S::kMultiList, S::kCountEdit, S::kMultiGroup, S::kCountLabel})
      Control(id)->setEnabled(false);
  }

  auto* rotate = ControlAs<QCheckBox>(S::kRotateCheck);
  auto* split = ControlAs<QCheckBox>(S::kSplitCheck);
  rotate->setChecked(model_.m_nRotateOn != 0);
  split->setChecked(model_.m_nSplitOn != 0);
  // In the printer form both buttons stay off whatever the model says about turning and splitting.
  Control(S::kRotateButton)->setEnabled(mode != S::kPrinter && model_.m_nRotateOn != 0);
  Control(S::kSplitButton)->setEnabled(mode != S::kPrinter && model_.m_nSplitOn != 0);
  // clicked fires for the user's clicks but not for setChecked, so filling the box does not count
  // as an edit.
  connect(rotate, &QCheckBox::clicked, this, [this](bool on) {
    model_.m_nRotateOn = on ? 1 : 0;
    Control(S::kRotateButton)->setEnabled(on);
  });
  connect(split, &QCheckBox::clicked, this, [this](bool on) {
    model_.m_nSplitOn = on ? 1 : 0;
    Control(S::kSplitButton)->setEnabled(on);
  });
  connect(ControlAs<QPushButton>(S::kSplitButton), &QPushButton::clicked, this, [this] { OnSplitSettings(); });
  connect(ControlAs<QPushButton>(S::kRotateButton), &QPushButton::clicked, this, [this] { OnRotateSettings(); });
  connect(ControlAs<QPushButton>(S::kSchemaButton), &QPushButton::clicked, this, [this] { OnSchemaSettings(); });
  connect(ControlAs<QPushButton>(S::kScannerButton), &QPushButton::clicked, this, [this] { OnScannerSettings(); });
  // The choice is stored before the rebuild, which may correct it to fit the file type.
  connect(ControlAs<QComboBox>(S::kMultiList), &QComboBox::currentIndexChanged, this, [this](int index) {
    model_.m_nMultiPage = index;
    ShowMultiPage();
  });
  // The text is kept exactly as typed. A rebuild turns an empty or zero count into 2; OnOK refuses
  // one that is still there when choice 2 is set.
  connect(ControlAs<QLineEdit>(S::kCountEdit), &QLineEdit::textChanged, this,
          [this](const QString& text) { model_.m_strPagesPerFile = text.toStdString(); });
  ShowMultiPage();
  Control(IDOK)->setEnabled(model_.OkEnabled());
}

void CScanSettingView::ShowMultiPage() {
  // Rebuilding first matters, as it may change both values passed on below. With JPEG a choice of
  // 2 becomes 0, and a typed "0" becomes "2".
  const MultiPageChoices choices = model_.RebuildMultiPage();
  ShowMultiPageList(*this, S::kMultiList, S::kCountEdit, choices.texts, model_.m_nMultiPage, model_.m_strPagesPerFile);
  auto* count = ControlAs<QLineEdit>(S::kCountEdit);
  // Only the batch modes and the mail page may change the multi-page choice.
  if (model_.Mode() == S::kMail) {
    count->setEnabled(choices.countEnabled);
    Control(S::kCountLabel)->setEnabled(choices.countEnabled);
    Control(S::kSchemaButton)->setEnabled(choices.schemaEnabled);
  }
}

// The option dialogs: in the job form on the job's record, else in their
// profile forms.
void CScanSettingView::OnSplitSettings() {
  if (model_.ProfileForm()) {
    CSplitSettingDialog options;
    // Starting from the model's type keeps a choice made earlier in this dialog and not yet
    // stored.
    options.m_nType = model_.m_nSplitType;
    if (CSplitSettingView(options, this).DoModal() == IDOK) model_.m_nSplitType = options.m_nType;
    return;
  }
  EditJobSplit(model_.m_Job.Bunkatsu, this);
}

void CScanSettingView::OnRotateSettings() {
  if (model_.ProfileForm()) {
    CRotateSettingDialog options;
    options.m_nType = model_.m_nRotateType;
    if (CRotateSettingView(options, this).DoModal() == IDOK) model_.m_nRotateType = options.m_nType;
    return;
  }
  EditJobRotation(model_.m_Job.Kaiten, this);
}

void CScanSettingView::OnSchemaSettings() {
  if (model_.ProfileForm()) {
    // Nothing is copied back to the model in the profile form; the job form takes the schema into
    // its record only after OK.
    CNamingSchemaDialog schema(model_.SchemaExampleName());
    CNamingSchemaView(schema, this).DoModal();
    return;
  }
  CNamingSchemaDialog schema(model_.m_Job.Schema, model_.SchemaExampleName(), 0);
  if (CNamingSchemaView(schema, this).DoModal() == IDOK) schema.GetSchema(model_.m_Job.Schema);
}

void CScanSettingView::OnScannerSettings() {
  // A job being edited keeps the driver's tags in the editor's file.
  const bool keepTags = !model_.ProfileForm() && model_.Mode() <= S::kPrinter && !model_.m_strDriverTags.empty();
  if (keepTags) LoadScannerTags(model_.m_strDriverTags, true);
  // Continuing a two-stream batch, the driver's dialog runs with the imprinter on.
  const bool streams = model_.Mode() == S::kContinueMultiStream;
  if (streams) SetImprinterOn(true);
  // The quality goes in and out by reference: 60 handed over can return as 35, and the model holds
  // 35 from then on.
  RunScannerSettings(this, currentReference_, model_.m_nJpegQuality, scanner_);
  if (streams) SetImprinterOn(false);
  if (keepTags) SaveScannerTags(model_.m_strDriverTags);
  // The page's JPEG record is what its own settings dialog starts from; without this copy it would
  // reopen with the old quality.
  if (!model_.ProfileForm() && model_.Mode() == S::kMail) model_.m_FileNamePage.m_Jpeg.Quality = model_.m_nJpegQuality;
  if (batchPage_) batchPage_->ShowLists();
}

// The model checks and stores first, and a refusal returns before ApplyToScanner. The batch page's
// values are thus applied to the scanner only once the dialog is accepted.
bool CScanSettingView::OnOK() {
  if (!model_.OnOK()) return false;
  if (batchPage_) model_.m_BatchSepPage.ApplyToScanner();
  return true;
}

}  // namespace vorta3
