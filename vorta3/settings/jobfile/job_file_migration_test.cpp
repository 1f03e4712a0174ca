/*
 * Runs MigrateJobFiles on an app folder and a user folder built for each case, then reads the
 * results back through IniFile. Whether the user's job file exists before the call separates the
 * first-start cases from the later-start one. So the shipped files, and the user's files where a
 * case needs them, must be written before the migration is called.
 */
#include "vorta3/settings/jobfile/job_file_migration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ini_file.h"
#include "testing/files.h"
#include "testing/test_folder.h"

namespace vorta3 {

namespace {

namespace fs = std::filesystem;
using vd::platform::IniFile;

// The folder strings end with "/" because file names are appended to them directly. The pictures
// folder is named but not created, since the cases check the paths written into the job file and
// not files in that folder.
struct Places {
  std::string root = vd::test::FreshFolder("case").string() + "/";
  JobMigrationPlaces p;
  Places() {
    fs::create_directories(root + "app");
    fs::create_directories(root + "user");
    p.appFolder = root + "app/";
    p.userFolder = root + "user/";
    p.appJobFile = p.appFolder + "VortaJob.ini";
    p.userJobFile = p.userFolder + "VortaJob.ini";
    p.outputFolder = root + "pictures/";
    // Puts the requested number into the title, so "Title 901" on job 1 proves that text 901 was
    // asked for.
    p.text = [](int n) { return "Title " + std::to_string(n); };
  }
};

// Each section stands for one situation: job 1 has a title and a full Windows path, job 2 has
// neither, job 3 has an unknown function, job 4 has a path ending in "..", and job 5 has no
// function.
const char* kShippedJobs =
    "[No_00]\r\nTitle=Registry\r\n"
    "[No_01]\r\nTitle=Old 1\r\nFunction=440\r\nScanFile_FileName=C:\\Users\\me\\My Pictures\\scan.tif\r\n"
    "[No_02]\r\nFunction=441\r\n"
    "[No_03]\r\nTitle=Strange\r\nFunction=999\r\nScanFile_FileName=keep\r\n"
    "[No_04]\r\nFunction=440\r\nScanFile_FileName=C:\\..\r\n"
    "[No_05]\r\nTitle=No function\r\n";

TEST(JobFileMigration, FirstStartCopiesAndPointsEachJobAtTheUsersFiles) {
  Places at;
  vd::test::WriteFile(at.p.appJobFile, kShippedJobs);
  vd::test::WriteFile(at.p.appFolder + "SetScanFile01.dat", "[Scanner]\r\nDpi=300\r\n");
  vd::test::WriteFile(at.p.appFolder + "SetScanCmn02.dat", "[Scanner]\r\nDpi=200\r\n");
  ASSERT_EQ(MigrateJobFiles(at.p), 0);

  const auto jobs = IniFile(at.p.userJobFile).Load();
  EXPECT_EQ(jobs.Get("No_01", "ScanFile_ScannerSetting"), at.p.userFolder + "SetScanFile01.dat");
  EXPECT_EQ(jobs.Get("No_01", "Title"), "Title 901");
  // The last part of the backslash path is kept and the shipped folder is dropped, giving
  // pictures/scan.tif.
  EXPECT_EQ(jobs.Get("No_01", "ScanFile_FileName"), at.p.outputFolder + "scan.tif");
  EXPECT_EQ(jobs.Get("No_02", "Common_ScannerSetting"), at.p.userFolder + "SetScanCmn02.dat");
  EXPECT_EQ(jobs.Get("No_02", "Title"), "Title 902");
  // A stored name of ".." stays a name inside the output folder.
  EXPECT_EQ(jobs.Get("No_04", "ScanFile_FileName"), at.p.outputFolder + "__");
  // Unknown functions, jobs without a function and job 0 are left as shipped.
  EXPECT_EQ(jobs.Get("No_03", "ScanFile_FileName"), "keep");
  EXPECT_EQ(jobs.Get("No_03", "Title"), "Strange");
  EXPECT_EQ(jobs.Get("No_05", "Title"), "No function");
  EXPECT_EQ(jobs.Get("No_00", "Title"), "Registry");
  // The contents must arrive as well, not just the new paths in the job file: function 440 uses
  // the SetScanFile file, function 441 the SetScanCmn file.
  EXPECT_EQ(IniFile(at.p.userFolder + "SetScanFile01.dat").Load().Get("Scanner", "Dpi"), "300");
  EXPECT_EQ(IniFile(at.p.userFolder + "SetScanCmn02.dat").Load().Get("Scanner", "Dpi"), "200");
}

TEST(JobFileMigration, LaterStartsAddOnlyMissingDriverSectionsToUntouchedJobs) {
  Places at;
  vd::test::WriteFile(at.p.appJobFile, kShippedJobs);
  // Job 1's title differs from the default "Title 901" in case alone and still counts as shipped.
  // Job 2's title is the user's own.
  vd::test::WriteFile(at.p.userJobFile,
           "[No_01]\r\nTitle=title 901\r\nFunction=440\r\n"
           "[No_02]\r\nTitle=My own mail job\r\nFunction=441\r\n");
  vd::test::WriteFile(at.p.appFolder + "SetScanFile01.dat", "[A]\r\nx=shipped\r\n[B]\r\ny=new\r\n");
  vd::test::WriteFile(at.p.userFolder + "SetScanFile01.dat", "[A]\r\nx=mine\r\n");
  vd::test::WriteFile(at.p.appFolder + "SetScanCmn02.dat", "[C]\r\nz=1\r\n");
  vd::test::WriteFile(at.p.userFolder + "SetScanCmn02.dat", "[A]\r\nx=mine\r\n");
  ASSERT_EQ(MigrateJobFiles(at.p), 0);

  const auto driver1 = IniFile(at.p.userFolder + "SetScanFile01.dat").Load();
  // Section A exists on both sides, so the user's value wins over "shipped"; section B is missing
  // from the user's file and is added whole.
  EXPECT_EQ(driver1.Get("A", "x"), "mine");
  EXPECT_EQ(driver1.Get("B", "y"), "new");
  EXPECT_FALSE(IniFile(at.p.userFolder + "SetScanCmn02.dat").Load().HasSection("C"));  // renamed by the user
  EXPECT_EQ(IniFile(at.p.userJobFile).Load().Get("No_01", "Title"), "title 901");
}

TEST(JobFileMigration, NothingShippedOrDamagedFilesChangeNothingHarmfully) {
  Places at;
  ASSERT_EQ(MigrateJobFiles(at.p), 0);
  EXPECT_FALSE(fs::exists(at.p.userJobFile));

  // Damaged shipped file: lines that are not entries are carried, nothing breaks.
  static const char kDamaged[] = "\xEF\xBB\xBF[No_01\r\nFunction=440\r\n\0\0\r\n[No_02]\r\nFunction=abc\r\n";
  // The length is passed explicitly because the text contains zero bytes, at which a plain C
  // string would end.
  vd::test::WriteFile(at.p.appJobFile, std::string(kDamaged, sizeof kDamaged - 1));
  ASSERT_EQ(MigrateJobFiles(at.p), 0);
  EXPECT_TRUE(fs::exists(at.p.userJobFile));
  EXPECT_FALSE(IniFile(at.p.userJobFile).Load().Get("No_02", "Title").has_value());
}

TEST(JobFileMigration, OnlyAWholeFunctionNumberNamesAJob) {
  struct Case {
    const char* function;
    bool migrated;
  };
  // 4294967736 is 4294967296 + 440, so a number cut to 32 bits would pass for 440. The rule is
  // stricter than CJobFile::ReadInt, which reads "440abc" as 440.
  const Case cases[] = {
      {"440", true},
      {"441", true},
      {"440abc", false},                   // a number followed by letters
      {"abc", false},                      // not a number at all
      {"-440", false},                     // no such function
      {"99999999999999999999440", false},  // too long for any function
      {"4294967736", false},               // 440 past the int range
  };
  for (const Case& c : cases) {
    Places at;
    vd::test::WriteFile(at.p.appJobFile, std::string("[No_01]\r\nTitle=Shipped\r\nFunction=") + c.function + "\r\n");
    ASSERT_EQ(MigrateJobFiles(at.p), 0) << c.function;
    const auto title = IniFile(at.p.userJobFile).Load().Get("No_01", "Title");
    EXPECT_EQ(title, c.migrated ? "Title 901" : "Shipped") << c.function;
  }
}

}  // namespace

}  // namespace vorta3
