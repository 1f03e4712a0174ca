// Scanner settings by tag: the program's vocabulary on top of the scanner
// driver's tags -- image type codes, resolution, drop-out colour, separation
// (automatic new file) modes, barcode and imprinter use, feeder state, the
// JPEG quality scale, output orientation codes and output-format tag lists.
//
// Everything acts on the scanner-driver handle unless a driver is passed.
// The maker's own tags (drop-out, separation, imprinter, streams) exist only
// on scanners that have them: elsewhere their setters return the driver's
// "unknown tag" status and the capability tests answer false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagingkit/pixkit.h"

namespace vorta3 {

// Scanner tags this program gives meaning to (those the kit header does not name).
enum : uint16_t {
  TAG_PAGESIZELIST = 1403,
  TAG_DROPOUT = 1410,
  TAG_DETECTJOBSEP = 1447,
  TAG_BARCODEMODE = 1691,
  TAG_BACKSTREAMS = 1707,
  TAG_FRONTSTREAMS = 1708,
  TAG_FEEDERFACE = 1791,
  TAG_ZEL_BLANKSKIP = 1793,
  TAG_ZEL_AUTONEWFILE = 1803,
  TAG_ZEL_COLOR_ENHANCE = 1823,
  TAG_ZEL_FOLDLARGESIZE = 1831,
  TAG_ZEL_TEXTENHANCE_MODE = 1848,
  TAG_IMPRINTER = 1890,
  TAG_CUSTOMDROPCOLOR = 1892,
  TAG_CUSTOMDROPRANGE = 1893,
  TAG_SCANKIND = 1925,
  TAG_IMPRINTERMODE = 1929,
  TAG_DESKEW = 4176,
  TAG_SCANOPTION = 4193,
  TAG_IMPRINTER4204 = 4204,
  TAG_TEXTENHANCE = 4880,
  TAG_SEPARATION5314 = 5314,
  TAG_IMPRINTER5335 = 5335,
  TAG_AUTOPAGETYPE = 5792,
};

// ImageTypeCode values: (samples x 16 + bits) x 256, with the 1-bit variants.
enum : uint16_t {
  IMAGETYPE_BW = 0x1100,          // black and white, first dither choice
  IMAGETYPE_BW_DITHER = 0x1101,   // black and white, second dither choice
  IMAGETYPE_BW_TEXTENH = 0x1110,  // + text-enhancement mode
  IMAGETYPE_GRAY8 = 0x1800,
  IMAGETYPE_COLOR24 = 0x3800,
};

// Separation (automatic new file) modes beyond the tag's own 0, 1, 2.
inline constexpr int kAutoNewFileSheet = 100;    // tag 5314 on
inline constexpr int kAutoNewFileBarcode = 200;  // barcode separation

// File type codes (TAG_FILETYPE).
inline constexpr int32_t kFileTypeTiff = 0x30000;
inline constexpr int32_t kFileTypeBmp = 0x60000;
inline constexpr int32_t kFileTypeJpeg = 0xB0000;
inline constexpr int32_t kFileTypePdf = 0x100000;

struct TagValuePair {
  int32_t tag;
  int32_t value;
};
// An output format for the kit's automatic pipe.
struct TagValueList {
  int32_t count = 0;
  TagValuePair pairs[8]{};
};

// ---- current values ----------------------------------------------------------
uint16_t GetCurrentImageType();
pix_status SetCurrentImageType(uint16_t code);
int GetCurrentResolution(const PixDrvHandle& driver);
pix_status SetCurrentResolution(int dpi);
uint16_t GetCurrentDropOut(const PixDrvHandle& driver);
pix_status SetCurrentDropOut(uint16_t code, intptr_t colour, intptr_t range);
pix_status SetCurrentBrightness(int value);
pix_status SetCurrentDetectJobsep(int mode);
pix_status SetDetectJobsepForPageSize(int mode, int page_size);
pix_status SetImprinterOn(bool on);
pix_status SetAutoNewFile(int mode);
int GetCurrentFeederFace(const PixDrvHandle& driver);
pix_status SetBarcodeMode(intptr_t mode);
bool IsBinaryImage();

// ---- capability tests --------------------------------------------------------
bool HasTagChoiceOtherThan(const PixDrvHandle& driver, uint16_t tag, intptr_t value);
bool IsJpegCompressionAvailable();
bool IsSupportedMultiStream();
bool IsSupportedBarcode();
bool IsSupportedDeskew();
bool IsSupportedTag5314();
bool IsSupportedImprinter();

// ---- choice lists for the dialogs -------------------------------------------
pix_status GetImageTypeList(std::vector<uint16_t>& list);
pix_status GetResolutionList(std::vector<uint16_t>& list);
pix_status GetDetectJobsepList(std::vector<uint16_t>& list);
pix_status GetDropOutList(std::vector<uint16_t>& list);
// Appends the modes the scanner offers; returns the current mode (or a
// negative status when no scanner can be loaded).
int GetAutoNewFileList(std::vector<uint16_t>& list);
// The mode's name; a mode without its own text is formatted into text 825.
std::string GetAutoNewFileName(int mode);

// ---- feeder ------------------------------------------------------------------
// `loaded` becomes 1 when a sheet waits in the feeder.
pix_status GetFeederLoadedState(uint8_t& loaded);

// ---- JPEG quality ------------------------------------------------------------
// The program's quality 0..100 on the kit's level scale 10..-10; a quality
// outside 0..100 counts as 75.
int JpegQualityToLevel(int quality);
pix_status SetJpegQuality(const PixDrvHandle& driver, int quality);
// Whether the file-writer plug-in module is loaded (it takes the quality as it
// stands); set by the module loader.
bool& ZelFPackModuleLoadedFlag();

// ---- scan runs and output ----------------------------------------------------
void ApplyScanTypeOnce(uint8_t& applied, uint8_t& changed, int scan_kind, intptr_t& saved_kind,
                       intptr_t& saved_blank_skip);
void RestoreScanType(uint8_t changed, intptr_t saved_kind, intptr_t saved_blank_skip);
int RotationToOrientation(bool face, int code, int split_mode);
int RotationToOrientationBmp(bool face, int code, int32_t file_type);
int32_t TagListGet(const TagValueList& list, int32_t tag);
int32_t BuildSaveTagList(const PixDrvHandle& driver, TagValueList& list, int32_t compression);

}  // namespace vorta3
