// The batch-separation page of the scan settings: how the scanner's job
// separation is detected and how items are separated into files (the
// scanner's automatic new-file mode, barcode separation included). A
// separate-items choice reaches the scanner only when the owning dialog is
// confirmed (ApplyToScanner), so a cancelled dialog leaves the scanner as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorta3 {

// What the page asks of the loaded scanner.
struct BatchSepScanner {
  // Appends the new-file modes; the scanner's current mode.
  std::function<int(std::vector<uint16_t>&)> autoNewFileList;
  std::function<std::string(int)> autoNewFileName;
  // The detection choices (0 none, 1 patch code, 2 barcode, 3 blank, 4 separation sheet).
  std::function<int(std::vector<uint16_t>&)> detectJobsepList;
  std::function<int(int)> setAutoNewFile;
};
BatchSepScanner LoadedBatchSepScanner();

class CBatchSepPage {
 public:
  static constexpr int kSeparateLabel = 1511, kSeparateList = 1000, kBarcodeButton = 1512, kBatchLabel = 1307,
                       kBatchList = 1308;
  static constexpr int kSeparateLabelText = 826, kBarcodeButtonText = 827, kBatchLabelText = 576, kNoneText = 245;
  static constexpr int kBarcodeItem = 200;
  // In this mode of the scan settings both lists are fixed.
  static constexpr int kFixedListsMode = 4;

  struct Entry {
    std::string name;
    int value;
  };

  explicit CBatchSepPage(BatchSepScanner scanner = LoadedBatchSepScanner());  // profile form
  CBatchSepPage(int batchIndex, int separateItemValue, int createFolder, int separateAlways,
                BatchSepScanner scanner = LoadedBatchSepScanner());  // job form

  // Set by the creator before the page shows.
  bool m_bBarcodeMode = false;
  int m_nSeparateItemValue = 0;
  int m_nCreateFolder = 0;
  int m_nSeparateAlways = 0;
  void SetPageMode(int mode) { pageMode_ = mode; }

  void SetDetectValue(int value);
  void SetSeparationAllowed(bool allowed);
  void RebuildLists();

  const std::vector<Entry>& SeparateEntries() const { return separate_; }
  int SeparateIndex() const { return separateIndex_; }
  const std::vector<Entry>& BatchEntries() const { return batch_; }
  int BatchIndex() const { return batchIndex_; }
  bool ListsEnabled() const { return pageMode_ != kFixedListsMode; }
  bool BarcodeButtonEnabled() const;
  int DetectValue() const { return detectValue_; }

  void OnSeparateChanged(int index);
  void OnBatchChanged(int index);
  // The batch-separation index, plus 1 in barcode mode (the position in the
  // scanner's full list of detection choices).
  int GetBatchIndex() const { return m_bBarcodeMode ? batchIndex_ + 1 : batchIndex_; }
  // Sends a changed separate-items choice to the scanner; its status (0 when
  // nothing was to send).
  int ApplyToScanner();

 private:
  void BuildSeparateList();
  void BuildBatchList();
  int DetectChoiceAt(int position) const;

  BatchSepScanner scanner_;
  std::vector<Entry> separate_, batch_;
  int separateIndex_ = -1;
  int batchIndex_ = 0;
  int detectValue_ = 0;
  int pageMode_ = 0;
  bool allowed_ = true;
  std::optional<int> pendingMode_;
};

}  // namespace vorta3
