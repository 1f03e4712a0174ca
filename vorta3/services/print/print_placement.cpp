/*
 * Works out how an actual-size page sits on a sheet, from the printer's geometry and the page's
 * packed resolution. PlaceActualSize settles each axis's dpi first, since both the zoom ratio and
 * the offset divide by it. It is integer arithmetic throughout, with no shared state.
 */
#include "vorta3/services/print/print_placement.h"

#include <algorithm>
#include <numeric>

#include "imagingkit/pixm.h"

namespace vorta3::print {

namespace {

struct Rational {
  std::int64_t numerator;
  std::int64_t denominator;
};

Rational Unpack(std::uint32_t packed) { return {packed & 0xFFFFu, packed >> 16}; }

// Page pixels per inch as a rational, or the printer's own resolution when
// the page holds none.
Rational PageDpi(std::uint32_t packed, int printerDpi) {
  Rational r = Unpack(packed);
  if (r.numerator == 0 || r.denominator == 0) return {printerDpi, 1};
  return r;
}

// Printer pixels that `pixels` page pixels cover, toward zero.
std::int64_t OnPrinter(std::int64_t pixels, int printerDpi, Rational pageDpi) {
  // Multiplying before dividing keeps the precision: 2550 pixels at 300 dpi on a 600 dpi printer
  // give 2550 * 600 * 1 / 300 = 5100.
  return pixels * printerDpi * pageDpi.denominator / pageDpi.numerator;
}

}  // namespace

std::intptr_t PrintModeFromFormat(std::optional<int> printFormat) {
  if (printFormat == kPrintFormatFit) return kPrintFit;
  if (printFormat == kPrintFormatOneToOne) return kPrintOneToOne;
  return kPrintActualSize;
}

std::intptr_t KitRatio(std::int64_t numerator, std::int64_t denominator) {
  if (numerator <= 0 || denominator <= 0) return 0;
  std::int64_t common = std::gcd(numerator, denominator);
  numerator /= common;
  denominator /= common;
  // Halving both keeps the ratio close when it still does not fit.
  while (numerator > 0xFFFF || denominator > 0xFFFF) {
    // The floor of 1 keeps a small part from reaching 0 while the other is still being halved.
    numerator = std::max<std::int64_t>(1, numerator / 2);
    denominator = std::max<std::int64_t>(1, denominator / 2);
  }
  return PixmPackRational(static_cast<std::uint16_t>(numerator), static_cast<std::uint16_t>(denominator));
}

ActualSizePlacement PlaceActualSize(const PrinterGeometry& printer, const PageGeometry& page) {
  const Rational dpiX = PageDpi(page.xResolution, printer.logPixelsX);
  const Rational dpiY = PageDpi(page.yResolution, printer.logPixelsY);
  ActualSizePlacement placement;
  placement.zoomX = KitRatio(std::int64_t{printer.logPixelsX} * dpiX.denominator, dpiX.numerator);
  placement.zoomY = KitRatio(std::int64_t{printer.logPixelsY} * dpiY.denominator, dpiY.numerator);
  // A page 5100 printer pixels wide on 4800 printable ones gives 150; a narrower page gives a
  // negative offset, which leaves a margin on both sides.
  placement.offsetX = (OnPrinter(page.width, printer.logPixelsX, dpiX) - printer.printableWidth) / 2;
  const std::int64_t down = (OnPrinter(page.height, printer.logPixelsY, dpiY) - printer.printableHeight) / 2;
  // The inner max keeps the upper bound from dropping below 0, since std::clamp is undefined with
  // reversed bounds.
  placement.offsetY = std::clamp<std::int64_t>(down, 0, std::max(0, printer.logPixelsY / 2));
  return placement;
}

}  // namespace vorta3::print
