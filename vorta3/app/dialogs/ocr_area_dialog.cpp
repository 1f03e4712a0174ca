/*
 * Manages the rectangle of a page in which text is to be read. area_ holds it in whole pixels, and
 * the edit texts, the mouse band and the stored positions in 1/1200 inch are all converted to or
 * from it. OnInitDialog() loads the area from the profile, or keeps the one SetClientParam() was
 * given, and SetPage() then checks it against the page shown. Typing and dragging both change
 * area_ and read the text again through reader_. The zoom and scroll part only maps between page
 * pixels and the preview frame and leaves the area alone.
 */
#include "vorta3/app/dialogs/ocr_area_dialog.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <vector>

#include "platform/decimal_text.h"
#include "platform/profile.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/ocr/ocr_text.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

namespace {

// Millimetres shown: one unit above the double nearest to 25.4, as the
// stored areas were always shown; typed millimetres come back with the
// inverse factor.
const double kShownMillimetresPerInch = std::bit_cast<double>(std::uint64_t{0x4039666666666667});
const double kInchesPerTypedMillimetre = std::bit_cast<double>(std::uint64_t{0x3FA42850A142850A});
// At 300 dpi one pixel is 4 units, so position 600 is stored as 600 * 1200 / 300 = 2400.
constexpr int kStoredUnitsPerInch = 1200;

// A missing key gives 0, and four zeros are taken as "never set" by OnInitDialog().
int Stored(const char* key) { return vd::platform::GetProfileInt("General", key, 0); }

// pixels x num / den without overflow; 0 for a zero denominator.
int Scale(std::int64_t pixels, std::int64_t num, std::int64_t den) {
  if (den == 0) return 0;
  // The product is formed in 64 bits and the result clamped to int. Division drops the fraction:
  // 2401 units at 300 dpi are 600.25 and give pixel 600.
  return static_cast<int>(std::clamp<std::int64_t>(pixels * num / den, INT32_MIN, INT32_MAX));
}

// Inches with five places, millimetres with three, always with a '.': the
// text shown is the text that is read back.
std::string Printed(int unit, double value) {
  return vd::platform::FormatFixed(value, unit == COCRAreaSettingDialog::kInches ? 5 : 3);
}

// Positions equal to w or h count as inside, because the right and bottom of a whole-page area lie
// exactly there.
bool Inside(int x, int y, int w, int h) { return x >= 0 && y >= 0 && x <= w && y <= h; }

}  // namespace

OcrAreaGeometry LoadedScannerGeometry() {
  OcrAreaGeometry g;
  // Without a scanner the caller gets the default geometry. Below, a tag that can't be read leaves
  // its field at the default too.
  if (ScanMaybeLoad() < 0) return g;
  intptr_t value = 0;
  if (VorPixTagGetLong(&g_ScannerDriver, 256, 0, &value) >= 0) g.width = static_cast<int>(value);
  if (VorPixTagGetLong(&g_ScannerDriver, 257, 0, &value) >= 0) g.height = static_cast<int>(value);
  g.dpi = GetCurrentResolution(g_ScannerDriver);
  return g;
}

COCRAreaSettingDialog::COCRAreaSettingDialog(OcrAreaGeometry scanner) : geometry_(scanner) {}

void COCRAreaSettingDialog::SetClientParam(const OCRSettings* settings) {
  if (settings == nullptr) return;
  // Set before OnInitDialog() is called below, which would otherwise replace the client's unit and
  // area with the profile's.
  clientMode_ = true;
  unit_ = std::clamp(settings->Unit, kPixels, kMillimetres);
  const int dpi = geometry_.dpi;
  area_ = {Scale(settings->BeginX, dpi, kStoredUnitsPerInch), Scale(settings->BeginY, dpi, kStoredUnitsPerInch),
           Scale(settings->EndX, dpi, kStoredUnitsPerInch), Scale(settings->EndY, dpi, kStoredUnitsPerInch)};
  OnInitDialog();
}

void COCRAreaSettingDialog::GetClientParam(OCRSettings* settings) const {
  if (settings == nullptr) return;
  settings->Unit = unit_;
  // The unit is handed back in any case, but without a resolution the caller's positions stay as
  // they were, since pixels can't be converted.
  if (geometry_.dpi <= 0) return;
  settings->BeginX = Scale(area_.left, kStoredUnitsPerInch, geometry_.dpi);
  settings->BeginY = Scale(area_.top, kStoredUnitsPerInch, geometry_.dpi);
  settings->EndX = Scale(area_.right, kStoredUnitsPerInch, geometry_.dpi);
  settings->EndY = Scale(area_.bottom, kStoredUnitsPerInch, geometry_.dpi);
}

void COCRAreaSettingDialog::OnInitDialog() {
  const int w = geometry_.width, h = geometry_.height, dpi = geometry_.dpi;
  if (!clientMode_) {
    unit_ = std::clamp(vd::platform::GetProfileInt("General", "OCR_UNIT", kPixels), kPixels, kMillimetres);
    area_ = {Scale(Stored("OCRbPosX"), dpi, kStoredUnitsPerInch), Scale(Stored("OCRbPosY"), dpi, kStoredUnitsPerInch),
             Scale(Stored("OCRePosX"), dpi, kStoredUnitsPerInch), Scale(Stored("OCRePosY"), dpi, kStoredUnitsPerInch)};
  }
  // Never set, or made for another page or resolution: the whole page.
  const bool unset = area_.left == 0 && area_.top == 0 && area_.right == 0 && area_.bottom == 0;
  // If either corner is off the page the whole area is dropped, not cut to fit. Without a
  // resolution Scale() gives four zeros, which also ends in the whole page.
  if (unset || !Inside(area_.left, area_.top, w, h) || !Inside(area_.right, area_.bottom, w, h)) area_ = {0, 0, w, h};
  band_ = area_;
  ShowArea();
}

void COCRAreaSettingDialog::SetPage(OcrAreaGeometry page, int frameWidth, int frameHeight) {
  ocrText_.clear();
  geometry_.width = page.width;
  // A resolution already known is kept even if the page has another one; only width and height
  // always come from the page.
  geometry_.height = page.height;
  // Without a scanner the page's own resolution converts the units.
  if (geometry_.dpi <= 0) geometry_.dpi = page.dpi;
  frameW_ = frameWidth;
  frameH_ = frameHeight;
  page_ = page.width > 0 && page.height > 0;
  // The area may have been checked against the scanner's size before, so it is tested again for
  // this page.
  if (!Inside(area_.left, area_.top, page.width, page.height) || !Inside(area_.right, area_.bottom, page.width, page.height))
    area_ = {0, 0, page.width, page.height};
  scrollX_ = scrollY_ = 0;
  ShowArea();
  ReadArea();
  // FitPercent() needs the page size, frame size and page_ set above. The buttons are judged by
  // the exact percent, while zoom_ keeps only its whole part.
  const double f = FitPercent();
  zoomIn_ = f < kMaxZoom;
  zoomOut_ = f > kMinZoom;
  zoom_ = static_cast<int>(f);
  fitted_ = true;
  band_ = area_;
}

// ---- texts ------------------------------------------------------------------------------

std::string COCRAreaSettingDialog::UnitSuffix() const {
  if (!UnitsUsable() || unit_ == kPixels) return {};
  if (unit_ == kInches) return "[\"]";
  return GetLocalize().GetMessageText(kMillimetreText);
}

// A position or extent as shown with the area.
std::string COCRAreaSettingDialog::Shown(int pixels) const {
  // At 300 dpi, 600 pixels show as "600", "2.00000" inches or "50.800" millimetres.
  const double dpi = geometry_.dpi;
  if (!UnitsUsable() || unit_ == kPixels) return std::to_string(pixels);
  if (unit_ == kInches) return Printed(unit_, pixels / dpi);
  return Printed(unit_, pixels * kShownMillimetresPerInch / dpi);
}

// A value rewritten after it was typed.
std::string COCRAreaSettingDialog::Format(int pixels) const {
  const double dpi = geometry_.dpi;
  if (!UnitsUsable() || unit_ == kPixels) return std::to_string(pixels);
  if (unit_ == kInches) return Printed(unit_, pixels / dpi);
  // Multiplies by 254 and then by 0.1 where Shown() uses its own constant, so the two can differ
  // in the last bits of the value before rounding.
  return Printed(unit_, pixels * 254.0 / dpi * 0.1);
}

void COCRAreaSettingDialog::ShowArea() {
  texts_[kFieldBeginX] = Shown(area_.left);
  texts_[kFieldBeginY] = Shown(area_.top);
  if (!UnitsUsable() || unit_ == kPixels) {
    texts_[kFieldWidth] = std::to_string(area_.right - area_.left);
    texts_[kFieldLength] = std::to_string(area_.bottom - area_.top);
    return;
  }
  // The extent is the difference of the two positions as shown.
  const double dpi = geometry_.dpi;
  const double k = unit_ == kInches ? 1.0 : kShownMillimetresPerInch;
  texts_[kFieldWidth] = Printed(unit_, area_.right * k / dpi - area_.left * k / dpi);
  texts_[kFieldLength] = Printed(unit_, area_.bottom * k / dpi - area_.top * k / dpi);
}

void COCRAreaSettingDialog::OnUnitChanged(int unit) {
  // Only the texts change with the unit. The area stays in pixels, so switching back and forth
  // loses nothing.
  unit_ = std::clamp(unit, kPixels, kMillimetres);
  ShowArea();
}

double COCRAreaSettingDialog::ParseTyped(std::string_view text) {
  std::string taken;
  bool dot = false;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      taken += c;
    } else if (c == '.' && !dot) {
      dot = true;
      taken += c;
    } else {
      break;  // a second '.', a minus sign or anything else ends the number
    }
  }
  if (taken.empty()) return 0;
  std::size_t a = taken.find('.');
  // With no dot, or a leading one, the whole text counts as the integer part and is cut to five
  // characters below: ".1234567" becomes ".1234".
  if (a == std::string::npos || a == 0) a = taken.size();
  // An integer part longer than four digits cuts the text to its first five: "123456.7" gives
  // 12345. Otherwise up to five decimals stay, so "3.1234567" becomes "3.12345".
  if (a > 4) taken.resize(5);
  if (taken.size() > a + 6) taken.resize(a + 6);
  return vd::platform::ParseReal(taken).value_or(0);
}

int COCRAreaSettingDialog::ToPixels(double typed) const {
  const double dpi = geometry_.dpi;
  if (!UnitsUsable() || unit_ == kPixels) return static_cast<int>(typed);
  // The cast drops the fraction: 1.5 inches at 300 dpi are pixel 450, and 1.234 inches are 370.2
  // and give 370.
  if (unit_ == kInches) return static_cast<int>(dpi * typed);
  return static_cast<int>(dpi * typed * kInchesPerTypedMillimetre);
}

void COCRAreaSettingDialog::OnEditApplied(Field field) {
  const int w = geometry_.width, h = geometry_.height;
  int p = ToPixels(ParseTyped(texts_[field]));
  const bool horizontal = field == kFieldBeginX || field == kFieldWidth;
  // begin and end refer into area_, so one set of steps serves both directions and assigning to
  // them changes the area itself.
  int& begin = horizontal ? area_.left : area_.top;
  int& end = horizontal ? area_.right : area_.bottom;
  const int size = horizontal ? w : h;
  // A new start moves the area and keeps its extent where it can. On a size of 1000 with 100 to
  // 400, typing 500 gives 500 to 800. Typing 800 passes 1000 - 300, so the end stops at 1000 and
  // the extent shrinks to 200, given a kMinExtent below that.
  if (field == kFieldBeginX || field == kFieldBeginY) {
    const int extent = end - begin;
    // Too near the far edge: the start is pulled back so that kMinExtent remains, or to 0 on a
    // page smaller than that.
    if (p > size - kMinExtent) {
      p = std::max(0, size - kMinExtent);
      end = size;
    } else if (p > size - extent) {
      end = size;
    } else {
      end = extent + p;
    }
    begin = p;
    texts_[field] = Format(p);
    texts_[horizontal ? kFieldWidth : kFieldLength] = Format(end - begin);
  } else {
    // A new extent leaves the start alone and moves the end. With a start of 700 on a size of
    // 1000, typing 500 is cut to 300.
    if (p < kMinExtent) {
      p = kMinExtent;
    } else if (p > size - begin) {
      p = size - begin;
    }
    end = begin + p;
    texts_[field] = Format(p);
  }
  // The area as it will be read.
  ocrText_.clear();
  // Without a page there is nothing to read, and the texts keep the form Format() gave them. With
  // one, ShowArea() below writes all four again.
  if (!page_) return;
  // A loaded area was tested only for corners on the page, not for their order, so it can still be
  // reversed here.
  if (area_.left > area_.right) std::swap(area_.left, area_.right);
  if (area_.top > area_.bottom) std::swap(area_.top, area_.bottom);
  band_ = area_;
  ShowArea();
  ReadArea();
}

void COCRAreaSettingDialog::ReadArea() {
  ocrText_.clear();
  // An empty or reversed area, a missing page or an unset reader leaves the text empty.
  if (page_ && reader_ && area_.right > area_.left && area_.bottom > area_.top) ocrText_ = reader_(area_);
}

// ---- zoom and scrolling ------------------------------------------------------------------

double COCRAreaSettingDialog::FitPercent() const {
  if (!page_ || frameW_ <= 0 || frameH_ <= 0) return 100;
  // The smaller percent lets the whole page show: 2000 x 4000 pixels in a 500 x 500 frame give 25
  // and 12.5, so 12.5 is used.
  return std::min(frameW_ * 100.0 / geometry_.width, frameH_ * 100.0 / geometry_.height);
}

// The fitted preview has no zoom of its own: a step starts from the percent
// the fit gives.
void COCRAreaSettingDialog::SetZoomAfterStep(int percent) {
  zoom_ = percent;
  fitted_ = false;
  // Another zoom changes how far the preview can scroll, so the old position is clamped to the new
  // limits.
  SetScroll(scrollX_, scrollY_);
}

void COCRAreaSettingDialog::ZoomIn() {
  if (!page_) return;
  int next = (fitted_ ? static_cast<int>(FitPercent()) : zoom_) + kZoomStep;
  // Both buttons are judged before the limit is applied, so a step that reaches or passes kMaxZoom
  // switches zooming in off. ZoomOut() does the same at the other end.
  zoomOut_ = next > kMinZoom;
  zoomIn_ = next < kMaxZoom;
  next = std::min(next, kMaxZoom);
  SetZoomAfterStep(next);
}

void COCRAreaSettingDialog::ZoomOut() {
  if (!page_) return;
  int next = (fitted_ ? static_cast<int>(FitPercent()) : zoom_) - kZoomStep;
  zoomIn_ = next < kMaxZoom;
  zoomOut_ = next > kMinZoom;
  next = std::max(next, kMinZoom);
  SetZoomAfterStep(next);
}

void COCRAreaSettingDialog::Fit() {
  if (!page_) return;
  const double f = FitPercent();
  zoom_ = static_cast<int>(f);
  zoomIn_ = f < kMaxZoom;
  zoomOut_ = f > kMinZoom;
  // Changes only the number kept in zoom_. While fitted_ is set, the size and the mappings come
  // from the frame, so the page still fits.
  if (f <= kMinZoom) zoom_ = kMinZoom;
  scrollX_ = scrollY_ = 0;
  fitted_ = true;
}

namespace {

// Whether the fitted page is limited by the frame's height.
bool FitsByHeight(int frameW, int frameH, int w, int h) { return frameW * 100.0 / w > frameH * 100.0 / h; }

}  // namespace

std::pair<int, int> COCRAreaSettingDialog::ScaledSize() const {
  const int w = geometry_.width, h = geometry_.height;
  if (!page_) return {0, 0};
  if (!fitted_) return {Scale(zoom_, w, 100), Scale(zoom_, h, 100)};
  // The limiting side takes the frame's size exactly and the other follows from the page's shape:
  // 2000 x 4000 in a 500 x 500 frame gives 250 x 500.
  if (FitsByHeight(frameW_, frameH_, w, h)) return {Scale(frameH_, w, h), frameH_};
  return {frameW_, Scale(frameW_, h, w)};
}

std::pair<int, int> COCRAreaSettingDialog::ScrollLimit() const {
  const auto [sw, sh] = ScaledSize();
  // A scaled width of 1000 in a frame of 500 gives 999 - 501 = 498; a page that fits gives 0 and
  // can't scroll.
  return {std::max(0, (sw - 1) - (frameW_ + 1)), std::max(0, (sh - 1) - (frameH_ + 1))};
}

void COCRAreaSettingDialog::SetScroll(int x, int y) {
  const auto [limitX, limitY] = ScrollLimit();
  scrollX_ = std::clamp(x, 0, limitX);
  scrollY_ = std::clamp(y, 0, limitY);
}

std::pair<int, int> COCRAreaSettingDialog::PageToPreview(int x, int y) const {
  const int w = geometry_.width, h = geometry_.height;
  if (!page_) return {0, 0};
  if (!fitted_) return {Scale(x, zoom_, 100) - scrollX_, Scale(y, zoom_, 100) - scrollY_};
  // The same ratio is used for x and y, so the shape is kept. It must match the choice in
  // ScaledSize(), or the band would be drawn off the page image.
  if (FitsByHeight(frameW_, frameH_, w, h)) return {Scale(x, frameH_, h) - scrollX_, Scale(y, frameH_, h) - scrollY_};
  return {Scale(x, frameW_, w) - scrollX_, Scale(y, frameW_, w) - scrollY_};
}

std::pair<int, int> COCRAreaSettingDialog::PreviewToPage(int x, int y) const {
  const int w = geometry_.width, h = geometry_.height;
  if (!page_) return {0, 0};
  const auto [sw, sh] = ScaledSize();
  // A pointer dragged outside the image is held at its edge, so the result stays on the page.
  // Fractions are dropped both ways, so a round trip can lose a pixel: at 50 percent, page
  // position 101 maps to 50 and back to 100.
  x = std::clamp(x, 0, std::max(0, sw - scrollX_));
  y = std::clamp(y, 0, std::max(0, sh - scrollY_));
  if (!fitted_) return {Scale(x + scrollX_, 100, zoom_), Scale(y + scrollY_, 100, zoom_)};
  if (FitsByHeight(frameW_, frameH_, w, h)) return {Scale(x + scrollX_, h, frameH_), Scale(y + scrollY_, h, frameH_)};
  return {Scale(x + scrollX_, w, frameW_), Scale(y + scrollY_, w, frameW_)};
}

// ---- the rubber band --------------------------------------------------------------------

bool COCRAreaSettingDialog::OnButtonDown(int x, int y) {
  // Only a press inside the frame starts a band. The band is empty at first, and area_ keeps its
  // old value until the button is released.
  if (!page_ || x < 0 || y < 0 || x >= frameW_ || y >= frameH_) return false;
  dragging_ = true;
  const auto [px, py] = PreviewToPage(x, y);
  band_ = {px, py, px, py};
  return true;
}

void COCRAreaSettingDialog::OnMouseMove(int x, int y) {
  if (!dragging_) return;
  std::tie(band_.right, band_.bottom) = PreviewToPage(x, y);
}

void COCRAreaSettingDialog::OnButtonUp(int x, int y) {
  if (!dragging_) return;
  dragging_ = false;
  std::tie(band_.right, band_.bottom) = PreviewToPage(x, y);
  // Dragging up or left leaves the band reversed, so the corners are put in order here. A click
  // without movement gives an empty area: ReadArea() reads nothing and OnOK() refuses it.
  area_ = {std::min(band_.left, band_.right), std::min(band_.top, band_.bottom), std::max(band_.left, band_.right),
           std::max(band_.top, band_.bottom)};
  ReadArea();
  ShowArea();
}

// ---- OK ---------------------------------------------------------------------------------

bool COCRAreaSettingDialog::OnOK() {
  if (std::any_of(texts_.begin(), texts_.end(), [](const std::string& t) { return t.empty(); })) {
    AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextEmptyEdit), true);
    return false;
  }
  // The area the dialog holds, in pixels, whatever unit the texts are in.
  const int w = geometry_.width, h = geometry_.height;
  const int width = area_.right - area_.left, length = area_.bottom - area_.top;
  // Refused without a message, for example after a click that left an empty area.
  if (area_.left < 0 || area_.top < 0 || width <= 0 || length <= 0 || area_.right > w || area_.bottom > h) return false;
  // In client mode nothing goes to the profile; the caller fetches the result with
  // GetClientParam().
  if (clientMode_) return true;
  if (geometry_.dpi <= 0) {
    // 1/1200 inch cannot be had from pixels without a resolution.
    AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextNoResolution), true);
    return false;
  }
  // Nothing is written until every check has passed, so a refused OK leaves the profile unchanged.
  vd::platform::WriteProfileInt("General", "OCR_UNIT", unit_);
  OcrArea stored;
  // Both conversions drop fractions, so a stored area can come back a pixel lower: at 350 dpi
  // pixel 1 is stored as 3 units, which load as 0. At 300 dpi the 4 units per pixel come back
  // exactly.
  stored.beginX = Scale(area_.left, kStoredUnitsPerInch, geometry_.dpi);
  stored.beginY = Scale(area_.top, kStoredUnitsPerInch, geometry_.dpi);
  stored.endX = Scale(area_.right, kStoredUnitsPerInch, geometry_.dpi);
  stored.endY = Scale(area_.bottom, kStoredUnitsPerInch, geometry_.dpi);
  SaveOcrArea(stored);
  return true;
}

COCRAreaSettingDialog::AreaReader OcrReaderOf(PIXM_PAGE page) {
  // The page is captured by value, and each call uses a buffer of its own.
  return [page](const PixRect& area) {
    constexpr std::size_t kTextBytes = 50000;
    std::vector<char> text(kTextBytes, '\0');
    // A result of 0 gives an empty string, the same as an area without text. Otherwise the string
    // ends at the first zero byte of the buffer.
    if (GetOCRStringFromPage(page, area, text.data(), text.size()) == 0) return std::string();
    return std::string(text.data());
  };
}

}  // namespace vorta3
