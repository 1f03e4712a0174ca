// Qnum: reads the characters (mainly numerals) in an area of a caller's
// 1-bit page image and writes the lines and characters found, each with
// eight candidate codes and scores, into the caller's result buffer. All
// state is process-wide: one call at a time per process.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Records that carried 32-bit pointers keep their fields and order; the
// pointer is 8 bytes wide and naturally aligned.
struct QnumImage {
  const std::uint8_t* pixels;  // first row; rows top to bottom, MSB leftmost, 1 = ink
  std::int32_t bytes_per_row;
  std::int32_t width;  // at most 8 x bytes_per_row
  std::int32_t height;
  std::int32_t resolution;  // dots per inch
};
static_assert(sizeof(QnumImage) == 24);
static_assert(offsetof(QnumImage, bytes_per_row) == 8);

struct QnumArea {
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
};
static_assert(sizeof(QnumArea) == 16);

// Each recognition writes at buffer + used and adds what it wrote to used,
// so the results of several calls can follow each other in one buffer.
struct QnumResult {
  std::uint8_t* buffer;
  std::int32_t used;
  std::int32_t size;
};
static_assert(sizeof(QnumResult) == 16);
static_assert(offsetof(QnumResult, used) == 8);

// Called once for every line that stays, with the line's rectangle.
typedef void (*QnumLineCallback)(std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height);

int qnum_init(const QnumImage* image);
int qnum_term();
int qnum_dic_init_base(std::int32_t count);
int qnum_dic_term(std::int32_t count);
// Reads the dictionary file at `path` into dictionary `id` (1..count).
int qnum_dic_read_base(std::int32_t id, const char* path);
int qnum_dic_num(std::int32_t id);
// The code of entry `index` (0-based) of dictionary `id`; 0 when out of range.
int qnum_dic_code(std::int32_t id, std::int32_t index);
int qnum_recognition(const QnumArea* area, QnumResult* result, std::int32_t mode,
                     std::int32_t options, QnumLineCallback callback, std::int32_t dictionary);
int qnum_recognition_frame(const QnumArea* area, QnumResult* result, std::int32_t mode,
                           std::int32_t options, std::int32_t frames, std::int32_t per_frame,
                           QnumLineCallback callback, std::int32_t dictionary);
}
