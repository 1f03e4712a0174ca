// The file input hands out exactly the file's bytes, then the bytes held in
// memory, however a read falls on the blocks it keeps, and forgets them when
// it is pointed at another file.
#include "folvex/cos/file/file_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/test_folder.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;

std::string Pattern(size_t n, unsigned seed) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return out;
}

fs::path Write(const char* name, const std::string& bytes) {
  const fs::path path = vd::test::TestFolder() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(PdfInputRead, SlicesMatchTheFileWhereverTheyFall) {
  const std::string bytes = Pattern(300'000, 1);
  PdfInput in;
  ASSERT_EQ(in.Open(Write("a.bin", bytes).string()), 0);
  const std::string memory = "1 0 obj\n<< >>\nendobj\n";
  const int64_t memoryAt = in.AppendInMemory(memory);
  ASSERT_EQ(memoryAt, 300'000);
  const std::string all = bytes + memory;
  struct Case {
    int64_t offset;
    size_t n;
  };
  const Case cases[] = {
      {0, 1024},          {65'536 - 10, 20},      {65'535, 1},         {131'072, 65'536},
      {1000, 200'000},    {299'990, 5},           {299'990, 50},       {300'000, 10},
      {300'005, 1000},    {0, 400'000},           {196'600, 1024},     {65'536 * 4, 1024},
  };
  // Twice: once from the disk, once from the blocks kept.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      const std::string expected = all.substr(static_cast<size_t>(c.offset), c.n);
      EXPECT_EQ(in.Slice(c.offset, c.n), expected) << "pass " << pass << " at " << c.offset << " n " << c.n;
    }
  }
  EXPECT_EQ(in.Slice(static_cast<int64_t>(all.size()), 10), "");
  EXPECT_EQ(in.Slice(-1, 10), "");
}

TEST(PdfInputRead, AnotherFileIsReadAfresh) {
  const std::string first = Pattern(100'000, 2), second = Pattern(90'000, 3);
  PdfInput in;
  ASSERT_EQ(in.Open(Write("first.bin", first).string()), 0);
  ASSERT_EQ(in.Slice(500, 100), first.substr(500, 100));
  ASSERT_EQ(in.Open(Write("second.bin", second).string()), 0);
  EXPECT_EQ(in.Slice(500, 100), second.substr(500, 100));
  EXPECT_EQ(in.Slice(89'990, 100), second.substr(89'990));
}

}  // namespace
}  // namespace folvex
