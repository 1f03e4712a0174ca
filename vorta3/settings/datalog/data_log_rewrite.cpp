// The rewrites that follow page edits. Records name pages by position, so
// when positions change the records move with their pages. A page's older
// records (its history) move with it too: were they left behind, the next
// move onto that position would make the history the page's newest record.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/settings/datalog/data_log_file.h"
#include "vorta3/settings/datalog/datalog_limits.h"
#include "vorta3/settings/datalog/log_markers.h"

namespace vorta3 {

using datalog::CorrectRef;

namespace {

// The file part of a page reference; empty when the reference is.
std::string FileOf(std::string_view reference) {
  std::string file(reference);
  int page = 1;
  ExtractPageNumber(file, page);
  return file;
}

// A page taken from another file is named without "(1)".
std::string SourceName(std::string_view source) {
  constexpr std::string_view kFirstPage = "(1)";
  if (source.size() >= kFirstPage.size() && source.substr(source.size() - kFirstPage.size()) == kFirstPage) {
    source.remove_suffix(kFirstPage.size());
  }
  return std::string(source);
}

}  // namespace

int CDataLogFile::PageDelete(std::string_view reference, int page) {
  if (enable_ == 0 || compatible_ != 0) return 0;
  const std::string file = FileOf(reference);
  if (file.empty() || page < 1) return -1;
  // The count after the deletion, plus the deleted page.
  const int64_t before = int64_t{CountPages(file)} + 1;
  if (before < page) return -1;
  CLogData table(now_);
  if (const int loaded = LoadTable(table); loaded < 0) return loaded;
  const std::string deleted = PageRef(file, page);
  table.RenameAll(deleted, deleted + std::string(datalog::kDeleteMarker));
  for (int64_t d = page; d < before; ++d) {
    table.RenameAll(PageRef(file, static_cast<int>(d + 1)), PageRef(file, static_cast<int>(d)));
  }
  return table.Save(path_);
}

int CDataLogFile::PageChange(std::string_view reference, int from, int to) {
  if (enable_ == 0 || compatible_ != 0) return 0;
  const std::string file = FileOf(reference);
  if (file.empty() || from < 1 || to < 1) return -1;
  const int count = CountPages(file);
  if (count < from || count < to) return -1;
  CLogData table(now_);
  if (const int loaded = LoadTable(table); loaded < 0) return loaded;
  if (from != to) {
    const std::string moving = PageRef(file, from) + std::string(datalog::kChangeMarker);
    table.RenameAll(PageRef(file, from), moving);
    if (from < to) {
      for (int h = from; h < to; ++h) table.RenameAll(PageRef(file, h + 1), PageRef(file, h));
    } else {
      for (int h = from - 1; h >= to; --h) table.RenameAll(PageRef(file, h), PageRef(file, h + 1));
    }
    table.RenameAll(moving, PageRef(file, to));
  }
  return table.Save(path_);
}

int CDataLogFile::PageInsert(std::string_view source, std::string_view target, int position) {
  if (enable_ == 0 || compatible_ != 0) return 0;
  if (position < 1) return -1;
  CLogData table(now_);
  if (const int loaded = LoadTable(table); loaded < 0) return loaded;
  const std::string file(target);
  for (int i = CountPages(file) - 1; i >= position; --i) {
    table.RenameAll(PageRef(file, i), PageRef(file, i + 1));
  }
  std::string text;
  table.GetString(SourceName(source), text, datalog::kCopiedTextBufferBytes);
  const std::string inserted = PageRef(file, position);
  if (table.ReviseString(inserted, text) == -3) table.Add(inserted, text);
  return table.Save(path_);
}

int CDataLogFile::PageReplace(std::string_view source, std::string_view target, int position) {
  if (enable_ == 0 || compatible_ != 0) return 0;
  const std::string file(target);
  if (position < 1 || CountPages(file) < position) return -1;
  CLogData table(now_);
  if (const int loaded = LoadTable(table); loaded < 0) return loaded;
  std::string text;
  table.GetString(SourceName(source), text, datalog::kCopiedTextBufferBytes);
  const std::string replaced = PageRef(file, position);
  if (table.ReviseString(replaced, text) == -3) table.Add(replaced, text);
  return table.Save(path_);
}

int CDataLogFile::PagesRewritten(std::string_view fileName, int pagesBefore,
                                 const std::vector<std::string>& sources) {
  if (enable_ == 0 || compatible_ != 0) return 0;
  if (pagesBefore < 0) return -1;
  std::error_code error;
  if (!std::filesystem::exists(path_, error)) return 0;
  CLogData table(now_);
  if (const int loaded = LoadTable(table); loaded < 0) return loaded;
  const std::string file(fileName);
  // The texts first: a source may be one of the old pages that go.
  std::vector<std::optional<std::string>> texts;
  for (const std::string& source : sources) {
    std::string text;
    texts.push_back(table.GetString(SourceName(source), text, datalog::kCopiedTextBufferBytes) == 0
                        ? std::optional<std::string>(text)
                        : std::nullopt);
  }
  for (int page = 1; page <= pagesBefore; ++page)
    table.RenameAll(PageRef(file, page), PageRef(file, page) + std::string(datalog::kDeleteMarker));
  for (std::size_t k = 0; k < texts.size(); ++k)
    if (texts[k]) table.Add(PageRef(file, static_cast<int>(k) + 1), *texts[k]);
  return table.Save(path_);
}

int CDataLogFile::ReWritting4Scan(std::string_view fileName, int pagesBefore, int pagesScanned,
                                  int position) {
  if (enable_ == 0 || compatible_ != 0) return 0;
  // A log that wrote nothing during the scan (no barcode or text was read)
  // still holds the records of the file's older pages, and they must follow
  // their pages all the same.
  const bool scanLogged = IsEnable();
  const std::string file(fileName);
  const int64_t h = CountPages(file);
  const int64_t m = pagesBefore;
  const int64_t c = pagesScanned;
  const int64_t l = position;
  // The scanned pages are in the file now; an earlier page count cannot
  // exceed what is left of it plus what was scanned.
  if (h < l || l < 1 || c < 0 || c > h || m < 0 || m > h + c) return -1;
  std::error_code error;
  if (!scanLogged && !std::filesystem::exists(path_, error)) return 0;
  CLogData table(now_);
  if (const int loaded = LoadTable(table); loaded < 0) return loaded;
  const auto ref = [&](int64_t n) { return PageRef(file, static_cast<int>(n)); };
  const auto cor = [&](int64_t n) { return CorrectRef(file, static_cast<int>(n)); };
  if (!scanLogged) {
    if (h == m + c) {
      // Added: the pages behind the new ones move up by c.
      for (int64_t k = h; k >= l + c; --k) table.RenameAll(ref(k - c), ref(k));
    } else {
      // Replaced: the old pages' records go as a deleted page's do; no
      // record of theirs describes the page now in their place.
      for (int64_t j = l; j < l + c && j <= m; ++j) table.RenameAll(ref(j), ref(j) + std::string(datalog::kDeleteMarker));
    }
    return table.Save(path_);
  }
  if (h == m + c) {
    // Added: the old pages behind the insertion move up by c with all their
    // records; the scanned pages, logged under the correct marker, get their
    // final references. Only the newest marked record is a scanned page:
    // older marked records are left from scan-and-print runs.
    if (m >= l) {
      for (int64_t k = h; k >= l + c; --k) table.RenameAll(ref(k - c), ref(k));
    }
    for (int64_t k = l; k < l + c; ++k) table.ReviseFileName(cor(k - 1), ref(k));
  } else {
    // Replaced: the scanned pages were logged one position late, beside the
    // records of the pages they replace, so only the newest record of each
    // of those references is a scanned page.
    const int64_t x = m + c - h;
    if (x > 0) {
      for (int64_t j = l + 1; j <= l + x; ++j) table.ReviseFileName(ref(j), cor(j));
      for (int64_t j = l; j < l + x; ++j) table.ReviseFileName(cor(j + 1), ref(j));
    }
    for (int64_t j = l + (x > 0 ? x : 0); j < l + c; ++j) table.ReviseFileName(ref(j + 1), ref(j));
  }
  return table.Save(path_);
}

}  // namespace vorta3
