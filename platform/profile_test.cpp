/*
 * Exercises the profile store against real files, mostly through the application-level functions.
 * The fixture gives each test a store named after the test and removes what an earlier run left
 * there. Some tests write damaged or oversized files directly and then check that reads fall back
 * to defaults and writes are refused. VORTADESK_HOME and XDG_CACHE_HOME must be set, since paths
 * are built straight from them.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/paths.h"

namespace vd::platform {
namespace {
namespace fs = std::filesystem;

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test cases run as parallel processes over one home: one file each.
    SetApplicationProfileName(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The name has to be set first, because it decides which file this removes. A file that does
    // not exist is no error here.
    fs::remove(ApplicationProfile().path());
  }
  // The raw bytes on disk, for checking that a refused write changed nothing; a missing file reads
  // as empty text.
  static std::string FileText() {
    std::ifstream in(ApplicationProfile().path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(ProfileTest, LivesUnderTheProfileHome) {
  // Replaces the name from SetUp with the default one. Only paths are compared, so the file that
  // other tests could share is never written.
  SetApplicationProfileName("Vortadesk 3.0");
  EXPECT_EQ(ApplicationProfile().path(), ProfileHome() / "Vortadesk 3.0.conf");
  EXPECT_EQ(ProfileHome(), fs::path(std::getenv("VORTADESK_HOME")));
}

TEST_F(ProfileTest, MakesItsFolderPrivate) {
  const fs::path folder = fs::path(std::getenv("XDG_CACHE_HOME")) / "profile-folder" / "new";
  // Removing the parent leaves two levels missing, so the write below has to create both.
  fs::remove_all(folder.parent_path());
  const Profile profile(folder / "Tree.conf");
  EXPECT_TRUE(profile.SetDword("General", "A", 1));
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder / "Tree.conf").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProfileTest, TypedValuesRoundTripWithCaseInsensitiveNames) {
  EXPECT_TRUE(WriteProfileInt("General", "OcrLogFileEnable", 1));
  EXPECT_TRUE(WriteProfileInt("General", "Negative", -5));
  // Covers what a plain INI line would lose or break on: the text is stored as "sz:a\\b\n\tc\s\s".
  EXPECT_TRUE(WriteProfileString("Settings", "Path", std::string_view("a\\b\n\tc  ")));
  EXPECT_TRUE(WriteProfileBinary("Settings", "Blob", {0x00, 0xff, 0x10}));

  // Write-through: a fresh object on the same file sees every value.
  const Profile other(ApplicationProfile().path());
  EXPECT_EQ(other.GetDword("GENERAL", "OCRLogFileEnable"), 1u);
  EXPECT_EQ(GetProfileInt("general", "ocrlogfileenable", 0), 1);
  EXPECT_EQ(GetProfileInt("General", "Negative", 0), -5);
  EXPECT_EQ(GetProfileString("settings", "PATH", "x"), "a\\b\n\tc  ");
  std::vector<std::uint8_t> blob;
  EXPECT_TRUE(GetProfileBinary("Settings", "blob", blob));
  EXPECT_EQ(blob, (std::vector<std::uint8_t>{0x00, 0xff, 0x10}));
  EXPECT_EQ(other.GetType("Settings", "Path"), ProfileValueType::kString);
  // Names come back as first written, although the reads above used other spellings.
  EXPECT_EQ(other.SectionNames(), (std::vector<std::string>{"General", "Settings"}));
}

TEST_F(ProfileTest, DefaultsForMissingAndWronglyTypedValues) {
  // The text looks like a number on purpose: the stored tag decides the type, not the content.
  WriteProfileString("General", "Text", std::string_view("12"));
  WriteProfileInt("General", "Number", 12);
  struct Case {
    const char* entry;
    int int_result;
    const char* string_result;
  };
  const Case cases[] = {
      {"Missing", 75, "dflt"},
      {"Text", 75, "12"},      // a string is not a DWORD
      {"Number", 12, "dflt"},  // a DWORD is not a string
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(GetProfileInt("General", c.entry, 75), c.int_result);
    EXPECT_EQ(GetProfileString("General", c.entry, "dflt"), c.string_result);
  }
}

TEST_F(ProfileTest, DamagedLinesGiveDefaults) {
  fs::create_directories(ProfileHome());
  // A has a trailing letter, B exceeds 4294967295, C has an odd digit count, D has no hex digits,
  // E has no tag and F has no number. The last line is not a key at all and must not disturb the
  // others.
  std::ofstream(ApplicationProfile().path(), std::ios::binary)
      << "[General]\nA=dword:12x\nB=dword:99999999999\nC=hex:0\nD=hex:zz\nE=plain\n"
         "F=dword:\n\x01\x02garbage\n";
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GetProfileInt("General", name, -1), -1);
    std::vector<std::uint8_t> blob;
    EXPECT_FALSE(GetProfileBinary("General", name, blob));
  }
  EXPECT_EQ(GetProfileString("General", "E", "d"), "d");
}

TEST_F(ProfileTest, DeletesValuesAndRefusesOverlongOnes) {
  WriteProfileString("General", "Gone", std::string_view("x"));
  EXPECT_TRUE(WriteProfileString("General", "Gone", std::nullopt));
  EXPECT_EQ(GetProfileString("General", "Gone", "none"), "none");

  WriteProfileInt("General", "Keep", 3);
  const std::string before = FileText();
  EXPECT_FALSE(WriteProfileString("General", "Huge", std::string(2 * 1024 * 1024, 'x')));
  // A line break in a name would split the entry over two lines of the file.
  EXPECT_FALSE(WriteProfileString("General", "Bad\nName", std::string_view("x")));
  EXPECT_EQ(FileText(), before);
}

TEST_F(ProfileTest, UnreadableProfileGivesDefaultsAndIsNotReplaced) {
  WriteProfileInt("General", "APP_LOG", 1);
  const fs::path file = ApplicationProfile().path();
  const auto real_size = fs::file_size(file);
  // Growing the file pads it with zeros and keeps the original bytes in front, so cutting it back
  // to real_size later restores the profile exactly.
  fs::resize_file(file, 64u * 1024u * 1024u);  // no profile is this large
  EXPECT_EQ(GetProfileInt("General", "APP_LOG", 0), 0);
  EXPECT_FALSE(WriteProfileInt("General", "Other", 2));
  EXPECT_EQ(fs::file_size(file), 64u * 1024u * 1024u);
  fs::resize_file(file, real_size);
  EXPECT_EQ(GetProfileInt("General", "APP_LOG", 0), 1);
  // The refused write must not turn up once the file is readable again.
  EXPECT_EQ(GetProfileInt("General", "Other", 0), 0);
}

}  // namespace
}  // namespace vd::platform
