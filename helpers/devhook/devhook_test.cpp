/*
 * Calls the exported name lookup through the loaded library, first with a name that fits, then
 * with input it has to refuse.
 */
#include "helpers/devhook/devhook.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/library_loader.h"
#include "platform/paths.h"

// The library as the program loads it: by its Windows name from the program folder.
TEST(Devhook, DataSourceNameOfAStillImageDevice) {
  auto library = vd::platform::Library::Load("Devhook.dll");
  ASSERT_TRUE(library);
  const auto get = library->Function<int (*)(char*, const char*)>("GetStiTwainDSName");
  ASSERT_NE(get, nullptr);
  char out[kStiDataSourceNameChars] = "x";
  EXPECT_NE(get(out, "sane:test:0"), 0);
  EXPECT_STREQ(out, "sane:test:0");
  // As long as the whole buffer, so the terminator makes it one byte too many.
  const std::string tooLong(kStiDataSourceNameChars, 'd');
  struct Case {
    const char* what;
    const char* device;
  };
  for (const Case& c : {Case{"no device", nullptr}, Case{"empty", ""}, Case{"too long", tooLong.c_str()}}) {
    // Set again for each case, so an empty result shows that this call cleared the buffer.
    out[0] = 'x';
    EXPECT_EQ(get(out, c.device), 0) << c.what;
    EXPECT_EQ(out[0], '\0') << c.what;
  }
  EXPECT_EQ(get(nullptr, "dev"), 0);
}
