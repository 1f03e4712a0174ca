/*
 * Runs the choice of pages from another file, for inserting and for replacing. The base class
 * keeps the previewed index, draws that page and checks the choices at OK; the derived classes
 * supply the log name, the profile value and what else to store. The index may stand one step
 * outside the pages after typing, and DrawImage then refuses to load anything. Pages() holds the
 * typed list only after an OK that closes.
 */
#include "vorta3/app/dialogs/insert_file_dialog.h"

#include <algorithm>

#include "platform/profile.h"
#include "vorta3/app/dialogs/typed_page_list.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_files.h"

namespace vorta3 {

namespace {

using vd::platform::GetProfileInt;
using vd::platform::WriteProfileInt;

// The loaded preview page, freed when drawn.
struct PreviewPage {
  PIXM_PAGE page = nullptr;
  PreviewPage() = default;
  // A copy would free the same page twice.
  PreviewPage(const PreviewPage&) = delete;
  PreviewPage& operator=(const PreviewPage&) = delete;
  ~PreviewPage() {
    if (page) VorPixmPageFree(page);
  }
};

}  // namespace

// The two names are kept as pointers, so they must outlive the dialog; the derived classes pass
// literals.
CPageFileDialog::CPageFileDialog(std::vector<std::string> references, const char* logName, const char* choiceValue)
    : references_(std::move(references)), logName_(logName), choiceValue_(choiceValue) {}

bool CPageFileDialog::PreviousEnabled() const { return PageCount() > 1 && index_ > 0; }
bool CPageFileDialog::NextEnabled() const { return PageCount() > 1 && index_ < PageCount() - 1; }

bool CPageFileDialog::OnPrevious() {
  // No range check here: the call relies on PreviousEnabled, as OnNext does on NextEnabled.
  --index_;
  pageText_ = std::to_string(index_ + 1);
  return index_ <= 0;
}

bool CPageFileDialog::OnNext() {
  ++index_;
  pageText_ = std::to_string(index_ + 1);
  return index_ >= PageCount() - 1;
}

void CPageFileDialog::OnPageTyped(const std::string& text) {
  // An emptied edit keeps its empty text, but the index stays on the last page chosen. In a file
  // of 5 pages, 99 gives index 5, and Previous then leads to the last page, index 4.
  pageText_ = text;
  // One step beyond either end is as far as a typed number goes: the
  // preview then shows nothing until OK holds the index to the pages.
  if (!text.empty()) index_ = static_cast<int>(std::clamp<int64_t>(int64_t{LeadingNumber(text)} - 1, -1, PageCount()));
}

void CPageFileDialog::OnPageChoice(int choice) {
  if (choice >= kAll && choice <= kList) m_nAll = choice;
}

int CPageFileDialog::DrawImage(const PreviewRender& render) {
  if (index_ < 0 || index_ >= PageCount()) {
    WriteAppLogS("%s::DrawImage() m_nPageNum >= nSize ", logName_);
    return -1;
  }
  PreviewPage preview;
  const int status = GetPixmPagefromFile(references_[static_cast<std::size_t>(index_)], preview.page);
  // A load that reports success but gives no page counts as an error too, as -1.
  if (status != 0 || !preview.page) {
    WriteAppLogS("%s::DrawImage() GetPixmPagefromFile() error ", logName_);
    return status != 0 ? status : -1;
  }
  if (!render(preview.page)) WriteAppLogS("%s::DrawImage() Page2BitMap() error ", logName_);
  return 0;
}

CPageFileDialog::OkResult CPageFileDialog::OnOK(bool focusInPageEdit) {
  std::vector<std::uint16_t> pages;
  // The list is checked before the focus matters, so a bad one also stops Enter in the page edit.
  if (m_nAll == kList && !ReadTypedPageList(m_szList, PageCount(), pages)) return OkResult::kStay;
  if (focusInPageEdit) {
    // The inner max keeps the upper bound at 0 when there are no pages; clamp needs bounds in
    // order.
    index_ = std::clamp(index_, 0, std::max(PageCount() - 1, 0));
    pageText_ = std::to_string(index_ + 1);
    return OkResult::kRedraw;
  }
  // The derived class stores first, and a failure there skips the second write. pages_ changes
  // only after both succeed.
  if (!StoreChoices() || !WriteProfileInt("General", choiceValue_, m_nAll)) return OkResult::kStay;
  pages_ = std::move(pages);
  return OkResult::kClose;
}

CInsertFileDialog::CInsertFileDialog(std::vector<std::string> references)
    : CPageFileDialog(std::move(references), "CInsertFileDialog", "InsertFileAll") {
  const int position = GetProfileInt("General", "InsertFileAddPage", kBefore);
  // A stored position outside 0 to 2 falls back to inserting before.
  m_nAddPage = position >= kBefore && position <= kAtEnd ? position : kBefore;
}

bool CInsertFileDialog::StoreChoices() const { return WriteProfileInt("General", "InsertFileAddPage", m_nAddPage); }

CReplaceFileDialog::CReplaceFileDialog(std::vector<std::string> references)
    : CPageFileDialog(std::move(references), "CReplaceFileDialog", "ReplaceFileAll") {}

// Replacing has no position to keep, so OnOK goes straight on to writing "ReplaceFileAll".
bool CReplaceFileDialog::StoreChoices() const { return true; }

}  // namespace vorta3
