// Painting a kit page with display settings into a 32-bit surface, and
// copying a rectangle of a page into a caller's buffer.
//
// Display settings read here: 4096 zoom (1 = fit, else a ratio made by
// PixmRatio), 4097 fit mode (0 whole page, 1 width, 2 height, 3 actual size),
// 274 orientation (1-4: 0, 90, 180, 270 degrees clockwise), 286/287 origin
// (the page point, in turned-page pixels, shown at the destination's
// top-left corner), 1281/1282 contrast/brightness (1..255, 128 neutral),
// 4098 render option (4: 1-bit pages shrink to grey), 4100 (80: smooth
// shrinking of grey and colour), 4148 background (0x00RRGGBB).
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagingkit/pixm.h"

// A surface the caller owns: rows of 32-bit pixels 0xAARRGGBB in host order
// (the layout of QImage::Format_RGB32/ARGB32 and of cairo's ARGB32).
typedef struct PixSurface {
  uint32_t* pixels;
  int32_t width;
  int32_t height;
  int32_t stride;  // bytes per row
} PixSurface;

typedef struct PixRect {
  int32_t left, top, right, bottom;  // right and bottom exclusive
} PixRect;

enum : uint32_t {
  PIXM_PAINT_RECT = 2,      // paint the part of the page that falls in the clip rectangle
  PIXM_PAINT_PRINT = 5,     // banded printing: goes through the print job (pixm_print.h)
  PIXM_PAINT_WINDOW = 7,    // paint the whole destination at the zoom
  PIXM_PAINT_MEASURE = 13,  // paint nothing; the result is the effective zoom in percent
};

// A zoom ratio for tag 4096: numerator / denominator (percent: n, 100).
// Mode 1 is the only mode. 0 for values that do not fit.
intptr_t PixmRatio(int32_t numerator, int32_t denominator, int32_t mode);

// Paints `page` as `settings` show it into `dest` of the surface, limited to
// `clip` (null: all of dest). Returns PIX_OK, or for PIXM_PAINT_MEASURE the
// effective zoom in percent (at least 1). `buffer`, `rop` and `callback` are
// accepted for the old call's shape and not used.
pix_status PixmRectPaint(PixSurface* surface, PIXM_PAGE page, PIXM_SETTINGS settings, int32_t index,
                         const PixRect* dest, const PixRect* clip, void* buffer, size_t buffer_size,
                         uint32_t option, uint32_t rop, void* callback);

// Pixel formats of PixmRectToBuffer.
enum : uint32_t {
  PIXM_FORMAT_BILEVEL = 0,          // 1 bit, 1 = black
  PIXM_FORMAT_GREY8 = 0x7000000,    // 8-bit grey, 0 = black
  PIXM_FORMAT_BGR24 = 0x7300000,    // 24-bit, blue-green-red
};

// Copies `rect` of the page as `settings` turn it (origin 286/287 added) into
// `buffer`: rows of |stride| bytes; a negative stride stores the rows
// bottom-up (the first row of the rectangle last). `size` bytes must hold
// every row.
pix_status PixmRectToBuffer(PIXM_PAGE page, PIXM_SETTINGS settings, const PixRect* rect, void* buffer,
                            int64_t stride, size_t size, uint32_t format);
