// Where a page goes on a printed sheet: the print mode chosen by the print
// format command, and the actual-size placement that centres the page.
// Pure functions, so the arithmetic is tested without a printer.
#pragma once

#include <cstdint>
#include <optional>

namespace vorta3::print {

// Print modes (kit display tag 4096 values, or 0 for actual size).
inline constexpr std::intptr_t kPrintActualSize = 0;
inline constexpr std::intptr_t kPrintFit = 1;
inline constexpr std::intptr_t kPrintOneToOne = 0x10001;

// The print format commands stored in General\PrintFormat.
inline constexpr int kPrintFormatActualSize = 32786;
inline constexpr int kPrintFormatFit = 32787;
inline constexpr int kPrintFormatOneToOne = 32788;

// The print mode of a stored print format; a missing or unknown value
// prints at actual size.
std::intptr_t PrintModeFromFormat(std::optional<int> printFormat);

// What the printer reports of itself.
struct PrinterGeometry {
  int logPixelsX = 0;
  int logPixelsY = 0;
  int printableWidth = 0;   // device pixels
  int printableHeight = 0;
};

// A page's size and resolution as the kit holds them (rationals with the
// numerator in the low 16 bits and the denominator in the high 16 bits).
struct PageGeometry {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t xResolution = 0;
  std::uint32_t yResolution = 0;
};

struct ActualSizePlacement {
  std::intptr_t zoomX = 0;  // kit ratios
  std::intptr_t zoomY = 0;
  std::int64_t offsetX = 0;  // the page point at the printable area's corner
  std::int64_t offsetY = 0;
};

// The page at its own size on the printer, centred across; down the sheet
// it starts at the top, or at most half an inch into a taller page. A
// resolution with a zero part is taken as the printer's own, so such a page
// prints one pixel per printer pixel instead of dividing by zero.
ActualSizePlacement PlaceActualSize(const PrinterGeometry& printer, const PageGeometry& page);

// A kit zoom ratio n:d reduced until both fit the kit's 16-bit fields;
// 0 when it cannot be had.
std::intptr_t KitRatio(std::int64_t numerator, std::int64_t denominator);

}  // namespace vorta3::print
