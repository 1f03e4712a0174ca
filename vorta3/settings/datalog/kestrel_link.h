// The link between the barcode log and the Kestrel collector: puts Kestrel
// into a scan's driver chain with the program's two result callbacks, and
// takes it out again after the scan. Kestrel is loaded by the kit from the
// program's own library folder ("Kestrel.dll" names Kestrel.so there), never
// by a bare name from anywhere else.
#pragma once

#include "imagingkit/pixkit.h"

namespace vorta3 {

// The program's result callbacks: each takes over one block handle (null for
// a page without results), see result_block.h.
using KestrelResultProc = void (*)(void* block);

// The pipe name the kit knows Kestrel by.
inline constexpr const char* kKestrelDriverName = "KESTREL";

// Loads Kestrel into `handle`, initialises it and sets the barcode callback
// (tag 4096) and the imprinter callback (tag 4097). Unless the scanner reads
// barcodes itself (`scannerReadsBarcodes`), Kestrel reads them from the page
// images. A negative kit status when Kestrel is missing or refuses a step;
// the handle is then left empty.
pix_status LoadBarcodeFilter(PixDrvHandle& handle, KestrelResultProc barcodes,
                             KestrelResultProc texts, bool scannerReadsBarcodes = false);

// Unlinks and unloads a Kestrel driver; an empty handle is left alone.
void UnloadBarcodeFilter(PixDrvHandle& handle);

}  // namespace vorta3
