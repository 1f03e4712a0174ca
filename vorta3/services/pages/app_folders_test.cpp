/*
 * Checks the folder functions against the real file system and the platform layer's own answers.
 * The first test looks at the form, place and permission bits of the program's folders, the second
 * at the pictures folder before and after it exists and at the lookups by program name.
 */
#include "vorta3/services/pages/app_folders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.h"

namespace vorta3 {

namespace {

namespace fs = std::filesystem;

// Returns 0 when stat fails, so a missing folder fails the comparison with 0700 too.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(AppFolders, ProgramFoldersArePrivateAndEndWithSlash) {
  const auto temp = GetTempFolder();
  ASSERT_TRUE(temp.has_value());
  EXPECT_EQ(temp->back(), '/');
  EXPECT_NE(temp->find("/Vorta3/"), std::string::npos);
  EXPECT_EQ(ModeOf(*temp), 0700u);
  // Inside the user's private folder, never a shared one, wherever the tree lies.
  const auto private_folder = vd::platform::PrivateTempFolder();
  ASSERT_TRUE(private_folder.has_value());
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // "begins with" check.
  EXPECT_EQ(temp->rfind(private_folder->string() + "/", 0), 0u) << *temp;

  const auto data = GetApplicationDataPath4Vorta();
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(*data, (vd::platform::ProfileHome() / "Diruro" / "Vorta3").string() + "/") << "under the one home";
  EXPECT_EQ(ModeOf(*data), 0700u);
  EXPECT_EQ(GetJobFilePath(), *data + "VortaJob.ini");
}

TEST(AppFolders, PicturesAndProgramPlaces) {
  // The pictures folder named in this test program's own user-dirs file.
  const fs::path pictures = fs::path(std::getenv("XDG_CACHE_HOME")) / "AppFoldersPictures";
  // A folder left by an earlier run would break the "not there yet" check below.
  fs::remove_all(pictures);
  {
    // The inner scope closes the stream, so the line is in the file before the lookups read it.
    std::ofstream dirs(vd::platform::ConfigHome() / "user-dirs.dirs", std::ios::trunc);
    dirs << "XDG_PICTURES_DIR=\"" << pictures.string() << "\"\n";
  }
  EXPECT_EQ(GetShellFoldersPath("my pictures"), pictures.string());
  EXPECT_FALSE(GetShellFoldersPath("DESKTOP").has_value());
  EXPECT_FALSE(GetMyPicturePath().has_value());  // not there yet
  fs::create_directories(pictures);
  EXPECT_EQ(GetMyPicturePath(), pictures.string() + "/");

  EXPECT_EQ(GetAppPath("VORTA3.EXE"), vd::platform::ProgramPath().string());
  EXPECT_FALSE(GetAppPath("Other.exe").has_value());
  EXPECT_EQ(GetJobFilePathInAppFolder(), (vd::platform::ProgramFolder() / "VortaJob.ini").string());
}

}  // namespace

}  // namespace vorta3
