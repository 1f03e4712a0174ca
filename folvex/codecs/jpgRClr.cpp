// Upsampling and colour output. A decoded MCU row lies in one sample plane
// per component; each output row takes every component's samples at
// (x × h / Hmax, y × v / Vmax), which is nearest-neighbour replication, then a
// row writer stores the pixels in the caller's byte order.
#include "folvex/codecs/jpgRClr.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "folvex/codecs/tarn_cpu.h"

namespace folvex::jpg {
namespace {

// Rounds a product with a 14-bit factor: T(127, 29033) is 3695383 >> 14, which is 225. The shift
// rounds negative values downwards, and the vector writers use an arithmetic shift to match.
constexpr int32_t T(int32_t s, int32_t k) { return (s * k + 8192) >> 14; }

struct YccTables {
  int32_t cbBlue[256], cbGreen[256], crGreen[256], crRed[256];
  // Blue sums span -227 to 480, and red and green stay inside that, so every index falls within
  // the table.
  uint8_t clamp[1280];  // index v + 512 for v in -512..767
  YccTables() {
    for (int i = 0; i < 256; ++i) {
      // The index is the raw chroma byte; its bias of 128 is removed here, once, instead of for
      // each pixel.
      cbBlue[i] = T(i - 128, 29033);
      cbGreen[i] = T(i - 128, -5638);
      crGreen[i] = T(i - 128, -11700);
      crRed[i] = T(i - 128, 22970);
    }
    for (int i = 0; i < 1280; ++i) clamp[i] = static_cast<uint8_t>(std::clamp(i - 512, 0, 255));
  }
};
// Filled during static initialisation, so static constructors in other files must not depend on
// it.
const YccTables kYcc;

void WriteGray(const uint8_t* const* c, int width, uint8_t* out) { std::memcpy(out, c[0], static_cast<size_t>(width)); }

void WritePair(const uint8_t* const* c, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    out[2 * x] = c[0][x];
    out[2 * x + 1] = c[1][x];
  }
}

void WriteTriple(const uint8_t* const* c, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    out[3 * x] = c[0][x];
    out[3 * x + 1] = c[1][x];
    out[3 * x + 2] = c[2][x];
  }
}

// Frames stored as red, green, blue leave here as blue, green, red, the same byte order the YCbCr
// writers produce.
void WriteTripleSwap(const uint8_t* const* c, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    out[3 * x] = c[2][x];
    out[3 * x + 1] = c[1][x];
    out[3 * x + 2] = c[0][x];
  }
}

void WriteQuad(const uint8_t* const* c, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    out[4 * x] = c[0][x];
    out[4 * x + 1] = c[1][x];
    out[4 * x + 2] = c[2][x];
    out[4 * x + 3] = c[3][x];
  }
}

}  // namespace

void WriteRowYcc(const uint8_t* const* c, int width, uint8_t* out) {
  // Points at the entry for 0, so negative sums are valid offsets: -227 reads clamp[285].
  const uint8_t* clamp = kYcc.clamp + 512;
  for (int x = 0; x < width; ++x) {
    const int y = c[0][x], cb = c[1][x], cr = c[2][x];
    out[3 * x] = clamp[y + kYcc.cbBlue[cb]];
    // The two green terms are rounded separately and then added; the vector forms do the same,
    // which keeps their bytes equal.
    out[3 * x + 1] = clamp[y + kYcc.cbGreen[cb] + kYcc.crGreen[cr]];
    out[3 * x + 2] = clamp[y + kYcc.crRed[cr]];
  }
}

// from is a position in the whole row: rows and out still point at pixel 0, unlike the advanced
// pointers the full-resolution writers pass for their remainder.
void WriteRowYccH2Tail(const uint8_t* const* c, int from, int width, uint8_t* out) {
  const uint8_t* clamp = kYcc.clamp + 512;
  for (int x = from; x < width; ++x) {
    // Pixels 6 and 7 both read chroma sample 3.
    const int y = c[0][x], cb = c[1][x >> 1], cr = c[2][x >> 1];
    out[3 * x] = clamp[y + kYcc.cbBlue[cb]];
    out[3 * x + 1] = clamp[y + kYcc.cbGreen[cb] + kYcc.crGreen[cr]];
    out[3 * x + 2] = clamp[y + kYcc.crRed[cr]];
  }
}

void WriteRowYccH2(const uint8_t* const* c, int width, uint8_t* out) { WriteRowYccH2Tail(c, 0, width, out); }

RowWriter ChooseYccH2Writer(uint32_t cpuWord) {
#if defined(__x86_64__)
  if (cpuWord & TARN_CPU_AVX2) return WriteRowYccH2Avx2;
#else
  (void)cpuWord;
#endif
  return WriteRowYccH2;
}

RowWriter ChooseYccWriter(uint32_t cpuWord) {
#if defined(__x86_64__)
  // The widest form is tested first, since a processor with AVX2 reports SSE2 as well.
  if (cpuWord & TARN_CPU_AVX2) return WriteRowYccAvx2;
  if (cpuWord & TARN_CPU_SSE2) return WriteRowYccSse2;
#else
  (void)cpuWord;
#endif
  return WriteRowYcc;
}

// kFlagRawOutput matters only for three components; the other counts are never converted. ReadSof
// admits 1 to 4 components, so the default case means four.
RowWriter ChooseWriter(const TarnJpegHandle& h, bool reduced) {
  const bool raw = h.flags & kFlagRawOutput;
  switch (h.components) {
    case 1: return WriteGray;
    case 2: return WritePair;
    case 3:
      if (raw) return WriteTriple;
      if (!(h.flags & kFlagYcc)) return WriteTripleSwap;
      return reduced ? WriteRowYcc : ChooseYccWriter(TarnJpegCpuFeatures());
    default: return WriteQuad;
  }
}

// Sizes each plane for one MCU row, rounded up to whole MCUs, and must run before WriteMcuRow. A
// frame 17 pixels wide with hmax 2 has two MCUs per row, so at block size 8 a component with h 2
// gets a stride of 32 and one with h 1 gets 16.
TarnResult PrepareOutput(TarnJpegHandle& h, int blockSize) {
  try {
    const size_t outWidth = static_cast<size_t>(h.mcusPerRow) * h.hmax * blockSize;
    for (int i = 0; i < h.components; ++i) {
      const Component& c = h.comp[i];
      h.planeStride[i] = static_cast<size_t>(h.mcusPerRow) * c.h * blockSize;
      // 128 is also what an all-zero block decodes to, so samples that are never written read as
      // mid-level.
      h.planes[i].assign(h.planeStride[i] * c.v * blockSize, 128);
      if (c.h < h.hmax) h.expanded[i].assign(outWidth, 0);
    }
  } catch (const std::bad_alloc&) {
    return kTarnNoMemory;
  }
  return kTarnOk;
}

// rows and pixels are the visible part of this MCU row and must not exceed what PrepareOutput
// allocated; the padding beyond them is never copied out.
void WriteMcuRow(TarnJpegHandle& h, const TarnJpegImage& image, int blockSize, int rows, int pixels) {
  if (pixels <= 0) return;
  const RowWriter writer = ChooseWriter(h, blockSize != 8);
  const uint8_t* src[4] = {};
  // Colour at half the horizontal resolution goes straight to the fused
  // writer, without widening the Cb and Cr rows first.
  const bool fusedH2 = blockSize == 8 && h.components == 3 && (h.flags & kFlagYcc) && !(h.flags & kFlagRawOutput) &&
                       h.hmax == 2 && h.comp[0].h == 2 && h.comp[1].h == 1 && h.comp[2].h == 1;
  if (fusedH2) {
    static const RowWriter h2 = ChooseYccH2Writer(TarnJpegCpuFeatures());
    for (int y = 0; y < rows; ++y) {
      for (int i = 0; i < 3; ++i)
        src[i] = h.planes[i].data() + h.planeStride[i] * static_cast<size_t>(y * h.comp[i].v / h.vmax);
      h2(src, pixels, image.data + static_cast<ptrdiff_t>(y) * image.stride);
    }
    return;
  }
  for (int y = 0; y < rows; ++y) {
    for (int i = 0; i < h.components; ++i) {
      const Component& c = h.comp[i];
      const uint8_t* row = h.planes[i].data() + h.planeStride[i] * static_cast<size_t>(y * c.v / h.vmax);
      if (c.h < h.hmax) {
        uint8_t* e = h.expanded[i].data();
        // Halving the index is enough because ReadSof admits only factors 1 and 2, so a component
        // below hmax has exactly half the width.
        for (int x = 0; x < pixels; ++x) e[x] = row[x >> 1];
        row = e;
      }
      src[i] = row;
    }
    writer(src, pixels, image.data + static_cast<ptrdiff_t>(y) * image.stride);
  }
}

}  // namespace folvex::jpg
