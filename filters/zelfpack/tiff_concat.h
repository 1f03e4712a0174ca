// Appends every page of one little-endian TIFF file to another, the appended
// file with all its offsets moved. Pages added after the last one grow a
// writable target of one name in place: the new pages are written past its
// end and reach the disk before the target's last directory is linked to
// them. Pages put before the end, and targets with more than one name, are
// built as a new file beside the target and renamed over it when complete. Either way a kill at any step leaves every old page readable,
// and a failure reported leaves the target's bytes as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace vd::zelfpack {

// The steps of an append, in order; a test can make any of them fail.
enum class ConcatStep {
  kOpened,          // both files open and read
  kTargetCopied,    // the target's bytes are in the new file (in place: ready to grow)
  kSourceAppended,  // the moved pages are in the new file (in place: on disk, past the end)
  kLinked,          // the target's last directory points at the first new one
  kFlushed,         // the new file is on disk, not yet renamed (in place: the link not yet)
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
