/*
 * Appends records to one log file and corrects the records already in it. Appending formats the
 * new text and hands it to the file routines without reading the log; a correction loads the log
 * into a CLogData table, changes it in memory and saves it to the same path. Writes and
 * corrections return 0 when the log is not enabled and -2 when it has no path, in that order and
 * before the disk is touched. GetString does not look at the switch.
 */
#include "vorta3/settings/datalog/data_log_file.h"

#include <cstring>

#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/settings/datalog/datalog_limits.h"
#include "vorta3/settings/datalog/log_csv.h"
#include "vorta3/settings/datalog/log_date_time.h"
#include "vorta3/settings/datalog/log_file_io.h"
#include "vorta3/settings/datalog/log_markers.h"
#include "vorta3/settings/datalog/log_text.h"

namespace vorta3 {

namespace {
constexpr std::size_t kMaxErrorTextBytes = 255;
}

CDataLogFile::CDataLogFile() : now_([] { return datalog::LogDateTimeNow(); }) {}

CDataLogFile::~CDataLogFile() = default;

bool CDataLogFile::IsEnable() const { return enable_ != 0; }

int CDataLogFile::CheckFile(const std::string& path) {
  if (enable_ == 0) return 0;
  return ProbeFile(path);
}

int CDataLogFile::WriteLog(const std::string&) { return 0; }

int CDataLogFile::ProbeFile(const std::string& path) {
  // The path is taken before the test, so after a failure later calls still use the new path.
  if (!path.empty()) path_ = path;
  const int error = datalog::ProbeLogFile(path_);
  if (error == 0) return 0;
  ReportSystemError(error);
  return -1;
}

void CDataLogFile::ReportSystemError(int error) const {
  char buffer[256];
  // This form of strerror_r returns the text and may leave the buffer unused, so the result is
  // read and not the buffer.
  const std::string text(datalog::CutWhole(strerror_r(error, buffer, sizeof buffer), kMaxErrorTextBytes));
  if (reporter_) {
    reporter_(text);
  } else {
    AppMessageBox(nullptr, text, false);
  }
}

std::string CDataLogFile::RecordName(const std::string& pageReference, bool marked) {
  std::string file = pageReference;
  int page = 1;
  ExtractPageNumber(file, page);
  return marked ? datalog::CorrectRef(file, page) : PageRef(file, page);
}

int CDataLogFile::WriteLine(std::string_view fileName, std::string_view text) {
  if (enable_ == 0) return 0;
  if (path_.empty()) return -2;
  const std::string body = datalog::CrLfToLf(text);
  // The cut comes after CR LF became LF, so a line break counts as one byte. The view points into
  // body, which must outlive it.
  const std::string_view kept = datalog::CutWhole(body, datalog::kMaxAppendedTextBytes);
  const std::string dateTime = now_();
  const std::string lines = compatible_ != 0
                                ? datalog::FormatCompatibleLines(dateTime, fileName, kept)
                                : datalog::FormatRecordLine(dateTime, fileName, kept);
  return datalog::AppendToLogFile(path_, lines);
}

int CDataLogFile::LoadTable(CLogData& table) const {
  // A load result of zero or more becomes 0, so callers need only test for a negative one.
  const int loaded = table.Load(path_);
  if (loaded < 0) return loaded;
  table.Analize();
  return 0;
}

int CDataLogFile::GetString(std::string_view reference, std::string& out, std::size_t size) const {
  CLogData table(now_);
  if (const int loaded = LoadTable(table); loaded < 0) return loaded;
  return table.GetString(reference, out, size);
}

int CDataLogFile::ReviseString(std::string_view reference, std::string_view text) {
  if (enable_ == 0) return 0;
  if (path_.empty()) return -2;
  const std::string body = datalog::CrLfToLf(text);
  // The limit applies to the LF form; the text held in memory may be longer once CR LF is back.
  const std::string kept(datalog::CutWhole(body, datalog::kMaxRevisedTextBytes));
  // In memory a text's line breaks are CR LF.
  const std::string stored = datalog::LfToCrLf(kept);
  CLogData table(now_);
  if (const int loaded = LoadTable(table); loaded < 0) return loaded;
  // -3 means the page has no record yet, so one is added and stamped with the time from now_.
  if (table.ReviseString(reference, stored) == -3) table.Add(reference, stored);
  return table.Save(path_);
}

int CDataLogFile::ReviseFileName(std::string_view reference, std::string_view newName) {
  if (enable_ == 0) return 0;
  if (path_.empty()) return -2;
  CLogData table(now_);
  if (const int loaded = LoadTable(table); loaded < 0) return loaded;
  table.ReviseFileName(reference, newName);
  return table.Save(path_);
}

int CDataLogFile::CountPages(const std::string& file) const {
  // Without a source the count is -1; PageDelete then reckons with 0 pages before the deletion and
  // refuses even page 1.
  return pages_ ? pages_(file) : -1;
}

}  // namespace vorta3
