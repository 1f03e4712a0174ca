// The page step's windows for a client: there are none, and an output file
// that exists already is the client's question.
#pragma once

#include <string>

#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/app/scan/step/scan_run.h"

namespace vorta3::api {

class VtApiStepPort final : public IScanStepPort {
 public:
  explicit VtApiStepPort(CVtAPI& server) : server_(server) {}
  int GetPageWindowCount() const override { return 0; }
  void ActivatePageWindow(int) override {}
  void ReleasePage(int) override {}
  void SetDocImageInfo(int, const std::string&, const DocImageInfo&) override {}
  void AddThumbnail(const std::string&, PIXM_PAGE) override {}
  void AddThumbnailPages(const std::string&, int) override {}
  void SelectThumbnail(int) override {}
  void SetMainTitle(const std::string&) override {}
  void PrintPage(PIXM_PAGE) override {}
  FileExistsReply AskFileExists(const FileExistsQuestion& question) override {
    FileExistsReply reply;
    switch (server_.RequestMessageBox(3, question.name)) {
      case 1: reply.answer = FileExistsAnswer::kYes; break;
      case 2: reply.answer = FileExistsAnswer::kAll; break;
      case -1: reply.answer = FileExistsAnswer::kCancel; break;
      // The client left it open: the program's own dialog asks, over the
      // client's window. Without one nothing is overwritten.
      default:
        if (IVtApiDialogs* dialogs = server_.Dialogs()) return dialogs->AskFileExists(question);
        reply.answer = FileExistsAnswer::kCancel;
        break;
    }
    return reply;
  }

 private:
  CVtAPI& server_;
};

}  // namespace vorta3::api
