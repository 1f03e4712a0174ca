// The contract between the kit and a scanner: a ScannerDevice is what stands
// behind a scanner driver handle. The kit's scanner adapter makes it the head
// of a chain: it answers the tag, choice and request messages and, in a zone
// run, turns the device's pages into page start, data blocks and page end.
//
// Devices are created by factories registered under a driver name; loading a
// driver of that name (PixDrvLoad) asks the factory for the device.
//
// All calls come from the thread that runs the chain. A device whose hardware
// blocks keeps the blocking reads on a thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imagingkit/driver_preview.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/tag_store.h"

namespace vd::pixkit {

// A barcode or text that accompanies the page just scanned; the adapter sends
// it down the chain as PIXMSG_BARCODE (tags 1730, 1731, 1732, 1735 set on the
// next driver) or PIXMSG_TEXTDATA (tag 5086) before the page end.
struct ScanPageEvent {
  enum class Kind { barcode, text } kind = Kind::barcode;
  int32_t barcode_type = 0;   // 1730
  int32_t x = 0;              // 1731
  int32_t y = 0;              // 1732
  std::string text;           // 1735 or 5086
};

// What the device reports when a page's data is complete.
struct ScanPageEnd {
  int32_t length = -1;        // final number of lines when it differs from the start; -1 keeps it
  bool more_in_zone = false;  // another image of the same sheet follows (second side, stream)
  std::vector<ScanPageEvent> events;
};

class ScannerDevice {
 public:
  virtual ~ScannerDevice() = default;

  // Binds the device to the name given with PixDrvInitialize (may be empty).
  virtual pix_status Initialize(std::string_view name) {
    (void)name;
    return PIX_OK;
  }

  // The device's tags with their choices. The adapter answers the tag and
  // choice messages from here; it defines TAG_YIELDPROC and TAG_YIELDPROC_EX
  // (pointer tags) in it when the device has not.
  virtual TagStore& Tags() = 0;

  // Called after a tag value was changed by a message, with the tag and
  // qualifier. A negative status refuses the value: the adapter puts the
  // previous value back and returns the status.
  virtual pix_status OnTagSet(uint16_t tag, int16_t qualifier) {
    (void)tag;
    (void)qualifier;
    return PIX_OK;
  }

  // Vendor and model text (PIXMSG_DRVVENDORTEXT).
  virtual std::string VendorText() const = 0;

  // PIXMSG_DRVPAGELOADED: state 2 when a sheet waits in the feeder or on the
  // glass, 0 when none.
  virtual pix_status PageLoaded(int32_t& state) = 0;

  // Starts the next image. Fills the page attributes (length -1 when not yet
  // known). A paper or feeder condition (PIX_ERR_FEEDER_EMPTY and the rest),
  // a separation status or a fault is returned instead, with nothing started.
  virtual pix_status StartPage(PixPageInfo& page) = 0;

  // Reads the next bytes of the current image into the buffer; bytes = 0 with
  // PIX_OK means the image is complete. Whole lines are preferred but not
  // required. A negative status ends the page with that status.
  virtual pix_status ReadData(std::span<uint8_t> buffer, size_t& bytes) = 0;

  // Ends the current image. A negative status is the zone's result after the
  // page has been delivered (a separation sheet is a whole page, then
  // PixStatusMake(PIX_ERR_JOB_SEPARATION, ...)).
  virtual pix_status EndPage(ScanPageEnd& end) = 0;

  // Stop request (PIXMSG_DRVSTOP) or a cancel from a yield callback; may come
  // more than once, and between pages.
  virtual void Cancel() = 0;

  // The scanner is linked into a chain or taken out of one (PIXMSG_DRVLINK).
  // Programs build the chain around the scanner when a batch starts and take
  // it apart when the batch ends, whether the feeder ran empty or the program
  // stopped asking for sheets: what the device counts per batch starts anew.
  virtual void ChainChanged() {}

  // The tags are about to be written to a tag file (PIXMSG_TAGSAVEFILE): a
  // device that keeps settings beyond its tags puts them into a tag now.
  virtual void BeforeTagsSaved() {}

  // The page for the preview in the device's own dialog, with the program's
  // callback that draws it (PIXMSG_DRVPREVIEW); both null to forget it.
  virtual void SetPreview(PixPreviewCallback callback, PIXM_PAGE page) {
    (void)callback;
    (void)page;
  }

  // Requests that only some devices answer.
  virtual pix_status ShowDialog(intptr_t owner, intptr_t mode) {
    (void)owner;
    (void)mode;
    return PIX_ERR_UNSUPPORTED;
  }
  virtual pix_status Configure(intptr_t value) {
    (void)value;
    return PIX_ERR_UNSUPPORTED;
  }
  // Any other message: the device's own requests (maker messages).
  virtual pix_status Message(uint32_t message, intptr_t wParam, intptr_t lParam) {
    (void)message;
    (void)wParam;
    (void)lParam;
    return PIX_ERR_UNSUPPORTED;
  }
  // The driver's own text for a detail code (PixErrorText with 0xFF80 in the
  // high word); empty when the device has none.
  virtual std::string ErrorText(uint16_t detail) const {
    (void)detail;
    return {};
  }
};

// Makes the device for a driver name; fills `device` or returns a negative status.
using ScannerDeviceFactory =
    std::function<pix_status(std::string_view driver_name, std::unique_ptr<ScannerDevice>& device)>;

// Registers a factory under a driver name. A name ending in ':' is a prefix:
// "sane:" serves every driver name that starts with "sane:". An exact name
// wins over a prefix; a later registration of the same name replaces it.
pix_status RegisterScannerDeviceFactory(std::string_view driver_name, ScannerDeviceFactory factory);
void UnregisterScannerDeviceFactory(std::string_view driver_name);

// The device behind a loaded scanner driver handle, or null when the handle
// holds no scanner.
ScannerDevice* ScannerDeviceOf(const PixDrvHandle* handle);

}  // namespace vd::pixkit
