// How much a monitored output folder holds, and whether an output folder
// lies inside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorta3 {

// Adds the bytes of every file in the folder's tree to `total`. Symbolic
// links inside the tree are never followed and a file reached twice (hard
// links, a folder mounted twice) counts once, so a link loop cannot make the
// walk run on. A folder that cannot be read adds nothing; the walk stops at
// the depth and entry limits of step_limits.h, keeping what it counted.
void GetFolderSize(const std::string& folder, std::uint64_t& total);

// True when the output folder is the monitored folder or lies below it,
// comparing whole path components byte by byte after "." and ".." are
// resolved as written: "Scan2" is not inside "Scan", and letter case counts.
bool IsInFolder(std::string_view outputFolder, std::string_view monitored);

}  // namespace vorta3
