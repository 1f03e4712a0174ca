/*
 * Turns bar moves into kit settings and kit settings into bar positions. SetPage decides whether
 * brightness is inverted and which settings are held; the reading and scrolling methods rely on
 * both. After a move the kit is set first, then its value is read back into the page record, and
 * the redraw comes last.
 */
#include "vorta3/app/dialogs/brightness_dialog.h"

#include <algorithm>

#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pages/page_info.h"

namespace vorta3 {

namespace {

// Gives 0 without settings or when the kit reports an error.
int KitValue(PIXM_SETTINGS settings, uint32_t tag) {
  intptr_t value = 0;
  if (!settings || VorPixmSettingsGet(settings, tag, 0, &value) < 0) return 0;
  return static_cast<int>(value);
}

}  // namespace

CBrightnessDialog::CBrightnessDialog(ActiveRecord record, Redraw redraw)
    : record_(std::move(record)), redraw_(std::move(redraw)) {}

void CBrightnessDialog::SetPage(PIXM_SETTINGS settings, PIXM_PAGE page) {
  if (!settings || !page) return;
  intptr_t samples = 0, bits = 0;
  VorPixmPageGet(page, 277, &samples);
  VorPixmPageGet(page, 258, &bits);
  // One sample of one bit means a black-and-white page. This must be settled before ReadKitValues,
  // which converts by it.
  m_bInverted = samples == 1 && bits == 1;
  m_hSettings = settings;
}

void CBrightnessDialog::ReadKitValues() {
  // The conversion is its own inverse, so it serves both directions: kit 156 gives bar 100, and
  // bar 100 gives kit 156.
  m_nBrightness = KitBrightness(KitValue(m_hSettings, kKitBrightness));
  m_nContrast = KitValue(m_hSettings, kKitContrast);
}

void CBrightnessDialog::UpdateFromPage(PIXM_SETTINGS settings, PIXM_PAGE page) {
  if (!settings || !page) return;
  SetPage(settings, page);
  ReadKitValues();
  if (PageInfo* shown = record_ ? record_() : nullptr) {
    shown->nBrightness = KitValue(m_hSettings, kKitBrightness);
    shown->nContrast = KitValue(m_hSettings, kKitContrast);
  }
}

bool CBrightnessDialog::OnScroll(Bar bar, int code, int thumbPosition) {
  const int current = Position(bar);
  int next = current;
  switch (code) {
    case kLineLeft: next = current - 1; break;
    case kLineRight: next = current + 1; break;
    case kPageLeft: next = current - kPageStep; break;
    case kPageRight: next = current + kPageStep; break;
    case kThumbPosition:
    case kThumbTrack: next = thumbPosition; break;
    case kLeft:
    case kRight: break;
    default: return false;
  }
  // A page step left from 5 gives -5 and ends at 1.
  next = std::clamp(next, kMinimum, kMaximum);
  (bar == kBrightness ? m_nBrightness : m_nContrast) = next;
  // Without a window's settings there is no kit value to set or to keep.
  if (!m_hSettings) return true;
  const uint32_t tag = bar == kBrightness ? kKitBrightness : kKitContrast;
  VorPixmSettingsSet(m_hSettings, tag, 0, bar == kBrightness ? KitBrightness(next) : next, 0);
  // Without a record the kit keeps the new value, but no redraw is asked for.
  PageInfo* shown = record_ ? record_() : nullptr;
  if (!shown) return true;
  if (bar == kBrightness) {
    shown->nBrightness = KitValue(m_hSettings, kKitBrightness);
  } else {
    shown->nContrast = KitValue(m_hSettings, kKitContrast);
  }
  if (redraw_) redraw_();
  return true;
}

}  // namespace vorta3
