// The PDF engine interface: counting, rendering, editing and securing PDF
// files, one self-contained call at a time (every call opens what it needs,
// works, saves when it changed a file, and closes again). Two engines
// implement it: the Folvex engine, which can do everything, and the
// read-only Pagelift engine. Page numbers count from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "vorta3/services/pages/page_info.h"

namespace vorta3 {

// Capability bits.
inline constexpr int kPdfCanRead = 0x01;
inline constexpr int kPdfCanCreate = 0x02;
inline constexpr int kPdfCanDelete = 0x04;
inline constexpr int kPdfCanInsert = 0x08;
inline constexpr int kPdfCanAppend = 0x10;
inline constexpr int kPdfCanReplace = 0x20;
inline constexpr int kPdfCanMovePages = 0x40;
inline constexpr int kPdfCanSecure = 0x100;
inline constexpr int kPdfAllCapabilities = 0x1FF;

// Statuses the engines report.
inline constexpr std::int16_t kPdfStatusFailed = -1;
inline constexpr std::int16_t kPdfStatusNotOurs = -180;       // fails the producer gate
inline constexpr std::int16_t kPdfStatusWrongPassword = -9005;
inline constexpr std::int16_t kPdfStatusNeedsPassword = -9006;
inline constexpr std::int16_t kPdfStatusUnsupportedSecurity = -9015;  // e.g. AES crypt filters
inline constexpr std::int16_t kPdfStatusPagelift = 50;        // the read-only engine's fixed status
// The page count that succeeded counted the pages found, and the file names
// more: it is damaged (Folvex's own status for it).
inline constexpr std::int16_t kPdfStatusPagesMissing = -407;
// The file has lost its end: no usable cross-reference table (which the
// engine does not rebuild), as in a copy cut short.
inline constexpr std::int16_t kPdfStatusDamaged = -102;

// One rendered page: lines of bytesPerLine bytes (a multiple of 4), the
// bottom line first; 24-bit pixels are blue, green, red.
struct PdfPageImage {
  std::uint32_t size = 0;
  int width = 0;
  int height = 0;
  int bytesPerLine = 0;
  int samples = 0;
  int bits = 0;
  int resolution = 0;
  std::vector<std::uint8_t> pixels;
  std::string file;  // at most 259 bytes
};

// Line length padded to 4 bytes for `bitsPerPixel` (1, 8 or 24); 0 when the
// width is not positive or the line would not fit an int.
int PaddedLineBytes(int width, int bitsPerPixel);

class CPdfEngine {
 public:
  virtual ~CPdfEngine() = default;
  CPdfEngine() = default;
  CPdfEngine(const CPdfEngine&) = delete;
  CPdfEngine& operator=(const CPdfEngine&) = delete;

  virtual int Initialize() { return 0; }
  virtual void Uninitialize() {}
  void SetParam(int value) { param_ = value; }
  virtual std::int16_t GetLastError() { return lastError_; }
  int GetCapabilities() const { return capabilities_; }

  virtual int GetPageCount(std::string_view, std::string_view, std::string_view) { return 0; }
  // Whether the last GetPageCount found fewer pages than the file names.
  virtual bool PagesMissing() const { return false; }
  virtual int RenderPage(std::string_view, std::string_view, std::string_view, int, PdfPageImage&, int) {
    return 0;
  }
  virtual int RenderPageRetry(std::string_view, std::string_view, std::string_view, int, PdfPageImage&, int) {
    return 0;
  }
  // Target, its passwords, insert after (0 = before the first page), source,
  // its passwords, first source page, count, bookmarks.
  virtual int InsertPages(std::string_view, std::string_view, std::string_view, int, std::string_view,
                          std::string_view, std::string_view, int, int, int) {
    return 0;
  }
  virtual int InsertPagesRetry(std::string_view, std::string_view, std::string_view, int, std::string_view,
                               std::string_view, std::string_view, int, int, int) {
    return 0;
  }
  // Target, its passwords, first target page, source, its passwords, first
  // source page, count, merge annotations.
  virtual int ReplacePages(std::string_view, std::string_view, std::string_view, int, std::string_view,
                           std::string_view, std::string_view, int, int, int) {
    return 0;
  }
  virtual int ReplacePagesRetry(std::string_view, std::string_view, std::string_view, int, std::string_view,
                                std::string_view, std::string_view, int, int, int) {
    return 0;
  }
  virtual int DeletePages(std::string_view, std::string_view, std::string_view, int, int) { return 0; }
  virtual int DrawPage(std::string_view, std::string_view, std::string_view, int, vd::gdi::HWND, vd::gdi::HDC, int,
                       int, int, int) {
    return 0;
  }
  virtual int Encrypt(std::string_view, const PDFInfo&) { return 0; }
  virtual int IsEncrypted(std::string_view) { return 0; }
  virtual int NeedsPassword(std::string_view) { return 0; }
  virtual int RemoveSecurity(std::string_view, std::string_view, std::string_view) { return 0; }
  virtual int GetSecurityInfo(std::string_view, std::string_view, std::string_view, PDFInfo&) { return 0; }
  virtual int ChangeSecurity(std::string_view, std::string_view, std::string_view, const PDFInfo&) { return 0; }
  virtual int CheckOwnerAuthority(std::string_view, std::string_view, std::string_view, const PDFInfo&) {
    return 0;
  }
  virtual int CheckOwnerPassword(std::string_view, std::string_view, std::string_view) { return 0; }
  virtual int CheckUserPassword(std::string_view, std::string_view, std::string_view) { return 0; }
  // Target, pages already in it, source, its passwords, source page, new
  // file, turn in degrees.
  virtual int CreateFromPages(std::string_view, int, std::string_view, std::string_view, std::string_view, int,
                              int, int) {
    return 0;
  }

 protected:
  int param_ = 0;
  std::int16_t lastError_ = 0;
  int capabilities_ = 0;
};

}  // namespace vorta3
