// Appends every page of one little-endian TIFF file to another. The result
// is built as a new file beside the target (the target's bytes, then the
// appended file with all its offsets moved, then the link from the target's
// last directory) and renamed over the target only when it is complete, so
// a failure at any step leaves the target exactly as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace vd::zelfpack {

// The steps of an append, in order; a test can make any of them fail.
enum class ConcatStep {
  kOpened,          // both files open and read
  kTargetCopied,    // the target's bytes are in the new file
  kSourceAppended,  // the moved pages are in the new file
  kLinked,          // the target's last directory points at the first new one
  kFlushed,         // the new file is on disk, not yet renamed
};

// Returns true to make that step fail as a write would.
using ConcatFaultHook = std::function<bool(ConcatStep)>;

// Where SpliceTiff puts the pages of the added file.
enum class SpliceMode {
  kInsert,   // before the target's page `page`
  kReplace,  // in place of the target's page `page`
};

// Puts every page of `source` into `target` at page `page` (1-based; 0 counts
// as 1; a page past the target's last appends), built the same safe way as
// an append. Results as for ConcatTiff.
int SpliceTiff(std::string_view target, std::string_view source, std::uint32_t page, SpliceMode mode,
               const ConcatFaultHook& fault = {});

// Results: 0 done; 1 a file cannot be opened or is not a little-endian TIFF
// file whose directories can be read and moved; -15003 the two files
// together would pass 2 GB; -1 a read or write failed.
int ConcatTiff(std::string_view target, std::string_view source,
               const ConcatFaultHook& fault = {});

}  // namespace vd::zelfpack
