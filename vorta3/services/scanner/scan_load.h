// Loading and unloading the requested scanner driver into the scanner-driver
// handle, and keeping the driver's tags in the tag file between runs.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "imagingkit/pixkit.h"

namespace vorta3 {

// Program codes of the load.
inline constexpr int kScanLoadNoDriverInClientMode = -4002;
inline constexpr int kScanLoadCancelled = -4526;

// Makes the requested driver the loaded one: 0 when it loaded or was loaded
// already; -4002 in client-API mode when no driver is known; -4526 when the
// user cancels the scanner choice; a negative kit status when the driver does
// not load, or when another driver is loaded and cannot be unloaded now.
int ScanMaybeLoad();
// Saves the driver's tags and unloads it; 0. A driver that cannot be
// unloaded now (it is at work) stays loaded: its negative status.
int ScanMaybeUnload();

// Restores / saves the loaded driver's tags (empty file: the default tag file).
pix_status LoadScannerTags(const std::filesystem::path& file, bool check_section);
pix_status SaveScannerTags(const std::filesystem::path& file);
bool IniSectionExists(const std::filesystem::path& file, const char* section);

// "SetScanFile.dat" in the user's data folder.
std::filesystem::path DefaultScannerTagFile();

// What the last load found out about the scanner.
struct ScannerCapabilities {
  bool multi_stream = false;
  bool barcode = false;
  bool imprinter = false;
  bool deskew = false;
};
const ScannerCapabilities& LoadedScannerCapabilities();

// The scanner-choice dialog: fills the chosen scanner name and answers true,
// or false when the user cancels. Without one installed the choice is
// cancelled. The program installs its dialog; tests install a script.
using ScannerChoice = std::function<bool(std::string& scanner)>;
void SetScannerChoice(ScannerChoice choice);
// Told after every load whether the scanner reads barcodes (the main frame
// then switches the barcode data log off when it does not).
using BarcodeSupportNotice = std::function<void(bool supported)>;
void SetBarcodeSupportNotice(BarcodeSupportNotice notice);

}  // namespace vorta3
