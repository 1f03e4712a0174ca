// What the Save As dialog adds to the system's save-file dialog: which pages
// to save (all, the current one, a typed list), whether to save them as one
// multi-page file, and the checks on the chosen name before it is accepted.
// The choice and the flag are stored in General's "FileSaveas_Page" and
// "FileSaveas_IsMalti" once a name is accepted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorta3 {

// What the save-as command tells the dialog about the loaded pages.
struct SaveAsContext {
  bool canCreatePdf = false;    // the PDF engine can write files
  bool singlePdfLoaded = false;  // exactly one PDF file is loaded
  bool onlyEncryptedPdf = false;  // ... and it is the only file and encrypted
  int pageCount = 0;            // pages loaded
};

class CFileSaveAsDialog {
 public:
  static constexpr int kAll = 0, kCurrent = 1, kList = 2;
  static constexpr int kRadioAll = 1339, kRadioCurrent = 1340, kRadioList = 1341, kRangeEdit = 1342,
                       kRangeGroup = 1403, kMultiCheck = 1343, kExplanation = 1344;
  static constexpr int kRadioTexts[] = {538, 539, 568};
  static constexpr int kRangeGroupText = 541, kMultiText = 214, kExplanationText = 542, kFilterText = 308;
  static constexpr int kBadNameText = 160;
  // The file types by their index in the filter.
  static constexpr int kTiff = 0, kBmp = 1, kPdf = 2, kJpeg = 3;

  explicit CFileSaveAsDialog(const SaveAsContext& context);  // reads the two stored values

  // The controls' states as the dialog opens with type `typeIndex` shown.
  void OnInitDialog(int typeIndex);
  // The multi-page rule for a newly chosen type.
  void OnTypeChange(int typeIndex);
  void OnPageChoice(int choice);

  enum class NameCheck { kAccepted, kBadName, kBadRange };
  // The system dialog's name check for `path` of type `typeIndex`; a refusal
  // has shown its message and keeps the dialog open. On acceptance the two
  // values are stored, Pages() holds the typed list's pages (choice 2) and
  // CheckedPath() the name with the type's extension.
  NameCheck OnFileNameOK(const std::string& path, int typeIndex);

  const std::vector<std::uint16_t>& Pages() const { return pages_; }
  const std::string& CheckedPath() const { return checkedPath_; }

  int m_nPage = kAll;
  int m_nMultiPage = 1;
  std::string m_szRange;
  bool m_bTypeListEnabled = true;
  bool m_bCurrentEnabled = true;
  bool m_bListEnabled = true;
  bool m_bMultiEnabled = true;
  bool RangeEditEnabled() const { return m_nPage == kList; }

 private:
  void ApplyMultiPageRule(int typeIndex);
  SaveAsContext context_;
  std::vector<std::uint16_t> pages_;
  std::string checkedPath_;
};

}  // namespace vorta3
