/*
 * Copies a packed RGB image into a QImage and puts it on the application's clipboard, once the
 * checks for an application, its thread and the image's size have passed in that order.
 */
#include "folvex/render/render_clipboard_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QThread>

#include <cstring>

namespace folvex {

int PdfQtClipboardSink::Put(const PdfRgbImage& image) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr) return kPdfClipNoDisplay;
  if (QThread::currentThread() != app->thread()) return kPdfClipCannotOpen;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return kPdfClipCannotOpen;
  // The row copies below rely on this exact size: a 2 x 2 image must carry 12 bytes.
  if (image.width < 1 || image.height < 1 ||
      image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3) {
    return kPdfClipRefused;
  }
  QImage copy(image.width, image.height, QImage::Format_RGB888);
  if (copy.isNull()) return kPdfClipRefused;
  // Qt pads its rows; ours are packed.
  const size_t row = static_cast<size_t>(image.width) * 3;
  for (int32_t y = 0; y < image.height; ++y) std::memcpy(copy.scanLine(y), image.rgb.data() + row * y, row);
  clipboard->setImage(copy);
  return 0;
}

}  // namespace folvex
