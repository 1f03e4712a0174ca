// Inside the kit: what a driver instance is, and the base of the drivers the
// kit builds itself (filters, sources, sinks, the scanner adapter).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "imagingkit/pixkit.h"
#include "imagingkit/tag_store.h"

namespace vd::platform {
class Library;
}

namespace vd::pixkit {

class KitDriver;
class ZoneRun;

// The message number without the high half that may carry other kit information.
constexpr uint32_t MessageId(uint32_t message) { return message & 0xFFFFu; }

// Behaviour of a kit-built driver. The kit calls Handle between enter and
// leave, exactly as a plug-in's PixMain does its own handlers; `pass_on` is
// cleared by a driver that consumed the message (converters emit their own
// blocks with PixSendNext).
class KitDriver {
 public:
  virtual ~KitDriver() = default;
  virtual pix_status Handle(PixFilter& self, uint32_t message, intptr_t wParam, intptr_t lParam,
                            bool& pass_on) {
    (void)self;
    (void)message;
    (void)wParam;
    (void)lParam;
    (void)pass_on;
    return PIX_OK;
  }
  // Binding by PixDrvInitialize.
  virtual pix_status Initialize(PixFilter& self, const char* name, void* page) {
    (void)self;
    (void)name;
    (void)page;
    return PIX_OK;
  }
  // Sources produce one zone when asked; other drivers are not sources.
  virtual bool IsSource() const { return false; }
  virtual pix_status RunZone(PixFilter& self, ZoneRun& run) {
    (void)self;
    (void)run;
    return PIX_ERR_NOT_SOURCE;
  }
  // After a tag message changed a value: a negative status refuses it and the
  // kit puts the previous value back.
  virtual pix_status AfterTagSet(uint16_t tag, int16_t qualifier) {
    (void)tag;
    (void)qualifier;
    return PIX_OK;
  }
  // The store the tag messages address (a scanner answers from its device's).
  virtual TagStore* Tags() { return nullptr; }
  // The driver's own text for a detail code, when it has one.
  virtual std::string ErrorText(uint16_t detail) const {
    (void)detail;
    return {};
  }
};

}  // namespace vd::pixkit

// The tag handle a filter gets from PixEnter: the instance's tags for the
// duration of one message.
struct PixTagScope {
  PixFilter* filter = nullptr;
};

// One loaded driver instance. Created by the load calls, freed by unload;
// plug-ins see only the opaque pointer.
struct PixFilter {
  std::string name;        // as loaded ("RAS2JPG", a scanner's device name, ...)
  std::string parameter;   // what followed "," in the pipe string
  PixDrvEntry entry = nullptr;
  vd::pixkit::TagStore own_tags;
  std::unique_ptr<vd::pixkit::KitDriver> driver;  // null for a plug-in's PixMain
  std::shared_ptr<vd::platform::Library> module;  // keeps a plug-in module loaded
  PixDrvHandle next{};                            // linked successor; entry null = none
  void* user = nullptr;
  const PixFilter* pipe_head = nullptr;  // the head of the pipe string that loaded it
  PixTagScope scope{this};      // the tag handle of this instance
  int depth = 0;                 // messages being handled right now (re-entry)

  vd::pixkit::TagStore& Tags() {
    if (driver)
      if (vd::pixkit::TagStore* t = driver->Tags()) return *t;
    return own_tags;
  }
};

namespace vd::pixkit {

// Whether the pointer is a live instance made by this kit (plug-ins and
// callers may hand anything in).
bool IsLiveFilter(const PixFilter* filter);
// The instance behind a tag handle, or null when the handle is not live.
PixFilter* FilterOfScope(PixTagHandle tags);
PixFilter* FilterOf(const PixDrvHandle* handle);

// Sends a message to the driver that the handle holds, copying the page and
// result values into its tags first where the message carries them.
pix_status Deliver(const PixDrvHandle& to, uint32_t message, intptr_t wParam, intptr_t lParam);

// The default handling of a message by the kit on behalf of `filter` (the
// part of PixPassOn that does not involve the next driver).
// Whether a message reads or sets a tag (or a tag's choices).
bool IsTagMessage(uint32_t id);

pix_status DefaultHandling(PixFilter& filter, uint32_t message, intptr_t wParam, intptr_t lParam,
                           bool& forward);

// Entry point of every kit-built filter, source and sink.
pix_status KitDriverEntry(PixFilter* instance, uint32_t message, intptr_t wParam,
                          intptr_t lParam);
// Entry point of scanner drivers (separate, so callers can tell a scanner
// handle by its entry).
pix_status ScannerDriverEntry(PixFilter* instance, uint32_t message, intptr_t wParam,
                              intptr_t lParam);

// Zone runs in progress; the chain is not reshaped and no driver unloaded
// while one runs (a yield callback may pump the program's events).
bool ZoneRunning();

// Writes the page attributes into a store (defining what is missing).
void StorePageInfo(TagStore& tags, const PixPageInfo& page);
// Reads them back; missing tags keep the record's values.
void LoadPageInfo(const TagStore& tags, PixPageInfo& page);
// Bytes of one uncompressed line of the page, 0 when the attributes are not sane.
int64_t LineBytes(const PixPageInfo& page);

}  // namespace vd::pixkit
