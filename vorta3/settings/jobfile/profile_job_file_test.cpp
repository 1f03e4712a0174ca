/*
 * Runs client profiles against real INI files in a test folder, covering defaults, round trips,
 * driver-settings names and failing writes. Explicit folders are passed in, so expected default
 * names start with /pics/ on any machine. Where settings are read or written, the profile's path
 * and section are set first, and one test reloads the file directly to check what was stored
 * where.
 */
#include "vorta3/settings/jobfile/profile_job_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ini_file.h"
#include "testing/files.h"
#include "testing/test_folder.h"

namespace vorta3 {

namespace {


TEST(ProfileJobFile, ProfileDefaultsDifferFromJobDefaults) {
  const std::string data = vd::test::TestFolder().string() + "/";
  CProfileJobFile profile(data, "/pics/");
  profile.SetFilePath(data + "client.ini");
  ASSERT_TRUE(profile.SetSection("Client One"));
  // One key is enough to show that a stored value wins while its missing neighbours still get
  // their defaults.
  profile.WriteString("ScanFile_FileName", "/scans/a.tif");
  ScanFileSetting s;
  ASSERT_EQ(profile.ReadSettingFile(s), 0);
  EXPECT_EQ(s.FileName, "/scans/a.tif");
  EXPECT_EQ(s.FileFormatIndex, 0);
  EXPECT_EQ(s.MultiPage, 0);
  EXPECT_EQ(s.PagesPerFile, 2);
  EXPECT_EQ(s.ScannerSettingFile, "");
  EXPECT_EQ(s.Jpeg, (JpegSetting{75, 1, 75}));
  EXPECT_EQ(s.Tiff, (TiffSetting{4, 6, 6}));

  // This section holds nothing, and the same struct is reused: its file name must change from
  // /scans/a.tif to the default, so a read may not leave old values behind.
  ASSERT_TRUE(profile.SetSection("Empty"));
  profile.ReadSettingFile(s);
  EXPECT_EQ(s.FileName, "/pics/image");
  BarcodeOcrSetting logs;
  profile.ReadBarOCRLog(logs);
  EXPECT_EQ(logs.BarcodeFileName, "/pics/Barcode.csv");
  EXPECT_EQ(logs.OcrFileName, "/pics/Ocr.csv");
  KeikokuSettings k;
  profile.ReadKeikoku(k);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(k.Size[i], 600);
    EXPECT_EQ(k.Enable[i], 0);
    EXPECT_EQ(k.Path[i], "");
  }
  OCRSettings o;
  profile.ReadOCR(o);
  EXPECT_EQ(o, (OCRSettings{0, 0, 0, 0, 0, 1600, 3200}));
  // The refused name must leave the earlier section selected.
  EXPECT_FALSE(profile.SetSection(std::string(300, 's')));
  EXPECT_EQ(profile.GetSection(), "Empty");
}

TEST(ProfileJobFile, GroupsRoundTripInTheChosenSection) {
  const std::string data = vd::test::TestFolder().string() + "/";
  CProfileJobFile profile(data, "/pics/");
  profile.SetFilePath(data + "p.ini");
  profile.SetSection("P");
  // The values differ from the defaults and mostly from each other, so mixed-up keys show. The
  // empty third path must come back empty, since this group, unlike the log file names, puts no
  // default in its place.
  KeikokuSettings k{{1, 0, 1, 0, 1}, {"/a", "/b", "", "/d", "/e"}, {10, 20, 30, 40, 50}};
  BarcodeOcrSetting b{1, 0, "/log/bar.csv", "/log/ocr.csv"};
  ASSERT_EQ(profile.WriteKeikoku(k), 0);
  ASSERT_EQ(profile.WriteBarOCRLog(b), 0);
  ASSERT_EQ(profile.WriteOCR(1, 2, 3, 4, 5, 6, 7), 0);
  ScanFileSetting s;
  s.FileName = "/out/x.pdf";
  ASSERT_EQ(profile.WriteSettingFile(s), 0);
  KeikokuSettings k2;
  BarcodeOcrSetting b2;
  OCRSettings o2;
  ScanFileSetting s2;
  profile.ReadKeikoku(k2);
  profile.ReadBarOCRLog(b2);
  profile.ReadOCR(o2);
  profile.ReadSettingFile(s2);
  EXPECT_EQ(k2, k);
  EXPECT_EQ(b2, b);
  EXPECT_EQ(o2, (OCRSettings{1, 2, 3, 4, 5, 6, 7}));
  // The write put the derived name into s, so s itself holds the expected value.
  EXPECT_EQ(s2.ScannerSettingFile, s.ScannerSettingFile);
  const auto keys = vd::platform::IniFile(data + "p.ini").Load().KeyNames("P");
  // Key order shows the grouped writing: five Enable keys take positions 0 to 4, which puts
  // Keikoku_Path1 at 5.
  EXPECT_EQ(keys.front(), "Keikoku_Enable1");
  EXPECT_EQ(keys[5], "Keikoku_Path1");
  // The base class does part of the writing, and it too must use the section chosen here.
  EXPECT_FALSE(vd::platform::IniFile(data + "p.ini").Load().HasSection("No_00"));
}

TEST(ProfileJobFile, DriverSettingFilesNeverCollide) {
  const std::string data = vd::test::TestFolder().string() + "/";
  CProfileJobFile profile(data, "/pics/");
  struct Case {
    const char* a;
    const char* b;
  } cases[] = {
      {"/scans/p1.ini", "/scans:p1.ini"},  // the same after blanking
      {"/x/a?b.ini", "/x/a*b.ini"},
      {"", "/"},
  };
  for (const Case& c : cases) {
    const std::string fa = profile.DriverSettingFileFor(c.a), fb = profile.DriverSettingFileFor(c.b);
    EXPECT_NE(fa, fb) << c.a << " / " << c.b;
    for (const std::string& f : {fa, fb}) {
      // Searching back from position 0 can match only at the start, so this is a prefix test. The
      // size check allows for the four characters of ".dat", and the last one rules out a
      // subfolder.
      EXPECT_EQ(f.rfind(data, 0), 0u);
      EXPECT_GT(f.size(), data.size() + 4);  // a file, never the folder itself
      EXPECT_EQ(f.find('/', data.size()), std::string::npos);
    }
  }
  // The same path must give the same name each time, or a profile would lose its driver settings.
  // The next line checks the readable part, with separators turned into spaces and a dot before
  // the digest.
  EXPECT_EQ(profile.DriverSettingFileFor("/scans/p1.ini"), profile.DriverSettingFileFor("/scans/p1.ini"));
  EXPECT_NE(profile.DriverSettingFileFor("/scans/p1.ini").find(" scans p1.ini."), std::string::npos);
}

TEST(ProfileJobFile, FailedWritesStopTheGroup) {
  const std::string data = vd::test::TestFolder().string() + "/";
  CProfileJobFile profile(data, "/pics/");
  profile.SetSection("S");
  // No profile file set: nothing can be written, reads give the defaults.
  profile.SetFilePath("");
  KeikokuSettings k;
  EXPECT_EQ(profile.WriteKeikoku(k), -1);
  ScanFileSetting s;
  EXPECT_EQ(profile.WriteSettingFile(s), -1);
  EXPECT_EQ(profile.WriteOCR(1, 1, 1, 1, 1, 1, 1), -1);
  OCRSettings o;
  profile.ReadOCR(o);
  // Reading without a file still fills the struct, here with the default lower edge.
  EXPECT_EQ(o.EndY, 3200);
  // A path that is a folder cannot be written either, and stays a folder.
  std::filesystem::create_directory(data + "dir.ini");
  profile.SetFilePath(data + "dir.ini");
  EXPECT_EQ(profile.WriteBarOCRLog(BarcodeOcrSetting{}), -1);
  EXPECT_TRUE(std::filesystem::is_directory(data + "dir.ini"));
  // An over-long path value is refused before anything is written.
  profile.SetFilePath(data + "p.ini");
  BarcodeOcrSetting b{1, 1, "/" + std::string(5000, 'b'), "/o.csv"};
  EXPECT_EQ(profile.WriteBarOCRLog(b), -1);
  BarcodeOcrSetting back;
  profile.ReadBarOCRLog(back);
  EXPECT_EQ(back.BarcodeEnable, 1);  // written before the refused value
  // The refused name was not stored, so the read falls back to the default.
  EXPECT_EQ(back.BarcodeFileName, "/pics/Barcode.csv");
}

}  // namespace

}  // namespace vorta3
