#include "vorta3/app/scan/pipeline/step_port.h"

#include <utility>

#include "vorta3/services/common/app_log.h"

namespace vorta3 {

int CHostStepPort::GetPageWindowCount() const { return app_.m_nWindows; }

void CHostStepPort::ActivatePageWindow(int window) {
  if (host_) host_->ActivatePageWindow(window);
}

void CHostStepPort::ReleasePage(int window) {
  if (host_) host_->ReleasePage(window);
}

void CHostStepPort::SetDocImageInfo(int window, const std::string& reference, const DocImageInfo& info) {
  if (host_ == nullptr || info.page == nullptr) return;
  // The page's thumbnail comes from the page in hand, before the window
  // takes it: its file may still be written under another name.
  host_->SetThumbnailPage(reference, info.page);
  host_->SetDocImageInfo(window, reference, info.page, info.index);
  handedOver_ = true;
}

// The new page's picture came with the page (SetDocImageInfo); the strip
// draws the others from the page list when it shows them.
void CHostStepPort::AddThumbnail(const std::string&, PIXM_PAGE) {
  if (host_) host_->RefreshThumbnails(run_.m_nCurrentPage);
}

void CHostStepPort::AddThumbnailPages(const std::string&, int) {
  if (host_) host_->RefreshThumbnails(run_.m_nCurrentPage);
}

void CHostStepPort::SelectThumbnail(int index) {
  if (host_) host_->SetThumbnailSelection(index);
}

void CHostStepPort::SetMainTitle(const std::string& title) {
  if (host_) host_->SetMainTitle(title);
}

void CHostStepPort::PrintPage(PIXM_PAGE page) {
  if (print_) print_(page);
}

FileExistsReply CHostStepPort::AskFileExists(const FileExistsQuestion& question) {
  if (dialogs_ == nullptr) {
    WriteAppLogS("AskFileExists without a dialog: %s", question.name.c_str());
    return {};
  }
  return dialogs_->AskFileExists(question);
}

}  // namespace vorta3
