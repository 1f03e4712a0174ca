// The seams between the program's helpers and the screen: message boxes and
// the folder chooser go through a port (Qt in the program, a scripted fake in
// tests), and whether the program serves a client process comes from the
// client-API object once it registers itself.
#pragma once

#include <string>
#include <string_view>

namespace vorta3 {

// Button sets and answers of message boxes, with their Windows numbers.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// A window the program owns, as the port knows it (null for none).
using WindowRef = const void*;

class MessageBoxPort {
 public:
  virtual ~MessageBoxPort() = default;
  // Shows a modal message box; returns the answer (IDOK, IDYES, ...).
  virtual int Show(WindowRef owner, std::string_view text, std::string_view caption,
                   unsigned type) = 0;
  // Asks for a folder; empty when cancelled.
  virtual std::string BrowseForFolder(WindowRef owner, std::string_view root,
                                      std::string_view title, std::string_view preselect) = 0;
};

// The port in use (never null: without one, boxes answer IDOK / cancel and
// only reach the debug log). The caller keeps the port alive while it is set.
MessageBoxPort& GetMessageBoxPort();
void SetMessageBoxPort(MessageBoxPort* port);

// What the helpers need to know of the client-API server.
class ApiModeSource {
 public:
  virtual ~ApiModeSource() = default;
  virtual bool IsAPIMode() const = 0;
  virtual WindowRef GetHWND() const = 0;  // the client's window
};

// Null (the default) means "not serving a client".
void SetApiModeSource(const ApiModeSource* source);
bool IsAPIMode();
WindowRef GetApiClientWindow();

}  // namespace vorta3
