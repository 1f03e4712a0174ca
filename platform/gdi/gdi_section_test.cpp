// DIB sections on a file: the bits are the file's bytes at the offset given,
// so drawing through the DC is in the file; sections that cannot hold the
// image, or offsets that are no whole DWORD, make no bitmap.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/unique_fd.h"
#include "testing/test_folder.h"

namespace vd::gdi {
namespace {

using vd::platform::UniqueFd;

// A memfd of `size` bytes, each `fill`.
UniqueFd Section(size_t size, uint8_t fill = 0xAB) {
  UniqueFd fd(::memfd_create("dib-section-test", MFD_CLOEXEC));
  const std::vector<uint8_t> bytes(size, fill);
  if (!fd || ::pwrite(fd.Get(), bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return {};
  return fd;
}

std::vector<uint8_t> FileBytes(int fd, size_t size) {
  std::vector<uint8_t> bytes(size);
  const ssize_t read = ::pread(fd, bytes.data(), size, 0);
  bytes.resize(read < 0 ? 0 : static_cast<size_t>(read));
  return bytes;
}

BITMAPINFO Info24(int32_t width, int32_t height) {
  BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  return info;
}

// 5 x 3 pixels of 24 bits: rows of 16 bytes (15 padded to 4).
constexpr int32_t kWidth = 5, kHeight = 3;
constexpr size_t kRow = 16, kImage = kRow * kHeight;

// A 1-bit section's runs filled black into white and white into black:
// within one byte, from a byte's middle across whole bytes to another's,
// on byte edges; only the run's bits change, read bit by bit.
TEST(GdiSection, OneBitRunsChangeTheirOwnBitsAlone) {
  constexpr int32_t kW = 45;
  const int runs[][2] = {{0, 1}, {3, 5}, {7, 8}, {8, 16}, {5, 13}, {2, 30}, {0, 45}, {9, 44}, {16, 24}, {39, 45}};
  for (const bool black : {true, false}) {
    for (const auto& run : runs) {
      SCOPED_TRACE(std::to_string(run[0]) + "-" + std::to_string(run[1]) + (black ? " black" : " white"));
      BITMAPINFO info{};
      info.bmiHeader.biWidth = kW;
      info.bmiHeader.biHeight = -1;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 1;
      info.bmiColors[1] = {0xFF, 0xFF, 0xFF, 0};
      void* bits = nullptr;
      const HDC mem = CreateCompatibleDC(kNoHandle);
      const HBITMAP dib = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, kNoHandle, 0);
      ASSERT_NE(bits, nullptr);
      auto* row = static_cast<uint8_t*>(bits);
      std::memset(row, black ? 0xFF : 0x00, 8);  // the other colour everywhere
      const HGDIOBJ old = SelectObject(mem, dib);
      const RECT r{run[0], 0, run[1], 1};
      FillRect(mem, &r, GetStockObject(black ? BLACK_BRUSH : WHITE_BRUSH));
      for (int x = 0; x < kW; ++x) {
        const bool set = (row[x / 8] >> (7 - x % 8) & 1) != 0;  // 1: white
        const bool inRun = x >= run[0] && x < run[1];
        EXPECT_EQ(set, inRun ? !black : black) << x;
      }
      SelectObject(mem, old);
      DeleteObject(dib);
      DeleteDC(mem);
    }
  }
}

TEST(GdiSection, DrawingIntoASectionIsInTheFileAtItsOffset) {
  // Offsets inside the first page and past it, to both sides of a page.
  for (const uint32_t offset : {0u, 12u, 4096u, 4100u}) {
    SCOPED_TRACE(offset);
    const size_t size = offset + kImage + 8;
    const UniqueFd fd = Section(size);
    ASSERT_TRUE(fd);
    const BITMAPINFO info = Info24(kWidth, kHeight);  // bottom-up
    void* bits = nullptr;
    const HDC mem = CreateCompatibleDC(kNoHandle);
    const HBITMAP dib = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, static_cast<HANDLE32>(fd.Get()), offset);
    ASSERT_NE(dib, kNoHandle);
    ASSERT_NE(bits, nullptr);
    const HGDIOBJ old = SelectObject(mem, dib);
    const RECT all{0, 0, kWidth, kHeight};
    const HBRUSH blue = CreateSolidBrush(RGB(0x10, 0x20, 0xF0));
    FillRect(mem, &all, blue);
    SetPixel(mem, 0, 0, RGB(1, 2, 3));  // the top row: stored last
    std::vector<uint8_t> bytes = FileBytes(fd.Get(), size);
    ASSERT_EQ(bytes.size(), size);
    // Outside the image the file is as it was.
    for (size_t i = 0; i < offset; ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
    for (size_t i = offset + kImage; i < size; ++i) ASSERT_EQ(bytes[i], 0xAB) << i;
    const uint8_t* image = bytes.data() + offset;
    EXPECT_EQ(image[0], 0xF0);  // blue, green, red
    EXPECT_EQ(image[1], 0x20);
    EXPECT_EQ(image[2], 0x10);
    const uint8_t* topLeft = image + 2 * kRow;
    EXPECT_EQ(topLeft[0], 3);
    EXPECT_EQ(topLeft[1], 2);
    EXPECT_EQ(topLeft[2], 1);
    // What the caller writes through the bits is what the DC reads.
    static_cast<uint8_t*>(bits)[kRow + 3] = 0x55;
    EXPECT_EQ(GetPixel(mem, 1, 1), RGB(0x10, 0x20, 0x55));
    SelectObject(mem, old);
    DeleteObject(blue);
    DeleteObject(dib);
    DeleteDC(mem);
    // The drawing stays in the file after the bitmap is gone.
    EXPECT_EQ(FileBytes(fd.Get(), size)[offset], 0xF0);
  }
}

TEST(GdiSection, SectionsThatCannotHoldTheImageAreRefused) {
  const std::string path = vd::test::TestPath("section").string();
  const UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_TRUE(file);
  const std::vector<uint8_t> image(kImage + 4, 0xAB);
  ASSERT_EQ(::pwrite(file.Get(), image.data(), image.size(), 0), static_cast<ssize_t>(image.size()));
  const UniqueFd readOnly(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const UniqueFd tooSmall = Section(kImage - 1);
  const UniqueFd justShort = Section(8 + kImage - 1);
  const UniqueFd fits = Section(kImage);
  struct Row {
    const char* what;
    int fd;
    uint32_t offset;
  };
  for (const Row& row : {Row{"a file one byte short of the image", tooSmall.Get(), 0},
                         Row{"the image past the end at the offset", justShort.Get(), 8},
                         Row{"an offset that is no whole DWORD", fits.Get(), 2},
                         Row{"an offset past the end of the file", fits.Get(), 1u << 20},
                         Row{"a file open for reading only", readOnly.Get(), 0},
                         Row{"no open descriptor", 1 << 20, 0}}) {
    const BITMAPINFO info = Info24(kWidth, kHeight);
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(kNoHandle, &info, DIB_RGB_COLORS, &bits, static_cast<HANDLE32>(row.fd), row.offset),
              kNoHandle)
        << row.what;
    EXPECT_EQ(bits, nullptr) << row.what;
  }
  // Nothing of the refused requests reached the files.
  EXPECT_EQ(FileBytes(fits.Get(), kImage), std::vector<uint8_t>(kImage, 0xAB));
  EXPECT_EQ(FileBytes(readOnly.Get(), image.size()), image);
  // Without a section an offset means nothing and is refused.
  const BITMAPINFO info = Info24(kWidth, kHeight);
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(kNoHandle, &info, DIB_RGB_COLORS, &bits, kNoHandle, 4), kNoHandle);
}

}  // namespace
}  // namespace vd::gdi
