// Starting other programs for Helpshow, always with an argument vector
// (never through a shell). Results follow the old shell-launch convention:
// above 32 is success, 32 or less a failure code.
#pragma once

#include <string>

namespace vd::helpshow {

// Has the desktop open `document` ("xdg-open", found on PATH) and waits for
// its answer: 33 when it succeeded, else its exit status or the reason it
// could not start (1..32).
int OpenDocument(const std::string& document);
// Same, without waiting for the answer.
void OpenDocumentDetached(const std::string& document);
// Starts `program` (an absolute path) with one argument; 33 when it runs,
// else the reason it could not start (1..32).
int StartProgram(const std::string& program, const std::string& argument);

}  // namespace vd::helpshow
