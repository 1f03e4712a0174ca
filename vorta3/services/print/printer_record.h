// The printer a job prints on, read from and written as the two settings
// blocks that job files keep for it: the device-names block (old layout) and
// the program's own versioned printer settings block in the place of the old
// device-mode block, which is still read, so stored jobs stay readable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorta3::print {

struct PrinterRecord {
  std::string device;   // the printer's queue name
  std::string driver;
  std::string port;
  // Device-mode fields; absent ones leave the printer's own default.
  std::optional<int> orientation;    // 1 portrait, 2 landscape
  std::optional<int> paperSize;      // the old paper number (1 Letter, 9 A4, ...)
  std::optional<int> paperLength;    // tenths of a millimetre
  std::optional<int> paperWidth;
  std::optional<int> copies;
  std::optional<int> resolution;     // dots per inch
  std::optional<int> duplex;         // 1 one side, 2 both sides (long edge), 3 both sides (short edge)
  std::optional<int> colour;         // 1 monochrome, 2 colour
};

// The device name of printing into a PDF file, whose name is then the port.
// No print queue can be named so (queue names hold no blanks).
inline constexpr std::string_view kFilePrinterName = "Print to File (PDF)";

// The names of the device-names block; nullopt when it is too short, its
// offsets or names run past its end, or it names no device.
std::optional<PrinterRecord> ReadDevNames(const std::vector<std::uint8_t>& devNames);
// Adds the fields of the settings block (the versioned one, or an old
// device-mode block) to `record`; false, leaving the record as it was, when
// the block is too short for what it claims to hold or of a later version.
bool ReadDevMode(const std::vector<std::uint8_t>& devMode, PrinterRecord& record);
// Both blocks; nullopt when either cannot be read.
std::optional<PrinterRecord> ReadPrinterRecord(const std::vector<std::uint8_t>& devMode,
                                               const std::vector<std::uint8_t>& devNames);

// The printer's "device,driver,port" text.
std::string PrinterString(const PrinterRecord& record);

// The blocks that ReadPrinterRecord reads back as `record`: the versioned
// settings block and the device-names block (names in full).
std::vector<std::uint8_t> MakeDevMode(const PrinterRecord& record);
std::vector<std::uint8_t> MakeDevNames(const PrinterRecord& record);

}  // namespace vorta3::print
