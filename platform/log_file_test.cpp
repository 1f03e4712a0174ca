/*
 * Checks the log's prefix format and its behaviour on real files. Each fixture test works in its
 * own folder, named after the test, with a fixed clock, so the expected prefix can be built with
 * FormatLogPrefix and whole files compared byte for byte. The cases cover appending, rotation, a
 * symbolic link in the log's place and an absent folder.
 */
#include "platform/log_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "testing/files.h"

namespace vd::platform {
namespace {
namespace fs = std::filesystem;

class RotatingLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto tmp = PrivateTempFolder();
    ASSERT_TRUE(tmp.has_value());
    folder_ = *tmp / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Leftovers of an earlier run would be appended to and upset the size and content checks, so
    // the folder starts empty.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  RotatingLogOptions Options(std::uint64_t max_bytes) const {
    RotatingLogOptions o;
    o.folder = folder_;
    o.base_name = "Probe";
    o.max_bytes = max_bytes;
    return o;
  }
  fs::path folder_;
  FixedClock clock_{LocalTime{2006, 3, 1, 14, 5, 9, 42, 3}};
};

TEST(LogPrefixTest, FormatsDateTimeMillisecondsAndThread) {
  EXPECT_EQ(FormatLogPrefix(LocalTime{2006, 3, 1, 14, 5, 9, 42, 3}, 0x4A8),
            "2006/03/01-14:05:09.042-000004A8  ");
  // The widths in the prefix are minimums: a five-digit year is written whole instead of being
  // cut.
  EXPECT_EQ(FormatLogPrefix(LocalTime{12345, 12, 31, 23, 59, 59, 999, 0}, 0xFFFFFFFFu),
            "12345/12/31-23:59:59.999-FFFFFFFF  ");
}

TEST_F(RotatingLogTest, WritesPrefixedLinesWithCrLf) {
  RotatingLog log(Options(1 << 20), clock_);
  EXPECT_TRUE(log.AppendLine("first"));
  EXPECT_TRUE(log.AppendLine(static_cast<const char*>(nullptr)));
  const std::string prefix = FormatLogPrefix(clock_.Now(), CurrentThreadId());
  EXPECT_EQ(vd::test::ReadFile(log.CurrentPath()), prefix + "first\r\n\r\n");
  EXPECT_EQ(fs::status(log.CurrentPath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RotatingLogTest, RotatesOnlyPastTheLimitThroughFiveGenerations) {
  const std::string prefix = FormatLogPrefix(clock_.Now(), CurrentThreadId());
  // This holds for each line the test writes, since L01 and R02 alike have three characters.
  const std::uint64_t line_size = prefix.size() + 3 + 2;  // "xxx" + CR LF
  // Exactly at the limit after two lines: no rotation; the third crosses it.
  RotatingLog log(Options(2 * line_size), clock_);
  log.AppendLine("L01");
  log.AppendLine("L02");
  EXPECT_EQ(fs::file_size(log.CurrentPath()), 2 * line_size);
  EXPECT_FALSE(fs::exists(log.GenerationPath(0)));
  log.AppendLine("L03");
  EXPECT_FALSE(fs::exists(log.CurrentPath()));
  EXPECT_EQ(vd::test::ReadFile(log.GenerationPath(0)),
            prefix + "L01\r\n" + prefix + "L02\r\n" + prefix + "L03\r\n");
  EXPECT_FALSE(fs::exists(log.GenerationPath(1)));

  // Five more rotations: generation 4 is first written by the fifth.
  for (int rotation = 2; rotation <= 6; ++rotation) {
    // Rotation follows the write and leaves no current file, so each round starts from nothing:
    // two lines reach the limit and the third passes it.
    for (int k = 0; k < 3; ++k) log.AppendLine("R0" + std::to_string(rotation));
    EXPECT_EQ(fs::exists(log.GenerationPath(4)), rotation >= 5) << rotation;
  }
  // Six rotations have gone through five places: the newest, R06, is in generation 0 and R02 in
  // generation 4, while the L lines of the first rotation have dropped off the end.
  EXPECT_NE(vd::test::ReadFile(log.GenerationPath(0)).find("R06"), std::string::npos);
  EXPECT_NE(vd::test::ReadFile(log.GenerationPath(4)).find("R02"), std::string::npos);
  EXPECT_FALSE(fs::exists(log.GenerationPath(5)));
}

TEST_F(RotatingLogTest, NeverWritesThroughAPlantedLink) {
  RotatingLog log(Options(1 << 20), clock_);
  const fs::path target = folder_ / "victim";
  std::ofstream(target) << "precious";
  fs::create_symlink(target, log.CurrentPath());
  EXPECT_FALSE(log.AppendLine("line"));
  EXPECT_EQ(vd::test::ReadFile(target), "precious");
}

TEST_F(RotatingLogTest, MissingFolderDropsTheLine) {
  RotatingLogOptions o = Options(100);
  o.folder = folder_ / "absent";
  RotatingLog log(o, clock_);
  EXPECT_FALSE(log.AppendLine("lost"));
  EXPECT_FALSE(fs::exists(o.folder));
}

}  // namespace
}  // namespace vd::platform
