// Pagelift: renders the pages of the suite's own PDF files into bitmaps
// without the PDF library, through Objsift. A page is a stack of image
// layers (JPEG backgrounds, bilevel ink) composed at one resolution and
// depth. One file at a time, process-wide, one thread at a time.
#pragma once

#include <cstdint>

extern "C" {

enum : std::int32_t {
  kPageliftHandle = 123456,        // the one handle of the open file
  kPageliftBadHandle = 10003,      // not the open file's handle
  kPageliftNoHandle = 10004,       // the handle is 0
  kPageliftBadPage = 10005,        // above the page count
  kPageliftNotDescribed = 10008,   // the page was not described by GetPDF_PageInfo
  kPageliftNoMemory = -8005,
  kPageliftFailed = -1,
};

// The page information GetPDF_PageInfo fills, in order.
struct PageliftPageInfo {
  std::int32_t resolution;     // dots per inch
  std::int32_t width;          // pixels
  std::int32_t height;
  std::int32_t bits_per_pixel; // 1, 8 or 24
  std::int32_t bytes_per_row;  // a multiple of 4
  std::int32_t image_bytes;    // bytes_per_row x height
};
static_assert(sizeof(PageliftPageInfo) == 24);

// The handle, or 0 when a file is open already or the file is refused.
int OpenPDF(const char* path);
// The page count; 0 for a wrong handle or an unreadable file.
int GetPDF_PageNumber(int handle);
// 0 with `out` filled, else a code above.
int GetPDF_PageInfo(int handle, int page, PageliftPageInfo* out);
// Fills `buffer` (image_bytes of the page just described) with the page:
// rows top-down; 1 bit (1 black, leftmost pixel in the high bit), 8-bit
// grey (0 black) or 24-bit blue-green-red. 0, else a code above.
int GetPDF_Image(int handle, int page, std::uint8_t* buffer);
int ClosePDF(int handle);
}
