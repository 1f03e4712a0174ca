// Painting a kit page with display settings into a 32-bit surface, and
// copying a rectangle of a page into a caller's buffer.
//
// Display settings read here (pixm.h): TAG_SCALE_X and TAG_SCALE_Y (zoom),
// TAG_ORIENTATION (1-4: 0, 90, 180, 270 degrees clockwise), TAG_XPOSITION
// and TAG_YPOSITION (the page point, in turned-page pixels, shown at the
// destination's top-left corner), TAG_CONTRAST and TAG_BRIGHTNESS,
// TAG_RENDER_BILEVEL, TAG_RENDER_CONTONE and TAG_BACKGROUND.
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

// A zoom ratio for TAG_SCALE_X: numerator / denominator (percent: n, 100).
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
