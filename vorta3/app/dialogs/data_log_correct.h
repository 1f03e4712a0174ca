// Going through the document's pages to correct what the barcode and OCR
// logs hold for each: up to four barcode lines and the OCR text. Only the
// change button writes; a page whose file holds only that page and whose
// name was made from the old text may be renamed after the new one. The
// rename touches only the file's own name, never its folders, and the logs
// follow it only once the file really has the new name.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "vorta3/services/common/ui_port.h"

namespace vorta3 {

class CDataLogFile;

// What the dialog asks of the main window, which walks the pages with it.
class IDataLogCorrectHost {
 public:
  virtual ~IDataLogCorrectHost() = default;
  // The reference of page `index`; empty when there is no such page.
  virtual std::string PageReference(int index) = 0;
  // Pages of an image file now (a negative value when it cannot be read).
  virtual int FilePageCount(const std::string& file) = 0;
  // Renames the page's file and updates the page list; false when refused.
  virtual bool RenamePageFile(const std::string& oldReference, const std::string& newPath) = 0;
  // The same revision for the main window's undo copies of the logs.
  virtual void BarcodeRevised(const std::string& reference, const std::string& text) = 0;
  virtual void OcrRevised(const std::string& reference, const std::string& text) = 0;
  // The page windows show the next or the previous page.
  virtual void ShowNextPage() = 0;
  virtual void ShowPreviousPage() = 0;
};

// In a copy of `path`, the first occurrence of `oldPart` inside the file's
// title (its name without folders and extension) becomes `newPart`; the
// path unchanged when the title does not hold it.
std::string ReplaceFileName(std::string_view path, std::string_view oldPart, std::string_view newPart);

class CDataLogCorrectDialog {
 public:
  static constexpr int kFileLabel = 1280, kFileEdit = 1476, kBarcodeGroup = 1481, kOcrGroup = 1484,
                       kOcrEdit = 1482, kPrevious = 1485, kNext = 1486, kChange = 1487;
  static constexpr std::array<int, 4> kLineLabels{1477, 1478, 1479, 1480};
  static constexpr std::array<int, 4> kLineEdits{1327, 1328, 1329, 1330};
  static constexpr std::array<int, 4> kLineTexts{790, 791, 792, 793};
  static constexpr int kCaptionText = 649, kFileText = 650, kBarcodeText = 651, kOcrText = 652,
                       kPreviousText = 24, kNextText = 23, kChangeText = 794, kOkText = 83;
  static constexpr int kLeaveText = 654, kRenameText = 655, kWriteErrorText = 41;
  static constexpr int kLines = 4;
  static constexpr std::size_t kLineBytes = 256, kBarcodeBytes = 1023, kOcrBytes = 4095, kNamePartBytes = 64;
  static constexpr std::size_t kBarcodeBuffer = 1024, kOcrBuffer = 4096;

  // The logs may be none; `current` counts from 0.
  CDataLogCorrectDialog(IDataLogCorrectHost& host, CDataLogFile* barcodeLog, CDataLogFile* ocrLog, int pages,
                        int current, WindowRef owner = nullptr);

  // Loads the current page.
  void OnInitDialog();

  bool BarcodeWritable() const;
  bool OcrWritable() const;
  bool PreviousEnabled() const { return pages_ > 1 && index_ > 0; }
  bool NextEnabled() const { return pages_ > 1 && index_ < pages_ - 1; }
  bool ChangeEnabled() const { return barcodeModified_ || ocrModified_; }
  bool ChangeAllowed() const { return BarcodeWritable() || OcrWritable(); }

  // The user typed; a line is cut to 256 bytes (whole characters). The
  // flags are set only while the edits are writable.
  void OnBarcodeEdited(int line, std::string_view text);
  void OnOcrEdited(std::string_view text);

  // The page buttons, OK and closing: false when the user chose to stay on
  // a page whose changes are not applied.
  bool OnPrevious();
  bool OnNext();
  bool OnOK() { return LeavePage(); }
  // Writes the changed texts to the logs and offers the rename, then moves on.
  void OnChange();

  int Index() const { return index_; }
  const std::string& Line(int line) const { return lines_[static_cast<std::size_t>(line)]; }
  const std::string& OcrText() const { return ocr_; }
  const std::string& FileNameShown() const { return fileShown_; }
  const std::string& PageReference() const { return reference_; }

 private:
  void LoadPage();
  bool LeavePage();
  bool Ask(int textId, std::string_view argument = {}) const;
  std::string JoinedBarcode() const;
  // Writes `text` as the page's newest text; false after a write error.
  bool Revise(CDataLogFile* log, const std::string& text, bool barcode);
  // The new file name made from the old and the new text; empty for none.
  std::string RenamedPath(const std::string& oldText, const std::string& newText) const;
  void OfferRename(const std::string& joined);

  IDataLogCorrectHost& host_;
  CDataLogFile* barcodeLog_;
  CDataLogFile* ocrLog_;
  int pages_;
  int index_;
  WindowRef owner_;
  std::array<std::string, kLines> lines_;
  std::string ocr_, fileShown_, reference_, pageBarcode_, pageOcr_;
  bool barcodeModified_ = false, ocrModified_ = false;
};

}  // namespace vorta3
