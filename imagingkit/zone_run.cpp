/*
 * Runs the source driver at the head of a chain and carries its pages to the next driver as
 * messages. PixRunZone checks the head, counts the run and hands the driver a ZoneRun, whose calls
 * send a page start, its data and a page end and ask the yield callbacks in between. A negative
 * status stops SendPage at once and goes back to its caller.
 */
#include "imagingkit/zone_run.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "imagingkit/driver_registry.h"
#include "imagingkit/kit_limits.h"

namespace vd::pixkit {

namespace {

std::atomic<int> g_zones_running{0};

// The destructor lowers the count on every way out of PixRunZone. A count, not a flag, keeps
// ZoneRunning true when one of two overlapping runs ends.
struct ZoneGuard {
  ZoneGuard() { ++g_zones_running; }
  ~ZoneGuard() { --g_zones_running; }
  ZoneGuard(const ZoneGuard&) = delete;
  ZoneGuard& operator=(const ZoneGuard&) = delete;
};

}  // namespace

bool ZoneRunning() { return g_zones_running.load() > 0; }

pix_status ZoneRun::CallYield(uint16_t tag) {
  void* address = nullptr;
  // No callback set means nothing to ask, so the run goes on.
  if (head_.Tags().GetPointer(tag, 0, address) < 0 || !address) return PIX_OK;
  const auto proc = reinterpret_cast<PixYieldProc>(address);
  const int answer = proc();
  return answer < 0 ? answer : PIX_OK;
}

pix_status ZoneRun::YieldStrip() { return CallYield(TAG_YIELDPROC); }

pix_status ZoneRun::YieldPage() {
  if (const pix_status s = CallYield(TAG_YIELDPROC); s < 0) return s;
  return CallYield(TAG_YIELDPROC_EX);
}

pix_status ZoneRun::Send(uint32_t message, intptr_t wParam, intptr_t lParam) {
  if (!head_.next.entry) return PIX_OK;
  return Deliver(head_.next, message, wParam, lParam);
}

pix_status ZoneRun::StartPage(const PixPageInfo& page) {
  return Send(PIXMSG_DRVSDATA, 0, reinterpret_cast<intptr_t>(&page));
}

pix_status ZoneRun::Data(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return PIX_OK;
  return Send(PIXMSG_DRVDATA, static_cast<intptr_t>(bytes.size()),
              reinterpret_cast<intptr_t>(bytes.data()));
}

pix_status ZoneRun::EndPage(const PixPageInfo& page) {
  return Send(PIXMSG_DRVEZONE, 0, reinterpret_cast<intptr_t>(&page));
}

pix_status ZoneRun::SendPage(const PixPageInfo& page, std::span<const uint8_t> data) {
  if (const pix_status s = StartPage(page); s < 0) return s;
  const int64_t line = LineBytes(page);
  const bool raw = page.compression == PIX_COMPRESSION_NONE || page.compression == PIX_COMPRESSION_RAW;
  size_t strip = kStripBytes;
  if (raw && line > 0) {
    // Whole lines only: with 65536 strip bytes and 1000 a line this would give 65 lines, 65000
    // bytes. A line longer than kStripBytes still goes as one strip.
    const size_t lines = std::max<size_t>(1, kStripBytes / static_cast<size_t>(line));
    strip = lines * static_cast<size_t>(line);
  }
  for (size_t at = 0; at < data.size();) {
    const size_t n = std::min(strip, data.size() - at);
    if (const pix_status s = Data(data.subspan(at, n)); s < 0) return s;
    at += n;
    if (at < data.size())
      if (const pix_status s = YieldStrip(); s < 0) return s;
  }
  return EndPage(page);
}

}  // namespace vd::pixkit

pix_status PixRunZone(const PixDrvHandle* head, void*, size_t) {
  using namespace vd::pixkit;
  PixFilter* f = FilterOf(head);
  // A handle with a null entry is reported as not loaded, a null head as a bad handle.
  if (!f) return head && !head->entry ? PIX_ERR_NOT_LOADED : PIX_ERR_HANDLE;
  if (!f->driver || !f->driver->IsSource()) return PIX_ERR_NOT_SOURCE;
  ZoneGuard guard;
  ZoneRun run(*f);
  try {
    return f->driver->RunZone(*f, run);
  } catch (const std::bad_alloc&) {
    return PIX_ERR_NOMEM;
  } catch (...) {
    return PIX_ERR_SOFTWARE;
  }
}
