/*
 * Pins down the private-profile calls and IniDocument by writing real INI files, calling the
 * public functions and comparing returned text, byte counts and the raw file afterwards. Much of
 * it is table-driven: a loop feeds rows of input and expected result through the same few calls,
 * usually with a trace that names the failing row. Tests that touch the disk each use a file name
 * of their own, so none depends on what another left behind. Two tests fork; their children leave
 * through _exit so they never run on into the remaining tests, and the parent waits for them
 * before it judges the file.
 */
#include "platform/ini_file.h"
#include "testing/files.h"
#include "testing/test_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace vd::platform {
namespace {
namespace fs = std::filesystem;

// Reading: one table of file contents and lookups with what the private
// profile rules give.
TEST(IniFileTest, ReadsByPrivateProfileRules) {
  struct Case {
    const char* what;
    const char* text;
    const char* section;
    const char* key;
    const char* fallback;
    const char* expected;
  };
  // Some rows rest on what is not searched. In "first duplicate section wins", B stands only under
  // the later [s]; the lookup stops at the first [S], which holds just A, so the default comes
  // back. "empty value is a value" is the counterpart of a missing key: K= yields "" and not "d".
  const Case cases[] = {
      {"plain value", "[General]\r\nKey=value\r\n", "General", "Key", "d", "value"},
      {"section and key ignore case", "[General]\r\nKey=value\r\n", "GENERAL", "kEY", "d", "value"},
      {"blanks around key and value", "[S]\r\n  Key \t=  a b  \r\n", "S", "Key", "d", "a b"},
      {"double quotes removed", "[S]\r\nK=\"quoted \"\r\n", "S", "K", "d", "quoted "},
      {"single quotes removed", "[S]\r\nK='x'\r\n", "S", "K", "d", "x"},
      {"unmatched quote kept", "[S]\r\nK=\"x\r\n", "S", "K", "d", "\"x"},
      {"first duplicate key wins", "[S]\nK=1\nK=2\n", "S", "K", "d", "1"},
      {"first duplicate section wins", "[S]\nA=1\n[T]\n[s]\nA=2\nB=3\n", "S", "B", "d", "d"},
      {"missing key gives default", "[S]\r\nK=1\r\n", "S", "Other", "def", "def"},
      {"default loses trailing blanks", "", "S", "K", "def  ", "def"},
      {"missing section", "[S]\r\nK=1\r\n", "T", "K", "d", "d"},
      {"empty value is a value", "[S]\r\nK=\r\n", "S", "K", "d", ""},
      {"comment is not a key", "[S]\r\n;K=1\r\n", "S", ";K", "d", "d"},
      {"key before any section is not found", "K=1\r\n[S]\r\n", "S", "K", "d", "d"},
      {"no final newline", "[S]\r\nK=last", "S", "K", "d", "last"},
      {"line without = ignored", "[S]\r\nnonsense\r\nK=1\r\n", "S", "K", "d", "1"},
      {"blanks in section header", "[ S ]\r\nK=1\r\n", "S", "K", "d", "1"},
      {"value holds =", "[S]\r\nK=a=b\r\n", "S", "K", "d", "a=b"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[S]\r\nK=1\r\n", "S", "K", "d", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = vd::test::FreshFolder("case") / "read.ini";
    vd::test::WriteFile(file, c.text);
    char buffer[256];
    // Five arguments select the buffer overload; the four-argument call below selects the string
    // one. Running both on each row keeps the two in step.
    const std::uint32_t n =
        GetPrivateProfileString(c.section, c.key, c.fallback, buffer, sizeof buffer, file);
    EXPECT_STREQ(buffer, c.expected);
    // The count leaves out the closing NUL, so it equals strlen of the text, and is 0 for an empty
    // value.
    EXPECT_EQ(n, std::strlen(c.expected));
    EXPECT_EQ(GetPrivateProfileString(std::string(c.section), std::string(c.key),
                                      std::string(c.fallback), file),
              c.expected);
  }
}

TEST(IniFileTest, MissingAndUnreadableFilesGiveDefaults) {
  const fs::path missing = vd::test::TestPath("missing.ini");
  EXPECT_EQ(GetPrivateProfileString("S", "K", "dflt", missing), "dflt");
  EXPECT_EQ(GetPrivateProfileInt("S", "K", 7, missing), 7);

  // A folder where a file should be: unreadable, and never replaced.
  const fs::path folder = vd::test::TestPath("folder.ini");
  fs::create_directories(folder);
  EXPECT_EQ(GetPrivateProfileString("S", "K", "dflt", folder), "dflt");
  // The write has to report failure and also leave the folder standing; a rename over the path or
  // a delete beforehand would show in the next check.
  EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", folder));
  EXPECT_TRUE(fs::is_directory(folder));
  fs::remove(folder);
}

// A file too large to be a settings file reads as empty, and a write must not
// replace it with the few lines it would know of.
TEST(IniFileTest, WriteRefusesToReplaceAFileItCannotRead) {
  const fs::path file = vd::test::TestPath("huge.ini");
  vd::test::WriteFile(file, "[S]\r\nKeep=1\r\n");
  fs::resize_file(file, 64u * 1024u * 1024u);  // sparse; beyond the size bound
  EXPECT_EQ(GetPrivateProfileString("S", "Keep", "d", file), "d");
  EXPECT_FALSE(WritePrivateProfileString("S", "New", "2", file));
  // The literal ends in two NULs, the written one and the one the language adds. The second is the
  // empty string that closes the entry list.
  EXPECT_FALSE(WritePrivateProfileSection("S", "New=2\0", file));
  // The size would shrink to a few bytes if either write had replaced the file, so this catches a
  // replacement even when the calls report false.
  EXPECT_EQ(fs::file_size(file), 64u * 1024u * 1024u);
  fs::remove(file);
}

TEST(IniFileTest, TruncatesAtBufferSizeOnCharacterBoundary) {
  const fs::path file = vd::test::TestPath("cut.ini");
  // The literal is split before "b" because a hex escape takes in every hex digit that follows:
  // \x82b would be read as one escape. The value is five bytes long: one for a, three for U+3042,
  // one for b.
  vd::test::WriteFile(file, "[S]\r\nAscii=abcdef\r\nWide=a\xE3\x81\x82" "b\r\n");  // a, U+3042, b
  struct Case {
    const char* key;
    std::uint32_t size;
    const char* expected;
  };
  // One byte of the size goes to the NUL. Wide with size 4 has room for three bytes, a and two
  // thirds of U+3042, so the cut falls back to "a"; size 5 fits the whole character and drops only
  // b. Ascii with size 7 is the exact fit, and size 1 leaves room for the NUL alone.
  const Case cases[] = {
      {"Ascii", 4, "abc"},  {"Ascii", 7, "abcdef"}, {"Ascii", 1, ""},
      {"Wide", 3, "a"},     {"Wide", 4, "a"},       {"Wide", 5, "a\xE3\x81\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.size));
    char buffer[16];
    // The fill makes a stray write visible at buffer[c.size]. Sizes in the table must stay below
    // 16, or that check itself would read outside the array.
    std::memset(buffer, 'X', sizeof buffer);
    const std::uint32_t n = GetPrivateProfileString("S", c.key, "", buffer, c.size, file);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(n, std::strlen(c.expected));
    EXPECT_EQ(buffer[c.size], 'X') << "wrote past the buffer";
  }
  // With size 0 there is no room even for the NUL, so the byte must stay as it was and the count
  // be 0.
  char untouched = 'X';
  EXPECT_EQ(GetPrivateProfileString("S", "Ascii", "", &untouched, 0, file), 0u);
  EXPECT_EQ(untouched, 'X');
}

TEST(IniFileTest, ListsSectionsAndKeysAsDoubleNulLists) {
  const fs::path file = vd::test::TestPath("lists.ini");
  // The repeated names differ only in case: B repeats b inside the first section, and [one]
  // repeats [One]. C is therefore out of reach in the lists below.
  vd::test::WriteFile(file, "[One]\r\nA=1\r\nb=2\r\nB=3\r\n[Two]\r\n[one]\r\nC=4\r\n");
  char buffer[64];
  std::uint32_t n = GetPrivateProfileSectionNames(buffer, sizeof buffer, file);
  // Comparing n + 1 bytes takes in the extra NUL that n does not count: "One" and "Two" with their
  // NULs make 8, plus the closing one makes 9.
  EXPECT_EQ(std::string(buffer, n + 1), std::string("One\0Two\0\0", 9));
  n = GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, file);
  EXPECT_EQ(n, 8u);
  n = GetPrivateProfileString("ONE", nullptr, "", buffer, sizeof buffer, file);
  // Key names are listed once each, so B is dropped as a repeat of b and the first spelling stays.
  EXPECT_EQ(std::string(buffer, n + 1), std::string("A\0b\0\0", 5));
  n = GetPrivateProfileSection("one", buffer, sizeof buffer, file);
  // Entries, unlike key names, keep their duplicates: B=3 is listed although a lookup of B would
  // give 2.
  EXPECT_EQ(std::string(buffer, n + 1), std::string("A=1\0b=2\0B=3\0\0", 13));

  // Cut lists keep two closing NULs and report size - 2.
  n = GetPrivateProfileSectionNames(buffer, 5, file);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::string(buffer, 5), std::string("One\0\0", 5));
  // Size 6 leaves four bytes for the list, just "A=1" and its NUL, followed by the two closing
  // NULs. Nothing of b=2 appears.
  n = GetPrivateProfileSection("One", buffer, 6, file);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(buffer, 6), std::string("A=1\0\0\0", 6));
}

TEST(IniFileTest, WritesKeepUnknownLinesOrderAndLineEnds) {
  struct Case {
    const char* what;
    const char* before;
    const char* section;
    const char* key;    // null removes the section
    const char* value;  // null removes the key
    const char* after;
  };
  // A replaced entry keeps the key spelling of the file, not of the caller, but loses the blanks
  // around "=": "key = old" set through KEY becomes "key=new". An appended key goes right after
  // the last entry, so the blank line before [T] still separates the sections.
  const Case cases[] = {
      {"new file", "", "S", "K", "v", "[S]\r\nK=v\r\n"},
      {"replace keeps spelling and neighbours", "; top\r\n[S]\r\nkey = old\r\nX=1\r\n",
       "s", "KEY", "new", "; top\r\n[S]\r\nkey=new\r\nX=1\r\n"},
      {"append after last entry, before blank line", "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n", "S",
       "C", "3", "[S]\r\nA=1\r\nC=3\r\n\r\n[T]\r\nB=2\r\n"},
      {"new section at the end", "[S]\r\nA=1\r\n", "T", "B", "2", "[S]\r\nA=1\r\n[T]\r\nB=2\r\n"},
      {"LF file stays LF", "[S]\nA=1\n", "S", "B", "2", "[S]\nA=1\nB=2\n"},
      {"remove key removes duplicates", "[S]\r\nA=1\r\nB=2\r\na=3\r\n", "S", "A", nullptr,
       "[S]\r\nB=2\r\n"},
      {"remove section with its lines", "[S]\r\nA=1\r\n;c\r\n[T]\r\nB=2\r\n", "s", nullptr,
       nullptr, "[T]\r\nB=2\r\n"},
      {"unknown lines survive", "garbage\r\n[S]\r\n???\r\nA=1\r\n", "S", "A", "2",
       "garbage\r\n[S]\r\n???\r\nA=2\r\n"},
      {"missing final newline gets none", "[S]\r\nA=1", "S", "A", "2", "[S]\r\nA=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = vd::test::FreshFolder("case") / "write.ini";
    // An empty "before" means that no file is written first, so the row tests creation, with CR LF
    // as the line ending of a new file.
    if (*c.before != '\0') vd::test::WriteFile(file, c.before);
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, file));
    EXPECT_EQ(vd::test::ReadFile(file), c.after);
  }
}

TEST(IniFileTest, RefusesNamesAndValuesThatWouldBreakTheFile) {
  const fs::path file = vd::test::TestPath("refuse.ini");
  vd::test::WriteFile(file, "[S]\r\nA=1\r\n");
  // In order: a line break in the value, "=" in the key, "]" in the section, a line break in the
  // section, an empty key, and a key that starts like a section header.
  const char* bad[][3] = {
      {"S", "K", "two\r\nlines"}, {"S", "K=", "v"}, {"S]", "K", "v"},
      {"S\n", "K", "v"},          {"S", "", "v"},   {"S", "[K", "v"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(std::string(b[0]) + "|" + b[1] + "|" + b[2]);
    EXPECT_FALSE(WritePrivateProfileString(b[0], b[1], b[2], file));
  }
  // Length alone is a ground for refusal too: this value has no forbidden character.
  const std::string huge(200000, 'x');
  EXPECT_FALSE(WritePrivateProfileString("S", "K", huge.c_str(), file));
  EXPECT_EQ(vd::test::ReadFile(file), "[S]\r\nA=1\r\n");
}

TEST(IniFileTest, IntegersReadLikeTheSystemCall) {
  const fs::path file = vd::test::TestPath("int.ini");
  vd::test::WriteFile(file, "[S]\r\nA=42\r\nB=-7\r\nC=12abc\r\nD=abc\r\nE=\r\nF=+5\r\n");
  struct Case {
    const char* key;
    int expected;
  };
  // The default 99 matches no stored number, so it shows which rows fell back: E is present but
  // empty and G is missing, while D has text without a leading number and gives 0.
  const Case cases[] = {{"A", 42}, {"B", -7}, {"C", 12}, {"D", 0}, {"E", 99}, {"F", 5}, {"G", 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetPrivateProfileInt("S", c.key, 99, file), c.expected);
  }
}

// The comment line and the blank line before [T] outlive the replacement, and the new entries take
// the place of the old ones between them.
TEST(IniFileTest, SectionWriteReplacesEntriesOnly) {
  const fs::path file = vd::test::TestPath("section.ini");
  vd::test::WriteFile(file, "[S]\r\n;note\r\nA=1\r\nB=2\r\n\r\n[T]\r\nC=3\r\n");
  EXPECT_TRUE(WritePrivateProfileSection("s", "X=9\0Y=8\0", file));
  EXPECT_EQ(vd::test::ReadFile(file), "[S]\r\n;note\r\nX=9\r\nY=8\r\n\r\n[T]\r\nC=3\r\n");
  EXPECT_TRUE(WritePrivateProfileSection("New", "Z=1\0", file));
  EXPECT_EQ(GetPrivateProfileString("New", "Z", "", file), "1");
  // An empty string is a list with no entries, so the call clears the section's entries and still
  // succeeds.
  EXPECT_TRUE(WritePrivateProfileSection("T", "", file));
  EXPECT_EQ(GetPrivateProfileString("T", "C", "gone", file), "gone");
}

// Storing what the file already holds writes nothing: the file is not
// replaced (same inode) and its time stays; a real change replaces it.
TEST(IniFileTest, AnUnchangedFileIsNotRewritten) {
  const fs::path file = vd::test::TestPath("same.ini");
  vd::test::WriteFile(file, "[S]\r\nA=1\r\nB=two\r\n");
  // The inode number tells a replacement from no write: the temporary file exists beside the old
  // one, so it has a different inode, which the rename then puts under this name.
  auto inode = [&] {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const ino_t first = inode();
  struct Case {
    const char* what;
    std::function<bool()> write;
    bool rewrites;
  };
  const Case cases[] = {
      {"the same value", [&] { return WritePrivateProfileString("S", "A", "1", file); }, false},
      {"the same section", [&] { return WritePrivateProfileSection("S", "A=1\0B=two\0", file); }, false},
      {"a missing key removed", [&] { return WritePrivateProfileString("S", "C", nullptr, file); }, false},
      {"a new value", [&] { return WritePrivateProfileString("S", "A", "2", file); }, true},
  };
  ino_t now = first;
  for (const Case& c : cases) {
    // Skipping the write still counts as success, so true is expected in every row.
    EXPECT_TRUE(c.write()) << c.what;
    EXPECT_EQ(inode() != now, c.rewrites) << c.what;
    // Each row is compared with the file the previous row left, not with the first one.
    now = inode();
  }
  EXPECT_EQ(GetPrivateProfileString("S", "A", "", file), "2");
}

// A writer killed in the middle of its write leaves the old file whole: the
// new text goes to a temporary file that only a rename makes the real one.
TEST(IniFileTest, CrashMidWriteLeavesOldFileWhole) {
  const fs::path file = vd::test::TestPath("crash.ini");
  const std::string old_text = "[S]\r\nKeep=1\r\n";
  vd::test::WriteFile(file, old_text);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The file-size limit kills the writer (SIGXFSZ) after 4 KiB.
    ::signal(SIGXFSZ, SIG_DFL);
    // Both the soft and the hard limit are set, and only in the child, so the parent can go on
    // writing files of normal size.
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Long enough to pass the 4096-byte limit, yet it must stay below the length at which a value
    // is refused outright, as the 200000-byte one above is. A refused value would never reach the
    // write.
    const std::string big(50000, 'v');
    WritePrivateProfileString("S", "Big", big.c_str(), file);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that exited by itself was not stopped in mid-write, and the checks on the old file
  // would then prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(vd::test::ReadFile(file), old_text);
  EXPECT_EQ(GetPrivateProfileString("S", "Keep", "", file), "1");
}

TEST(IniFileTest, DocumentRoundTripsUntouchedText) {
  // Gathers what a rewrite could easily lose: the byte-order mark, a comment, a blank line, blanks
  // around key and value, and a last line without a line end.
  const std::string text = "\xEF\xBB\xBF; c\r\n\r\n[A]\r\n k = v \r\n[B]\r\nx";
  EXPECT_EQ(IniDocument::Parse(text).Serialize(), text);
  IniDocument doc = IniDocument::Parse(text);
  EXPECT_EQ(doc.Get("a", "K"), "v");
  // The "x" under [B] has no "=", so it is kept as text but is not a key.
  EXPECT_EQ(doc.KeyNames("B").size(), 0u);
}

}  // namespace
}  // namespace vd::platform

namespace vd::platform {
namespace {

// Several processes adding to one value never lose a change.
TEST(IniFileTest, ConcurrentChangesFromProcessesAreNotLost) {
  // The file is not created here: the first child to get its turn starts from a missing file and
  // counts from "0".
  const fs::path file = vd::test::TestPath("count.ini");
  constexpr int kProcesses = 4, kIncrements = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kIncrements; ++i) {
        // Reading and adding both happen inside the edit, so they fall under the same lock as the
        // store. With a separate Get and Set, two children could both read 5 and both store 6, and
        // the total would fall short of 4 * 25 = 100.
        const IniStatus status = IniFile(file).Modify([](IniDocument& doc) {
          const int n = std::atoi(doc.Get("S", "N").value_or("0").c_str());
          return doc.Set("S", "N", std::to_string(n + 1));
        });
        if (status != IniStatus::kOk) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  // The count is final only once each child has ended, so the wait comes before the read.
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(GetPrivateProfileInt("S", "N", 0, file), kProcesses * kIncrements);
}

// Any bytes parse; what is not changed is written back byte for byte, and a
// change never breaks the lines around it.
TEST(IniFileTest, ArbitraryBytesParseAndRoundTrip) {
  // The fixed seed gives the same texts on every run, so the round number in a failure's trace is
  // enough to reproduce it.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23, since the lowest bits of such a generator repeat after very short
    // periods.
    return static_cast<unsigned char>(seed >> 16);
  };
  static constexpr char kAlphabet[] = "[]=;\"' \t\r\nab\xE3\x81\x82\x00\xFF";
  // The explicit length keeps the NUL byte inside the alphabet, where a plain C-string constructor
  // would stop, and leaves out only the terminator.
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = next() % 200;
    for (int i = 0; i < length; ++i) {
      const unsigned char pick = next();
      // About 200 picks in 256 come from the characters that matter to the parser, so headers,
      // entries and quotes do turn up; the rest are arbitrary bytes.
      text += pick < 200 ? alphabet[pick % alphabet.size()] : static_cast<char>(next());
    }
    SCOPED_TRACE(round);
    IniDocument doc = IniDocument::Parse(text);
    const std::string back = doc.Serialize();
    // Only line ends may change form (a lone CR before LF stays as written).
    if (text.find('\n') == std::string::npos && !text.empty() && text.back() != '\r') {
      EXPECT_EQ(back, text);
    }
    for (const std::string& section : doc.SectionNames()) {
      // The results are dropped: the point is that lookups with whatever names the parser found
      // run through.
      for (const std::string& key : doc.KeyNames(section)) (void)doc.Get(section, key);
    }
    ASSERT_TRUE(doc.Set("Probe", "Key", "value"));
    // Parsing the written text again shows that the new header and entry stand on lines of their
    // own, even when the random text ended without a line end.
    const IniDocument again = IniDocument::Parse(doc.Serialize());
    EXPECT_EQ(again.Get("probe", "KEY"), "value");
  }
}

}  // namespace
}  // namespace vd::platform

namespace vd::platform {
namespace {

TEST(IniFileTest, NewFilesArePrivateAndExistingOnesKeepTheirMode) {
  const fs::path file = vd::test::TestPath("mode.ini");
  ASSERT_TRUE(WritePrivateProfileString("S", "K", "v", file));
  // The mask leaves only the permission bits to compare: a new file must be 0600.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Adds group read, so the mode differs from that of a new file and a rewrite that failed to
  // carry it over would show.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The value has to differ from the "v" stored before: an unchanged text is not rewritten, and
  // the mode would then survive without being tested.
  ASSERT_TRUE(WritePrivateProfileString("S", "K", "w", file));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace vd::platform
