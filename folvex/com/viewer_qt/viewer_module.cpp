// The window module of libFolvex.so (libFolvexViewer.so): the viewer's frames
// and dialogs over Qt Widgets and the clipboard over Qt, handed to the
// library when it first needs a window or the clipboard. Its one export is
// the entry below.
#include "folvex/com/viewer_host.h"
#include "folvex/com/viewer_qt/viewer_dialogs_qt.h"
#include "folvex/com/viewer_qt/viewer_host_qt.h"
#include "folvex/render/render_clipboard_qt.h"

extern "C" __attribute__((visibility("default"))) void FolvexWindowParts(folvex::com::PdfWindowParts* parts) {
  if (parts == nullptr) return;
  parts->host = std::make_shared<folvex::com::PdfQtViewerHost>(folvex::com::PdfMakeViewerDialogs());
  parts->clipboard = std::make_shared<folvex::PdfQtClipboardSink>();
}
