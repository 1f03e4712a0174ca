// Where the directory chain of a TIFF file ends, as this process left it the
// last time it grew the file in place: a batch appends page after page to
// one file, and walking the whole chain again for every page would make each
// page cost more than the one before.
//
// A file is known again only while it is the same file (device and inode)
// with the same size, modification and change times as right after that
// append; any write by anyone moves the change time, which no caller can set
// back. The caller still checks the recorded last directory in the file
// before it trusts the record.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vd::zelfpack {

struct ChainEnd {
  std::uint32_t last_ifd = 0;    // offset of the last directory
  std::uint64_t last_link = 0;   // offset of its next-directory field (holding 0)
  std::size_t pages = 0;         // directories along the chain
};

// The record for the file `st` describes, if it is still the file recorded.
std::optional<ChainEnd> KnownChainEnd(const struct stat& st);

// Records where the chain of the file `st` describes ends now.
void RememberChainEnd(const struct stat& st, const ChainEnd& end);

}  // namespace vd::zelfpack
