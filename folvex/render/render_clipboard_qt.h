// The clipboard sink over Qt's clipboard: what a program with a display
// gives the renderer. Only this file of the renderer knows Qt.
#pragma once

#include "folvex/render/render_clipboard.h"

namespace folvex {

// Puts images on the clipboard of the process's QGuiApplication. -901 when
// the process has none (no display); -902 when called off the thread that
// runs it (the clipboard is that thread's); -905 when Qt cannot hold the
// image.
class PdfQtClipboardSink final : public PdfClipboardSink {
 public:
  int Put(const PdfRgbImage& image) override;
};

}  // namespace folvex
