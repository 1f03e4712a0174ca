// Staging files left by a process that was killed. A program writes an
// output under a reserved name beside it ("~~$" names, ".~vd" staging
// files) and renames or removes it when done; killed half way, it leaves
// the file in the user's folder. Every reserved name is therefore recorded
// in a journal of the process, which the process keeps locked as long as it
// runs. A later run removes what the journals of ended processes list: the
// reserved name and the names made from it by adding an extension
// ("~~$aB3dE9.tmp.tif"), never anything a running process has listed.
#pragma once

#include <filesystem>

namespace vd::platform {

// Records a name just reserved (its file made) beside the user's files.
// Without a journal (no private data folder) nothing is recorded.
void RecordStagingName(const std::filesystem::path& reserved);

// Removes the files that ended processes left under their reserved names,
// and those processes' journals; the number of files removed.
int RemoveAbandonedStagingFiles();

}  // namespace vd::platform
