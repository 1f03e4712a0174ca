// What the page-writer filters (ZelFPack, Lumbra) share about a page: the
// process set-up at their load, the standard page tags they define, and the
// page's format read back from those tags at each page start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/common/kit_services.h"
#include "filters/common/writer_results.h"

namespace vd::filters {

// At every load: a file-size limit fails writes instead of killing the
// process, and (once per process) the crash reporter writes its fault log in
// the private folder and the process ends, without a message box.
void PreparePageWriterProcess();

// The standard page tags with the defaults a page writer starts from
// (an A4 bilevel page at 300 dpi, named by TAG_OUTPUTNAME).
void DefinePageTags(const FilterTags& tags);

struct PageFormat {
  intptr_t width = 0;
  intptr_t length = 0;
  intptr_t samples = 0;
  intptr_t bits = 0;
  intptr_t photometric = 0;
  PixRational resolution{300, 1};

  intptr_t BitsPerPixel() const { return samples * bits; }
  // Bytes of one raw line of a 1-, 8- or 24-bit page; 0 for any other type.
  std::size_t LineBytes() const;
  // The byte of a white run: 0 for bilevel and grey pages stored with 0
  // white, else 0xFF.
  std::uint8_t WhiteByte() const;
  // Whole dots per inch (a zero denominator takes the numerator as it is).
  intptr_t Dpi() const;
};

PageFormat ReadPageFormat(const FilterTags& tags);

// The kit status a handler returns for a page writer's result (0 stays 0;
// a code other than those of writer_results.h is a software fault).
pix_status StatusOfWriterResult(int rc);

}  // namespace vd::filters
