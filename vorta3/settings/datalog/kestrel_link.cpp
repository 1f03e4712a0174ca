/*
 * Brings the Kestrel driver up in a fixed order (register, load, initialise, two callbacks,
 * image-search switch), stopping at the first negative status, and takes it down again.
 */
#include "vorta3/settings/datalog/kestrel_link.h"

namespace vorta3 {

namespace {

constexpr const char* kKestrelModule = "Kestrel.dll";
constexpr uint32_t kTagImageSearch = 4099;

pix_status SetCallback(PixDrvHandle& handle, uint32_t tag, KestrelResultProc callback) {
  return PixDrvSend(&handle, PIXMSG_TAGSETPOINTER, static_cast<intptr_t>(tag),
                    reinterpret_cast<intptr_t>(callback));
}

}  // namespace

pix_status LoadBarcodeFilter(PixDrvHandle& handle, KestrelResultProc barcodes,
                             KestrelResultProc texts, bool scannerReadsBarcodes) {
  if (const pix_status s = PixDrvRegisterModule(kKestrelDriverName, kKestrelModule); s < 0) return s;
  if (const pix_status s = PixDrvLoad(0, kKestrelDriverName, &handle); s < 0) return s;
  pix_status s = PixDrvInitialize(&handle, nullptr, nullptr);
  if (s >= 0) s = SetCallback(handle, TAG_RESULT_CALLBACK_1, barcodes);
  if (s >= 0) s = SetCallback(handle, TAG_RESULT_CALLBACK_2, texts);
  if (s >= 0) s = PixDrvSend(&handle, PIXMSG_TAGSETLONG, kTagImageSearch, scannerReadsBarcodes ? 0 : 1);
  // After a successful load there is an instance to release, so a later failure goes through the
  // full unload; s still holds the status that failed.
  if (s < 0) UnloadBarcodeFilter(handle);
  return s;
}

void UnloadBarcodeFilter(PixDrvHandle& handle) {
  // A null entry marks the handle as empty, and the reset below makes a second call return here.
  if (handle.entry == nullptr) return;
  PixDrvSend(&handle, PIXMSG_DRVLINK, 0, 0);
  PixDrvUnload(&handle);
  handle = PixDrvHandle{};
}

}  // namespace vorta3
