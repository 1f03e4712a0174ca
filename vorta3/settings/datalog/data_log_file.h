// CDataLogFile: one data log (barcode, imprinter or OCR): its path and
// switches, the appending writer used after each scanned page, the
// load-modify-save operations of the correction dialog, and the rewrites
// that follow page edits so that every page keeps its own records.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vorta3/settings/datalog/log_data.h"

namespace vorta3 {

// What the rewrites need to know of the page files: the number of pages of
// an image file now, or a negative value when it cannot be told. The page
// manager's services give it in the program; tests give their own.
using PageCountSource = std::function<int(const std::string& path)>;

// Where a log tells the user that its file cannot be opened (the system's
// text for the error). Without one the program's message box shows it (not
// while a client is served).
using LogErrorReporter = std::function<void(const std::string& text)>;

class CDataLogFile {
 public:
  CDataLogFile();
  virtual ~CDataLogFile();
  CDataLogFile(const CDataLogFile&) = delete;
  CDataLogFile& operator=(const CDataLogFile&) = delete;

  // Whether records are to be written.
  virtual bool IsEnable() const;
  // Takes a new path (an empty one keeps the old) and tests that the file can
  // be opened. 0 also when not enabled; -1 after reporting the error.
  virtual int CheckFile(const std::string& path = {});
  // Writes the record of one page; the base writes nothing.
  virtual int WriteLog(const std::string& pageReference);

  std::string GetFilePath() const { return path_; }
  void SetFilePath(std::string path) { path_ = std::move(path); }
  bool IsPathEmpty() const { return path_.empty(); }
  void SetEnable(int enable) { enable_ = enable; }
  int GetEnable() const { return enable_; }
  int GetCorrectMark() const { return correctMark_; }
  void SetCorrectMark(int mark) { correctMark_ = mark; }
  int GetCompatible() const { return compatible_; }
  void SetCompatible(int compatible) { compatible_ = compatible; }

  void SetDateTimeSource(LogDateTimeSource now) { now_ = std::move(now); }
  void SetPageCountSource(PageCountSource pages) { pages_ = std::move(pages); }
  void SetErrorReporter(LogErrorReporter reporter) { reporter_ = std::move(reporter); }

  // Appends one page's record. 0 (also when not enabled); -2 no path; -3 the
  // file cannot be opened; -5 the write failed (the file is left as it was);
  // -6 the file cannot be closed.
  int WriteLine(std::string_view fileName, std::string_view text);
  // The newest text of a page, cut to size - 1 bytes; 0, -3 no record, or the
  // load's error.
  int GetString(std::string_view reference, std::string& out, std::size_t size) const;
  // Sets the newest text of a page (adding a record when it has none), or
  // renames its newest record. 0 also when not enabled; -2 no path; the
  // load's or the save's error.
  int ReviseString(std::string_view reference, std::string_view text);
  int ReviseFileName(std::string_view reference, std::string_view newName);

  // Rewrites after page edits; each 0 when not enabled or when the log is
  // kept in the compatible form; -1 for a page outside the file; else the
  // load's or the save's result. A failed save leaves the log as it was.
  int PageDelete(std::string_view reference, int page);
  int PageChange(std::string_view reference, int from, int to);
  int PageInsert(std::string_view source, std::string_view target, int position);
  int PageReplace(std::string_view source, std::string_view target, int position);
  int ReWritting4Scan(std::string_view file, int pagesBefore, int pagesScanned, int position);
  // The file was written anew from pages of the list (Save As over a listed
  // file): its page k is the page `sources[k - 1]` was and takes that page's
  // newest text; the records of its `pagesBefore` old pages go. A log file
  // that does not exist stays so.
  int PagesRewritten(std::string_view file, int pagesBefore, const std::vector<std::string>& sources);

 protected:
  // Reports the system's text for an error number (cut to 255 bytes).
  void ReportSystemError(int error) const;
  // The file test shared by CheckFile and its overrides.
  int ProbeFile(const std::string& path);
  // The name a page's record is written under: the reference without a "(1)"
  // suffix, with the correct marker before the suffix when `marked`.
  static std::string RecordName(const std::string& pageReference, bool marked);
  std::string Now() const { return now_(); }

 private:
  int LoadTable(CLogData& table) const;
  int CountPages(const std::string& file) const;

  std::string path_;
  int enable_ = 0;
  int correctMark_ = 0;
  int compatible_ = 0;
  LogDateTimeSource now_;
  PageCountSource pages_;
  LogErrorReporter reporter_;
};

}  // namespace vorta3
