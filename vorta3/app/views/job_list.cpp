/*
 * Reads the titled jobs out of the job file into a fill record and turns its chosen item back into
 * a job number, without touching a widget.
 */
#include "vorta3/app/views/job_list.h"

#include <algorithm>

#include "vorta3/settings/jobfile/job_file.h"

namespace vorta3 {

JobListFill FillJobList(CJobFile& jobs, int wanted) {
  JobListFill fill;
  fill.current = wanted;
  std::size_t longest = 0;
  int wantedItem = -1;
  for (int job = 1; job <= kMaxJobs; ++job) {
    jobs.SetJobNo(job);
    std::string title = jobs.ReadString("Title");
    if (title.empty()) continue;
    longest = std::max(longest, title.size());
    // Taken before the item is added, so it is the item's own position: with titles for jobs 2 and
    // 5, wanting 5 gives item 1.
    if (job == wanted) wantedItem = static_cast<int>(fill.items.size());
    fill.items.emplace_back(job, std::move(title));
  }
  fill.selected = wantedItem >= 0 ? wantedItem : (fill.items.empty() ? -1 : 0);
  fill.dropWidth = static_cast<int>(longest) * 10;
  if (wantedItem < 0) {
    fill.current = 1;
    fill.confirm = true;
  }
  return fill;
}

int ConfirmedJob(const JobListFill& fill) {
  if (fill.selected < 0 || fill.selected >= static_cast<int>(fill.items.size())) return 1;
  return fill.items[static_cast<std::size_t>(fill.selected)].first;
}

}  // namespace vorta3
