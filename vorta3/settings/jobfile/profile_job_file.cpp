/*
 * Reads and writes a client's settings as named keys in the INI section the client has chosen,
 * with defaults that differ from the plain job file's in places. The file path and section are
 * state that later calls depend on, so both are set before any group is read or written. Reads
 * fill a default for what is missing and return 0; writes return -1 when a key fails. The path
 * also yields the name of the profile's driver-settings file.
 */
#include "vorta3/settings/jobfile/profile_job_file.h"

#include <cinttypes>
#include <cstdio>

#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/pages/app_folders.h"
#include "vorta3/services/pages/pages_limits.h"
#include "vorta3/services/pages/safe_name.h"
#include "vorta3/settings/jobfile/jobfile_limits.h"

namespace vorta3 {

using vorta3::pages::MakeSafeNamePart;

namespace {

// With neither folder known the result is empty, and the default names built on it become bare
// relative ones such as "image".
std::string DefaultFolder() {
  if (auto pictures = GetMyPicturePath()) return *pictures;
  return GetTempFolder().value_or(std::string());
}

// FNV-1a: a stable digest of the path, the same on every run.
std::uint64_t Digest(std::string_view text) {
  // The product wraps modulo 2^64 as the hash intends. Bytes are taken as unsigned char, since
  // sign extension of values above 0x7F would change the digest, and with it the file name.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Readable part of a driver-settings file name.
constexpr std::size_t kReadableNameBytes = 200;

}  // namespace

CProfileJobFile::CProfileJobFile() : defaultFolder_(DefaultFolder()) {}

CProfileJobFile::CProfileJobFile(std::string dataFolder, std::string defaultFolder)
    : CJobFile(std::move(dataFolder), PrinterQuery()), defaultFolder_(std::move(defaultFolder)) {}

void CProfileJobFile::SetFilePath(std::string_view path) { path_ = std::string(path); }

bool CProfileJobFile::SetSection(std::string_view name) {
  if (name.size() > vorta3::jobfile::kMaxSectionNameBytes) return false;
  section_ = std::string(name);
  return true;
}

std::string CProfileJobFile::DriverSettingFileFor(std::string_view profilePath) const {
  const std::string readable =
      MakeSafeNamePart(ReplaceXXXToSpace(std::string(profilePath)), kReadableNameBytes);
  // The digest covers the raw path, because different paths can have the same readable form. Zero
  // padding keeps it at 16 digits, which with the terminator fits the buffer.
  char digest[24];
  std::snprintf(digest, sizeof digest, "%016" PRIx64, Digest(profilePath));
  return dataFolder_ + readable + "." + digest + ".dat";
}

int CProfileJobFile::ReadSettingFile(ScanFileSetting& s) {
  return Batched([&]() -> int {
    s.FileName = ReadString("ScanFile_FileName");
    // A name stored as empty is replaced just like a missing one. The scanner setting below gets
    // no such default and stays empty.
    if (s.FileName.empty()) s.FileName = InDefaultFolder("image");
    s.FileFormatIndex = ReadIntOr("ScanFile_FileFormatIndex", 0);
    s.ScannerSettingFile = ReadString("ScanFile_ScannerSetting");
    s.MultiPage = ReadIntOr("ScanFile_MultiPage", 0);
    s.PagesPerFile = ReadIntOr("ScanFile_PagesPerFile", 2);
    s.BatchIndex = ReadIntOr("ScanFile_BatchIndex", 0);
    ReadBunkatsu(s.Bunkatsu);
    ReadJpeg(s.Jpeg);
    ReadKaiten(s.Kaiten);
    ReadMultiStream(s.MultiStream);
    ReadPdf(s.Pdf);
    ReadSchema(s.Schema);
    ReadTiff(s.Tiff);
    s.BatchSeparateItemValue = ReadIntOr("ScanFile_BatchSeparateItemValue", 0);
    ReadBarcodeSepSet(s.BarcodeSep);
    return 0;
  });
}

int CProfileJobFile::WriteSettingFile(ScanFileSetting& s) {
  return Batched([&]() -> int {
    // Overwrites whatever the caller had here, before the base class writes the record. The name
    // comes from path_, so SetFilePath must come first; the caller's struct keeps the new name
    // even when the write fails.
    s.ScannerSettingFile = DriverSettingFileFor(path_);
    return CJobFile::WriteSettingFile(s);
  });
}

int CProfileJobFile::ReadKeikoku(KeikokuSettings& s) {
  for (int i = 0; i < 5; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // Keys count from 1 and the arrays from 0, so Keikoku_Enable1 goes with index 0.
    const std::string n = std::to_string(i + 1);
    s.Enable[at] = ReadIntOr("Keikoku_Enable" + n, 0);
    s.Path[at] = ReadString("Keikoku_Path" + n);
    s.Size[at] = ReadIntOr("Keikoku_Size" + n, 600);
  }
  return 0;
}

int CProfileJobFile::WriteKeikoku(const KeikokuSettings& s) {
  // Three passes keep the keys grouped in a new section: all Enable keys, then all Path keys, then
  // all Size keys. The first failure ends the call and leaves earlier keys written, so a failure
  // at Keikoku_Path3 comes after five Enable and two Path keys.
  for (int i = 0; i < 5; ++i) {
    if (WriteInt("Keikoku_Enable" + std::to_string(i + 1), s.Enable[static_cast<std::size_t>(i)]) != 0) return -1;
  }
  for (int i = 0; i < 5; ++i) {
    if (WriteString("Keikoku_Path" + std::to_string(i + 1), s.Path[static_cast<std::size_t>(i)]) != 0) return -1;
  }
  for (int i = 0; i < 5; ++i) {
    if (WriteInt("Keikoku_Size" + std::to_string(i + 1), s.Size[static_cast<std::size_t>(i)]) != 0) return -1;
  }
  return 0;
}

int CProfileJobFile::ReadBarOCRLog(BarcodeOcrSetting& s) {
  s.BarcodeEnable = ReadIntOr("BarOCRLog_EnableBar", 0);
  s.OcrEnable = ReadIntOr("BarOCRLog_EnableOCR", 0);
  s.BarcodeFileName = ReadString("BarOCRLog_FileNameBar");
  if (s.BarcodeFileName.empty()) s.BarcodeFileName = InDefaultFolder("Barcode.csv");
  s.OcrFileName = ReadString("BarOCRLog_FileNameOCR");
  if (s.OcrFileName.empty()) s.OcrFileName = InDefaultFolder("Ocr.csv");
  return 0;
}

int CProfileJobFile::WriteBarOCRLog(const BarcodeOcrSetting& s) {
  // The order matters on failure: a refused barcode name leaves both flags already written and the
  // OCR name untried.
  if (WriteInts({{"BarOCRLog_EnableBar", s.BarcodeEnable}, {"BarOCRLog_EnableOCR", s.OcrEnable}}) != 0 ||
      WriteString("BarOCRLog_FileNameBar", s.BarcodeFileName) != 0 ||
      WriteString("BarOCRLog_FileNameOCR", s.OcrFileName) != 0) {
    return -1;
  }
  return 0;
}

int CProfileJobFile::ReadOCR(OCRSettings& s) {
  s.Enable = ReadIntOr("OCR_Enable", 0);
  s.Unit = ReadIntOr("OCR_Unit", 0);
  s.Language = ReadIntOr("OCR_Language", 0);
  s.BeginX = ReadIntOr("OCR_BeginX", 0);
  s.BeginY = ReadIntOr("OCR_BeginY", 0);
  s.EndX = ReadIntOr("OCR_EndX", 1600);
  s.EndY = ReadIntOr("OCR_EndY", 3200);
  return 0;
}

// The arguments follow the field order of OCRSettings. All seven are plain ints, so the compiler
// won't notice two that are swapped.
int CProfileJobFile::WriteOCR(int enable, int unit, int language, int beginX, int beginY, int endX, int endY) {
  return WriteInts({{"OCR_Enable", enable},
                    {"OCR_Unit", unit},
                    {"OCR_Language", language},
                    {"OCR_BeginX", beginX},
                    {"OCR_BeginY", beginY},
                    {"OCR_EndX", endX},
                    {"OCR_EndY", endY}});
}

}  // namespace vorta3
