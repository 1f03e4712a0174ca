/*
 * Holds the two program-wide pointers through which helpers reach the screen and the client-API
 * state. Both may be null: boxes then go to a port that only logs, and the program counts as not
 * serving a client.
 */
#include "vorta3/services/common/ui_port.h"

#include <atomic>
#include <string>

#include "vorta3/services/common/app_log.h"

namespace vorta3 {

namespace {

// Without a screen: the text goes to the debug log and the box answers OK.
class LogOnlyPort final : public MessageBoxPort {
 public:
  int Show(WindowRef, std::string_view text, std::string_view, unsigned) override {
    WriteAppLogS("MessageBox(no display) %s", std::string(text).c_str());
    return IDOK;
  }
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view,
                              std::string_view) override {
    // An empty answer reads as a cancelled choice.
    return {};
  }
};

std::atomic<MessageBoxPort*> g_port{nullptr};
std::atomic<const ApiModeSource*> g_api{nullptr};

}  // namespace

MessageBoxPort& GetMessageBoxPort() {
  static LogOnlyPort fallback;
  // Loaded once, so the null test and the use see the same pointer even if another thread changes
  // it in between.
  MessageBoxPort* port = g_port.load();
  return port != nullptr ? *port : fallback;
}

void SetMessageBoxPort(MessageBoxPort* port) { g_port.store(port); }

void SetApiModeSource(const ApiModeSource* source) { g_api.store(source); }

bool IsAPIMode() {
  const ApiModeSource* api = g_api.load();
  return api != nullptr && api->IsAPIMode();
}

WindowRef GetApiClientWindow() {
  const ApiModeSource* api = g_api.load();
  return api != nullptr ? api->GetHWND() : nullptr;
}

}  // namespace vorta3
