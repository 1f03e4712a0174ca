/*
 * Keeps the page and settings handles of one page window and turns page list values into what the
 * view paints and scrolls over. SetDocImageInfo releases the old page, stores the new one, copies
 * the display values from the record at its index and then calls m_onChanged. UpdateView repeats
 * only the last two steps.
 */
#include "vorta3/app/shell/vorta3_doc.h"

#include "vorta3/app/shell/page_zoom.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pages/page_list_undo.h"

namespace vorta3 {

CVorta3Doc::CVorta3Doc() {
  VorPixmSettingsNew(&m_settings, 1);
  ApplyPageZoom(m_settings, kZoomFitPage);
  VorPixmSettingsSet(m_settings, TAG_BACKGROUND, 0, 0x808080, 0);
}

// Both callbacks are dropped first, because FreeDocImageInfo would otherwise call them during
// destruction.
CVorta3Doc::~CVorta3Doc() {
  m_onChanged = nullptr;
  m_onTitle = nullptr;
  FreeDocImageInfo();
  if (m_settings) VorPixmSettingsFree(m_settings);
}

void CVorta3Doc::SetDocImageInfo(const std::string& reference, const DocImageInfo& info) {
  WriteAppLogD("SetDocImageInfo in PIXM_PAGE=%ld", static_cast<long>(reinterpret_cast<intptr_t>(info.page)));
  if (m_bHasPage) FreeDocImageInfo();
  m_bHasPage = true;
  m_page = info.page;
  m_index = info.index;
  m_reference = reference;
  ApplyPageValues();
  if (m_onChanged) m_onChanged();
  WriteAppLog("SetDocImageInfo out");
}

void CVorta3Doc::FreeDocImageInfo() {
  WriteAppLog("FreeDocImageInfo in");
  if (m_page) {
    VorPixmPageFree(m_page);
    m_page = nullptr;
    m_reference.clear();
    // The handle is already null here, so a repaint cannot reach the freed page. Replacing a page
    // therefore notifies twice, first empty, then with the new page.
    if (m_onChanged) m_onChanged();
    if (m_onTitle) m_onTitle(kAppTitle);
  }
  WriteAppLog("FreeDocImageInfo out");
}

void CVorta3Doc::GetDocImageInfo(DocImageInfo& info) const {
  info.bHasPage = m_bHasPage;
  info.page = m_page;
  info.settings = m_settings;
  info.reference = m_reference;
  info.index = m_index;
}

void CVorta3Doc::UpdateView() {
  WriteAppLog("UpdateView in");
  ApplyPageValues();
  if (m_onChanged) m_onChanged();
  WriteAppLog("UpdateView out");
}

void CVorta3Doc::ApplyPageValues() {
  const PageInfo* record = g_PageManager.GetAt(m_index);
  // Without a record for the index, the settings keep their previous values.
  if (!record || !m_settings) return;
  ApplyPageZoom(m_settings, record->nZoom);
  VorPixmSettingsSet(m_settings, 1282, 0, record->nBrightness, 0);
  VorPixmSettingsSet(m_settings, 1281, 0, record->nContrast, 0);
  VorPixmSettingsSet(m_settings, 274, 0, record->nOrientation, 0);
}

void CVorta3Doc::GetPageViewSize(int cw, int ch, int& width, int& height) const {
  width = height = 1;
  if (!m_bHasPage || !m_page) return;
  intptr_t w = 0, h = 0, orientation = 1, scale = PIXM_SCALE_FIT, kind = PIXM_FIT_PAGE;
  VorPixmPageGet(m_page, 256, &w);
  VorPixmPageGet(m_page, 257, &h);
  VorPixmSettingsGet(m_settings, 274, 0, &orientation);
  VorPixmSettingsGet(m_settings, TAG_SCALE_X, 0, &scale);
  VorPixmSettingsGet(m_settings, TAG_SCALE_Y, 0, &kind);
  if (orientation % 2 == 0) std::swap(w, h);
  // Leaves the size at 1 x 1 and protects the divisions by w and h below.
  if (w <= 0 || h <= 0) return;
  if (scale != PIXM_SCALE_FIT) {
    // The low 16 bits are the numerator, the high 16 the denominator: 0x00020003 means 3/2, so
    // 1000 pixels become 1500. A zero in either half leaves the page unscaled.
    const auto packed = static_cast<uint32_t>(scale);
    const int64_t n = packed & 0xFFFF, d = packed >> 16;
    if (n > 0 && d > 0) {
      w = static_cast<intptr_t>(int64_t{w} * n / d);
      h = static_cast<intptr_t>(int64_t{h} * n / d);
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return;
  }
  switch (kind) {
    case PIXM_FIT_WIDTH:
      width = cw;
      height = static_cast<int>(int64_t{h} * cw / w);
      break;
    case PIXM_FIT_PIXELS:
      width = static_cast<int>(w);
      height = static_cast<int>(h);
      break;
    default:  // fit the whole page
      // The smaller ratio decides. A 1000 x 2000 page in an 800 x 600 area compares 0.3 with 0.8,
      // so the height limits it and the result is 300 x 600.
      if (static_cast<double>(ch) / h > static_cast<double>(cw) / w) {
        width = cw;
        height = static_cast<int>(int64_t{h} * cw / w);
      } else {
        width = static_cast<int>(int64_t{w} * ch / h);
        height = ch;
      }
      break;
  }
}

}  // namespace vorta3
