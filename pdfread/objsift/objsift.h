// Objsift: reads the pages of the PDF files the suite's compact-PDF engine
// writes, without a PDF library. Every page of such a file is one revision
// (an incremental update holding the page, its image XObjects, its content
// stream and optionally a text object, then its own cross-reference section
// and trailer), page 1 the oldest. The file is mapped read-only and answered
// from by text search; nothing is decoded here.
//
// One file at a time, process-wide, one thread at a time. Every export
// resets the last error (except Get_ErrCode) and writes its out record only
// on success.
//
// Records cross the library boundary; their layout is fixed, little-endian,
// with pointer fields 8 bytes wide and naturally aligned.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Error codes of Get_ErrCode.
enum : std::int32_t {
  kQefOk = 0,
  kQefErrTooSmall = -8001,      // a placement too small to give a resolution
  kQefErrFileNotFound = -8002,  // ERR_FILE_NOT_FOUND: no file, unreadable, not accepted
  kQefErrNotFound = -8003,      // page, image, stream or its length not found
  kQefErrNotPage = -8004,       // ERR_NOT_PAGE: no such page, or the revision walk failed
  kQefErrNoMemory = -8005,
  kQefErrNoText = -8007,        // no text object, or its length object is missing
};

// Filter codes of QefImageInfo and QefStream.
enum : std::int32_t {
  kQefFilterNone = 0,
  kQefFilterCcitt = 1,
  kQefFilterDct = 2,
  kQefFilterLzw = 3,
  kQefFilterFlate = 4,
  kQefFilterRunLength = 5,
};

struct QefPageInfo {
  std::int32_t image_count;
  std::int32_t width_centipoints;   // from /MediaBox, 1/100 point
  std::int32_t height_centipoints;
  std::int32_t reserved1;           // 0
  std::int32_t reserved2;           // 0
  const std::uint8_t* xref;         // the section's "xref" keyword; Objsift's own use
  double width_points;
  double height_points;
};

struct QefImageInfo {
  std::int32_t filter;              // kQefFilter*
  std::int32_t bits_per_pixel;      // 24, 8, 1, or 0 without /BitsPerComponent
  std::int32_t width;               // pixels
  std::int32_t height;
  std::int32_t display_width;       // a x 100 of the placing cm (1/100 point)
  std::int32_t display_height;      // d x 100
  std::int32_t left;                // e x 100
  std::int32_t bottom;              // f x 100
  std::int32_t x_resolution;        // dots per inch
  std::int32_t y_resolution;
  char name[260];                   // "/Im1", zero-terminated
  std::uint8_t red, green, blue, reserved;
  double a, d, e, f;
};

struct QefTextInfo {
  std::int32_t reserved;            // 0
  std::int32_t text_object;         // object number of the page's text stream
  std::uint8_t zero[56];
};

// A copy of a stream's bytes, in a block of its own mapped for the caller,
// who releases it with munmap(data, length).
struct QefStream {
  std::int32_t filter;              // kQefFilter*, 0 for a text stream
  std::int32_t length;
  std::uint8_t* data;
};

static_assert(offsetof(QefPageInfo, xref) == 24 && offsetof(QefPageInfo, width_points) == 32 &&
              sizeof(QefPageInfo) == 48);
static_assert(offsetof(QefImageInfo, name) == 40 && offsetof(QefImageInfo, red) == 300 &&
              offsetof(QefImageInfo, a) == 304 && sizeof(QefImageInfo) == 336);
static_assert(offsetof(QefTextInfo, text_object) == 4 && sizeof(QefTextInfo) == 64);
static_assert(offsetof(QefStream, length) == 4 && offsetof(QefStream, data) == 8 &&
              sizeof(QefStream) == 16);

// 0 when the file is set (or a file was set already: it stays), 1 on failure.
int SetQEF_DataFile(const char* path);
// The current file's path, or null (-8002) when none is set.
const char* GetQEF_DataFile();
int ClearQEF_File();
// The page count; -1 (-8002) without a file; on a failed walk the sections
// counted so far (-8004).
int Get_QEF_FileInfo();
// 1, or 0 with the error code.
int Get_QEF_PageInfo(int page, QefPageInfo* out);
int Get_QEF_ImageInfo(int page, int image, QefImageInfo* out);
int Get_QEF_Stream(int page, int image, QefStream* out);
int Get_QEF_TextInfo(int page, QefTextInfo* out);
int Get_QEF_TextStream(int page, QefStream* out);
int Get_QEF_CountryCode_CodePage(int reserved, int* country, int* code_page);
int Get_ErrCode();
}
