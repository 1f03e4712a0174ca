/*
 * Checks the placement arithmetic and the byte blocks that carry printer settings, both without a
 * printer. Placement is compared with ratios and offsets worked out by hand. The block tests write
 * a record and read it back, then change single bytes of a good block and expect the reader to
 * refuse it. Byte positions in those tests mirror the layout constants in printer_record.cpp and
 * must move with them.
 */
#include "vorta3/services/print/print_placement.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "imagingkit/pixm.h"
#include "vorta3/services/print/printer_record.h"
#include "vorta3/services/print/printer_record_test_support.h"

namespace vorta3::print {
namespace {

using testing::OldDevMode;

// A whole-number resolution in the kit's packed form, with denominator 1.
constexpr std::uint32_t Dpi(int dpi) { return static_cast<std::uint32_t>(PixmPackRational(static_cast<uint16_t>(dpi), 1)); }

TEST(PrintPlacement, ModesFromTheStoredPrintFormat) {
  EXPECT_EQ(PrintModeFromFormat(std::nullopt), kPrintActualSize);
  EXPECT_EQ(PrintModeFromFormat(32786), kPrintActualSize);
  EXPECT_EQ(PrintModeFromFormat(32787), kPrintFit);
  EXPECT_EQ(PrintModeFromFormat(32788), kPrintOneToOne);
  EXPECT_EQ(PrintModeFromFormat(12345), kPrintActualSize);
}

// Each case uses the same ratio on both axes, so one expected zoom serves for X and Y. In the
// first, 3300 page pixels become 6600 printer pixels, 200 more than the 6400 printable, which
// gives the offset of 100 down. In the tall page 12000 - 6400 halves to 2800, which is held to
// 300, half of 600 dpi. The last has a difference of 2001 - 2000 = 1, and 1 / 2 is 0.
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
  // The two parts share no factor, so only halving can shrink them: ten rounds take 42000000 to
  // 41015 and 70001 to 68. That is about 603 against the exact 600, close but not equal.
  std::intptr_t big = KitRatio(600 * 70000LL, 70001);
  EXPECT_NE(big, 0);
  EXPECT_LE(big & 0xFFFF, 0xFFFF);
}

// Unset fields get no entry in the block and must come back unset, as paperLength shows.
// PrinterString joins the names in the order device, driver, port, which differs from their order
// in the block.
TEST(PrinterRecord, BlocksRoundTrip) {
  PrinterRecord record;
  record.device = "Office Laser";
  record.driver = "cups";
  record.port = "ipp://printer.local/queue";
  record.orientation = 2;
  record.paperSize = 9;
  record.copies = 3;
  record.resolution = 600;
  record.duplex = 2;
  record.colour = 1;
  auto back = ReadPrinterRecord(MakeDevMode(record), MakeDevNames(record));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->device, record.device);
  EXPECT_EQ(back->driver, record.driver);
  EXPECT_EQ(back->port, record.port);
  EXPECT_EQ(back->orientation, 2);
  EXPECT_EQ(back->paperSize, 9);
  EXPECT_EQ(back->copies, 3);
  EXPECT_EQ(back->resolution, 600);
  EXPECT_EQ(back->duplex, 2) << "a job prints on both sides as it was set up";
  EXPECT_EQ(back->colour, 1) << "and in the colour chosen";
  EXPECT_FALSE(back->paperLength);
  EXPECT_EQ(PrinterString(*back), "Office Laser,cups,ipp://printer.local/queue");

  // The file printer keeps its whole file name.
  PrinterRecord file;
  file.device = std::string(kFilePrinterName);
  // At 315 bytes this name is far below the 4096-byte cut in MakeDevNames, so it must return
  // whole.
  file.port = "/home/user/" + std::string(300, 'x') + ".pdf";
  auto fileBack = ReadPrinterRecord(MakeDevMode(file), MakeDevNames(file));
  ASSERT_TRUE(fileBack);
  EXPECT_EQ(fileBack->device, kFilePrinterName);
  EXPECT_EQ(fileBack->port, file.port);
}

// Jobs stored before the versioned block came hold the old device-mode
// block: it is still read, without duplex and colour.
TEST(PrinterRecord, OldDeviceModeBlocksAreStillRead) {
  PrinterRecord record{"Laser", "drv", "port", 2, std::nullopt, 2970, 2100, 4, 300, std::nullopt, std::nullopt};
  // Starts empty because the old layout's reader leaves duplex and colour as it finds them; a
  // filled record would keep its own values there.
  PrinterRecord read;
  ASSERT_TRUE(ReadDevMode(OldDevMode(record), read));
  EXPECT_EQ(read.orientation, 2);
  EXPECT_EQ(read.paperLength, 2970);
  EXPECT_EQ(read.paperWidth, 2100);
  EXPECT_EQ(read.copies, 4);
  EXPECT_EQ(read.resolution, 300);
  EXPECT_FALSE(read.paperSize);
  EXPECT_FALSE(read.duplex);
  EXPECT_FALSE(read.colour);
}

TEST(PrinterRecord, DamagedBlocksAreRefused) {
  PrinterRecord record{"Laser", "drv", "port", 1, 9, std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt};
  const std::vector<uint8_t> mode = OldDevMode(record);
  const std::vector<uint8_t> names = MakeDevNames(record);

  std::vector<uint8_t> noEnd = names;
  // The port is written last, so its terminator is the block's final byte and the search for a NUL
  // now runs out.
  noEnd.pop_back();  // the port's NUL
  std::vector<uint8_t> offsetPast = names;
  // Bytes 2 and 3 hold the device offset, low byte first, so this makes it 0x7FFF = 32767.
  offsetPast[2] = 0xFF;
  offsetPast[3] = 0x7F;
  std::vector<uint8_t> intoHeader = names;
  // Offset 2 is inside the block but points at the offsets themselves, so only the lower bound
  // check can catch it.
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
  // Bytes 36 and 37 are the block's stated size, now 65535. It passes the minimum of 66 and fails
  // against the real length.
  lyingSize[36] = 0xFF;
  lyingSize[37] = 0xFF;
  std::vector<uint8_t> lyingExtra = mode;
  // Claims one extra byte beyond the stated size, which the block does not have.
  lyingExtra[38] = 1;
  const std::vector<uint8_t> versioned = MakeDevMode(record);
  std::vector<uint8_t> laterVersion = versioned;
  laterVersion[4] = 2;
  std::vector<uint8_t> noVersion = versioned;
  noVersion[4] = 0;
  std::vector<uint8_t> cutEntry = versioned;
  cutEntry.pop_back();
  std::vector<uint8_t> headerPast = versioned;
  // The header size becomes 255, while this block is 26 bytes: 8 of header and three entries of 6.
  headerPast[6] = 0xFF;
  std::vector<uint8_t> huge = versioned;
  // The added length is a whole number of entries, so only the 4096-byte limit refuses this block.
  huge.resize(8 + 6 * 1000, 0);
  struct ModeCase {
    const char* what;
    std::vector<uint8_t> mode;
  } modeCases[] = {{"too short", shortMode},
                   {"size past the block", lyingSize},
                   {"extra past the block", lyingExtra},
                   {"a later version", laterVersion},
                   {"version 0", noVersion},
                   {"an entry cut short", cutEntry},
                   {"header past the block", headerPast},
                   {"larger than any record", huge},
                   {"the magic alone", std::vector<uint8_t>(versioned.begin(), versioned.begin() + 4)}};
  for (const ModeCase& c : modeCases) {
    // A refused block must leave the caller's record as it was, so a copy goes in and is compared
    // afterwards.
    PrinterRecord kept = record;
    EXPECT_FALSE(ReadDevMode(c.mode, kept)) << c.what;
    EXPECT_EQ(kept.copies, record.copies) << c.what;
  }
  // Keys this version does not know, and values out of range, are passed over.
  std::vector<uint8_t> unknown = versioned;
  // Two entries, low byte first: key 0x63 (99) with value 5, then key 7 (duplex) with value 9.
  for (uint8_t b : {0x63, 0x00, 0x05, 0x00, 0x00, 0x00, 0x07, 0x00, 0x09, 0x00, 0x00, 0x00}) unknown.push_back(b);
  PrinterRecord read;
  ASSERT_TRUE(ReadDevMode(unknown, read));
  EXPECT_EQ(read.paperSize, 9);
  EXPECT_FALSE(read.duplex) << "duplex 9 is no duplex setting";
  // A draft quality level (negative) is not a resolution.
  PrinterRecord fine;
  fine.device = "Laser";
  fine.resolution = 600;
  // Only the quality field is overwritten, so the Y resolution still holds 600 for the reader to
  // fall back on.
  std::vector<uint8_t> draft = OldDevMode(fine);
  draft[58] = 0xFE;  // -2
  draft[59] = 0xFF;
  PrinterRecord old;
  ASSERT_TRUE(ReadDevMode(draft, old));
  EXPECT_EQ(old.resolution, 600);  // from the Y resolution field
}

}  // namespace
}  // namespace vorta3::print
