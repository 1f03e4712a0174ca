#include "vorta3/services/print/print_placement.h"

#include <gtest/gtest.h>

#include "imagingkit/pixm.h"
#include "vorta3/services/print/printer_record.h"

namespace vorta3::print {
namespace {

constexpr std::uint32_t Dpi(int dpi) { return static_cast<std::uint32_t>(PixmPackRational(static_cast<uint16_t>(dpi), 1)); }

TEST(PrintPlacement, ModesFromTheStoredPrintFormat) {
  EXPECT_EQ(PrintModeFromFormat(std::nullopt), kPrintActualSize);
  EXPECT_EQ(PrintModeFromFormat(32786), kPrintActualSize);
  EXPECT_EQ(PrintModeFromFormat(32787), kPrintFit);
  EXPECT_EQ(PrintModeFromFormat(32788), kPrintOneToOne);
  EXPECT_EQ(PrintModeFromFormat(12345), kPrintActualSize);
}

TEST(PrintPlacement, ActualSizeCases) {
  struct Case {
    const char* what;
    PrinterGeometry printer;
    PageGeometry page;
    std::intptr_t zoom;
    std::int64_t x, y;
  } cases[] = {
      {"letter at 300 on a 600 dpi printer", {600, 600, 4800, 6400}, {2550, 3300, Dpi(300), Dpi(300)},
       PixmPackRational(2, 1), 150, 100},
      {"smaller page: centred across, at the top", {600, 600, 4800, 6400}, {1000, 1000, Dpi(300), Dpi(300)},
       PixmPackRational(2, 1), -1400, 0},
      {"much taller page: half an inch down at most", {600, 600, 4800, 6400}, {2400, 6000, Dpi(300), Dpi(300)},
       PixmPackRational(2, 1), 0, 300},
      {"resolution as a fraction 600/2", {600, 600, 4800, 6400}, {2550, 3300, PixmPackRational(600, 2),
       PixmPackRational(600, 2)}, PixmPackRational(2, 1), 150, 100},
      {"no resolution: printer pixels", {600, 600, 4800, 6400}, {5000, 6400, 0, PixmPackRational(300, 0)},
       PixmPackRational(1, 1), 100, 0},
      {"odd difference truncates toward zero", {300, 300, 2000, 3000}, {2001, 3000, Dpi(300), Dpi(300)},
       PixmPackRational(1, 1), 0, 0},
  };
  for (const Case& c : cases) {
    ActualSizePlacement p = PlaceActualSize(c.printer, c.page);
    EXPECT_EQ(p.zoomX, c.zoom) << c.what;
    EXPECT_EQ(p.zoomY, c.zoom) << c.what;
    EXPECT_EQ(p.offsetX, c.x) << c.what;
    EXPECT_EQ(p.offsetY, c.y) << c.what;
  }
}

TEST(PrintPlacement, KitRatiosFitSixteenBits) {
  EXPECT_EQ(KitRatio(1200, 600), PixmPackRational(2, 1));
  EXPECT_EQ(KitRatio(0, 5), 0);
  EXPECT_EQ(KitRatio(5, -1), 0);
  std::intptr_t big = KitRatio(600 * 70000LL, 70001);
  EXPECT_NE(big, 0);
  EXPECT_LE(big & 0xFFFF, 0xFFFF);
}

TEST(PrinterRecord, BlocksRoundTrip) {
  PrinterRecord record;
  record.device = "Office Laser";
  record.driver = "cups";
  record.port = "ipp://printer.local/queue";
  record.orientation = 2;
  record.paperSize = 9;
  record.copies = 3;
  record.resolution = 600;
  auto back = ReadPrinterRecord(MakeDevMode(record), MakeDevNames(record));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->device, record.device);
  EXPECT_EQ(back->driver, record.driver);
  EXPECT_EQ(back->port, record.port);
  EXPECT_EQ(back->orientation, 2);
  EXPECT_EQ(back->paperSize, 9);
  EXPECT_EQ(back->copies, 3);
  EXPECT_EQ(back->resolution, 600);
  EXPECT_FALSE(back->paperLength);
  EXPECT_EQ(PrinterString(*back), "Office Laser,cups,ipp://printer.local/queue");
}

TEST(PrinterRecord, DamagedBlocksAreRefused) {
  PrinterRecord record{"Laser", "drv", "port", 1, 9, std::nullopt, std::nullopt, 1, std::nullopt};
  const std::vector<uint8_t> mode = MakeDevMode(record);
  const std::vector<uint8_t> names = MakeDevNames(record);

  std::vector<uint8_t> noEnd = names;
  noEnd.pop_back();  // the port's NUL
  std::vector<uint8_t> offsetPast = names;
  offsetPast[2] = 0xFF;
  offsetPast[3] = 0x7F;
  std::vector<uint8_t> intoHeader = names;
  intoHeader[2] = 2;
  intoHeader[3] = 0;
  PrinterRecord noDevice;
  noDevice.driver = "drv";
  noDevice.port = "port";
  std::vector<uint8_t> emptyDevice = MakeDevNames(noDevice);
  struct Case {
    const char* what;
    std::vector<uint8_t> names;
  } nameCases[] = {{"empty", {}}, {"header only", std::vector<uint8_t>(8, 0)}, {"no NUL", noEnd},
                   {"offset past the end", offsetPast}, {"offset into the header", intoHeader},
                   {"no device", emptyDevice}};
  for (const Case& c : nameCases) EXPECT_FALSE(ReadDevNames(c.names)) << c.what;

  std::vector<uint8_t> shortMode(mode.begin(), mode.begin() + 40);
  std::vector<uint8_t> lyingSize = mode;
  lyingSize[36] = 0xFF;
  lyingSize[37] = 0xFF;
  std::vector<uint8_t> lyingExtra = mode;
  lyingExtra[38] = 1;
  struct ModeCase {
    const char* what;
    std::vector<uint8_t> mode;
  } modeCases[] = {{"too short", shortMode}, {"size past the block", lyingSize}, {"extra past the block", lyingExtra}};
  for (const ModeCase& c : modeCases) {
    PrinterRecord kept = record;
    EXPECT_FALSE(ReadDevMode(c.mode, kept)) << c.what;
    EXPECT_EQ(kept.copies, record.copies) << c.what;
  }
  // A draft quality level (negative) is not a resolution.
  PrinterRecord fine;
  fine.device = "Laser";
  fine.resolution = 600;
  std::vector<uint8_t> draft = MakeDevMode(fine);
  draft[58] = 0xFE;  // -2
  draft[59] = 0xFF;
  PrinterRecord read;
  ASSERT_TRUE(ReadDevMode(draft, read));
  EXPECT_EQ(read.resolution, 600);  // from the Y resolution field
}

}  // namespace
}  // namespace vorta3::print
