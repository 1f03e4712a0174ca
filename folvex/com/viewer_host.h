// What the viewer asks of the windowing system it runs under: frames that
// show documents, the Save and Print dialogs, and print jobs. The host of
// the window system lives in a module of its own, loaded when a window or
// the clipboard is first asked for: a program that only opens, edits and
// saves files never loads a window system. Without a host the viewer cannot
// show anything.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "folvex/com/doc_record.h"
#include "folvex/render/render_clipboard.h"
#include "platform/gdi/gdi_types.h"

namespace folvex::com {

// One print job on a printer the user chose.
class PdfViewerPrintJob {
 public:
  virtual ~PdfViewerPrintJob() = default;
  // Starts the job under a document name; false when the printer refuses.
  virtual bool Start(const std::string& documentName) = 0;
  // A new printer page: a raster printer context over its printable area
  // at the printer's resolution, or kNoHandle when no page can be started.
  // The context stays the job's.
  virtual vd::gdi::HDC StartPage() = 0;
  // Hands the page to the printer; false when it fails.
  virtual bool EndPage() = 0;
  // Ends the job; false when the printer did not take it. Abort drops it.
  virtual bool End() = 0;
  virtual void Abort() = 0;
};

class PdfViewerHost {
 public:
  virtual ~PdfViewerHost() = default;
  // Shows a frame for an open document at path, or restores and focuses
  // the one showing that path already. 0, or -1 when no window can be made.
  virtual int ShowFrame(const std::string& path, const std::shared_ptr<SharedDocument>& document) = 0;
  // Closes the frame showing path, when there is one.
  virtual void CloseFrame(const std::string& path) = 0;
  // The Save dialog starting from a file name: the name chosen, or nothing
  // when the user cancelled.
  virtual std::optional<std::string> AskSaveName(const std::string& start) = 0;
  // The Print dialog: a job on the printer chosen, or null when cancelled.
  virtual std::unique_ptr<PdfViewerPrintJob> AskPrinter() = 0;
};

void PdfSetViewerHost(std::shared_ptr<PdfViewerHost> host);
// The host installed; when there is none, the window module is loaded
// first (PdfLoadWindowModule).
std::shared_ptr<PdfViewerHost> PdfViewerHostInstalled();

// What the window module hands over when it is loaded: its viewer host and
// its clipboard sink (either may be null).
struct PdfWindowParts {
  std::shared_ptr<PdfViewerHost> host;
  std::shared_ptr<PdfClipboardSink> clipboard;
};
// The window module's one entry, "FolvexWindowParts".
using PdfWindowPartsFn = void (*)(PdfWindowParts* parts);

// How the window module is loaded (the library sets it when it loads); it
// installs the module's host and clipboard sink. PdfLoadWindowModule runs it
// once in the process, at the first call; later calls do nothing.
void PdfSetWindowModuleLoader(std::function<void()> loader);
void PdfLoadWindowModule();

}  // namespace folvex::com
