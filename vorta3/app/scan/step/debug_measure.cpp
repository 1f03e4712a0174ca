/*
 * Measures how long a batch takes between two page counts and shows the rate in images per minute.
 * Start reads the profile and resets the counters, PageDone counts sheets and takes the two tick
 * marks, and Report turns them into a message. Mode 0 makes each of them return early.
 */
#include "vorta3/app/scan/step/debug_measure.h"

#include <cstdio>
#include <limits>

#include "platform/decimal_text.h"
#include "platform/profile.h"
#include "vorta3/services/common/ui_port.h"

namespace vorta3 {

namespace {

constexpr unsigned kIconError = 0x10;  // MB_ICONERROR

}  // namespace

void CDebugMeasure::Start() {
  m_nMode = vd::platform::GetProfileInt("General", "DebugMeasure", 0);
  if (m_nMode == 0) return;
  m_nStartPage = vd::platform::GetProfileInt("General", "DebugMeasureStartPage", 8);
  m_nEndPage = vd::platform::GetProfileInt("General", "DebugMeasureEndPage", 18);
  m_bDone = 0;
  m_dwStartTime = 0;
  m_dwEndTime = 0;
  m_nPageCount = 0;
  // PageDone counts before it compares, so it never sees page 0; the clock has to start here.
  if (m_nStartPage == 0) m_dwStartTime = m_pClock->Ticks();
}

void CDebugMeasure::PageDone() {
  if (m_nMode == 0) return;
  ++m_nPageCount;
  if (m_nPageCount == m_nStartPage) {
    // Start is tested first, so equal start and end pages never set m_bDone.
    m_dwStartTime = m_pClock->Ticks();
  } else if (m_nPageCount == m_nEndPage) {
    m_bDone = 1;
    m_dwEndTime = m_pClock->Ticks();
  }
}

void CDebugMeasure::Report() {
  if (m_nMode == 0) return;
  char text[256];
  if (m_bDone == 1) {
    const int pages = m_nEndPage - m_nStartPage;
    // Unsigned, so a tick count that wrapped in between still gives the time.
    const std::uint32_t time = m_dwEndTime - m_dwStartTime;
    // Ten pages in 6000 ms give 10 * 60000 / 6000 = 100; zero elapsed time gives infinity instead
    // of a division by zero.
    const double rate = time != 0 ? pages * 60000.0 / time : std::numeric_limits<double>::infinity();
    std::snprintf(text, sizeof text, "%s [ipm]...\nTime = %d [msec] / %d [image]",
                  vd::platform::FormatFixed(rate, 6).c_str(), static_cast<int>(time), pages);
    // A finished measurement is shown in any nonzero mode, the too-few-pages message below in mode
    // 1 only.
    GetMessageBoxPort().Show(nullptr, text, "計測結果", MB_OK);
  } else if (m_nMode == 1) {
    std::snprintf(text, sizeof text,
                  "搬送枚数が少なすぎて計測できませんでした。%d ページ以上スキャンしてください。(@_@)", m_nEndPage);
    GetMessageBoxPort().Show(nullptr, text, "エラー", kIconError);
  }
}

}  // namespace vorta3
