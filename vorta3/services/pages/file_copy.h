// Copying a file's bytes between open descriptors, flushed, and a file's
// atomic copy. Shared by safe replacement and the output-file helpers.
#pragma once

#include <filesystem>

namespace vorta3::pages {

// Copies everything from `from` (read from its start) into `to` (written from
// its current position) and flushes `to`. False on any read or write error;
// errno tells which.
bool CopyAndSync(int from, int to);

// Replaces (or creates) `target` with a copy of `source`: the copy is made
// under a unique name in the target's folder, flushed, then renamed over the
// target, so the target is never seen half-written. A link's file is
// replaced and an existing target keeps its permission bits; a new one gets
// the mode the umask gives. False, with the target as it was, on any failure.
bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace vorta3::pages
