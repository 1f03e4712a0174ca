// Reads the marker segments of a baseline JPEG stream up to its first scan:
// the frame size, the JFIF density, and where its quantisation and Huffman
// tables and its entropy-coded data begin. The TIFF wrapper points its
// old-style JPEG fields at these places, so they are taken from the stream
// itself rather than assumed.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vd::zelfpack {

struct JpegLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int components = 0;  // 1 or 3

  bool has_jfif = false;
  int density_unit = 0;  // JFIF units: 0 aspect only, 1 per inch, 2 per cm
  std::uint16_t x_density = 0;
  std::uint16_t y_density = 0;

  // Offset of the first entropy-coded byte: the length of the header.
  std::size_t header_length = 0;

  // Per table number (0-3): offset of the 64 quantisation values, and of the
  // 16 code counts of the DC and AC Huffman tables; 0 when absent.
  std::array<std::uint32_t, 4> quant_offset{};
  std::array<std::uint32_t, 4> dc_offset{};
  std::array<std::uint32_t, 4> ac_offset{};

  // Per component of the frame: its quantisation table (frame header) and
  // DC / AC tables (scan header).
  std::array<int, 3> component_quant{};
  // Per component: horizontal sampling factor (high 4 bits) and vertical
  // (low 4 bits), as the frame header gives them.
  std::array<std::uint8_t, 3> component_sampling{};
  std::array<int, 3> component_dc{};
  std::array<int, 3> component_ac{};

  // Dots per inch from the JFIF density (dots per cm converted; 72 without
  // a density or with an aspect ratio only).
  std::uint32_t DotsPerInch() const;
};

// Parses a baseline (or extended sequential, 8-bit, Huffman) JPEG stream with
// 1 or 3 components whose first scan holds all of them. False for anything
// else, a truncated stream, or a table a component needs that is missing.
bool ParseJpegLayout(std::span<const std::uint8_t> data, JpegLayout& out);

// Gives a JPEG stream's JFIF header the density `dpi` (dots per inch) when
// its X density is another. Only a JFIF APP0 segment among the segments
// before the first scan is changed, never picture data; a stream without
// one, or one that ends early, is left as it is.
void SetJfifDensity(std::span<std::uint8_t> data, std::int32_t dpi);

}  // namespace vd::zelfpack
