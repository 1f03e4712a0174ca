// A hidden diagnostic of batch scans: with General\DebugMeasure set, the
// time between two page numbers is measured and the throughput in images
// per minute shown when the batch ends.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace vorta3 {

class CDebugMeasure {
 public:
  CDebugMeasure() : m_pClock(&vd::platform::SystemTickClock()) {}
  void SetTickClock(const vd::platform::TickClock* clock) { m_pClock = clock; }

  // Once per batch, before the first page.
  void Start();
  // Once per scanned sheet, after its pages were handed on.
  void PageDone();
  // In the end steps of the batch.
  void Report();

  int m_nMode = 0;
  std::uint8_t m_bDone = 0;
  std::uint32_t m_dwStartTime = 0;
  std::uint32_t m_dwEndTime = 0;
  int m_nPageCount = 0;
  int m_nStartPage = 8;
  int m_nEndPage = 18;

 private:
  const vd::platform::TickClock* m_pClock;
};

}  // namespace vorta3
