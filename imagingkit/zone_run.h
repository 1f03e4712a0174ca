// One zone run seen from a source: the yield callbacks of the head driver and
// the messages that carry pages down the chain.
#pragma once

#include <cstdint>
#include <span>

#include "imagingkit/kit_driver.h"

namespace vd::pixkit {

class ZoneRun {
 public:
  explicit ZoneRun(PixFilter& head) : head_(head) {}

  // TAG_YIELDPROC between strips; both callbacks between pages. PIX_ERR_CANCEL
  // (or any negative answer) is returned as the callback gave it.
  pix_status YieldStrip();
  pix_status YieldPage();

  pix_status StartPage(const PixPageInfo& page);
  pix_status Data(std::span<const uint8_t> bytes);
  pix_status EndPage(const PixPageInfo& page);
  pix_status Send(uint32_t message, intptr_t wParam, intptr_t lParam);

  // A whole page held in memory: page start, data in strips of whole lines
  // (about kStripBytes each) with a strip yield between them, page end. A
  // cancel between strips ends the run without a page end, so no driver
  // takes a cut page for a whole one.
  pix_status SendPage(const PixPageInfo& page, std::span<const uint8_t> data);

 private:
  pix_status CallYield(uint16_t tag);
  PixFilter& head_;
};

}  // namespace vd::pixkit
