/*
 * Walks the pages of a document and corrects their barcode and OCR texts in two logs. LoadPage
 * reads both texts under the page's reference and keeps them as the old state; edits change
 * separate copies and set the modified flags. OnChange compares the copies with the old state,
 * revises the logs, offers the rename and moves on. Leaving a page with a flag still set asks the
 * user first.
 */
#include "vorta3/app/dialogs/data_log_correct.h"

#include "platform/text_codec.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3 {

namespace {

using vd::platform::EqualsIgnoreCase;
using vd::platform::Utf8CutToFit;

constexpr std::string_view kLineBreak = "\r\n";

std::string Cut(std::string_view text, std::size_t bytes) { return std::string(Utf8CutToFit(text, bytes)); }

// A page's text in a log; empty without a log or a record.
std::string LogText(const CDataLogFile* log, const std::string& reference, std::size_t buffer) {
  std::string text;
  if (log == nullptr || log->GetString(reference, text, buffer) < 0) return {};
  return text;
}

// The text as a part of a file name: what a name cannot hold made blank, at
// most 64 bytes.
std::string NamePart(const std::string& text) {
  return Cut(ReplaceXXXToSpace(text), CDataLogCorrectDialog::kNamePartBytes);
}

}  // namespace

// Only the title between the last slash and the extension is searched. With "/in/AB12_1.tif",
// "AB12" and "CD" the title is "AB12_1" and the result "/in/CD_1.tif". A dot before the title, as
// in "/a.b/scan", belongs to a folder, so the title then runs to the end. An empty old part would
// match at once and is turned away.
std::string ReplaceFileName(std::string_view path, std::string_view oldPart, std::string_view newPart) {
  std::string result(path);
  if (oldPart.empty()) return result;
  const std::size_t slash = path.rfind('/');
  const std::size_t titleStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  const std::size_t titleEnd = dot == std::string_view::npos || dot < titleStart ? path.size() : dot;
  const std::string_view title = path.substr(titleStart, titleEnd - titleStart);
  const std::size_t at = title.find(oldPart);
  if (at == std::string_view::npos) return result;
  result.replace(titleStart + at, oldPart.size(), newPart);
  return result;
}

// The host and the logs are not owned and must outlive the dialog.
CDataLogCorrectDialog::CDataLogCorrectDialog(IDataLogCorrectHost& host, CDataLogFile* barcodeLog,
                                             CDataLogFile* ocrLog, int pages, int current, WindowRef owner)
    : host_(host), barcodeLog_(barcodeLog), ocrLog_(ocrLog), pages_(pages), index_(current), owner_(owner) {}

bool CDataLogCorrectDialog::BarcodeWritable() const { return barcodeLog_ != nullptr && barcodeLog_->GetEnable() != 0; }
bool CDataLogCorrectDialog::OcrWritable() const { return ocrLog_ != nullptr && ocrLog_->GetEnable() != 0; }

void CDataLogCorrectDialog::OnInitDialog() { LoadPage(); }

void CDataLogCorrectDialog::LoadPage() {
  reference_ = host_.PageReference(index_);
  // The reference is the key for both logs, so the suffix is cut before they are read: "a.tif(1)"
  // becomes "a.tif".
  if (reference_.ends_with("(1)")) reference_.resize(reference_.size() - 3);
  pageBarcode_ = LogText(barcodeLog_, reference_, kBarcodeBuffer);
  pageOcr_ = LogText(ocrLog_, reference_, kOcrBuffer);
  fileShown_ = reference_;
  // One code per line; codes after the fourth are not shown.
  std::string_view rest = pageBarcode_;
  // All four lines are set, so nothing of the previous page remains. "A\r\nB" gives A and B; after
  // that the rest is empty and the last two lines become empty too.
  for (int line = 0; line < kLines; ++line) {
    const std::size_t end = rest.find(kLineBreak);
    lines_[static_cast<std::size_t>(line)] = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + kLineBreak.size());
  }
  ocr_ = pageOcr_;
  barcodeModified_ = ocrModified_ = false;
}

void CDataLogCorrectDialog::OnBarcodeEdited(int line, std::string_view text) {
  if (line < 0 || line >= kLines) return;
  lines_[static_cast<std::size_t>(line)] = Cut(text, kLineBytes);
  if (BarcodeWritable()) barcodeModified_ = true;
}

void CDataLogCorrectDialog::OnOcrEdited(std::string_view text) {
  // The text is kept at full length here and cut to its limit in OnChange.
  ocr_ = std::string(text);
  if (OcrWritable()) ocrModified_ = true;
}

bool CDataLogCorrectDialog::Ask(int textId, std::string_view argument) const {
  const std::string text = argument.empty() ? std::string(GetLocalize().GetMessageText(textId))
                                            : GetLocalize().FormatMessageText(textId, {argument});
  return GetMessageBoxPort().Show(owner_, text, {}, MB_YESNO) == IDYES;
}

bool CDataLogCorrectDialog::LeavePage() {
  for (bool* modified : {&barcodeModified_, &ocrModified_}) {
    // Barcode and OCR changes are asked about separately, barcode first; a No keeps the user on
    // the page at once.
    if (!*modified) continue;
    if (!Ask(kLeaveText)) return false;
    *modified = false;
  }
  return true;
}

bool CDataLogCorrectDialog::OnNext() {
  if (!LeavePage()) return false;
  // Nothing is reloaded here, so the texts on the last page stay as the caller left them.
  if (index_ + 1 >= pages_) return true;  // the last page stays
  ++index_;
  host_.ShowNextPage();
  LoadPage();
  return true;
}

bool CDataLogCorrectDialog::OnPrevious() {
  if (!LeavePage()) return false;
  if (index_ > 0) --index_;
  host_.ShowPreviousPage();
  LoadPage();
  return true;
}

// Empty lines after the first are dropped: A, empty, C, empty gives "A\r\nC". The first line is
// kept even when empty, so the text then begins with a break. Four lines of 256 bytes with three
// breaks make 1030 bytes, which is why the result is cut to 1023.
std::string CDataLogCorrectDialog::JoinedBarcode() const {
  std::string joined = lines_[0];
  for (int line = 1; line < kLines; ++line) {
    const std::string& code = lines_[static_cast<std::size_t>(line)];
    if (!code.empty()) joined.append(kLineBreak).append(code);
  }
  return Cut(joined, kBarcodeBytes);
}

bool CDataLogCorrectDialog::Revise(CDataLogFile* log, const std::string& text, bool barcode) {
  // The host is told only after the log has taken the text, so its undo copies do not run ahead of
  // a failed write.
  if (log != nullptr && log->ReviseString(reference_, text) < 0) {
    const std::string message =
        log->GetFilePath() + " write error \n" + GetLocalize().GetMessageText(kWriteErrorText);
    GetMessageBoxPort().Show(owner_, message, {}, MB_OK);
    return false;
  }
  if (barcode) {
    host_.BarcodeRevised(reference_, text);
  } else {
    host_.OcrRevised(reference_, text);
  }
  return true;
}

std::string CDataLogCorrectDialog::RenamedPath(const std::string& oldText, const std::string& newText) const {
  // The old text goes through the same blanking and 64-byte cut as the new one, so that it can
  // match a name made that way. An empty part gives nothing to look for and means no rename.
  const std::string oldPart = NamePart(oldText);
  if (oldPart.empty()) return {};
  const std::string renamed = ReplaceFileName(reference_, oldPart, NamePart(newText));
  return renamed == reference_ ? std::string() : renamed;
}

void CDataLogCorrectDialog::OfferRename(const std::string& joined) {
  // Renaming a file with several pages would also change the references of its other pages.
  if (host_.FilePageCount(FileOfReference(fileShown_)) != 1) return;
  std::string renamed = RenamedPath(pageBarcode_, joined);
  // The barcode text is tried first; the OCR text counts only when the barcode gives no new name.
  if (renamed.empty()) renamed = RenamedPath(pageOcr_, ocr_);
  if (renamed.empty() || EqualsIgnoreCase(renamed, reference_)) return;
  // fileShown_ carries the outcome back to OnChange, which takes it as the new reference. A No or
  // a refused rename restores the old one.
  fileShown_ = renamed;
  // The logs name the new file only once it exists under that name.
  if (!Ask(kRenameText, renamed) || !host_.RenamePageFile(reference_, renamed)) {
    fileShown_ = reference_;
    return;
  }
  // Both logs are keyed by the file's reference, so both must follow, whichever text led to the
  // new name.
  for (CDataLogFile* log : {barcodeLog_, ocrLog_}) {
    if (log != nullptr) log->ReviseFileName(reference_, renamed);
  }
}

// The texts are revised before the rename because the logs still know the page by its old
// reference. A failed write returns early and leaves the modified flags set, so the change can be
// tried again or leaving asks about it.
void CDataLogCorrectDialog::OnChange() {
  ocr_ = Cut(ocr_, kOcrBytes);
  const std::string joined = JoinedBarcode();
  // A change of letter case alone is no change.
  if (!EqualsIgnoreCase(joined, pageBarcode_) && !Revise(barcodeLog_, joined, true)) return;
  if (!EqualsIgnoreCase(ocr_, pageOcr_) && !Revise(ocrLog_, ocr_, false)) return;
  OfferRename(joined);
  reference_ = fileShown_;
  // The old state is renewed by hand because OnNext does not reload on the last page; the next
  // change there is compared with these texts. The flags are cleared first so that OnNext does not
  // ask about changes just written.
  pageBarcode_ = joined;
  pageOcr_ = ocr_;
  barcodeModified_ = ocrModified_ = false;
  OnNext();
}

}  // namespace vorta3
