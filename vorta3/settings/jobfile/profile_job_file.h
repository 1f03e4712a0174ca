// A client profile: the job file's keys in an INI file and section that the
// client chooses, plus the client's folder-capacity, data-log and OCR-area
// groups.
#pragma once

#include <string>
#include <string_view>

#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3 {

class CProfileJobFile : public CJobFile {
 public:
  // Data folder of the job file; default folder: the user's pictures folder,
  // else the program's temporary folder.
  CProfileJobFile();
  // Explicit folders (each empty or ending with "/").
  CProfileJobFile(std::string dataFolder, std::string defaultFolder);

  // An empty path leaves the profile file unset (every write then fails).
  void SetFilePath(std::string_view path);
  // False, with the section unchanged, for a name that is too long.
  bool SetSection(std::string_view name);
  const std::string& GetSection() const { return section_; }
  const std::string& GetDefaultFolder() const { return defaultFolder_; }

  int ReadSettingFile(ScanFileSetting& s);
  // Also names the profile's own driver-settings file in s.ScannerSettingFile.
  int WriteSettingFile(ScanFileSetting& s);
  int ReadKeikoku(KeikokuSettings& s);
  int WriteKeikoku(const KeikokuSettings& s);
  int ReadBarOCRLog(BarcodeOcrSetting& s);
  int WriteBarOCRLog(const BarcodeOcrSetting& s);
  int ReadOCR(OCRSettings& s);
  int WriteOCR(int enable, int unit, int language, int beginX, int beginY, int endX, int endY);

  // The driver-settings file of a profile file: a readable form of the
  // profile's path plus a digest of the whole path, so two profiles never
  // share one file, in the data folder.
  std::string DriverSettingFileFor(std::string_view profilePath) const;

 protected:
  std::string Section() const override { return section_; }

 private:
  std::string InDefaultFolder(const char* name) const { return defaultFolder_ + name; }

  std::string section_;
  std::string defaultFolder_;
};

}  // namespace vorta3
