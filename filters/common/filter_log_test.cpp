/*
 * Runs the filter log on real files with a fixed clock and a switch given by the test. Each test
 * works in a folder of its own, so what it finds there, or does not find, comes from its own
 * FilterLog.
 */
#include "filters/common/filter_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vd::filters {
namespace {

namespace fs = std::filesystem;

// Needs XDG_RUNTIME_DIR to be set. The folder is emptied first, since files of an earlier run
// would break the checks for absent files and for sizes.
fs::path Folder(const char* name) {
  fs::path dir = fs::path(std::getenv("XDG_RUNTIME_DIR")) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Static because FilterLog keeps a reference to its clock and not a copy.
const platform::FixedClock& Clock() {
  static const platform::FixedClock clock(platform::LocalTime{2026, 12, 17, 9, 8, 7, 6});
  return clock;
}

TEST(FilterLogTest, SwitchOffTouchesNoFile) {
  const fs::path dir = Folder("log-off");
  int reads = 0;
  FilterLog log({"ZelFPack", 2048, [&] { ++reads; return false; }, dir}, Clock());
  log.Line("CZelFPack::OnDrvLoaded() Start");
  log.Format("total %d data bytes", 5);
  EXPECT_EQ(reads, 1) << "the switch is read once and kept";
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST(FilterLogTest, LinesCarryThePrefixAndAreCutToTheBuffer) {
  const fs::path dir = Folder("log-on");
  FilterLog log({"ZelFPack", 16, [] { return true; }, dir}, Clock());
  // Longer than the 16 byte buffer, yet expected whole below: Line does not go through the buffer,
  // only Format does.
  log.Line("CZelFPack::OnDrvLoaded() Start");
  log.Format("   width %d and more text", 2544);
  log.Line(static_cast<const char*>(nullptr));
  const std::string text = ReadText(dir / "ZelFPack.log");
  const std::string prefix = "2026/12/17-09:08:07.006-";
  ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
  EXPECT_NE(text.find("  CZelFPack::OnDrvLoaded() Start\r\n"), std::string::npos);
  // Three spaces, "width ", "2544" and " a" make 3 + 6 + 4 + 2 = 15 bytes. The two further spaces
  // in front belong to the log's prefix.
  EXPECT_NE(text.find("     width 2544 a\r\n"), std::string::npos) << "15 bytes and the terminator";
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n") << "a null text writes only the line end";
}

TEST(FilterLogTest, RotatesPastHalfAMegabyte) {
  const fs::path dir = Folder("log-rotate");
  FilterLog log({"ZelFPack", 2048, [] { return true; }, dir}, Clock());
  // At 1000 bytes and more a line, the loop below needs fewer than 530 lines to pass 524288 bytes.
  const std::string big(1000, 'x');
  while (!fs::exists(dir / "ZelFPack0.log")) log.Line(big);
  EXPECT_FALSE(fs::exists(dir / "ZelFPack.log")) << "the next line starts a new current file";
  // The line that crosses the limit stays in the older file, which is why that file is larger than
  // the limit.
  EXPECT_GT(fs::file_size(dir / "ZelFPack0.log"), 524288u);
  log.Line("after");
  EXPECT_LT(fs::file_size(dir / "ZelFPack.log"), 100u);
}

}  // namespace
}  // namespace vd::filters
