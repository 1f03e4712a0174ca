// The libjpeg wrapper: streams come out as libjpeg's own memory destination
// writes them, and every failure, at any step, is a false Run that leaves
// nothing behind (the sanitizers see leaks and double frees).
#include "platform/jpeg/libjpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace vd::platform {
namespace {

// Pixels lie row after row without padding, components side by side, so a row takes width *
// components bytes.
struct Picture {
  int width, height, components;
  std::vector<std::uint8_t> pixels;
};

// Noise over a gradient: large enough a stream to outgrow any first buffer.
Picture Noise(int width, int height, int components) {
  Picture p{width, height, components, {}};
  p.pixels.resize(static_cast<std::size_t>(width) * height * components);
  std::mt19937 rng(7);
  // The gradient climbs by one every seven bytes, the noise adds 0 to 63, and the sum wraps at
  // 256: at i = 1750 the gradient is 250, and noise of 10 gives 260, stored as 4. The fixed seed
  // makes each run code the same pixels.
  for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<std::uint8_t>((i / 7 + rng() % 64) & 0xFF);
  return p;
}

void Describe(jpeg_compress_struct& c, const Picture& p, int quality) {
  c.image_width = static_cast<JDIMENSION>(p.width);
  c.image_height = static_cast<JDIMENSION>(p.height);
  c.input_components = p.components;
  // The colour space has to be set before jpeg_set_defaults, which derives the stream's own colour
  // space and sampling from it. The quality comes after, since the defaults include quantization
  // tables that would overwrite it.
  c.in_color_space = p.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
}

void WriteLines(jpeg_compress_struct& c, const Picture& p) {
  const std::size_t stride = static_cast<std::size_t>(p.width) * p.components;
  // libjpeg advances next_scanline itself, so the loop starts from whatever line the object has
  // reached and can also finish a picture that is partly written.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(p.pixels.data() + stride * c.next_scanline);
    jpeg_write_scanlines(&c, &row, 1);
  }
}

std::vector<std::uint8_t> EncodeWrapped(const Picture& p, int quality) {
  JpegCompressor coder;
  const bool ok = coder.Run([&](jpeg_compress_struct& c) {
    // This belongs inside Run, not before it: the first Run creates the libjpeg object, and
    // creation clears the struct, which would drop a destination set earlier.
    coder.WriteToMemory();
    Describe(c, p, quality);
    jpeg_start_compress(&c, TRUE);
    WriteLines(c, p);
    jpeg_finish_compress(&c);
  });
  EXPECT_TRUE(ok);
  return coder.TakeOutput();
}

// libjpeg alone, with its own memory destination and default error manager.
std::vector<std::uint8_t> EncodePlain(const Picture& p, int quality) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error manager goes in before creation, because jpeg_create_compress can already report an
  // error through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // A null buffer and a size of 0 make jpeg_mem_dest allocate its own. It comes from malloc and is
  // not released by jpeg_destroy_compress, so it can be copied after that call and has to be freed
  // here.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  Describe(c, p, quality);
  jpeg_start_compress(&c, TRUE);
  WriteLines(c, p);
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

struct Decoded {
  bool ok = false;
  long warnings = 0;
  std::vector<std::uint8_t> pixels;
};

Decoded Decode(std::span<const std::uint8_t> bytes, JpegWarnings mode) {
  Decoded d;
  JpegDecompressor decoder(mode);
  d.ok = decoder.Run([&](jpeg_decompress_struct& info) {
    decoder.ReadFrom(bytes);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * info.output_components;
    // The output size is settled by jpeg_start_decompress. Sizing the vector before the first read
    // means that an error jump out of jpeg_read_scanlines cuts no vector operation short.
    d.pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = d.pixels.data() + stride * info.output_scanline;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  });
  // The count is read after Run because it lives in the decoder's error manager, which is still
  // there when the Run has failed.
  d.warnings = decoder.warnings();
  return d;
}

TEST(LibjpegTest, StreamsAreTheBytesLibjpegsOwnMemoryDestinationWrites) {
  // 33x17 and 1x1 do not fill whole 8x8 blocks, so the padding at the edges is compared as well.
  for (const Picture& p : {Noise(640, 480, 3), Noise(33, 17, 1), Noise(1, 1, 3)}) {
    for (const int quality : {10, 75, 100}) {
      const auto wrapped = EncodeWrapped(p, quality);
      EXPECT_EQ(wrapped, EncodePlain(p, quality)) << p.width << "x" << p.height << " q" << quality;
      const Decoded back = Decode(wrapped, JpegWarnings::kStop);
      EXPECT_TRUE(back.ok);
      // JPEG loses detail, so the decoded pixels are compared by number and not by value.
      EXPECT_EQ(back.pixels.size(), p.pixels.size());
    }
  }
}

TEST(LibjpegTest, DamagedStreamsFailOrAreCountedAsTheCallerAsks) {
  const auto good = EncodeWrapped(Noise(200, 120, 3), 80);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool ok_counting;   // Run's result when warnings are counted
    bool warned;        // and whether any were
  } cases[] = {
      {"whole stream", good, true, false},
      {"no bytes", {}, false, false},
      {"not a JPEG stream", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, false, false},
      {"cut inside the header", {good.begin(), good.begin() + 40}, false, true},
      {"cut inside the scan", {good.begin(), good.begin() + static_cast<long>(good.size() / 2)}, true, true},
      {"a marker inside the scan", [&] {
         auto b = good;
         // 0xFF 0xD3 is a restart marker. Coded data follows each 0xFF of its own with a zero
         // byte, so the decoder takes this pair for a marker that has come too early, warns, and
         // fills in what is missing.
         b.insert(b.begin() + static_cast<long>(b.size() / 2), {0xFF, 0xD3});
         return b;
       }(), true, true},
  };
  for (const Case& c : cases) {
    const Decoded counting = Decode(c.bytes, JpegWarnings::kCount);
    EXPECT_EQ(counting.ok, c.ok_counting) << c.what;
    EXPECT_EQ(counting.warnings > 0, c.warned) << c.what;
    const Decoded stopping = Decode(c.bytes, JpegWarnings::kStop);
    // Stopping succeeds only where counting succeeds without a warning. For the stream cut inside
    // the scan that is true && !true, so false is expected.
    EXPECT_EQ(stopping.ok, c.ok_counting && !c.warned) << c.what;
  }
}

TEST(LibjpegTest, AFatalErrorAtAnyStepOfCodingIsAFalseRunThatLeavesNothing) {
  const Picture p = Noise(640, 480, 3);
  enum Step { kBeforeStart, kHalfWritten, kAfterFinish };
  for (const Step step : {kBeforeStart, kHalfWritten, kAfterFinish}) {
    JpegCompressor coder;
    const bool ok = coder.Run([&](jpeg_compress_struct& c) {
      coder.WriteToMemory();
      Describe(c, p, 90);
      if (step == kBeforeStart) WriteLines(c, p);  // lines before the start: a state error
      jpeg_start_compress(&c, TRUE);
      const std::size_t stride = static_cast<std::size_t>(p.width) * p.components;
      while (c.next_scanline < c.image_height / 2) {
        JSAMPROW row = const_cast<JSAMPROW>(p.pixels.data() + stride * c.next_scanline);
        jpeg_write_scanlines(&c, &row, 1);
      }
      if (step == kHalfWritten) jpeg_start_compress(&c, TRUE);  // a second start mid-image
      WriteLines(c, p);
      jpeg_finish_compress(&c);
      // The first finish returns the object to its idle state, so the second is a state error, and
      // the Run is false although a whole stream was written.
      if (step == kAfterFinish) jpeg_finish_compress(&c);  // finishing twice
    });
    EXPECT_FALSE(ok) << step;
  }
}

}  // namespace
}  // namespace vd::platform
