/*
 * Checks the string helpers mostly through tables in which one input is run through several
 * related functions, so that their differences show side by side. The buffer tests fix what is
 * written, what stays untouched and which code is returned, including for null pointers and sizes
 * too small. Multi-byte characters are spelled as UTF-8 bytes to make the cutting points visible.
 */
#include "vorta3/services/common/string_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorta3 {

namespace {

TEST(StringHelpersTest, MergeFileListUniqueComparesFilesNotPages) {
  // The target entry keeps its page 2, while the page 5 of the same file adds nothing.
  std::vector<std::string> target = {"/s/a.tif(2)"};
  EXPECT_EQ(MergeFileListUnique({"/s/a.tif(5)", "/s/b.tif", "/s/b.tif(3)", "/s/A.TIF"}, target),
            0);
  // Names differing in case are different files here.
  EXPECT_EQ(target, (std::vector<std::string>{"/s/a.tif(2)", "/s/b.tif", "/s/A.TIF"}));
}

TEST(StringHelpersTest, PathParts) {
  struct Case {
    const char* path;
    const char* dir;
    const char* dir_for_create;
    const char* dir_with_slash;
    const char* ext;
    const char* name;
    const char* no_ext;
    const char* title;
  };
  // The rows cover the edges: a file in the root folder, a name without any slash, a path ending
  // in a slash, a dot in a folder name and a multi-byte name. Of "name.tar.gz" only the last part
  // counts as the extension.
  const Case cases[] = {
      {"/scan/dir/p1.tif", "/scan/dir", "/scan/dir", "/scan/dir/", "tif", "p1.tif",
       "/scan/dir/p1", "p1"},
      {"/scan.tif", "", "/", "/", "tif", "scan.tif", "/scan", "scan"},
      {"name.tar.gz", "name.tar.gz", "name.tar.gz", "name.tar.gz/", "gz", "name.tar.gz",
       "name.tar", "name.tar"},
      {"/dir/", "/dir", "/dir", "/dir/", "", "", "/dir/", ""},
      {"/d.x/file", "/d.x", "/d.x", "/d.x/", "x/file", "file", "/d", "file"},
      {"/dir/\xE3\x81\x82.pdf", "/dir", "/dir", "/dir/", "pdf", "\xE3\x81\x82.pdf",
       "/dir/\xE3\x81\x82", "\xE3\x81\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetFileDirectory(c.path), c.dir);
    EXPECT_EQ(GetFileDirectoryForCreate(c.path), c.dir_for_create);
    EXPECT_EQ(GetFileDirectoryWithSlash(c.path), c.dir_with_slash);
    EXPECT_EQ(GetFileExtension(c.path), c.ext);
    EXPECT_EQ(GetFileNameFromPath(c.path), c.name);
    EXPECT_EQ(RemoveFileExtension(c.path), c.no_ext);
    EXPECT_EQ(GetFileTitleFromPath(c.path), c.title);
  }
}

TEST(StringHelpersTest, FileTypes) {
  struct Case {
    const char* name;
    bool pdf, tif, multi;
  };
  // Endings are compared without asking for a dot, so "pdf" and "xtif" match as they stand.
  // "a.TIFF" fails because its last three letters are IFF.
  const Case cases[] = {
      {"a.PDF", true, false, true}, {"pdf", true, false, true},  {"a.tif", false, true, false},
      {"a.TIFF", false, false, false}, {"tif", false, true, true}, {"xtif", false, true, false},
      {"Tif", false, true, true},    {"df", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsPdfFileName(c.name), c.pdf);
    EXPECT_EQ(IsPdfFile(c.name), c.pdf);
    EXPECT_EQ(IsTifFileName(c.name), c.tif);
    EXPECT_EQ(IsMultiPageFileType(c.name), c.multi);
  }
  EXPECT_FALSE(IsPdfFileName(nullptr));
  EXPECT_FALSE(IsTifFileName(nullptr));
}

TEST(StringHelpersTest, ControlCharacterTokensAndFileNameForms) {
  struct Case {
    const char* text;
    const char* tokens;
    const char* spaces;
    const char* underscores;
  };
  // Spaces and underscores are made from the token form, not from the raw text. In the first row
  // the tab becomes "<HT>" and then "_", while the colon passes through the first step and becomes
  // "-". CR and LF are two tokens and so leave two blanks.
  const Case cases[] = {
      {"A\tB:C", "A<HT>B:C", "A B C", "A_B-C"},
      {"a<b>", "a<<b>>", "a b ", "a_b_"},
      {"", "<NUL>", " NUL ", "-NUL-"},  // "<NUL>" is no token here
      {"x\x7fy", "x<DEL>y", "x y", "x_y"},
      {"l1\r\nl2", "l1<CR><LF>l2", "l1  l2", "l1__l2"},
      {"\x1b[1m", "<ESC>[1m", " [1m", "_[1m"},
      {"\xE3\x81\x82/?", "\xE3\x81\x82/?", "\xE3\x81\x82  ", "\xE3\x81\x82--"},
      {"a|b\"c*d", "a|b\"c*d", "a b c d", "a-b-c-d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string tokens = ReplaceControlCharToXXX(c.text);
    EXPECT_EQ(tokens, c.tokens);
    EXPECT_EQ(ReplaceXXXToSpace(tokens), c.spaces);
    EXPECT_EQ(ReplaceXXXToUnderscore(tokens), c.underscores);
  }
  EXPECT_EQ(ReplaceControlCharToXXX(nullptr), "");
  EXPECT_EQ(ReplaceXXXToSpace(""), "");
}

TEST(StringHelpersTest, CheckLeadCutsOnlyAnIncompleteLastCharacter) {
  // E3 opens a three-byte character of which only two bytes are present, so both go and "ab"
  // remains.
  char cut[] = "ab\xE3\x81";
  CheckLead(cut);
  EXPECT_STREQ(cut, "ab");
  char whole[] = "ab\xE3\x81\x82";
  CheckLead(whole);
  EXPECT_STREQ(whole, "ab\xE3\x81\x82");
  // Passes if the call simply returns.
  CheckLead(static_cast<char*>(nullptr));
}

TEST(StringHelpersTest, InvalidFileNameCharacters) {
  for (const char* bad : {"a\\b", "a/b", "a:b", "a,b", "a;b", "a*b", "a?b", "a\"b", "a<b", "a>b",
                          "a|b"})
    EXPECT_TRUE(HasInvalidFileNameChar(bad)) << bad;
  // Blanks, dots, underscores and parentheses are allowed, so a name carrying a page-like suffix
  // is accepted.
  EXPECT_FALSE(HasInvalidFileNameChar("scan_01 (2).tif"));
  EXPECT_FALSE(HasInvalidFileNameChar(nullptr));
}

TEST(StringHelpersTest, SafeCopies) {
  char dst[8];
  // The filler shows how far a copy writes: with a size of 6, bytes 0 to 5 are cleared or filled
  // and byte 6 keeps its X.
  std::memset(dst, 'X', sizeof dst);
  EXPECT_EQ(SafeStrCopy(dst, "abcdefghij", 6), 0);
  EXPECT_STREQ(dst, "abcde");
  EXPECT_EQ(dst[5], '\0');
  EXPECT_EQ(dst[6], 'X');  // past the size: not touched
  // A size of 4 leaves three bytes for text. The a takes one and the next character needs three,
  // so it is dropped whole.
  EXPECT_EQ(SafeStrCopy(dst, "a\xE3\x81\x82", 4), 0);
  EXPECT_STREQ(dst, "a");  // never half a character
  // A null source is an error, yet the destination must come back empty rather than keep its
  // former text.
  EXPECT_EQ(SafeStrCopy(dst, nullptr, 8), -1);
  EXPECT_EQ(dst[0], '\0');
  EXPECT_EQ(SafeStrCopy(nullptr, "a", 8), -1);
  EXPECT_EQ(SafeStrCopy(dst, "a", 0), -1);

  char16_t wide[4];
  EXPECT_EQ(SafeWcsCopy(wide, u"abcdef", sizeof wide), 0);
  EXPECT_EQ(std::u16string(wide), u"abc");
  // Three units would fit, but the third is the first half of a surrogate pair, so the copy ends
  // after two.
  EXPECT_EQ(SafeWcsCopy(wide, u"ab\xD83D\xDE00", sizeof wide), 0);
  EXPECT_EQ(std::u16string(wide), u"ab");  // no half surrogate pair
  EXPECT_EQ(SafeWcsCopy(wide, nullptr, sizeof wide), -1);
  EXPECT_EQ(wide[0], u'\0');

  char16_t buf[8];
  // The count is in UTF-16 units, not bytes: the a, one unit for the three-byte character, and the
  // NUL.
  EXPECT_EQ(AnsiToWide("a\xE3\x81\x82", buf, 8), 3);
  EXPECT_EQ(std::u16string(buf), u"a\x3042");
  EXPECT_EQ(AnsiToWide("abcdefghij", buf, 8), 0);
  EXPECT_EQ(AnsiToWide(nullptr, buf, 8), -1);
}

TEST(StringHelpersTest, SplitMultiSz) {
  // The old entry must be gone afterwards, since the split replaces the contents instead of adding
  // to them.
  std::vector<std::string> out = {"stale"};
  const char list[] = "one\0two\0\0";
  EXPECT_EQ(SplitMultiSz(list, sizeof list, out), 0);
  EXPECT_EQ(out, (std::vector<std::string>{"one", "two"}));
  // The literal holds two zero bytes, one written and one implied: an empty first string and the
  // end of the list.
  SplitMultiSz("\0", 2, out);
  EXPECT_EQ(out, (std::vector<std::string>{""}));
  // A list without its end stops at the bound.
  const char unterminated[4] = {'a', 'b', 'c', 'd'};
  // The length search stops at the fourth byte and the next position lies beyond the bound, so the
  // loop ends without reading there.
  SplitMultiSz(unterminated, sizeof unterminated, out);
  EXPECT_EQ(out, (std::vector<std::string>{"abcd"}));
}

}  // namespace

}  // namespace vorta3
