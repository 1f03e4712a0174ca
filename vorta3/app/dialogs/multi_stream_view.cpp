/*
 * Puts the multi-stream dialog on screen as four image pages and two file pages, each a child view
 * over its own part of the dialog's model. What the user picks goes into the page's model first,
 * and the page then refills its controls from that model. When an image page's model reports a
 * change of use or image type, the page calls back to the dialog, which applies the rules of the
 * whole model and redraws both file pages. Image pages never touch file pages directly.
 */
#include "vorta3/app/dialogs/multi_stream_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "vorta3/app/dialogs/naming_schema_view.h"

namespace vorta3 {

namespace {

void Fill(QComboBox* list, const std::vector<ListEntry>& entries, int current) {
  // clear() and addItem() move the current index to -1 and then 0. Unblocked, the
  // currentIndexChanged handlers would write those passing values into the model and start another
  // refill.
  const QSignalBlocker block(list);
  list->clear();
  for (const ListEntry& entry : entries) list->addItem(QString::fromStdString(entry.name));
  list->setCurrentIndex(current);
}

}  // namespace

// ---- image page ------------------------------------------------------------------------------

CStreamImagePageView::CStreamImagePageView(CStreamImagePage& model, std::function<void(bool, bool)> changed)
    : CVortaDialog(CStreamImagePage::kTemplate), model_(model), changed_(std::move(changed)) {}

void CStreamImagePageView::OnInitDialog() {
  using P = CStreamImagePage;
  const auto texts = model_.LabelTexts();
  SetControlText(P::kTypeLabel, texts[0]);
  SetControlText(P::kResolutionLabel, texts[1]);
  SetControlText(P::kDropLabel, texts[2]);
  auto* use = ControlAs<QCheckBox>(P::kUse);
  use->setVisible(model_.UseShown());
  if (model_.UseShown()) SetControlText(P::kUse, model_.UseText());
  use->setChecked(model_.IsInUse());
  // clicked comes from the user's click and not from setChecked(), so setting the box above
  // doesn't run this handler.
  connect(use, &QCheckBox::clicked, this, [this](bool on) {
    const bool changed = model_.OnUseChanged(on);
    ShowLists();
    if (changed && changed_) changed_(false, true);
  });
  // The handler refills the same list that sent the signal. That ends after one round only because
  // Fill() blocks signals. All three lists are read again, so the resolutions and drop-outs shown
  // are those the model gives for the new type.
  connect(ControlAs<QComboBox>(P::kTypeList), &QComboBox::currentIndexChanged, this, [this](int index) {
    const bool changed = model_.OnImageTypeChanged(index);
    ShowLists();
    if (changed && changed_) changed_(true, false);
  });
  connect(ControlAs<QComboBox>(P::kResolutionList), &QComboBox::currentIndexChanged, this,
          [this](int index) { model_.OnResolutionChanged(index); });
  connect(ControlAs<QComboBox>(P::kDropList), &QComboBox::currentIndexChanged, this,
          [this](int index) { model_.OnDropOutChanged(index); });
  ShowLists();
}

void CStreamImagePageView::ShowLists() {
  using P = CStreamImagePage;
  Fill(ControlAs<QComboBox>(P::kTypeList), model_.ImageTypes(), model_.TypeIndex());
  Fill(ControlAs<QComboBox>(P::kResolutionList), model_.Resolutions(), model_.ResolutionIndex());
  Fill(ControlAs<QComboBox>(P::kDropList), model_.DropOuts(), model_.DropIndex());
  const bool use = model_.IsInUse();
  for (int id : {P::kTypeList, P::kTypeLabel, P::kResolutionList, P::kResolutionLabel}) Control(id)->setEnabled(use);
  // The drop-out list has a condition of its own in the model, while its label follows the use box
  // alone.
  Control(P::kDropList)->setEnabled(model_.DropEnabled());
  Control(P::kDropLabel)->setEnabled(use);
}

// ---- file page ----------------------------------------------------------------------------

CStreamFilePageView::CStreamFilePageView(CStreamFilePage& model, const StreamScanner& scanner)
    : CVortaDialog(CStreamFilePage::kTemplate), model_(model), scanner_(scanner) {}

void CStreamFilePageView::OnInitDialog() {
  using F = CStreamFilePage;
  const auto texts = model_.Texts();
  SetControlText(F::kTypeLabel, texts[0]);
  SetControlText(F::kGroup, texts[1]);
  SetControlText(F::kCountLabel, texts[2]);
  SetControlText(F::kSchemaButton, texts[3]);
  // The index goes straight into the model, and ShowAll() then asks the model again for the
  // multi-page choices and for what is enabled.
  connect(ControlAs<QComboBox>(F::kTypeList), &QComboBox::currentIndexChanged, this, [this](int index) {
    model_.m_nFileType = index;
    ShowAll();
  });
  connect(ControlAs<QComboBox>(F::kMultiList), &QComboBox::currentIndexChanged, this, [this](int index) {
    model_.m_nMultiPage = index;
    ShowAll();
  });
  // textChanged, unlike textEdited, also fires for text set by code unless signals are blocked.
  connect(ControlAs<QLineEdit>(F::kCountEdit), &QLineEdit::textChanged, this,
          [this](const QString& text) { model_.m_strPagesPerFile = text.toStdString(); });
  connect(ControlAs<QPushButton>(F::kSchemaButton), &QPushButton::clicked, this, [this] {
    // The schema dialog edits its own copy. The model's schema is changed only after OK, so Cancel
    // leaves it as it was, and GetSchema() keeps its Enable field.
    CNamingSchemaDialog schema(model_.m_Schema, model_.SchemaExampleName(), model_.Output());
    CNamingSchemaView view(schema, this);
    if (view.DoModal() == IDOK) schema.GetSchema(model_.m_Schema);
  });
  ShowAll();
}

void CStreamFilePageView::ShowAll() {
  using F = CStreamFilePage;
  const bool enabled = model_.m_bEnabled;
  auto* types = ControlAs<QComboBox>(F::kTypeList);
  // A disabled page skips the refill and its type list keeps the entries it had, none if the page
  // was never enabled.
  if (enabled) {
    const QSignalBlocker block(types);
    types->clear();
    for (const std::string& type : model_.RefillTypes()) types->addItem(QString::fromStdString(type));
    types->setCurrentIndex(model_.m_nFileType);
  }
  // An unset pdfCanCreate counts as no PDF support; the check before the call keeps an empty
  // function from being called.
  const MultiPageChoices choices = model_.RefillMultiPage(scanner_.pdfCanCreate && scanner_.pdfCanCreate());
  ShowMultiPageList(*this, F::kMultiList, F::kCountEdit, choices.texts, model_.m_nMultiPage, model_.m_strPagesPerFile);
  auto* count = ControlAs<QLineEdit>(F::kCountEdit);
  for (int id : {F::kTypeList, F::kTypeLabel, F::kGroup, F::kMultiList}) Control(id)->setEnabled(enabled);
  count->setEnabled(choices.countEnabled);
  Control(F::kCountLabel)->setEnabled(choices.countEnabled);
  Control(F::kSchemaButton)->setEnabled(choices.schemaEnabled);
}

// ---- the dialog -----------------------------------------------------------------------------

CMultiStreamView::CMultiStreamView(CMultiStreamDialog& model, QWidget* owner)
    : CVortaDialog(CMultiStreamDialog::kTemplate, owner), model_(model) {}

void CMultiStreamView::OnInitDialog() {
  setWindowTitle(Text(CMultiStreamDialog::kCaptionText));
  SetControlText(IDOK, kTextOk);
  SetControlText(IDCANCEL, kTextCancel);
  for (const auto& [id, text] : CMultiStreamDialog::kLabels) SetControlText(id, text);
  // The template's grid is the first item of the dialog's layout.
  QGridLayout* grid = nullptr;
  // With no layout, or a first item that isn't a grid, the pointer stays null and the pages are
  // still created but not placed in a grid.
  if (layout() != nullptr && layout()->count() > 0) grid = qobject_cast<QGridLayout*>(layout()->itemAt(0)->layout());
  // Both arguments are ignored, since either kind of change runs all the rules. files_ holds null
  // pointers until the second loop below, so this must not run while the image pages are being set
  // up; it doesn't, as setChecked() sends no clicked and Fill() is blocked.
  const auto refresh = [this](bool, bool) {
    model_.ApplyRules();
    for (auto& file : files_) file->ShowAll();
  };
  for (int stream = 1; stream <= 4; ++stream) {
    // Streams count from 1 and slots from 0: stream 3 is images_[2] and lands in row 3, column 1.
    auto& view = images_[static_cast<size_t>(stream - 1)];
    view = std::make_unique<CStreamImagePageView>(model_.Image(stream), refresh);
    view->Create(this);
    // Primary images on the left, secondary on the right; front above back.
    if (grid) grid->addWidget(view.get(), stream <= 2 ? 2 : 3, stream % 2 == 1 ? 1 : 2);
  }
  // Output 1 goes under the left column with streams 1 and 3, output 2 under the right one with
  // streams 2 and 4.
  for (int output = 1; output <= 2; ++output) {
    auto& view = files_[static_cast<size_t>(output - 1)];
    view = std::make_unique<CStreamFilePageView>(model_.File(output), model_.Scanner());
    view->Create(this);
    if (grid) grid->addWidget(view.get(), 4, output);
  }
}

}  // namespace vorta3
