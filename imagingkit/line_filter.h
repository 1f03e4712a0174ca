// Base of the kit's converters that take uncompressed lines: collects the data
// blocks of a page into whole lines (blocks need not end on a line), checks
// the page attributes, and leaves the output to the converter.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imagingkit/kit_driver.h"

namespace vd::pixkit {

class LineFilter : public KitDriver {
 public:
  pix_status Handle(PixFilter& self, uint32_t message, intptr_t wParam, intptr_t lParam,
                    bool& pass_on) final;

 protected:
  // A new page with checked attributes (uncompressed, sane sizes); `line_bytes`
  // is the size of one input line.
  virtual pix_status BeginPage(PixFilter& self, const PixPageInfo& in, int64_t line_bytes) = 0;
  // Whole input lines, in order; the span may be changed in place.
  virtual pix_status Lines(PixFilter& self, std::span<uint8_t> lines, int64_t count) = 0;
  // The page ended after `lines` whole lines (the final attributes in `in`).
  virtual pix_status EndPage(PixFilter& self, const PixPageInfo& in, int64_t lines) = 0;
  // Tags the converter defines for the host (called on PIXMSG_DEFINETAGS).
  virtual void DefineTags(TagStore& tags) { (void)tags; }

 private:
  bool in_page_ = false;
  int64_t line_bytes_ = 0;
  int64_t lines_ = 0;
  std::vector<uint8_t> carry_;
  PixPageInfo page_{};
};

// Sends a block of bytes as one PIXMSG_DRVDATA to the next driver.
pix_status SendData(PixFilter& self, std::span<const uint8_t> bytes);

}  // namespace vd::pixkit
