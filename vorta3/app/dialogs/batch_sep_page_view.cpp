/*
 * Shows a CBatchSepPage in two combo boxes with their labels and a button, and hands the user's
 * picks back to it. Entries and positions flow from the model through Fill into the controls;
 * index changes flow back through the model's change handlers. The page mode has to be set before
 * the lists are built, and the signals are connected after the first fill.
 */
#include "vorta3/app/dialogs/batch_sep_page_view.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <tuple>

#include "vorta3/app/dialogs/barcode_sep_set_view.h"

namespace vorta3 {

using B = CBatchSepPage;

namespace {

void Fill(QComboBox* list, const std::vector<B::Entry>& entries, int current, bool enabled) {
  // Clearing and refilling a combo box changes its current index. Unblocked, those changes would
  // reach the model as if the user had picked entries and overwrite its choice.
  const QSignalBlocker block(list);
  list->clear();
  for (const B::Entry& entry : entries) list->addItem(QString::fromStdString(entry.name));
  list->setCurrentIndex(current);
  list->setEnabled(enabled);
}

}  // namespace

// The model is held by reference and must outlive the view.
CBatchSepPageView::CBatchSepPageView(CBatchSepPage& model) : CVortaDialog(kTemplateBatchSepPage), model_(model) {}

bool CBatchSepPageView::CreateWithMode(QWidget* parent, int mode) {
  // The mode comes first because the lists filled in OnInitDialog depend on it.
  model_.SetPageMode(mode);
  return Create(parent);
}

void CBatchSepPageView::OnInitDialog() {
  SetControlText(B::kSeparateLabel, B::kSeparateLabelText);
  SetControlText(B::kBarcodeButton, B::kBarcodeButtonText);
  SetControlText(B::kBatchLabel, B::kBatchLabelText);
  model_.RebuildLists();
  ShowLists();
  connect(ControlAs<QComboBox>(B::kSeparateList), &QComboBox::currentIndexChanged, this, [this](int index) {
    model_.OnSeparateChanged(index);
    Control(B::kBarcodeButton)->setEnabled(model_.BarcodeButtonEnabled());
    // The separate choice decides what the batch list offers: mode 0 leaves only None there.
    ShowBatchList();
  });
  connect(ControlAs<QComboBox>(B::kBatchList), &QComboBox::currentIndexChanged, this,
          [this](int index) { model_.OnBatchChanged(index); });
  // The options of this scan (the page's values), not the profile's.
  connect(ControlAs<QPushButton>(B::kBarcodeButton), &QPushButton::clicked, this, [this] {
    if (model_.m_bBarcodeMode) return;
    CBarcodeSepSetDialog options(model_.m_nCreateFolder, model_.m_nSeparateAlways);
    if (CBarcodeSepSetView(options).DoModal() != IDOK) return;
    // Both options are taken over together after OK; a cancelled dialog leaves the page's values
    // as they were.
    std::tie(model_.m_nCreateFolder, model_.m_nSeparateAlways) = options.GetValues();
  });
}

void CBatchSepPageView::ShowLists() {
  Fill(ControlAs<QComboBox>(B::kSeparateList), model_.SeparateEntries(), model_.SeparateIndex(),
       model_.ListsEnabled());
  Control(B::kSeparateLabel)->setEnabled(model_.ListsEnabled());
  Control(B::kBarcodeButton)->setEnabled(model_.BarcodeButtonEnabled());
  ShowBatchList();
}

void CBatchSepPageView::ShowBatchList() {
  Fill(ControlAs<QComboBox>(B::kBatchList), model_.BatchEntries(), model_.BatchIndex(), model_.ListsEnabled());
  Control(B::kBatchLabel)->setEnabled(model_.ListsEnabled());
}

}  // namespace vorta3
