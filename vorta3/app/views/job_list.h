// The tool bar's list of stored jobs: every job 1 to 99 of the job file that
// has a title, in job order, and which of them is chosen.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vorta3 {

class CJobFile;

inline constexpr int kMaxJobs = 99;
inline constexpr int WM_VORTA_SET_JOB_NO = 0x800F;

struct JobListFill {
  std::vector<std::pair<int, std::string>> items;  // job number, title
  int selected = -1;      // item shown as chosen; -1 for an empty list
  int current = 1;        // the bar's current job after filling
  bool confirm = false;   // the wanted job has no title: the shown item is confirmed at once
  int dropWidth = 0;      // width of the dropped-down list: the longest title x 10
};

// Fills the list for job `wanted`. Reads the titles through the job file,
// which is left on the last job read.
JobListFill FillJobList(CJobFile& jobs, int wanted);

// The job a confirmed selection makes current: the item's job, or 1 when the
// list is empty.
int ConfirmedJob(const JobListFill& fill);

}  // namespace vorta3
