// File-level services of the output side: page counts, existence and total
// size of page files, the final rename of a finished output file, and moving
// newly scanned PDF pages into an existing PDF document.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vorta3 {

class CPageManager;
class IPdfPageAccess;

inline constexpr int kErrPdfEdit = -8001;

// Pages of a file: a ".tif" file by its directory chain, a PDF through the
// PDF access layer (-1 without one), any other file with an extension 1, a
// name without extension -1.
int GetFilePageCount(std::string_view file, IPdfPageAccess* pdf);

// True when the file can be opened for reading.
bool FileExists(std::string_view path);

// Sum of the sizes of the page files of the list (each file once per run of
// its pages), in 64 bits; files that cannot be read count nothing.
std::uint64_t GetTotalFileSize(const CPageManager& pages);

// Gives the finished temporary file its final name, replacing any file of
// that name in one atomic step (the old final file stays whole until the new
// one takes its place). 0, or -1.
int RenameTempToFormalWDirSecurity(std::string_view temp, std::string_view final);

// Renames `from` to `to` unless a file of that name exists; true when done
// (and made durable with the folder).
bool MoveIntoFreeName(const std::string& from, const std::string& to);

// Puts the pages of `newPdf` into `target`: mode 1 appends, 2 inserts after
// page `index`, 3 replaces from page `index` on (appending what runs past the
// end). An empty new PDF is removed and nothing changes; a missing target
// is the new PDF renamed (copied when it cannot be renamed). Afterwards the new PDF is handed to
// `addTempFile` for later removal. 0, or -8001.
int PdfEdit(IPdfPageAccess& pdf, std::string_view target, std::string_view newPdf, int mode, int index,
            const std::function<void(const std::string&)>& addTempFile);

}  // namespace vorta3
