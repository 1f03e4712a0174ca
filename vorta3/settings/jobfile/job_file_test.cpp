/*
 * Checks CJobFile, which keeps the settings records of jobs in sections of one INI file, by
 * writing records and reading them back or by planting raw text and reading that. SetJobNo selects
 * the section that later reads and writes use, so it comes before them. The cases cover defaults,
 * number parsing, key order, refused values, printer blocks, batches, deletion and the counter
 * shared with CNamingSchema. Many of them look at the file itself through IniFile or ReadFile, so
 * that an error made alike in writing and reading still shows.
 */
#include "vorta3/settings/jobfile/job_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/services/pages/naming_schema.h"

namespace vorta3 {

namespace {


// The block is const behind a shared pointer, so a record and the job file can hold the same one
// without either changing it for the other.
PrinterBlob Blob(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// The lambda copies both pointers, which keeps the blocks alive as long as the query exists. Cases
// without a default printer pass {} instead.
CJobFile::PrinterQuery Printer(PrinterBlob mode, PrinterBlob names) {
  return [=]() -> std::optional<CJobFile::DefaultPrinter> { return CJobFile::DefaultPrinter{mode, names}; };
}

// Every field of a scan-to-folder record made distinct from the defaults and
// from the other jobs.
ScanFileSetting FileSettingFor(int job, const std::string& folder) {
  ScanFileSetting s;
  // Fields built from v differ between any two jobs. Neighbouring jobs still share numbers in
  // different fields: job 1's v + 8 is 15, and so is job 2's v + 1.
  const int v = job * 7;
  s.FileName = "/home/user/scans/job" + std::to_string(job) + "/\xE6\x96\x87.tif";
  s.FileFormatIndex = job % 4;
  s.BatchIndex = v + 1;
  s.Jpeg = {v + 2, v + 3, v + 4};
  s.Pdf = {v + 5, v + 6, v + 7, v + 8};
  s.Tiff = {v + 9, v + 10, v + 11};
  s.Kaiten = {1, v + 12};
  s.Bunkatsu = {1, v + 13};
  s.Schema = {1, 0x3FF, 1 + job % 9, v + 14, v + 15, v + 16};
  s.MultiPage = job % 3;
  s.PagesPerFile = v + 17;
  s.ScannerSettingFile = folder + "SetScanFile" + (job < 10 ? "0" : "") + std::to_string(job) + ".dat";
  MultiStreamSetting& m = s.MultiStream;
  m.Enable = 1;
  for (std::size_t i = 0; i < 4; ++i) {
    // The casts lose nothing for jobs 0 to 99: Mode ends at 0x1100 + 99 + 3 = 4454, which fits 16
    // bits, and Drop ends at 99 + 3 = 102, which fits 8.
    m.Mode[i] = static_cast<std::uint16_t>(0x1100 + job + i);
    m.Dpi[i] = static_cast<std::uint16_t>(100 + job + i);
    m.Drop[i] = static_cast<std::uint8_t>(job + i);
    m.Use[i] = static_cast<int>(i % 2);
    m.Drop_RGB[i] = 0x10203 * job + static_cast<int>(i);
    m.Drop_RANGE[i] = job + static_cast<int>(i) + 1;
  }
  m.FType = {static_cast<std::uint8_t>(job % 4), static_cast<std::uint8_t>((job + 1) % 4)};
  m.Multi1 = 2;
  m.Multi2 = 1;
  m.PagesPerFile1 = v + 18;
  m.PagesPerFile2 = v + 19;
  m.Schema1 = {0, 0x101, 5, v, 2, 3};
  m.Schema2 = {1, 0x180, 6, v + 1, 3, 4};
  s.BatchSeparateItemValue = job % 2 ? 200 : 100;
  s.BarcodeSep = {job % 2, 1 - job % 2};
  return s;
}

TEST(JobFile, AllHundredJobsReadBackAsWritten) {
  const std::string folder = vd::test::TestFolder().string() + "/";
  CJobFile file(folder, {});
  for (int job = 0; job < 100; ++job) {
    file.SetJobNo(job);
    ASSERT_EQ(file.WriteInt("Function", kJobScanToFolder), 0);
    ASSERT_EQ(file.WriteString("Title", "Job " + std::to_string(job)), 0);
    ASSERT_EQ(file.WriteSettingFile(FileSettingFor(job, folder)), 0) << job;
  }
  // A second object does the reading, so the values have to come from the file and not from
  // anything the first one holds.
  CJobFile again(folder, {});
  for (int job = 0; job < 100; ++job) {
    again.SetJobNo(job);
    ScanFileSetting read;
    ASSERT_EQ(again.ReadSettingFile(read), 0);
    EXPECT_EQ(read, FileSettingFor(job, folder)) << job;
    EXPECT_EQ(again.ReadString("Title"), "Job " + std::to_string(job));
    EXPECT_EQ(again.ReadInt("Function"), kJobScanToFolder);
  }
  // Sections are named with two digits.
  const auto sections = vd::platform::IniFile(file.GetFilePath()).Load().SectionNames();
  ASSERT_EQ(sections.size(), 100u);
  EXPECT_EQ(sections.front(), "No_00");
  EXPECT_EQ(sections[7], "No_07");
  EXPECT_EQ(sections.back(), "No_99");
}

TEST(JobFile, SectionWithOnlyTitleAndFunctionReadsEveryDefault) {
  const std::string folder = vd::test::TestFolder().string() + "/";
  CJobFile file(folder, {});
  file.SetJobNo(3);
  file.WriteString("Title", "Only");
  file.WriteInt("Function", kJobScanToMail);

  // The record starts with zeros and empty strings, so a 2, 75 or 4352 found in it afterwards was
  // put there by the read.
  ScanFileSetting f;
  file.ReadSettingFile(f);
  EXPECT_EQ(f.FileName, "");
  EXPECT_EQ(f.FileFormatIndex, 2);
  EXPECT_EQ(f.MultiPage, 1);
  EXPECT_EQ(f.PagesPerFile, 2);
  EXPECT_EQ(f.BatchIndex, 0);
  EXPECT_EQ(f.Jpeg, (JpegSetting{75, 1, 75}));
  EXPECT_EQ(f.Pdf, (PdfSetting{1, 1, 0, 1}));
  EXPECT_EQ(f.Tiff, (TiffSetting{4, 6, 6}));
  EXPECT_EQ(f.Schema, (SchemaSetting{1, 256, 4, 1, 1, 1}));
  EXPECT_EQ(f.Kaiten, (EnableType{0, 0}));
  EXPECT_EQ(f.Bunkatsu, (EnableType{0, 0}));
  // The default name is built from the data folder and the job number in two digits, so job 3
  // gives SetScanFile03.dat.
  EXPECT_EQ(f.ScannerSettingFile, folder + "SetScanFile03.dat");
  EXPECT_EQ(f.BatchSeparateItemValue, 0);
  EXPECT_EQ(f.BarcodeSep, (BarcodeSepSet{0, 0}));
  const MultiStreamSetting& m = f.MultiStream;
  EXPECT_EQ(m.Enable, 0);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m.Mode[i], 4352);
    EXPECT_EQ(m.Dpi[i], 300);
    EXPECT_EQ(m.Drop[i], 0);
    EXPECT_EQ(m.Use[i], 1);
    EXPECT_EQ(m.Drop_RGB[i], 255);
    EXPECT_EQ(m.Drop_RANGE[i], 16);
  }
  EXPECT_EQ(m.PagesPerFile1, 2);
  EXPECT_EQ(m.PagesPerFile2, 2);
  EXPECT_EQ(m.Schema1, (SchemaSetting{1, 256, 4, 1, 1, 1}));
  EXPECT_EQ(m.Schema2, (SchemaSetting{1, 256, 4, 1, 1, 1}));

  ScanCommonSetting c;
  file.ReadSettingCommon(c);
  EXPECT_EQ(c.MultiPage, 1);
  EXPECT_EQ(c.PagesPerFile, 2);
  EXPECT_EQ(c.Mail.FileFormatIndex, 2);
  EXPECT_EQ(c.Mail.Jpeg, (JpegSetting{75, 1, 75}));
  EXPECT_EQ(c.ScannerSettingFile, folder + "SetScanCmn03.dat");
  EXPECT_EQ(c.Print.ScannerSettingFile, folder + "SetScanPrint03.dat");
  EXPECT_EQ(c.Print.hDevMode, nullptr);  // no printer known
}

TEST(JobFile, ValuesAsStoredByHand) {
  // Values are read as int and then cut to the field's width: 70000 - 65536 = 4464 and 300 - 256 =
  // 44. The marker -1001 cut to 16 bits is 65536 - 1001 = 64535, so a stored 64535 cannot be told
  // from a missing key and gives the default 300. The top of the int range has its low 16 bits all
  // set, hence 65535.
  struct Case {
    const char* key;
    const char* stored;  // nullptr: key absent
    int expected;
  } cases[] = {
      {"MultiStream_Mode1", "70000", 4464},  // cut to 16 bits
      {"MultiStream_Dpi2", "-1001", 300},    // the missing marker
      {"MultiStream_Dpi2", "64535", 300},    // the same low 16 bits
      {"MultiStream_Drop3", "300", 44},      // cut to 8 bits
      {"MultiStream_Dpi1", "abc", 0},        // no number: 0
      {"MultiStream_Dpi1", "150dpi", 150},   // the number the value starts with
      {"MultiStream_Dpi1", "", 300},         // empty is missing
      {"MultiStream_Dpi1", "  \"150\"  ", 150},
      {"MultiStream_Dpi1", "99999999999999999999", 65535},  // past the int range: its top, cut to 16 bits
      {"MultiStream_Dpi1", nullptr, 300},
  };
  for (const Case& c : cases) {
    const std::string folder = vd::test::FreshFolder("case").string() + "/";
    std::string text = "[No_01]\r\n";
    // A nullptr leaves the key out, while "" writes the key with nothing after the equals sign;
    // both must end at the default.
    if (c.stored) text += std::string(c.key) + "=" + c.stored + "\r\n";
    vd::test::WriteFile(folder + "VortaJob.ini", text);
    CJobFile file(folder, {});
    file.SetJobNo(1);
    MultiStreamSetting m;
    file.ReadMultiStream(m);
    const std::string key = c.key;
    // Keys count from 1 and the arrays from 0, so Dpi2 is Dpi[1] and Drop3 is Drop[2].
    const int got = key == "MultiStream_Mode1"   ? m.Mode[0]
                    : key == "MultiStream_Dpi2"  ? m.Dpi[1]
                    : key == "MultiStream_Drop3" ? m.Drop[2]
                                                 : m.Dpi[0];
    EXPECT_EQ(got, c.expected) << c.key << "=" << (c.stored ? c.stored : "<absent>");
  }
}

TEST(JobFile, WriteSettingFileKeepsTheKeyOrder) {
  const std::string folder = vd::test::TestFolder().string() + "/";
  CJobFile file(folder, {});
  file.SetJobNo(5);
  ASSERT_EQ(file.WriteSettingFile(FileSettingFor(5, folder)), 0);
  // The order belongs to the file and differs from that of the record's members: Bunkatsu comes
  // before Jpeg, and Jpeg_QType before Jpeg_Quality. A change in the order of the writes shows up
  // here even when all values still read back.
  std::vector<std::string> expected = {"ScanFile_FileName", "ScanFile_FileFormatIndex", "ScanFile_BatchIndex",
                                       "ScanFile_ScannerSetting", "ScanFile_MultiPage", "ScanFile_PagesPerFile",
                                       "Bunkatsu_Enable", "Bunkatsu_Type", "Jpeg_QType", "Jpeg_Quality",
                                       "Jpeg_Option", "Kaiten_Enable", "Kaiten_Type", "MultiStream_Enable"};
  // Keys are grouped by field: Mode1 to Mode4 come first, then Dpi1 to Dpi4, and so on.
  for (const char* stem : {"MultiStream_Mode", "MultiStream_Dpi", "MultiStream_Drop", "MultiStream_Use"}) {
    for (int i = 1; i <= 4; ++i) expected.push_back(stem + std::to_string(i));
  }
  for (const char* key : {"MultiStream_FType1", "MultiStream_FType2", "MultiStream_Multi1", "MultiStream_Multi2",
                          "MultiStream_PagesPerFile1", "MultiStream_PagesPerFile2"}) {
    expected.push_back(key);
  }
  for (const char* stream : {"MultiStream_Schema1_", "MultiStream_Schema2_"}) {
    for (const char* field : {"Enable", "dwFlag", "Figure", "Start", "Step", "Reset"}) {
      expected.push_back(std::string(stream) + field);
    }
  }
  // These two groups stand after the schema keys, apart from the MultiStream_Drop group whose name
  // they extend.
  for (const char* stem : {"MultiStream_Drop_RGB", "MultiStream_Drop_RANGE"}) {
    for (int i = 1; i <= 4; ++i) expected.push_back(stem + std::to_string(i));
  }
  for (const char* key : {"Pdf_JpegTrans", "Pdf_OCRInfo", "Pdf_CompType", "Pdf_OCRLang", "Schema_Enable",
                          "Schema_dwFlag", "Schema_Figure", "Schema_Start", "Schema_Step", "Schema_Reset",
                          "Tiff_CompBinary", "Tiff_CompColor", "Tiff_CompGray", "ScanFile_BatchSeparateItemValue",
                          "BarcodeSepSet_CreateDir", "BarcodeSepSet_SeparateAlways"}) {
    expected.push_back(key);
  }
  EXPECT_EQ(vd::platform::IniFile(file.GetFilePath()).Load().KeyNames("No_05"), expected);
}

// A value hand-edited into the job file is the number it starts with; only
// an empty or missing value counts as missing.
TEST(JobFile, IntegersAreTheNumberTheValueStartsWith) {
  // The lowest int is spelled -2147483647 - 1 because 2147483648 alone does not fit an int.
  // 4294967736 is 2^32 + 440 and must stop at the top of the range, not wrap round to 440.
  struct Case {
    const char* stored;
    int read;
  } cases[] = {
      {"440", 440},
      {"-5", -5},
      {"  441  ", 441},  // blanks around a value are not part of it
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"440abc", 440},
      {"150dpi", 150},
      {"abc", 0},
      {"-", 0},
      {"--5", 0},
      {"+440", 440},
      {"4 40", 4},
      {"0x10", 0},
      {"2147483648", 2147483647},  // past the int range: its nearest end
      {"-2147483649", -2147483647 - 1},
      {"4294967736", 2147483647},
      {"", kJobKeyMissing},
  };
  const std::string folder = vd::test::TestFolder().string() + "/";
  for (const Case& c : cases) {
    vd::test::WriteFile(folder + "VortaJob.ini", std::string("[No_03]\r\nFunction=") + c.stored + "\r\n");
    // The object is made anew after each rewrite of the file, so no value from the previous case
    // can answer.
    CJobFile file(folder, {});
    file.SetJobNo(3);
    EXPECT_EQ(file.ReadInt("Function"), c.read) << "[" << c.stored << "]";
  }
}

TEST(JobFile, DamagedFilesAreReadWithoutHarmAndOverlongValuesAreRefused) {
  const std::string folder = vd::test::TestFolder().string() + "/";
  // 5001 bytes, above the 4095 that kMaxStringValueBytes allows.
  const std::string longPath = "/" + std::string(5000, 'x');
  vd::test::WriteFile(folder + "VortaJob.ini",
           std::string("garbage line without equals\r\n[No_02\r\n[No_01]\r\n=no key\r\nScanFile_FileName=") +
               longPath + "\r\nScanFile_FileFormatIndex=3junk\r\n\0\0binary\r\n[No_01]\r\nScanFile_MultiPage=0\r\n");
  CJobFile file(folder, {});
  file.SetJobNo(1);
  ScanFileSetting s;
  ASSERT_EQ(file.ReadSettingFile(s), 0);
  EXPECT_EQ(s.FileName, "");  // too long to be a path: not cut into another one
  EXPECT_EQ(s.FileFormatIndex, 3);  // "3junk" starts with 3
  EXPECT_EQ(s.MultiPage, 1);  // the first of two sections of one name counts
  EXPECT_EQ(file.ReadInt("NoSuchKey"), kJobKeyMissing);

  // Refusal has to leave the file byte for byte as it was, so the whole content is compared and
  // not just the one key.
  const std::string before = vd::test::ReadFile(file.GetFilePath());
  EXPECT_EQ(file.WriteString("ScanFile_FileName", longPath), -1);
  EXPECT_EQ(vd::test::ReadFile(file.GetFilePath()), before);
  // An entry takes one line of the file, so a line break in the key or the value would split it in
  // two.
  EXPECT_EQ(file.WriteString("Bad\nKey", "v"), -1);
  EXPECT_EQ(file.WriteString("Key", "line\nbreak"), -1);
  EXPECT_EQ(vd::test::ReadFile(file.GetFilePath()), before);
}

TEST(JobFile, PrinterBlocksAreSharedAndUnreadableOnesReported) {
  const std::string folder = vd::test::TestFolder().string() + "/";
  const PrinterBlob defaultMode = Blob({1, 2, 3}), defaultNames = Blob({9, 8});
  CJobFile file(folder, Printer(defaultMode, defaultNames));
  file.SetJobNo(4);

  // No stored printer: the default printer's settings.
  PrintSetting p;
  ASSERT_EQ(file.ReadSettingPrint(p), 0);
  EXPECT_EQ(*p.hDevMode, *defaultMode);
  EXPECT_EQ(*p.hDevNames, *defaultNames);

  // A stored printer reads back; the record keeps its blocks when the job
  // file takes others.
  PrintSetting stored{Blob({0x10, 0xAB, 0xFF, 0x00}), Blob({0x41, 0x42}), "x"};
  ASSERT_EQ(file.WriteSettingPrint(stored), 0);
  // Compares pointers, not bytes: the job file holds the very block it was given.
  EXPECT_EQ(file.GetDevMode(), stored.hDevMode);
  PrintSetting again;
  ASSERT_EQ(file.ReadSettingPrint(again), 0);
  EXPECT_EQ(*again.hDevMode, *stored.hDevMode);
  EXPECT_EQ(*again.hDevNames, *stored.hDevNames);
  // Keeps a reference across the next write, which must put a new block in place and leave the old
  // one's four bytes alone.
  const PrinterBlob held = again.hDevMode;
  ASSERT_EQ(file.WriteSettingPrint(PrintSetting{Blob({7}), Blob({8}), "y"}), 0);
  EXPECT_EQ(held->size(), 4u);  // still whole
  // The stored text is the block's single byte 07 followed by a check byte, here also 07. The data
  // therefore holds one byte more than DEVMODE_SIZE says.
  EXPECT_EQ(vd::platform::GetPrivateProfileString("No_04", "DEVMODE_DATA", "", file.GetFilePath()), "0707");

  // With the check byte counted, "0102FF" has the right length for size 2 but ends in a wrong
  // check byte. "010203" fits neither size 3, which needs four bytes, nor size 1, which needs two.
  struct Case {
    const char* what;
    const char* size;
    const char* data;
  } cases[] = {
      {"wrong check sum", "2", "0102FF"},
      {"size larger than the data", "3", "010203"},
      {"size smaller than the data", "1", "010203"},
      {"not hexadecimal", "1", "ZZZZ"},
      {"negative size", "-5", "0101"},
      {"huge size", "2000000000", "0101"},
      {"no data", "2", ""},
  };
  for (const Case& c : cases) {
    // Written past CJobFile, which would store a matching size and check byte. The names block
    // stays intact, so the failure comes from DEVMODE alone.
    vd::platform::WritePrivateProfileString("No_04", "DEVMODE_SIZE", c.size, file.GetFilePath());
    vd::platform::WritePrivateProfileString("No_04", "DEVMODE_DATA", c.data, file.GetFilePath());
    // Filled beforehand, so that a null pointer afterwards shows the failed read has cleared it.
    PrintSetting bad{Blob({5}), Blob({5}), ""};
    // This job file does know a default printer, yet a damaged stored one gives -1 and is not
    // replaced by the default.
    EXPECT_EQ(file.ReadSettingPrint(bad), -1) << c.what;
    EXPECT_EQ(bad.hDevMode, nullptr) << c.what;  // never the previous job's printer
  }
  // No printer at all and none stored.
  CJobFile none(vd::test::TestFolder().string() + "/", {});
  // Job 1 has no stored printer and this object has no default to offer, so the read fails. An
  // empty record is refused when written on its own.
  none.SetJobNo(1);
  EXPECT_EQ(none.ReadSettingPrint(p), -1);
  EXPECT_EQ(none.WriteSettingPrint(PrintSetting{}), -1);
}

// A mail job on a computer without a printer still stores its keys, and a
// printer stored before stays.
TEST(JobFile, AMailRecordWithoutAPrinterKeepsTheStoredOne) {
  const std::string folder = vd::test::TestFolder().string() + "/";
  CJobFile file(folder, {});
  file.SetJobNo(4);
  ScanCommonSetting c;
  c.Print = {Blob({7, 7}), Blob({8}), ""};
  ASSERT_EQ(file.WriteSettingCommon(c), 0);
  // Drops both blocks. WriteSettingCommon must still return 0 here, unlike WriteSettingPrint,
  // which refuses an empty record.
  c.Print = {};
  c.Mail.FileName = "mailed";
  c.Schema = {1, 0x100, 6, 1, 1, 1};
  ASSERT_EQ(file.WriteSettingCommon(c), 0);
  ScanCommonSetting r;
  ASSERT_EQ(file.ReadSettingCommon(r), 0);
  EXPECT_EQ(r.Mail.FileName, "mailed");
  EXPECT_EQ(r.Schema.Figure, 6);
  ASSERT_NE(r.Print.hDevMode, nullptr);
  EXPECT_EQ(*r.Print.hDevMode, (std::vector<std::uint8_t>{7, 7}));
}

// An abandoned batch writes nothing of what was written inside it.
TEST(JobFile, AnAbandonedBatchLeavesTheFileAsItWas) {
  const std::string folder = vd::test::TestFolder().string() + "/";
  CJobFile file(folder, {});
  file.SetJobNo(2);
  ASSERT_EQ(file.WriteString("Title", "Kept"), 0);
  const std::string before = vd::test::ReadFile(file.GetFilePath());
  {
    // The inner scope ends the batch before the file is compared, so whatever its end does has
    // already happened by then.
    CJobFile::Batch batch(file);
    // A write inside the batch returns 0 although nothing of it reaches the file later; success
    // here does not mean that the value is stored.
    ASSERT_EQ(file.WriteString("Title", "Dropped"), 0);
    ASSERT_EQ(file.WriteInt("Function", 441), 0);
    EXPECT_EQ(file.ReadString("Title"), "Dropped") << "the batch reads its own writes";
    batch.Abandon();
  }
  EXPECT_EQ(vd::test::ReadFile(file.GetFilePath()), before);
  // The same object must also stop answering with the abandoned values.
  EXPECT_EQ(file.ReadString("Title"), "Kept");
}

TEST(JobFile, MailAndPrinterGroupRoundTrip) {
  const std::string folder = vd::test::TestFolder().string() + "/";
  CJobFile file(folder, {});
  file.SetJobNo(8);
  ScanCommonSetting c;
  c.Continue.BatchIndex = 3;
  // Filled by position: name, format index, then the Jpeg, Pdf and Tiff groups in the member order
  // of job_records.h. Swapping int members there would change what these numbers mean without a
  // compile error.
  c.Mail = {"/m/out.pdf", 2, {60, 2, 55}, {3, 2, 1, 0}, {1, 7, 7}};
  c.Print = {Blob({1, 2}), Blob({3}), folder + "SetScanPrint08.dat"};
  c.Kaiten = {1, 2};
  c.Bunkatsu = {1, 1};
  c.Schema = {1, 0x181, 5, 10, 2, 1};
  c.MultiPage = 2;
  c.PagesPerFile = 12;
  c.ScannerSettingFile = folder + "SetScanCmn08.dat";
  ASSERT_EQ(file.WriteSettingCommon(c), 0);
  ScanCommonSetting r;
  ASSERT_EQ(file.ReadSettingCommon(r), 0);
  EXPECT_EQ(r.Continue.BatchIndex, 3);
  EXPECT_EQ(r.Mail, c.Mail);
  // Compared by bytes because the == of PrintSetting compares the shared pointers, and those
  // differ for two blocks with equal contents.
  EXPECT_EQ(*r.Print.hDevMode, *c.Print.hDevMode);
  EXPECT_EQ(*r.Print.hDevNames, *c.Print.hDevNames);
  EXPECT_EQ(r.Kaiten, c.Kaiten);
  EXPECT_EQ(r.Bunkatsu, c.Bunkatsu);
  EXPECT_EQ(r.Schema, c.Schema);
  EXPECT_EQ(r.MultiPage, 2);
  EXPECT_EQ(r.PagesPerFile, 12);
  EXPECT_EQ(r.ScannerSettingFile, c.ScannerSettingFile);
  const auto keys = vd::platform::IniFile(file.GetFilePath()).Load().KeyNames("No_08");
  // Stops the test on a short list, where keys[2] or back() would reach outside it.
  ASSERT_GE(keys.size(), 4u);
  EXPECT_EQ(keys[0], "Common_MultiPage");
  EXPECT_EQ(keys[2], "Common_ScannerSetting");
  EXPECT_EQ(keys.back(), "Schema_Reset");
}

TEST(JobFile, DeleteJobSchemaStartsAndTitles) {
  const std::string folder = vd::test::TestFolder().string() + "/";
  CJobFile file(folder, {});
  // The answer is left in m_bNoTitle, so the call is repeated before each look at it: 1 without
  // any titled job, 0 once job 9 has a title, 1 again after the job is deleted.
  file.CheckNoTitle();
  EXPECT_EQ(file.m_bNoTitle, 1);
  file.SetJobNo(9);
  file.WriteString("Title", "Nine");
  file.WriteSettingFile(FileSettingFor(9, folder));
  file.CheckNoTitle();
  EXPECT_EQ(file.m_bNoTitle, 0);

  // Only the stream's start value changes.
  auto before = vd::platform::IniFile(file.GetFilePath()).Load().SectionEntries("No_09");
  // The fourth member is Start; the nines around it must not reach the file.
  ASSERT_EQ(file.WriteSchema1Start(SchemaSetting{9, 9, 9, 4242, 9, 9}), 0);
  const auto after = vd::platform::IniFile(file.GetFilePath()).Load().SectionEntries("No_09");
  // Turns the old entries into the expected ones by changing that single key. Comparing the whole
  // lists also catches entries that were added, lost or moved.
  for (auto& [key, value] : before) {
    if (key == "MultiStream_Schema1_Start") value = "4242";
  }
  EXPECT_EQ(after, before);

  // Deleting removes the section and the tag files; missing files are fine.
  vd::test::WriteFile(folder + "SetScanFile09.dat", "[x]\r\n");
  ASSERT_EQ(file.DeleteJob(), 0);
  EXPECT_FALSE(std::filesystem::exists(folder + "SetScanFile09.dat"));
  EXPECT_FALSE(vd::platform::IniFile(file.GetFilePath()).Load().HasSection("No_09"));
  // Section and file are already gone, and deleting again still counts as success.
  EXPECT_EQ(file.DeleteJob(), 0);
  file.CheckNoTitle();
  EXPECT_EQ(file.m_bNoTitle, 1);
}

TEST(JobFile, NamingKeepsThePerJobCounter) {
  const std::string folder = vd::test::TestFolder().string() + "/";
  CJobFile file(folder, {});
  file.SetJobNo(2);
  // Start 9990 with step 5 gives 9990 + 1 * 5 = 9995 for counter 1. The next number, 10000, no
  // longer fits the four places of Figure, so 0 is stored.
  ASSERT_EQ(file.WriteSchema(SchemaSetting{1, 0x300, 4, 9990, 5, 1}), 0);
  // Moves away from job 2 so that Load(2) has to select the job itself, which the GetJobNo check
  // below confirms.
  file.SetJobNo(0);

  CNamingSchema naming;
  naming.SetJobFile(&file);
  naming.Load(2);
  naming.SetOptions(0, -1, -1);
  naming.SetCounter(1, false);  // 9995
  naming.SaveNextStart();       // 10000 wraps to 0
  EXPECT_EQ(file.GetJobNo(), 2);
  SchemaSetting s;
  file.ReadSchema(s);
  // Start alone has changed; the other five members are as written above.
  EXPECT_EQ(s, (SchemaSetting{1, 0x300, 4, 0, 5, 1}));

  naming.SetMultiStream(1);
  file.SetJobNo(2);
  // Gives stream 2 the flags 0x300, the value whose start was carried on above. Stream 1 keeps the
  // default 256, which is 0x100, and its start stays put. Load follows this write so that it finds
  // the new flags.
  file.WriteInt("MultiStream_Schema2_dwFlag", 0x300);
  naming.Load(2);
  naming.SetOptions(-1, 0, 0);
  naming.SetCounter(3, false);  // 1 + 3 = 4
  naming.SaveNextStart();
  MultiStreamSetting m;
  file.ReadMultiStream(m);
  // No start or step was stored for stream 2, so the defaults of 1 apply: 1 + 3 * 1 = 4 is the
  // last number used, and 5 is the next start.
  EXPECT_EQ(m.Schema2.Start, 5);
  EXPECT_EQ(m.Schema1.Start, 1);  // stream 1 does not continue its numbers
}

}  // namespace

namespace {

TEST(JobFile, ArbitraryBytesReadWithoutHarm) {
  // The standard fixes the output of mt19937, and taking remainders keeps the inputs equal across
  // libraries, which a distribution class would not promise.
  std::mt19937 random(777);  // fixed: the same inputs on every run
  const std::string folder = vd::test::TestFolder().string() + "/";
  // Characters are drawn one at a time, so the words in here just make the letters of real keys,
  // brackets and line ends frequent. The size is taken with sizeof because the text contains a
  // zero byte.
  static const char kAlphabet[] = "[]=\r\n \"No_01ScanFile_MultiStream_Mode1DEVMODE_SIZE0123456789AF-\t\0\xE6\x96\x87";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // Lengths run from 0 to 1999, so an empty file can occur too.
    const std::size_t length = random() % 2000;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    vd::test::WriteFile(folder + "VortaJob.ini", text);
    CJobFile file(folder, {});
    file.SetJobNo(1);
    ScanFileSetting s;
    ScanCommonSetting c;
    // Both reads must return 0 whatever the text holds, and here without a known printer.
    EXPECT_EQ(file.ReadSettingFile(s), 0);
    EXPECT_EQ(file.ReadSettingCommon(c), 0);
    EXPECT_LE(s.FileName.size(), 4095u);
  }
}

}  // namespace

}  // namespace vorta3
