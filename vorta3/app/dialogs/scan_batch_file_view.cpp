/*
 * Puts a batch settings panel below Qt's own save dialog and keeps both tied to one shared model.
 * The view loads the model, settles the file type, the multi-page mode and the separation lists in
 * that order, and only then creates the panel that reads them. A control's handler writes into the
 * model and, where other controls depend on the change, draws them again from it. With the job
 * variant of the model job_ is set and the option dialogs work on the job's record, otherwise on
 * the profile. Confirming a name asks the model, which can refuse and keep the dialog open.
 */
#include "vorta3/app/dialogs/scan_batch_file_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "vorta3/app/dialogs/barcode_sep_set_view.h"
#include "vorta3/app/dialogs/job_scan_batch_file_dialog.h"
#include "vorta3/app/dialogs/multi_stream_view.h"
#include "vorta3/app/dialogs/naming_schema_view.h"
#include "vorta3/app/dialogs/output_settings_view.h"
#include "vorta3/app/dialogs/page_options_view.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

using B = CScanBatchFileDialog;
using J = CJobScanBatchFileDialog;

namespace {

// Signals stay blocked while the list is rebuilt. clear() and setCurrentIndex() would otherwise
// emit currentIndexChanged, and the panel's handlers would write passing indexes into the model
// and call ShowLists again.
void Fill(QComboBox* list, const std::vector<CBatchSepPage::Entry>& entries, int current) {
  const QSignalBlocker block(list);
  list->clear();
  for (const CBatchSepPage::Entry& entry : entries) list->addItem(QString::fromStdString(entry.name));
  list->setCurrentIndex(current);
}

}  // namespace

// ---- the panel ----------------------------------------------------------------------------

CScanBatchPanel::CScanBatchPanel(CScanBatchFileDialog& model, std::string currentReference,
                                 ScannerSettingsRun scanner)
    : CVortaDialog(model.Template()),
      model_(model),
      job_(dynamic_cast<CJobScanBatchFileDialog*>(&model)),
      currentReference_(std::move(currentReference)),
      scanner_(std::move(scanner)) {}

void CScanBatchPanel::OnInitDialog() {
  const std::pair<int, int> texts[] = {{B::kBatchLabel, 291},    {B::kSeparateLabel, 826}, {B::kBarcodeButton, 827},
                                       {B::kScannerLabel, 366},  {B::kScannerButton, 9},   {B::kRotateCheck, 215},
                                       {B::kRotateButton, 482},  {B::kSplitCheck, 761},    {B::kSplitButton, 457},
                                       {B::kStreamCheck, 335},   {B::kStreamButton, 415},  {B::kMultiGroup, 669},
                                       {B::kCountLabel, 670},    {B::kSchemaButton, 586}};
  for (const auto& [id, text] : texts) SetControlText(id, text);
  if (!model_.MultiStreamShown()) {
    Control(B::kStreamCheck)->hide();
    Control(B::kStreamButton)->hide();
  }
  // The check boxes listen to clicked because setChecked does not emit it, so ShowAll can set them
  // from the model without running these handlers.
  connect(ControlAs<QCheckBox>(B::kSplitCheck), &QCheckBox::clicked, this, [this](bool on) {
    model_.m_nSplitOn = on ? 1 : 0;
    Control(B::kSplitButton)->setEnabled(on);
  });
  connect(ControlAs<QCheckBox>(B::kRotateCheck), &QCheckBox::clicked, this, [this](bool on) {
    model_.m_nRotateOn = on ? 1 : 0;
    Control(B::kRotateButton)->setEnabled(on);
  });
  // Unlike split and rotation, this choice reaches beyond its own button: the multi-page list is
  // greyed while it is on, so the whole panel is drawn again.
  connect(ControlAs<QCheckBox>(B::kStreamCheck), &QCheckBox::clicked, this, [this](bool on) {
    model_.OnMultiStreamClicked(on);
    ShowAll();
  });
  // The index is stored first, because RebuildSeparationLists and ShowAll get no index and can
  // only see the one in the model.
  connect(ControlAs<QComboBox>(B::kMultiList), &QComboBox::currentIndexChanged, this, [this](int index) {
    model_.m_nMultiPage = index;
    model_.RebuildSeparationLists();
    ShowAll();
  });
  // The text is kept as typed, even when empty or out of range. A count of 1, for example, is
  // refused when the name is confirmed, not while typing.
  connect(ControlAs<QLineEdit>(B::kCountEdit), &QLineEdit::textChanged, this,
          [this](const QString& text) { model_.m_strPagesPerFile = text.toStdString(); });
  // Both lists are drawn again from the model after this choice, whereas a batch choice below only
  // goes into the model.
  connect(ControlAs<QComboBox>(B::kSeparateList), &QComboBox::currentIndexChanged, this, [this](int index) {
    model_.OnSeparateChanged(index);
    ShowLists();
  });
  connect(ControlAs<QComboBox>(B::kBatchList), &QComboBox::currentIndexChanged, this,
          [this](int index) { model_.OnBatchChanged(index); });
  connect(ControlAs<QPushButton>(B::kSplitButton), &QPushButton::clicked, this, [this] { OnSplitSettings(); });
  connect(ControlAs<QPushButton>(B::kRotateButton), &QPushButton::clicked, this, [this] { OnRotateSettings(); });
  connect(ControlAs<QPushButton>(B::kStreamButton), &QPushButton::clicked, this, [this] { OnMultiStreamSettings(); });
  connect(ControlAs<QPushButton>(B::kSchemaButton), &QPushButton::clicked, this, [this] { OnSchemaSettings(); });
  connect(ControlAs<QPushButton>(B::kScannerButton), &QPushButton::clicked, this, [this] { OnScannerSettings(); });
  // The profile's options, or a stored job's; what they store is read when
  // the batch starts.
  connect(ControlAs<QPushButton>(B::kBarcodeButton), &QPushButton::clicked, this, [this] {
    // The profile's dialog stores its values itself on OK, so its result is not looked at here.
    if (!job_) {
      CBarcodeSepSetDialog options;
      CBarcodeSepSetView(options).DoModal();
      return;
    }
    // A reference into the job's record: the tie below writes both values back through it, and any
    // answer but OK returns before that.
    BarcodeSepSet& values = job_->BarcodeSeparation();
    CBarcodeSepSetDialog options(values.CreateDir, values.SeparateAlways);
    if (CBarcodeSepSetView(options, this).DoModal() != IDOK) return;
    std::tie(values.CreateDir, values.SeparateAlways) = options.GetValues();
  });
  // These two buttons are looked up only with a job, here and in ShowAll, so their handlers can
  // use job_ without testing it.
  if (job_) {
    SetControlText(J::kFileSettingsButton, J::kFileSettingsText);
    SetControlText(J::kJpegButton, J::kJpegText);
    connect(ControlAs<QPushButton>(J::kFileSettingsButton), &QPushButton::clicked, this, [this] { OnFileSettings(); });
    connect(ControlAs<QPushButton>(J::kJpegButton), &QPushButton::clicked, this, [this] { OnJpegSettings(); });
  }
  // The view loads the model's settings before it calls Create, so this first drawing already
  // shows stored values.
  ShowAll();
}

// The option dialogs: a stored job's in their job forms on the job's record,
// else in their profile forms.
void CScanBatchPanel::OnSplitSettings() {
  // The job's editor gets the record itself. The profile's dialog is built without values and its
  // result is dropped, because nothing has to be copied back here.
  if (job_) return EditJobSplit(job_->Split(), this);
  CSplitSettingDialog options;
  CSplitSettingView(options, this).DoModal();
}

void CScanBatchPanel::OnRotateSettings() {
  if (job_) return EditJobRotation(job_->Rotation(), this);
  CRotateSettingDialog options;
  CRotateSettingView(options, this).DoModal();
}

// A job's streams are copied back into its record only on OK. The separation lists are rebuilt and
// the panel redrawn after either answer, with no test for whether anything changed.
void CScanBatchPanel::OnMultiStreamSettings() {
  if (!job_) {
    CMultiStreamDialog streams(fileTitle_);
    CMultiStreamView(streams, this).DoModal();
  } else {
    CMultiStreamDialog streams(job_->MultiStream(), fileTitle_);
    if (CMultiStreamView(streams, this).DoModal() == IDOK) streams.GetMultiStreamSetting(job_->MultiStream());
  }
  model_.RebuildSeparationLists();
  ShowAll();
}

// The model works out the example from the title given to SetFileTitle, and both forms show it.
// The job form copies the schema into its record only after OK.
void CScanBatchPanel::OnSchemaSettings() {
  const std::string example = model_.SchemaExampleName(fileTitle_);
  if (!job_) {
    CNamingSchemaDialog schema(example);
    CNamingSchemaView(schema, this).DoModal();
    return;
  }
  CNamingSchemaDialog schema(job_->Schema(), example, 0);
  if (CNamingSchemaView(schema, this).DoModal() == IDOK) schema.GetSchema(job_->Schema());
}

// One button serves two formats: the model's current file type picks the PDF or the TIFF dialog,
// and with BMP or JPEG nothing opens. On OK the job's whole setting is replaced, on Cancel it
// stays as it was.
void CScanBatchPanel::OnFileSettings() {
  if (FormatSettingsOf(model_.m_nFileType) == FormatSettings::kPdf) {
    const PdfSetting& p = job_->m_Pdf;
    CPdfSettingDialog pdf(p.CompType, p.OCRLang, p.OCRInfo, p.JpegTrans);
    if (CPdfSettingView(pdf, this).DoModal() == IDOK) job_->m_Pdf = pdf.GetSetting();
  } else if (FormatSettingsOf(model_.m_nFileType) == FormatSettings::kTiff) {
    const TiffSetting& t = job_->m_Tiff;
    CTiffSettingDialog tiff(t.Binary, t.Gray, t.Color);
    if (CTiffSettingView(tiff, this).DoModal() == IDOK) job_->m_Tiff = tiff.GetSetting();
  }
}

void CScanBatchPanel::OnJpegSettings() {
  const JpegSetting& j = job_->m_Jpeg;
  CJpegSettingDialog jpeg(j.Quality, j.QType, j.Option);
  if (CJpegSettingView(jpeg, this).DoModal() == IDOK) job_->m_Jpeg = jpeg.GetSetting();
}

// The steps around the scanner's dialog must keep their order. The separation choices go to the
// scanner first, the imprinter and the job's preparations come before the run and are undone or
// finished after it, and only then is the scanner's state read into the model and shown.
void CScanBatchPanel::OnScannerSettings() {
  model_.m_Lists.ApplyToScanner();
  // With multi-stream on, the driver's dialog runs with the imprinter on.
  const bool streams = model_.m_nMultiStream != 0;
  if (streams) SetImprinterOn(true);
  if (job_) {
    // A stored job's driver tags and JPEG quality, not the profile's.
    job_->BeforeScannerDialog();
    // The quality travels through a local variable, and the job takes it back however the dialog
    // was closed, since the run reports no result here.
    int quality = job_->m_Jpeg.Quality;
    RunScannerSettings(this, currentReference_, quality, scanner_);
    job_->TakeJpegQuality(quality);
  } else {
    RunScannerSettings(this, currentReference_, scanner_);
  }
  // The flag was read before the dialog ran, so the switching off always matches the switching on
  // above.
  if (streams) SetImprinterOn(false);
  ResetMultiStream();
  if (job_) job_->AfterScannerDialog();
  model_.OnScannerSettingsClosed(LoadedBatchScannerState());
  ShowAll();
}

void CScanBatchPanel::ShowAll() {
  auto* split = ControlAs<QCheckBox>(B::kSplitCheck);
  auto* rotate = ControlAs<QCheckBox>(B::kRotateCheck);
  auto* stream = ControlAs<QCheckBox>(B::kStreamCheck);
  split->setChecked(model_.m_nSplitOn != 0);
  rotate->setChecked(model_.m_nRotateOn != 0);
  stream->setChecked(model_.m_nMultiStream != 0);
  Control(B::kSplitButton)->setEnabled(model_.m_nSplitOn != 0);
  Control(B::kRotateButton)->setEnabled(model_.m_nRotateOn != 0);
  stream->setEnabled(model_.MultiStreamUsable());
  // The button needs multi-stream to be both usable and switched on, while the check box needs
  // only the first.
  Control(B::kStreamButton)->setEnabled(model_.MultiStreamUsable() && model_.m_nMultiStream != 0);
  ShowMultiPage();
  ShowLists();
  if (job_) {
    Control(J::kFileSettingsButton)->setEnabled(FormatSettingsEnabled(model_.m_nFileType));
    Control(J::kJpegButton)->setEnabled(JpegSettingsEnabled(model_.m_nFileType));
  }
}

void CScanBatchPanel::ShowMultiPage() {
  // RebuildMultiPage can change the mode and the count text, so it must run before they are passed
  // on. A JPEG file, type 3, gets a single entry, mode 0, the count off and the schema button on.
  const MultiPageChoices choices = model_.RebuildMultiPage();
  ShowMultiPageList(*this, B::kMultiList, B::kCountEdit, choices.texts, model_.m_nMultiPage, model_.m_strPagesPerFile);
  auto* list = ControlAs<QComboBox>(B::kMultiList);
  auto* count = ControlAs<QLineEdit>(B::kCountEdit);
  const bool streams = model_.m_nMultiStream != 0;
  count->setEnabled(choices.countEnabled);
  Control(B::kCountLabel)->setEnabled(choices.countEnabled);
  Control(B::kSchemaButton)->setEnabled(choices.schemaEnabled);
  Control(B::kMultiGroup)->setEnabled(!streams);
  list->setEnabled(!streams);
}

// Can run inside the separation list's own change handler, because Fill blocks the signals of the
// list it refills.
void CScanBatchPanel::ShowLists() {
  const CBatchSepPage& lists = model_.m_Lists;
  Fill(ControlAs<QComboBox>(B::kSeparateList), lists.SeparateEntries(), lists.SeparateIndex());
  Fill(ControlAs<QComboBox>(B::kBatchList), lists.BatchEntries(), lists.BatchIndex());
  Control(B::kBarcodeButton)->setEnabled(lists.BarcodeButtonEnabled());
}

// ---- the file dialog ------------------------------------------------------------------------

QStringList CScanBatchFileView::Filters() {
  // "TIFF file (*.tif)|*.tif|BMP file ..." : every other field names a filter.
  const QStringList fields = CVortaDialog::Text(B::kFilterText).split('|');
  QStringList filters;
  // Of the fields name, pattern, name, pattern, those at 0 and 2 are taken. A lone last field,
  // such as the empty one after a closing bar, fails the test and is dropped. The position in the
  // result serves as the file type.
  for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
    if (!fields[i].isEmpty()) filters << fields[i];
  return filters;
}

CScanBatchFileView::CScanBatchFileView(CScanBatchFileDialog& model, QWidget* owner, const std::string& folder,
                                       const std::string& name, int fileType, std::string currentReference,
                                       ScannerSettingsRun scanner)
    : QFileDialog(owner, CVortaDialog::Text(B::kCaptionText)), model_(model) {
  // The panel needs Qt's own dialog, because a native one offers no Qt layout to add it to.
  setOption(QFileDialog::DontUseNativeDialog, true);
  // Qt's overwrite question is off; accept() leaves the judgement of a name to the model.
  setOption(QFileDialog::DontConfirmOverwrite, true);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  const QStringList filters = Filters();
  setNameFilters(filters);
  model_.LoadSettings();
  // Set after LoadSettings, so the caller's type has the last word. With four filters it is held
  // to 0 to 3: 7 becomes 3 and -1 becomes 0.
  model_.m_nFileType = std::clamp(fileType, 0, static_cast<int>(filters.size()) - 1);
  selectNameFilter(filters.value(model_.m_nFileType));
  if (!folder.empty()) setDirectory(QString::fromStdString(folder));
  selectFile(QString::fromStdString(name));
  // Called for its effect on the model, not its result: mode and count are made to fit the file
  // type just set. The separation lists follow it, as they do when the mode changes in the panel.
  model_.RebuildMultiPage();
  model_.RebuildSeparationLists();

  if (const auto* job = dynamic_cast<const CJobScanBatchFileDialog*>(&model_); job && !job->OkCaption().empty())
    setLabelText(QFileDialog::Accept, QString::fromStdString(job->OkCaption()));
  panel_ = new CScanBatchPanel(model_, std::move(currentReference), std::move(scanner));
  panel_->SetFileTitle(RemoveFileExtension(name));
  panel_->Create(this);
  // The panel takes a new row below the last one, and -1 lets it span the remaining columns.
  // Adding it to the layout also makes the dialog its parent, which then deletes it.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(panel_, grid->rowCount(), 0, 1, -1);
  // A filter's position in Filters() is the file type, so the model gets that number before the
  // panel is drawn again.
  connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
    model_.OnTypeChange(static_cast<int>(Filters().indexOf(filter)));
    panel_->ShowAll();
  });
}

void CScanBatchFileView::accept() {
  const QStringList files = selectedFiles();
  if (files.isEmpty() || QFileInfo(files.first()).isDir()) {
    QFileDialog::accept();  // a folder: the dialog goes into it
    return;
  }
  // The model gets a string it may change: batch confirmed with the TIFF filter comes back as
  // batch.tif. path_ is set only once the model agrees, so a refused name leaves it untouched.
  std::string path = files.first().toStdString();
  if (!model_.OnFileNameOK(path)) return;
  path_ = path;
  // Goes past QFileDialog::accept, which would examine the name again by its own rules.
  QDialog::accept();
}

}  // namespace vorta3
