#include "vorta3/services/pages/safe_name.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_codec.h"

namespace vorta3 {

using vorta3::pages::MakeSafeNameComponent;
using vorta3::pages::MakeSafeNamePart;

namespace {

TEST(SafeName, OutsideTextsBecomeOneNameInsideTheFolder) {
  struct Case {
    std::string text;
    std::string name;
  } cases[] = {
      {"..", "__"},
      {".", "_"},
      {"", "_"},
      {".hidden", "_hidden"},
      {"a/b", "a-b"},
      {"../../etc", "__-..-etc"},
      {"CON", "CON"},
      {"INV-2024", "INV-2024"},
      {std::string("a\0b", 3), "a-b"},
      {"\xFF\xFEok", "\xEF\xBF\xBD\xEF\xBF\xBDok"},  // malformed bytes become U+FFFD
  };
  for (const Case& c : cases) {
    const std::string name = MakeSafeNameComponent(c.text, 32);
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
  }
}

TEST(SafeName, LongTextsAreCutAtCharacterBoundaries) {
  // Twenty three-byte characters: 60 bytes, cut to 32 leaves ten whole ones.
  std::string text;
  for (int i = 0; i < 20; ++i) text += "\xE3\x81\x82";
  const std::string name = MakeSafeNameComponent(text, 32);
  EXPECT_EQ(name.size(), 30u);
  EXPECT_TRUE(vd::platform::Utf8IsValid(name));
  // A cut that would leave only dots still gives a usable name.
  EXPECT_EQ(MakeSafeNameComponent(std::string(40, '.'), 4), "____");
  EXPECT_EQ(MakeSafeNamePart("", 10), "");
}

}  // namespace

}  // namespace vorta3
