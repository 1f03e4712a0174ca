#include "folvex/com/viewer_qt/viewer_host_qt.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QThread>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "folvex/com/com_limits.h"
#include "folvex/com/viewer_qt/viewer_dialogs_qt.h"
#include "folvex/com/viewer_qt/viewer_frame_qt.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_qimage.h"

namespace folvex::com {
namespace {

namespace gdi = vd::gdi;

bool OnMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

// The Qt application the viewer runs in: the client's, or one made for
// it on the main thread and kept while the module is loaded.
bool EnsureApplication() {
  static int argc = 1;
  static char name[] = "Folvex";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> made;
  if (QCoreApplication::instance() == nullptr) {
    if (!OnMainThread()) return false;
    made = std::make_unique<QApplication>(argc, argv);
  }
  // Windows belong to the application's thread, and only a widget
  // application has any.
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A print job on a Qt printer: each page drawn into an image at the
// printer's resolution (at most the limit) through a raster printer
// context, then painted onto the printer's page.
class QtPrintJob final : public PdfViewerPrintJob {
 public:
  explicit QtPrintJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}
  ~QtPrintJob() override {
    DropPage();
    if (painter_.isActive()) painter_.end();
  }

  bool Start(const std::string& documentName) override {
    printer_->setDocName(QString::fromStdString(documentName));
    return painter_.begin(printer_.get());
  }

  gdi::HDC StartPage() override {
    DropPage();
    if (pages_ > 0 && !printer_->newPage()) return gdi::kNoHandle;
    ++pages_;
    const int resolution = std::max(printer_->resolution(), 1);
    const int dpi = std::min(resolution, limits::kMaxViewerPrintDpi);
    const QPageLayout layout = printer_->pageLayout();
    const QRect paint = layout.paintRectPixels(dpi);
    const QRect full = layout.fullRectPixels(dpi);
    image_ = QImage(paint.size(), QImage::Format_RGB32);
    if (image_.isNull()) return gdi::kNoHandle;
    image_.fill(Qt::white);
    gdi::GdiDeviceCaps caps = gdi::GdiRasterPrinterCaps(paint.width(), paint.height(), dpi, 0);
    caps.physicalWidth = full.width();
    caps.physicalHeight = full.height();
    caps.physicalOffsetX = paint.left() - full.left();
    caps.physicalOffsetY = paint.top() - full.top();
    hdc_ = gdi::GdiCreateSurfaceDC(gdi::GdiSurfaceOfQImage(image_), caps);
    return hdc_;
  }

  bool EndPage() override {
    if (hdc_ == gdi::kNoHandle) return false;
    gdi::DeleteDC(hdc_);
    hdc_ = gdi::kNoHandle;
    // The page's dots fill the printable area in the printer's own units.
    painter_.drawImage(QRect(QPoint(0, 0), printer_->pageLayout().paintRectPixels(printer_->resolution()).size()),
                       image_);
    image_ = QImage();
    return painter_.isActive();
  }

  bool End() override { return painter_.end(); }

  void Abort() override {
    DropPage();
    if (painter_.isActive()) painter_.end();
    // A print to a file that was abandoned leaves no part of a file behind.
    if (!printer_->outputFileName().isEmpty()) QFile::remove(printer_->outputFileName());
  }

 private:
  void DropPage() {
    if (hdc_ != gdi::kNoHandle) gdi::DeleteDC(hdc_);
    hdc_ = gdi::kNoHandle;
  }

  std::unique_ptr<QPrinter> printer_;
  QPainter painter_;
  QImage image_;
  gdi::HDC hdc_ = gdi::kNoHandle;
  int pages_ = 0;
};

}  // namespace

PdfQtViewerHost::PdfQtViewerHost(std::unique_ptr<PdfViewerDialogs> dialogs) : dialogs_(std::move(dialogs)) {}

PdfQtViewerHost::~PdfQtViewerHost() {
  // Frames still open go with the host while their application lives.
  if (QCoreApplication::instance() == nullptr) return;
  for (auto& frame : frames_) delete frame.data();
}

PdfViewerFrame* PdfQtViewerHost::FrameOf(const std::string& path) {
  std::erase_if(frames_, [](const QPointer<PdfViewerFrame>& frame) { return frame.isNull(); });
  const QString title = QString::fromStdString(path);
  for (auto& frame : frames_)
    if (frame->windowTitle() == title) return frame.data();
  return nullptr;
}

int PdfQtViewerHost::ShowFrame(const std::string& path, const std::shared_ptr<SharedDocument>& document) {
  if (!EnsureApplication()) return -1;
  if (PdfViewerFrame* shown = FrameOf(path)) {
    shown->showNormal();
    shown->raise();
    shown->activateWindow();
    return 0;
  }
  auto frame = std::make_unique<PdfViewerFrame>(path, dialogs_.get());
  if (frame->Show(document) != 0) return -1;
  frame->showMaximized();
  frames_.emplace_back(frame.release());
  return 0;
}

void PdfQtViewerHost::CloseFrame(const std::string& path) {
  if (QCoreApplication::instance() == nullptr) return;
  if (PdfViewerFrame* frame = FrameOf(path)) delete frame;
}

std::optional<std::string> PdfQtViewerHost::AskSaveName(const std::string& start) {
  if (!EnsureApplication()) return std::nullopt;
  const auto name = dialogs_->AskSaveName(QApplication::activeWindow(), QString::fromStdString(start));
  if (!name) return std::nullopt;
  return name->toStdString();
}

std::unique_ptr<PdfViewerPrintJob> PdfQtViewerHost::AskPrinter() {
  if (!EnsureApplication()) return nullptr;
  auto printer = dialogs_->AskPrinter(QApplication::activeWindow());
  if (!printer) return nullptr;
  return std::make_unique<QtPrintJob>(std::move(printer));
}

}  // namespace folvex::com
