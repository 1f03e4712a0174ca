// The page list's record of one page and the PDF security block it carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vorta3/services/pages/secret_text.h"

namespace vorta3 {

// Error codes of the page list.
inline constexpr int kPageErrBadArgument = -1;
inline constexpr int kPageErrNoMemory = -8002;

// Field tags of `GetAscii`, `SetAscii`, `GetInt`, `SetInt`.
enum PageInfoTag : int {
  kTagFileName = 1,
  kTagBarString = 2,
  kTagOcrString = 3,
  kTagZoom = 4,
  kTagOrientation = 5,
  kTagBrightness = 6,
  kTagContrast = 7,
};

// Permission bits of the PDF library's permission flags that the page list
// tests.
inline constexpr long ENCRYPTION_40_DENY_PRINT = 0x2;
inline constexpr long ENCRYPTION_40_DENY_EDIT = 0x4;
inline constexpr long ENCRYPTION_40_DENY_COPY = 0x8;
inline constexpr long ENCRYPTION_128_DENY_COPY = 0x80;
inline constexpr long ENCRYPTION_128_DENY_EDIT = 0x100;
inline constexpr long ENCRYPTION_128_FORMFILL = 0x400;
inline constexpr long ENCRYPTION_128_NOTES = 0x800;
inline constexpr long ENCRYPTION_128_DENY_PRINT = 0x2000;

// PDF security settings of a page's source file. Passwords are shared,
// wiped-on-release blocks (null = none); copying a record shares them.
struct PDFInfo {
  std::uint8_t bEncryption = 0;
  int bUEncryption = 0;
  int bOEncryption = 0;
  SharedSecret szUserPassward;
  SharedSecret szOwnerPassward;
  short Authority = 0;
  short Level = 0;
  long lFlag = 0;
};

// One page: the page reference ("file" or "file(n)"), the barcode and OCR
// texts (each may be absent), the view state and the PDF security block.
struct PageInfo {
  std::optional<std::string> szFileName;
  std::optional<std::string> szBarString;
  std::optional<std::string> szOcrString;
  int nZoom = 0;
  int nOrientation = 0;
  int nBrightness = 0;
  int nContrast = 0;
  PDFInfo PDFinfo;
};

inline constexpr int kInitialZoom = -3;
inline constexpr int kInitialOrientation = 1;
inline constexpr int kNeutralBrightness = 128;
inline constexpr int kNeutralContrast = 128;

// Fills a record with copies of the texts (null stays absent) and the initial
// view state; 0, or -8002 when a copy cannot be made (the record is then
// unchanged).
int InitPageInfo(PageInfo& record, const char* file, const char* barText, const char* ocrText);
// Clears a security block; 0.
int InitPDFInfo(PDFInfo& info);
// Releases the texts and passwords of a record.
void FreePageInfo(PageInfo& record);

// An absent text for null, else a copy.
std::optional<std::string> CopyText(const char* text);

}  // namespace vorta3
