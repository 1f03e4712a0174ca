// Kestrel, the barcode and text collector: a filter that sits in the scan's
// chain, gathers the barcodes and imprinter texts that travel down with each
// page and, at the page end, hands them to the program as two result blocks
// (result_collector.h) through the callbacks the program put into its tags.
// Pages that come without barcodes from the scanner are searched for barcodes
// in their image, so the program gets the same results from a scanner that
// reads no barcodes itself; a program that knows its scanner does sets
// TAG_KESTREL_IMAGE_SEARCH to 0.
//
// A failure of the collector never holds up the page: the page end always
// goes on to the writer behind it, and the collector's own status of the page
// is kept in TAG_KESTREL_STATUS.
#pragma once

#include <cstdint>

#include "filters/common/kit_services.h"

// The program's result callback: takes over a block handle (null for a page
// without results) and frees it with free().
typedef void (*KestrelResultCallback)(void* block);

enum : uint32_t {
  TAG_KESTREL_BARCODE_CALLBACK = TAG_RESULT_CALLBACK_1,  // 4096, address
  TAG_KESTREL_TEXT_CALLBACK = TAG_RESULT_CALLBACK_2,     // 4097, address
  TAG_KESTREL_STATUS = 4098,                             // long: last page's delivery status
  TAG_KESTREL_IMAGE_SEARCH = 4099,                       // long: 1 read pages without scanner barcodes
  TAG_KESTREL_TEXT = TAG_TEXTDATA,                       // 5086
};

namespace kestrel {

// The kit calls the collector makes; the plug-in module binds libpixkit's,
// tests their own.
struct KestrelKit {
  const vd::filters::KitServices* kit;
  pix_status (*get_pointer)(PixTagHandle, uint32_t, int32_t, void**);
};

const KestrelKit& PixkitKestrelKit();

// PixMain over the given kit calls.
pix_status KestrelMain(const KestrelKit& kit, PixFilter* filter, uint32_t message, intptr_t wParam,
                       intptr_t lParam);

}  // namespace kestrel
