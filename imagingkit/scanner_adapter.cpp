// A ScannerDevice as the head driver of a chain: tag and request messages go
// to the device, and a zone run turns the device's images into page start,
// data blocks, barcode and text messages and page end.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "imagingkit/driver_registry.h"
#include "imagingkit/kit_limits.h"
#include "imagingkit/scanner_device.h"
#include "imagingkit/zone_run.h"

namespace vd::pixkit {

namespace {

// The registered factories and the mutex that guards them. std::less<> lets the map be searched
// with a string_view without building a std::string.
struct Factories {
  std::mutex mutex;
  std::map<std::string, ScannerDeviceFactory, std::less<>> by_name;
};

// A function-local static is built on first use, so a factory may be registered from a static
// initialiser in another source file, whatever the order of initialisation.
Factories& Facts() {
  static Factories factories;
  return factories;
}

// Looks for the exact name first, then for the longest matching prefix: with "sane:" and
// "sane:net:" registered, "sane:net:x" gets the second. Returns a copy, empty when nothing
// matches, so the caller runs the factory after the lock is released and a factory may itself
// register others.
ScannerDeviceFactory FindFactory(std::string_view name) {
  std::lock_guard lock(Facts().mutex);
  auto& map = Facts().by_name;
  if (auto it = map.find(name); it != map.end()) return it->second;
  const ScannerDeviceFactory* best = nullptr;
  size_t best_length = 0;
  for (const auto& [key, factory] : map) {
    // Only keys ending in ':' are prefixes; a plain name such as "scan" must not catch "scanner".
    if (key.empty() || key.back() != ':') continue;
    if (name.starts_with(key) && key.size() > best_length) {
      best = &factory;
      best_length = key.size();
    }
  }
  return best ? *best : ScannerDeviceFactory{};
}

// Owns one device and stands between it and the kit. Messages reach the device through Handle,
// which clears `pass_on` for those it has answered itself; in a zone run, RunZone pulls images out
// of the device and pushes them down the chain.
class ScannerDriver final : public KitDriver {
 public:
  explicit ScannerDriver(std::unique_ptr<ScannerDevice> device) : device_(std::move(device)) {
    TagStore& tags = device_->Tags();
    // A device may lack these tags or have them with another type; either way they are defined as
    // pointer tags here.
    for (const uint16_t tag : {TAG_YIELDPROC, TAG_YIELDPROC_EX}) {
      uint16_t type = 0;
      if (tags.GetType(tag, type) < 0 || type != PIX_TYPE_POINTER) tags.DefinePointer(tag);
    }
  }

  ScannerDevice& device() { return *device_; }

  TagStore* Tags() override { return &device_->Tags(); }
  pix_status AfterTagSet(uint16_t tag, int16_t qualifier) override {
    return device_->OnTagSet(tag, qualifier);
  }
  std::string ErrorText(uint16_t detail) const override { return device_->ErrorText(detail); }

  pix_status Initialize(PixFilter&, const char* name, void*) override {
    // A null name becomes an empty view, and strnlen stops at PIX_TEXT_MAX for a name without a
    // terminator in that range.
    return device_->Initialize(name ? std::string_view(name, strnlen(name, PIX_TEXT_MAX))
                                    : std::string_view{});
  }

  pix_status Handle(PixFilter&, uint32_t message, intptr_t wParam, intptr_t lParam,
                    bool& pass_on) override {
    switch (MessageId(message)) {
      case PIXMSG_DRVVENDORTEXT: {
        pass_on = false;
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam <= 0) return PIX_ERR_PARAM;
        const std::string text = device_->VendorText();
        const size_t size = static_cast<size_t>(wParam);
        // One byte is kept for the terminator, which wParam > 0 guarantees room for. A 7-character
        // text in a buffer of 5 gives 4 characters and the NUL and returns PIX_ERR_BUFFER; a
        // buffer of 8 takes it whole.
        const size_t n = std::min(text.size(), size - 1);
        std::copy_n(text.data(), n, buffer);
        buffer[n] = '\0';
        return n < text.size() ? PIX_ERR_BUFFER : PIX_OK;
      }
      case PIXMSG_DRVPAGELOADED: {
        pass_on = false;
        auto* state = reinterpret_cast<int32_t*>(lParam);
        if (!state) return PIX_ERR_PARAM;
        return device_->PageLoaded(*state);
      }
      case PIXMSG_DRVSTOP:
        pass_on = false;
        device_->Cancel();
        return PIX_OK;
      case PIXMSG_DRVPREVIEW:
        pass_on = false;
        device_->SetPreview(reinterpret_cast<PixPreviewCallback>(wParam), reinterpret_cast<PIXM_PAGE>(lParam));
        return PIX_OK;
      case PIXMSG_DRVSETDIALOG: {
        pass_on = false;
        const pix_status s = device_->ShowDialog(wParam, lParam);
        // The preview page is the program's for this one dialog.
        device_->SetPreview(nullptr, nullptr);
        return s;
      }
      case PIXMSG_DRVCONFIGURE:
        pass_on = false;
        return device_->Configure(wParam);
      case PIXMSG_DRVEDRIVER:
        // `pass_on` is left as it came, unlike in the stop request above: the device stops, and
        // the message still takes its further way.
        device_->Cancel();
        return PIX_OK;
      case PIXMSG_DRVLINK:
      case PIXMSG_DRVLINKBARCODE:
        // The device is only told; the message then counts as a kit message below and returns
        // PIX_OK with `pass_on` untouched.
        device_->ChainChanged();
        break;
      case PIXMSG_TAGSAVEFILE:
        device_->BeforeTagsSaved();  // the kit's own handling writes the file
        break;
      default:
        break;
    }
    const uint32_t id = MessageId(message);
    // Messages in these ranges are not offered to the device, so it cannot claim one of them as
    // its own request. A new kit message outside the ranges must be added here or it will reach
    // device_->Message.
    const bool kit_message = (id >= 0x310 && id <= 0x347) || (id >= 0x410 && id <= 0x415) ||
                             id == PIXMSG_DRVLINK || id == PIXMSG_DRVLINKBARCODE ||
                             id == PIXMSG_DRVLOADED || id == PIXMSG_DEFINETAGS ||
                             id == PIXMSG_DRVESTACK;
    if (kit_message) return PIX_OK;
    // Anything else is the device's own request.
    const pix_status s = device_->Message(message, wParam, lParam);
    // PIX_ERR_UNSUPPORTED means the device does not know the message, which is no failure here: it
    // turns into PIX_OK and `pass_on` stays as it was. Any other status, errors included, counts
    // as the device's answer.
    if (s != PIX_ERR_UNSUPPORTED) pass_on = false;
    return s == PIX_ERR_UNSUPPORTED ? PIX_OK : s;
  }

  bool IsSource() const override { return true; }

  pix_status RunZone(PixFilter&, ZoneRun& run) override {
    // One pass per image of the sheet, such as front and back. The bound ends the loop even if a
    // device reports more_in_zone every time.
    for (int image = 0; image < kMaxImagesPerZone; ++image) {
      bool more = false;
      if (const pix_status s = OneImage(run, more); s < 0 || !more) return s;
    }
    return PIX_OK;
  }

 private:
  // The device stops whenever the run ends early, so it never keeps feeding.
  pix_status Stop(pix_status status) {
    device_->Cancel();
    return status;
  }

  // Moves one image from the device down the chain: page start, data, events, page end. `more` is
  // set only when all of that succeeded, so the caller's loop stops after a failure.
  pix_status OneImage(ZoneRun& run, bool& more) {
    if (const pix_status s = run.YieldPage(); s < 0) return Stop(s);
    PixPageInfo page{};
    // Defaults for whatever the device does not fill in; -1 stands for a length not yet known.
    page.length = -1;
    page.orientation = 1;
    page.planar = 1;
    page.compression = PIX_COMPRESSION_NONE;
    page.x_resolution = page.y_resolution = PixRational{300, 1};
    // Returned without Stop, since by the device contract nothing has started when this fails. An
    // empty feeder or a separation status takes this way out.
    if (const pix_status s = device_->StartPage(page); s < 0) return s;
    const int64_t line = LineBytes(page);
    const bool raw = page.compression == PIX_COMPRESSION_NONE;
    // Must come before the divisions by `line` below. A length of -1 passes, as it is settled at
    // the page end.
    if (line <= 0 || page.length > kMaxImageDimension) return Stop(PIX_ERR_PARAM);
    // For raw data the computed line size replaces the device's value, so downstream drivers see
    // the same figure that sizes the strips and checks here.
    if (raw) page.bytes_per_line = static_cast<int32_t>(line);
    if (const pix_status s = run.StartPage(page); s < 0) return Stop(s);

    // Strips hold whole lines. When one line is longer than kStripBytes the quotient is 0, and max
    // makes the strip one line long.
    const size_t lines_per_strip = std::max<size_t>(1, kStripBytes / static_cast<size_t>(line));
    std::vector<uint8_t> strip(raw ? lines_per_strip * static_cast<size_t>(line) : kStripBytes);
    int64_t total = 0;
    for (;;) {
      size_t got = 0;
      if (const pix_status s = device_->ReadData(strip, got); s < 0) return Stop(s);
      if (got == 0) break;
      // Checked before the span is cut below, as first(got) past the end of the strip is
      // undefined.
      if (got > strip.size()) return Stop(PIX_ERR_SOFTWARE);
      total += static_cast<int64_t>(got);
      if (total > kMaxPageBytes) return Stop(PIX_ERR_LIMIT);
      // A device that hands more lines than it announced is faulty; the
      // drivers downstream sized their pages from the announcement.
      if (raw && page.length >= 0 && total > int64_t{page.length} * line) return Stop(PIX_ERR_PARAM);
      if (const pix_status s = run.Data(std::span(strip).first(got)); s < 0) return Stop(s);
      // Gives the program a chance to cancel after each block; a negative answer stops the device
      // as well.
      if (const pix_status s = run.YieldStrip(); s < 0) return Stop(s);
    }

    ScanPageEnd end;
    // The status is held back until the page has gone down the chain, because a separation sheet
    // is a complete page followed by a negative status.
    const pix_status end_status = device_->EndPage(end);
    if (end.length >= 0) {
      page.length = end.length;
    } else if (page.length < 0 && raw) {
      // Length counted from the data when neither start nor end gave one. A partial last line is
      // dropped: 1000 bytes at 300 per line make 3 lines. Compressed data has no such relation, so
      // its length stays at -1.
      page.length = static_cast<int32_t>(total / line);
    }
    for (const ScanPageEvent& e : end.events) {
      pix_status s;
      if (e.kind == ScanPageEvent::Kind::barcode) {
        // The info only points into the event's text, so it is good for the duration of the Send;
        // a receiver that wants the text later has to copy it.
        const PixBarcodeInfo info{e.barcode_type, e.x, e.y, e.text.c_str()};
        s = run.Send(PIXMSG_BARCODE, 0, reinterpret_cast<intptr_t>(&info));
      } else {
        s = run.Send(PIXMSG_TEXTDATA, 0, reinterpret_cast<intptr_t>(e.text.c_str()));
      }
      if (s < 0) return Stop(s);
    }
    if (const pix_status s = run.EndPage(page); s < 0) return Stop(s);
    if (end_status < 0) return end_status;
    more = end.more_in_zone;
    return PIX_OK;
  }

  std::unique_ptr<ScannerDevice> device_;
};

}  // namespace

// Makes a filter whose driver owns a fresh device. `filter` is assigned as the last step, so it
// keeps its old content on each failure. A factory that reports success without a device counts as
// not found.
pix_status MakeScannerFilter(std::string_view name, std::unique_ptr<PixFilter>& filter) {
  const ScannerDeviceFactory factory = FindFactory(name);
  if (!factory) return PIX_ERR_NOTFOUND;
  std::unique_ptr<ScannerDevice> device;
  if (const pix_status s = factory(name, device); s < 0) return s;
  if (!device) return PIX_ERR_NOTFOUND;
  auto made = std::make_unique<PixFilter>();
  made->name = std::string(name);
  made->driver = std::make_unique<ScannerDriver>(std::move(device));
  // ScannerDeviceOf recognises a scanner by this address, so a filter with this entry must hold a
  // ScannerDriver.
  made->entry = &ScannerDriverEntry;
  filter = std::move(made);
  return PIX_OK;
}

pix_status ScannerDriverEntry(PixFilter* instance, uint32_t message, intptr_t wParam,
                              intptr_t lParam) {
  // The same protocol as every kit driver; a separate address marks scanners.
  return KitDriverEntry(instance, message, wParam, lParam);
}

// Refuses an empty name and an empty function; the latter would look like "not found" in
// MakeScannerFilter.
pix_status RegisterScannerDeviceFactory(std::string_view driver_name, ScannerDeviceFactory factory) {
  if (driver_name.empty() || !factory) return PIX_ERR_PARAM;
  std::lock_guard lock(Facts().mutex);
  Facts().by_name.insert_or_assign(std::string(driver_name), std::move(factory));
  return PIX_OK;
}

// An unknown name is ignored. Filters made earlier own their device and keep it.
void UnregisterScannerDeviceFactory(std::string_view driver_name) {
  std::lock_guard lock(Facts().mutex);
  if (auto it = Facts().by_name.find(driver_name); it != Facts().by_name.end())
    Facts().by_name.erase(it);
}

ScannerDevice* ScannerDeviceOf(const PixDrvHandle* handle) {
  PixFilter* f = FilterOf(handle);
  // The entry address is what makes the static_cast below valid; without this check another kind
  // of driver would be read as a ScannerDriver. The pointer returned stays owned by the filter and
  // is valid only as long as its driver lives.
  if (!f || f->entry != &ScannerDriverEntry) return nullptr;
  return &static_cast<ScannerDriver*>(f->driver.get())->device();
}

}  // namespace vd::pixkit
