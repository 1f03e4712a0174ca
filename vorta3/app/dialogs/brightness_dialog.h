// The brightness and contrast of the page shown in the active page window:
// two bars of 1..255 whose moves go straight to the kit's display settings
// of that window and to the page list's record of the shown file. On a
// black-and-white page the kit's brightness runs the other way, so the bar
// shows 256 minus the kit value there.
#pragma once

#include <functional>

#include "imagingkit/pixm.h"

namespace vorta3 {

struct PageInfo;

class CBrightnessDialog {
 public:
  static constexpr int kBrightnessBar = 1333, kContrastBar = 1334, kBrightnessValue = 1337, kContrastValue = 1338,
                       kBrightnessLabel = 1335, kContrastLabel = 1336;
  static constexpr int kCaptionText = 543, kBrightnessText = 544, kContrastText = 545;
  static constexpr int kMinimum = 1, kMaximum = 255, kPageStep = 10;
  static constexpr uint32_t kKitContrast = 1281, kKitBrightness = 1282;

  // The scroll codes of a bar.
  enum ScrollCode { kLineLeft = 0, kLineRight = 1, kPageLeft = 2, kPageRight = 3, kThumbPosition = 4,
                    kThumbTrack = 5, kLeft = 6, kRight = 7, kEndScroll = 8 };
  enum Bar { kBrightness, kContrast };

  // The page list's record of the file the active page window shows (null
  // when it shows none or the list has no record of it).
  using ActiveRecord = std::function<PageInfo*()>;
  // Repaints the page window after a change.
  using Redraw = std::function<void()>;

  CBrightnessDialog(ActiveRecord record, Redraw redraw);

  // The window's settings and page; nothing happens when either is null.
  void SetPage(PIXM_SETTINGS settings, PIXM_PAGE page);
  // SetPage, then the bars from the kit's values; the record takes the raw
  // kit values.
  void UpdateFromPage(PIXM_SETTINGS settings, PIXM_PAGE page);
  // The window whose settings are held is gone: moves change no kit values
  // until the next page comes.
  void Detach() { m_hSettings = nullptr; }
  // The bars from the kit's values of the settings held (as the dialog opens).
  void ReadKitValues();

  // A bar's scroll: false when the code moves nothing (the values stay).
  bool OnScroll(Bar bar, int code, int thumbPosition = 0);
  void StepBrightnessDown() { OnScroll(kBrightness, kLineLeft); }
  void StepBrightnessUp() { OnScroll(kBrightness, kLineRight); }
  void StepContrastDown() { OnScroll(kContrast, kLineLeft); }
  void StepContrastUp() { OnScroll(kContrast, kLineRight); }

  int Position(Bar bar) const { return bar == kBrightness ? m_nBrightness : m_nContrast; }
  bool Inverted() const { return m_bInverted; }

 private:
  // The kit's brightness for a bar position and the bar position for a kit value.
  int KitBrightness(int position) const { return m_bInverted ? 256 - position : position; }

  int m_nBrightness = kMinimum;
  int m_nContrast = kMinimum;
  bool m_bInverted = false;
  PIXM_SETTINGS m_hSettings = nullptr;
  ActiveRecord record_;
  Redraw redraw_;
};

}  // namespace vorta3
