/*
 * Checks the two ways file names enter the program: as command-line arguments and as the byte
 * block one copy sends another. Both are table-driven, with the text in what naming the failing
 * row. The block cases feed the decoder hand-made bytes as well as the encoder's output, since a
 * block read from a socket need not come from EncodeFileBlock.
 */
#include <gtest/gtest.h>

#include "vorta3/app/shell/command_line.h"
#include "vorta3/app/shell/file_block.h"
#include "vorta3/app/shell/shell_limits.h"

using namespace vorta3;

TEST(CommandLine, ArgumentsAreNamesKeptByteForByte) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> files;
    std::string driver;
    bool api;
    long client;
  };
  // The still-image row also holds a driver switch and a file, which shows that the device branch
  // shuts out both.
  const Case cases[] = {
      {"two names, one with a blank, case kept", {"/d/a b.tif", "c.PDF"}, {"/d/a b.tif", "c.PDF"}, "", false, 0},
      {"driver switch in any case, quotes removed, no files",
       {"x.tif", "/isisdrivername:\"Test Scanner\""}, {}, "Test Scanner", false, 0},
      {"still-image device takes nothing", {"/STIDEVICE:dev", "/ISISDriverName:t", "x.tif"}, {}, "", false, 0},
      {"client switch with a number", {"/vortaapi1234", "a.tif"}, {"a.tif"}, "", true, 1234},
      {"client switch without a number is a name", {"/VORTAAPI"}, {"/VORTAAPI"}, "", false, 0},
      {"client switch with trailing text is a name", {"/VORTAAPI12x"}, {"/VORTAAPI12x"}, "", false, 0},
      {"empty arguments are skipped", {"", "a.jpg"}, {"a.jpg"}, "", false, 0},
  };
  for (const Case& c : cases) {
    const AppCommandLine line = ParseAppCommandLine(c.args);
    EXPECT_EQ(line.files, c.files) << c.what;
    EXPECT_EQ(line.requested_driver, c.driver) << c.what;
    EXPECT_EQ(line.api_mode, c.api) << c.what;
    EXPECT_EQ(line.api_client, c.client) << c.what;
  }
}

// The second name holds a two-byte character: the block carries bytes and does not look at
// characters.
TEST(FileBlock, RoundTripAndBoundedReading) {
  const std::vector<std::string> names{"a b.tif", "/x/é.pdf"};
  std::vector<std::string> back;
  ASSERT_EQ(DecodeFileBlock(EncodeFileBlock(names), back), FileBlockError::kNone);
  EXPECT_EQ(back, names);

  const auto bytes = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    FileBlockError error;
    std::vector<std::string> names;
  };
  // Texts with an inner NUL need their length spelled out, or std::string would stop at the first
  // NUL. In the last row the name ends at index 1 and index 2 is the closing NUL, so the four
  // bytes of junk are never read.
  const Case cases[] = {
      {"empty block", {}, FileBlockError::kUnterminated, {}},
      {"name without its NUL", bytes("abc"), FileBlockError::kUnterminated, {}},
      {"list without its closing empty name", bytes(std::string("a\0b\0", 4)), FileBlockError::kUnterminated, {}},
      {"first name always taken", bytes(std::string("\0", 1)), FileBlockError::kNone, {""}},
      {"stops at the empty name", bytes(std::string("a\0\0junk", 7)), FileBlockError::kNone, {"a"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> out;
    EXPECT_EQ(DecodeFileBlock(c.block, out), c.error) << c.what;
    // After an error the list may hold the names read before it, so its content is compared only
    // on success.
    if (c.error == FileBlockError::kNone) {
      EXPECT_EQ(out, c.names) << c.what;
    }
  }
  // One name more than the limit, properly closed, so that the count alone is what gets refused.
  std::vector<uint8_t> many;
  for (size_t i = 0; i <= kMaxHandOffNames; ++i) many.insert(many.end(), {'x', 0});
  many.push_back(0);
  EXPECT_EQ(DecodeFileBlock(many, back), FileBlockError::kTooMany);
}
