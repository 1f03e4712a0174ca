// Bringing the job file shipped beside the program into the user's data
// folder: on the first start the whole file and the jobs' driver-settings
// files are copied and each job is pointed at the user's files; on later
// starts, driver settings the shipped jobs gained are added to the user's
// copies of those jobs that still carry their shipped titles.
#pragma once

#include <functional>
#include <string>

namespace vorta3 {

struct JobMigrationPlaces {
  std::string userJobFile;     // the per-user "VortaJob.ini"
  std::string appJobFile;      // the one beside the program
  std::string userFolder;      // folders of the driver-settings files, ending with "/"
  std::string appFolder;
  std::string outputFolder;    // the user's pictures (or temporary) folder, ending with "/"
  std::function<std::string(int)> text;  // localised text by number (default titles 901..999)
};

// 0 when done (or nothing to do); -1 when the user's job file could not be
// made or changed (it is then left as it was).
int MigrateJobFiles(const JobMigrationPlaces& places);

}  // namespace vorta3
