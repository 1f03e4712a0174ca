/*
 * Keeps two dependent choice lists, how to separate and what to detect, in step with the scanner.
 * The constructors leave the lists unbuilt; SetDetectValue and SetSeparationAllowed build them.
 * The separation list comes first, because its selected value decides what the detection list
 * offers. A new separation mode is only noted in pendingMode_ until ApplyToScanner sends it.
 */
#include "vorta3/app/dialogs/batch_sep_page.h"

#include <algorithm>

#include "platform/profile.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

namespace {

std::string Text(int id) { return GetLocalize().GetMessageText(id); }

// The detection choices' names by value.
constexpr int kDetectTexts[] = {245, 58, 59, 60, 61};

// A value outside the table gets an empty name; 2, for instance, gives text 59.
std::string DetectName(int value) {
  return value >= 0 && value < static_cast<int>(std::size(kDetectTexts)) ? Text(kDetectTexts[value]) : std::string();
}

}  // namespace

BatchSepScanner LoadedBatchSepScanner() {
  return {GetAutoNewFileList, GetAutoNewFileName, GetDetectJobsepList, SetAutoNewFile};
}

// The stored index is taken unchecked here; BuildBatchList brings it into range once the choices
// are known.
CBatchSepPage::CBatchSepPage(BatchSepScanner scanner)
    : scanner_(std::move(scanner)), batchIndex_(vd::platform::GetProfileInt("General", "DetectJobsep", 0)) {}

CBatchSepPage::CBatchSepPage(int batchIndex, int separateItemValue, int createFolder, int separateAlways,
                             BatchSepScanner scanner)
    : m_nSeparateItemValue(separateItemValue),
      m_nCreateFolder(createFolder),
      m_nSeparateAlways(separateAlways),
      scanner_(std::move(scanner)),
      batchIndex_(batchIndex) {}

void CBatchSepPage::SetDetectValue(int value) {
  detectValue_ = value;
  RebuildLists();
}

void CBatchSepPage::SetSeparationAllowed(bool allowed) {
  allowed_ = allowed;
  RebuildLists();
}

void CBatchSepPage::RebuildLists() {
  BuildSeparateList();
  BuildBatchList();
}

void CBatchSepPage::BuildSeparateList() {
  separate_.clear();
  separateIndex_ = 0;
  if (!allowed_) {
    separate_.push_back({Text(kNoneText), 0});
  } else if (m_bBarcodeMode) {
    separate_.push_back({scanner_.autoNewFileName(kBarcodeItem), kBarcodeItem});
  } else {
    std::vector<uint16_t> modes;
    const int scannerMode = scanner_.autoNewFileList(modes);
    // A choice not yet sent to the scanner stands for the scanner's mode.
    const int current = pendingMode_.value_or(scannerMode);
    for (uint16_t mode : modes) {
      if (mode == current) separateIndex_ = static_cast<int>(separate_.size());
      separate_.push_back({scanner_.autoNewFileName(mode), mode});
    }
    // A barcode value held by the page wins over a mode of 0, provided the scanner offers that
    // entry. When the user picks 0 the held value becomes 0 as well, so that choice stands.
    if (m_nSeparateItemValue == kBarcodeItem && current == 0) {
      const auto barcode = std::find_if(separate_.begin(), separate_.end(),
                                        [](const Entry& e) { return e.value == kBarcodeItem; });
      if (barcode != separate_.end()) separateIndex_ = static_cast<int>(barcode - separate_.begin());
    }
  }
  // Guarantees an entry at index 0, which the lookup below relies on when the scanner lists no
  // modes.
  if (separate_.empty()) separate_.push_back({Text(kNoneText), 0});
  m_nSeparateItemValue = separate_[static_cast<size_t>(separateIndex_)].value;
  // Fixed lists show their first entry; the value read stays.
  if (!ListsEnabled()) separateIndex_ = 0;
}

bool CBatchSepPage::BarcodeButtonEnabled() const {
  if (m_bBarcodeMode || separateIndex_ < 0 || static_cast<size_t>(separateIndex_) >= separate_.size()) return false;
  return separate_[static_cast<size_t>(separateIndex_)].value == kBarcodeItem;
}

// Reads m_nSeparateItemValue, so it must run after that value is settled. With scanner choices 2
// and 4, a detect value of 4 selects index 1. A value not listed leaves the previous index in
// place, or 0 if that lies beyond the list.
void CBatchSepPage::BuildBatchList() {
  batch_.clear();
  if (!allowed_ || m_nSeparateItemValue == 0) {
    batch_.push_back({Text(kNoneText), 0});
    batchIndex_ = 0;
  } else if (m_bBarcodeMode) {
    batch_.push_back({DetectName(1), 1});
    batch_.push_back({DetectName(2), 2});
    batchIndex_ = detectValue_ == 2 ? 1 : 0;
  } else {
    std::vector<uint16_t> choices;
    scanner_.detectJobsepList(choices);
    for (uint16_t value : choices) {
      if (value == detectValue_) batchIndex_ = static_cast<int>(batch_.size());
      batch_.push_back({DetectName(value), value});
    }
    if (batch_.empty()) batch_.push_back({Text(kNoneText), 0});
    if (batchIndex_ < 0 || static_cast<size_t>(batchIndex_) >= batch_.size()) batchIndex_ = 0;
  }
  if (!ListsEnabled()) batchIndex_ = 0;
}

// Asks the scanner afresh and turns a list position into its detection value; a position outside
// the choices gives 0.
int CBatchSepPage::DetectChoiceAt(int position) const {
  std::vector<uint16_t> choices;
  scanner_.detectJobsepList(choices);
  return position >= 0 && static_cast<size_t>(position) < choices.size() ? choices[static_cast<size_t>(position)] : 0;
}

void CBatchSepPage::OnBatchChanged(int index) {
  if (index < 0 || static_cast<size_t>(index) >= batch_.size()) return;
  batchIndex_ = index;
  detectValue_ = DetectChoiceAt(GetBatchIndex());
}

void CBatchSepPage::OnSeparateChanged(int index) {
  if (index < 0 || static_cast<size_t>(index) >= separate_.size()) return;
  separateIndex_ = index;
  m_nSeparateItemValue = separate_[static_cast<size_t>(index)].value;
  // Remembered so that a later rebuild selects this choice and not the mode the scanner still
  // reports.
  if (allowed_ && !m_bBarcodeMode) pendingMode_ = m_nSeparateItemValue;
  BuildBatchList();
  // Read after the rebuild, which may have moved the batch index, for example to 0 when separation
  // is switched off.
  detectValue_ = DetectChoiceAt(GetBatchIndex());
}

// Returns 0 when nothing is pending. A negative status keeps the choice pending, so a later call
// sends it again.
int CBatchSepPage::ApplyToScanner() {
  if (!pendingMode_) return 0;
  const int status = scanner_.setAutoNewFile(*pendingMode_);
  if (status >= 0) pendingMode_.reset();
  return status;
}

}  // namespace vorta3
