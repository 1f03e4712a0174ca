/*
 * Checks both directions of the string conversion under each code page, including text that must
 * be refused. The setting outlives a test, so the case that selects code page 932 does it through
 * a scope object, while the first case relies on finding UTF-8 in force.
 */
#include "folvex/com/ansi_strings.h"

#include <gtest/gtest.h>

namespace folvex::com {
namespace {

using vd::com::BstrFromUtf16;
using vd::com::ScopedBstr;

// Restores the process setting whatever the case does.
struct CodePageScope {
  explicit CodePageScope(AnsiCodePage page) { SetAnsiCodePage(page); }
  // Goes back to UTF-8, not to the page found on entry, so these scopes do not nest.
  ~CodePageScope() { SetAnsiCodePage(AnsiCodePage::kUtf8); }
};

TEST(AnsiStrings, Utf8ByDefaultAndNothingAlteredOnTheWay) {
  EXPECT_EQ(AnsiFromBstr(nullptr), "");
  EXPECT_EQ(AnsiFromBstr(ScopedBstr(std::u16string_view(u"Grüße/日本.pdf")).get()), "Grüße/日本.pdf");
  const char16_t lone[] = {u'a', 0xD800, u'b'};
  EXPECT_FALSE(AnsiFromBstr(ScopedBstr(std::u16string_view(lone, 3)).get()));
  ScopedBstr back(BstrFromAnsi("Grüße"));
  EXPECT_EQ(vd::com::BstrView(back.get()), u"Grüße");
  EXPECT_EQ(BstrFromAnsi("\xff\xfe"), nullptr);  // not UTF-8
}

TEST(AnsiStrings, CodePage932WhenSelected) {
  CodePageScope scope(AnsiCodePage::kCp932);
  EXPECT_EQ(AnsiFromBstr(ScopedBstr(std::u16string_view(u"日本")).get()), "\x93\xfa\x96\x7b");
  EXPECT_FALSE(AnsiFromBstr(ScopedBstr(std::u16string_view(u"é")).get()));  // no form in 932: refused, not changed
  ScopedBstr back(BstrFromAnsi("\x93\xfa\x96\x7b"));
  EXPECT_EQ(vd::com::BstrView(back.get()), u"日本");
}

}  // namespace
}  // namespace folvex::com
