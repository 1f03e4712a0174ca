/*
 * Counts pages, adds up file sizes, renames finished files into place and merges newly scanned PDF
 * pages into an existing document. The helpers open files rather than trust their names, and the
 * renames sync the parent folder so that the new name survives a crash. PdfEdit builds on the
 * rest: it sizes the new PDF, moves it into place if there is no target, and otherwise counts both
 * files and lets the PDF layer insert or replace pages. Its steps log their outcome, and failures
 * there come back as kErrPdfEdit.
 */
#include "vorta3/services/pages/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/text_codec.h"
#include "platform/unique_fd.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/string_helpers.h"
#include "platform/replacement_file.h"
#include "vorta3/services/pages/file_copy.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/pdf_page_access.h"
#include "vorta3/services/pages/tiff_page_count.h"

namespace vorta3 {

using vorta3::pages::CopyFileAtomically;
using vd::platform::SyncParentFolder;

namespace {

// The extension of the file name (after the last "/"), "" when none.
std::string_view ExtensionOf(std::string_view path) {
  // The folder part goes first, so the dot in "dir.d/noext" is not taken for an extension.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// Size of a regular file that can be opened for reading, or -1.
long long SizeOf(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG test
  // then turns it away.
  vd::platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

}  // namespace

int GetFilePageCount(std::string_view file, IPdfPageAccess* pdf) {
  const std::string_view extension = ExtensionOf(file);
  // Just "tif" has its directories counted; "tiff" falls through to the last line and counts as
  // one page.
  if (vd::platform::EqualsIgnoreCase(extension, "tif")) return CountTiffPages(file);
  if (IsPdfFile(file)) return pdf ? pdf->GetPageCount(std::string(file)) : -1;
  return extension.empty() ? -1 : 1;
}

bool FileExists(std::string_view path) {
  vd::platform::UniqueFd fd(::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
  return fd.Valid();
}

std::uint64_t GetTotalFileSize(const CPageManager& pages) {
  std::uint64_t total = 0;
  std::string previous;
  for (int i = 0; i < pages.GetCount(); ++i) {
    const char* reference = pages.GetFileName(i);
    const std::string file = reference ? FileOfReference(reference) : std::string();
    // Compares with the previous page's file alone: pages of A, A, B, A add A twice. The index
    // test keeps an empty first name from matching the initial empty string.
    if (i > 0 && vd::platform::EqualsIgnoreCase(file, previous)) continue;
    previous = file;
    // The -1 of an unreadable file must not reach the cast, where it would become a huge unsigned
    // number.
    if (const long long size = SizeOf(file); size > 0) total += static_cast<std::uint64_t>(size);
  }
  return total;
}

int RenameTempToFormalWDirSecurity(std::string_view temp, std::string_view final) {
  const std::string from(temp), to(final);
  // rename cannot cross file systems, so the temporary file has to lie on the same one as the
  // final name.
  if (from.empty() || to.empty() || ::rename(from.c_str(), to.c_str()) != 0) {
    WriteAppLog("RenameTempToFormalWDirSecurity rename Error");
    return -1;
  }
  SyncParentFolder(to);
  return 0;
}

bool MoveIntoFreeName(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    // A file system without the no-replace rename: a hard link refuses an
    // existing name just the same.
    if ((errno != EINVAL && errno != ENOSYS) || ::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
  }
  SyncParentFolder(to);
  return true;
}

int PdfEdit(IPdfPageAccess& pdf, std::string_view target, std::string_view newPdf, int mode, int index,
            const std::function<void(const std::string&)>& addTempFile) {
  WriteAppLog("PdfEdit Start");
  const std::string targetPath(target), newPath(newPdf);
  const long long newSize = SizeOf(newPath);
  if (newSize < 0) {
    WriteAppLog("PdfEdit nTempPage == -1 End");
    return 0;
  }
  if (newSize == 0) {
    ::unlink(newPath.c_str());
    WriteAppLog("PdfEdit DeleteFile(FileSize==0) End");
    return 0;
  }
  if (!FileExists(targetPath)) {
    // The new pages become the file. Renamed, they need no room on the
    // disk, which a copy would: the disk may be full with them.
    if (MoveIntoFreeName(newPath, targetPath) || CopyFileAtomically(newPath, targetPath)) return 0;
    WriteAppLog("PdfEdit CopyFile Error");
    return kErrPdfEdit;
  }

  const int n = GetFilePageCount(targetPath, &pdf);
  const int m = GetFilePageCount(newPath, &pdf);
  // A target with 0 pages is accepted, but a new PDF with 0 pages has nothing to place and fails.
  if (n < 0 || m <= 0) {
    WriteAppLog("PdfEdit GetFilePageCount Error");
    return kErrPdfEdit;
  }
  const auto failed = [](const char* line) {
    WriteAppLog(line);
    return kErrPdfEdit;
  };
  switch (mode) {
    case 1:
      if (!pdf.InsertPages(targetPath, n, newPath, 1, m)) return failed("PdfEdit PDFInsertPage Error");
      break;
    case 2:
      if (!pdf.InsertPages(targetPath, index + 1, newPath, 1, m)) return failed("PdfEdit PDFInsertPage Error");
      break;
    case 3: {
      // Number of new pages that run past the end. With n = 10, index = 9 and m = 3 it is 3 - 10 +
      // 9 - 1 = 1, so two pages are replaced and one is appended.
      const long long overflow = static_cast<long long>(m) - n + index - 1;
      if (overflow <= 0) {
        if (!pdf.ReplacePages(targetPath, index, newPath, 1, m)) return failed("PdfEdit ZELReplacePage Error");
      } else {
        const int replaced = m - static_cast<int>(overflow);
        // Fewer than one page to replace means `index` lies beyond the last page; with n = 10 and
        // index = 11 this is 0 and the edit fails.
        if (replaced < 1 || !pdf.ReplacePages(targetPath, index, newPath, 1, replaced)) {
          return failed("PdfEdit ZELReplacePage Error");
        }
        // The append position comes from a fresh count after the replacement. The source continues
        // at replaced + 1, page 3 in the example above.
        const int now = GetFilePageCount(targetPath, &pdf);
        if (now < 0 || !pdf.InsertPages(targetPath, now, newPath, replaced + 1, static_cast<int>(overflow))) {
          return failed("PdfEdit ZELInsertPages Error");
        }
      }
      break;
    }
    // An unknown mode changes no page but still hands over the new PDF and returns 0.
    default:
      break;
  }
  if (addTempFile) addTempFile(newPath);
  WriteAppLog("PdfEdit End");
  return 0;
}

}  // namespace vorta3
