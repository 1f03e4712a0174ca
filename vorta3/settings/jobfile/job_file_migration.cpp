/*
 * Carries the shipped job file and its scanner driver files from the application folder into the
 * user's folder. Whether the user's job file exists decides the path: without it the shipped file
 * is copied and its known jobs are pointed at the user's folders in one change; with it the job
 * file is left alone and driver files only gain sections they lack. Both paths look up a job's
 * driver file by its "Function" value and skip jobs where that gives none.
 */
#include "vorta3/settings/jobfile/job_file_migration.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/decimal_text.h"
#include "platform/ini_file.h"
#include "platform/text_codec.h"
#include "vorta3/services/pages/file_copy.h"
#include "vorta3/services/pages/pages_limits.h"
#include "vorta3/services/pages/safe_name.h"
#include "vorta3/settings/jobfile/job_records.h"
#include "vorta3/settings/jobfile/jobfile_limits.h"

namespace vorta3 {

using vorta3::pages::CopyFileAtomically;
using vorta3::pages::MakeSafeNameComponent;

namespace {

namespace fs = std::filesystem;
using vd::platform::IniDocument;

std::string JobSection(int job) {
  char name[16];
  std::snprintf(name, sizeof name, "No_%02d", job);
  return name;
}

struct DriverFile {
  const char* prefix;  // of the driver-settings file name
  const char* key;     // of the job key that names it
};

// Jobs with a function the program does not know keep their keys untouched.
std::optional<DriverFile> DriverFileOf(const IniDocument& doc, const std::string& section) {
  const auto function = doc.Get(section, "Function");
  if (!function) return std::nullopt;
  // Only a whole number names a function; anything else is unknown.
  const auto code = vd::platform::ParseDecimal<int>(*function);
  if (!code) return std::nullopt;
  if (*code == kJobScanToFolder) return DriverFile{"SetScanFile", "ScanFile_ScannerSetting"};
  if (*code == kJobScanToMail || *code == kJobScanToPrinter) return DriverFile{"SetScanCmn", "Common_ScannerSetting"};
  return std::nullopt;
}

// Must give the same names as CJobFile::TagFilePath, or the copied files are not found later. The
// folder has to end with a separator.
std::string DriverFilePath(const std::string& folder, const char* prefix, int job) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%02d.dat", prefix, job);
  return folder + name;
}

// The file name of a stored path, written with either separator.
std::string FileNamePart(std::string_view path) {
  // "C:\out\scan" gives "scan", a path without a separator is kept whole, and one that ends in a
  // separator gives an empty name.
  const std::size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

int FirstStart(const JobMigrationPlaces& p) {
  std::error_code ec;
  // No shipped job file means nothing to bring over, which counts as success. Passing `ec` keeps a
  // file system error from throwing.
  if (!fs::is_regular_file(p.appJobFile, ec)) return 0;
  if (!CopyFileAtomically(p.appJobFile, p.userJobFile)) return -1;
  const vd::platform::IniFile file(p.userJobFile);
  const auto status = file.Modify([&](IniDocument& doc) {
    for (int job = 1; job < vorta3::jobfile::kJobCount; ++job) {
      const std::string section = JobSection(job);
      const auto driver = DriverFileOf(doc, section);
      if (!driver) continue;
      // The job's key is set to this path below whether or not a shipped driver file was there to
      // copy.
      const std::string userDriver = DriverFilePath(p.userFolder, driver->prefix, job);
      if (fs::is_regular_file(DriverFilePath(p.appFolder, driver->prefix, job), ec)) {
        CopyFileAtomically(DriverFilePath(p.appFolder, driver->prefix, job), userDriver);
      }
      // The shipped file name may name any path: only its last part is kept,
      // made a plain name inside the user's output folder.
      const std::string name = MakeSafeNameComponent(FileNamePart(doc.Get(section, "ScanFile_FileName").value_or("")),
                                                     vorta3::pages::kMaxNameComponentBytes);
      if (!doc.Set(section, driver->key, userDriver) ||
          !doc.Set(section, "Title", p.text ? p.text(900 + job) : std::string()) ||
          !doc.Set(section, "ScanFile_FileName", p.outputFolder + name)) {
        return false;
      }
    }
    return true;
  });
  return status == vd::platform::IniStatus::kOk ? 0 : -1;
}

int LaterStart(const JobMigrationPlaces& p) {
  vd::platform::IniStatus status;
  const IniDocument appJobs = vd::platform::IniFile(p.appJobFile).Load(&status);
  if (status != vd::platform::IniStatus::kOk) return 0;
  const IniDocument userJobs = vd::platform::IniFile(p.userJobFile).Load(&status);
  // Unlike an unreadable shipped file, an unreadable user file is an error, because it is already
  // known to exist.
  if (status != vd::platform::IniStatus::kOk) return -1;
  for (int job = 1; job < vorta3::jobfile::kJobCount; ++job) {
    const std::string section = JobSection(job);
    const auto driver = DriverFileOf(userJobs, section);
    if (!driver || !p.text) continue;
    const auto title = userJobs.Get(section, "Title");
    // A title still equal to the default text marks a job the user has not renamed; only those get
    // new driver sections. Without a text source there is nothing to compare with, so the line
    // above skips the job.
    if (!title || !vd::platform::EqualsIgnoreCase(*title, p.text(900 + job))) continue;
    const vd::platform::IniFile userDriver(DriverFilePath(p.userFolder, driver->prefix, job));
    const IniDocument shipped = vd::platform::IniFile(DriverFilePath(p.appFolder, driver->prefix, job)).Load();
    // A section that cannot be added is skipped; the job keeps what it has.
    userDriver.Modify([&](IniDocument& own) {
      bool changed = false;
      for (const std::string& name : shipped.SectionNames()) {
        // A section the user already has is kept whole, even where the shipped entries differ.
        if (own.HasSection(name)) continue;
        changed |= own.ReplaceSection(name, shipped.SectionEntries(name));
      }
      return changed;
    });
  }
  return 0;
}

}  // namespace

int MigrateJobFiles(const JobMigrationPlaces& places) {
  std::error_code ec;
  // Existence alone picks the path, so this must run before anything else creates the user's job
  // file, or the first-time copy never happens.
  if (!fs::exists(places.userJobFile, ec)) return FirstStart(places);
  return LaterStart(places);
}

}  // namespace vorta3
