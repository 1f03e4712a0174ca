/*
 * Drives a QPainter page by page and band by band, refusing calls that come out of order. A handle
 * is looked up in a process-wide set of live jobs before it is dereferenced; the job's state then
 * moves from idle to page to band and back. Painting renders the band in strips through
 * PixmRectPaint and draws each one with the painter, which the job borrows. Done and Abort take
 * the job out of the set and delete it.
 */
#include "imagingkit/pixm_print.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <set>

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>

#include "imagingkit/kit_limits.h"

struct PixmPrintJob {
  enum class State { idle, page, band } state = State::idle;
  QPainter* painter = nullptr;
  intptr_t accel = 0;
  PixRect band{};
  int pages = 0;
  bool page_painted = false;
};

namespace {

struct Live {
  std::mutex mutex;
  std::set<const PixmPrintJob*> jobs;
};

Live& Lives() {
  static Live live;
  return live;
}

bool IsLive(const PixmPrintJob* job) {
  // The address is only compared, so a freed or made-up pointer is refused without being read. The
  // lock covers the lookup, not the job's fields, so calls on one job must not overlap.
  std::lock_guard lock(Lives().mutex);
  return job && Lives().jobs.contains(job);
}

pix_status Free(PixmPrintJob* job) {
  {
    std::lock_guard lock(Lives().mutex);
    // Erasing under the lock lets just one caller reach the delete; a repeated Free finds nothing
    // and gets PIX_ERR_HANDLE.
    if (!job || !Lives().jobs.erase(job)) return PIX_ERR_HANDLE;
  }
  delete job;
  return PIX_OK;
}

}  // namespace

pix_status PixmPrintGetAccel(const char*, intptr_t* accel) {
  if (!accel) return PIX_ERR_PARAM;
  *accel = 0;
  return PIX_OK;
}

pix_status PixmPrintJobNew(PixmPrintJob** job) {
  if (!job) return PIX_ERR_PARAM;
  auto* made = new (std::nothrow) PixmPrintJob;
  if (!made) return PIX_ERR_NOMEM;
  std::lock_guard lock(Lives().mutex);
  Lives().jobs.insert(made);
  *job = made;
  return PIX_OK;
}

pix_status PixmPrintJobSet(PixmPrintJob* job, uint32_t tag, intptr_t value) {
  if (!IsLive(job)) return PIX_ERR_HANDLE;
  // Just the low 16 bits name the tag: 0x1102B passes too, since 0x102B is 4139.
  if ((tag & 0xFFFF) != 4139) return PIX_ERR_TAG_UNKNOWN;
  job->accel = value;
  return PIX_OK;
}

pix_status PixmPrintJobSetPainter(PixmPrintJob* job, QPainter* painter) {
  if (!IsLive(job)) return PIX_ERR_HANDLE;
  if (!painter || !painter->isActive()) return PIX_ERR_PARAM;
  if (job->state != PixmPrintJob::State::idle) return PIX_ERR_SEQUENCE;
  job->painter = painter;
  return PIX_OK;
}

pix_status PixmPrintJobPageStart(PixmPrintJob* job, intptr_t) {
  if (!IsLive(job)) return PIX_ERR_HANDLE;
  if (!job->painter || job->state != PixmPrintJob::State::idle) return PIX_ERR_SEQUENCE;
  if (job->pages > 0) {
    // A new sheet for every page after the first.
    auto* device = dynamic_cast<QPagedPaintDevice*>(job->painter->device());
    // The cast gives null for a device without sheets, such as a QImage, which can therefore take
    // one page only. On failure the state stays idle.
    if (!device || !device->newPage()) return PIX_ERR_WRITE;
  }
  job->state = PixmPrintJob::State::page;
  job->page_painted = false;
  return PIX_OK;
}

pix_status PixmPrintJobBandStart(PixmPrintJob* job, const PixRect* band, int32_t* paint) {
  if (!IsLive(job)) return PIX_ERR_HANDLE;
  if (job->state != PixmPrintJob::State::page) return PIX_ERR_SEQUENCE;
  if (!band || !paint || band->right < band->left || band->bottom < band->top) return PIX_ERR_PARAM;
  job->band = *band;
  job->state = PixmPrintJob::State::band;
  *paint = band->right > band->left && band->bottom > band->top ? 1 : 0;
  // An empty band is accepted with paint 0 and still has to be closed by BandDone.
  return PIX_OK;
}

pix_status PixmPrintJobPaint(PixmPrintJob* job, PIXM_PAGE page, PIXM_SETTINGS settings, const PixRect* dest) {
  if (!IsLive(job)) return PIX_ERR_HANDLE;
  if (job->state != PixmPrintJob::State::band) return PIX_ERR_SEQUENCE;
  if (!dest) return PIX_ERR_PARAM;
  const PixRect& b = job->band;
  const int64_t w = b.right - b.left, h = b.bottom - b.top;
  if (w <= 0 || h <= 0) return PIX_OK;
  if (w > vd::pixkit::kMaxImageDimension || h > vd::pixkit::kMaxImageDimension) return PIX_ERR_LIMIT;
  // The band goes to the printer in strips: a band as large as the sheet at
  // the printer's resolution would otherwise be one bitmap of hundreds of
  // megabytes. Every strip paints the same page into the same place, each
  // clipped to its own rows, so the strips join exactly.
  const int64_t strip_lines = std::clamp<int64_t>(vd::pixkit::kPrintStripBytes / (w * 4), 1, h);
  // If the budget allowed 40 rows, a band of 100 rows would go out as 40, 40 and 20. The clamp
  // keeps one row even when a single row exceeds the budget.
  QImage image(static_cast<int>(w), static_cast<int>(strip_lines), QImage::Format_RGB32);
  if (image.isNull()) return PIX_ERR_NOMEM;
  for (int64_t top = 0; top < h; top += strip_lines) {
    const int64_t lines = std::min(strip_lines, h - top);
    const int32_t strip_top = b.top + static_cast<int32_t>(top);
    // The bitmap is reused, so the previous strip would show through wherever the page does not
    // cover this one.
    image.fill(Qt::white);
    PixSurface surface{reinterpret_cast<uint32_t*>(image.bits()), static_cast<int32_t>(w),
                       static_cast<int32_t>(lines), static_cast<int32_t>(image.bytesPerLine())};
    // The page's place relative to the strip.
    const PixRect local{dest->left - b.left, dest->top - strip_top, dest->right - b.left, dest->bottom - strip_top};
    // For a strip starting at row 140, a page placed at rows 0 to 200 lies at -140 to 60.
    const PixRect clip{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(lines)};
    const pix_status s =
        PixmRectPaint(&surface, page, settings, 0, &local, &clip, nullptr, 0, PIXM_PAINT_RECT, 0, nullptr);
    // Strips already drawn stay on the sheet and the band stays open, so the caller still has to
    // end it or abort the page.
    if (s < 0) return s;
    // The source rectangle keeps a short last strip from drawing rows below the band. Positions
    // are in the painter's coordinates, so they are device pixels only while the painter has no
    // transform.
    job->painter->drawImage(QPoint(b.left, strip_top), image, QRect(0, 0, static_cast<int>(w), static_cast<int>(lines)));
  }
  job->page_painted = true;
  return PIX_OK;
}

pix_status PixmPrintJobBandDone(PixmPrintJob* job) {
  if (!IsLive(job)) return PIX_ERR_HANDLE;
  if (job->state != PixmPrintJob::State::band) return PIX_ERR_SEQUENCE;
  job->state = PixmPrintJob::State::page;
  return PIX_OK;
}

pix_status PixmPrintJobPageDone(PixmPrintJob* job) {
  if (!IsLive(job)) return PIX_ERR_HANDLE;
  if (job->state != PixmPrintJob::State::page) return PIX_ERR_SEQUENCE;
  job->state = PixmPrintJob::State::idle;
  ++job->pages;
  return PIX_OK;
}

pix_status PixmPrintJobPageAbort(PixmPrintJob* job) {
  if (!IsLive(job)) return PIX_ERR_HANDLE;
  // Unlike PageDone, this is also accepted while a band is open.
  if (job->state == PixmPrintJob::State::idle) return PIX_ERR_SEQUENCE;
  // What was drawn stays on the sheet; the sheet still counts.
  job->state = PixmPrintJob::State::idle;
  ++job->pages;
  return PIX_OK;
}

pix_status PixmPrintJobDone(PixmPrintJob* job, intptr_t) {
  if (!IsLive(job)) return PIX_ERR_HANDLE;
  // Read before Free deletes the job, which happens even when a page is still open.
  const bool in_order = job->state == PixmPrintJob::State::idle;
  Free(job);
  return in_order ? PIX_OK : PIX_ERR_SEQUENCE;
}

pix_status PixmPrintJobAbort(PixmPrintJob* job, intptr_t) { return Free(job); }
