// The CSV form of a data log: one record per page, three quoted fields
// (date-time, page reference, text), every line ending in LF.
//
// Page text is outside input, so every field is written with its quotes
// doubled (RFC 4180): a quote, a comma or a line break in a text can never
// close the field early or start a record of its own. The reader takes that
// form and the older one, which wrote quotes unchanged.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorta3::datalog {

// One record in memory. Line breaks inside Text are CR LF here and LF in
// the file.
struct LogDataEntry {
  std::string DateTime;
  std::string FileName;
  std::string Text;
};

// The record line in the normal form: "date-time","file name","text" LF.
// `text` may hold CR LF or LF line breaks; both are written as LF.
std::string FormatRecordLine(std::string_view dateTime, std::string_view fileName,
                             std::string_view text);

// The compatible form used by older barcode-log readers: one unquoted line
// per line of the text, date-time,file name,piece LF. An empty text gives one
// line with an empty piece. Line breaks in the file name, which would split
// the line, are written as "<CR>" and "<LF>".
std::string FormatCompatibleLines(std::string_view dateTime, std::string_view fileName,
                                  std::string_view text);

// Whether a first field could be a record's date-time. Kept loose so that a
// date or time in any format reads as a record, while ordinary text lines
// (which rarely begin with a quote and a digit) do not.
bool IsDateTimeField(std::string_view field);

// A line of the file that is no record, kept byte for byte where it stood:
// before record number `Before` (the number of records when it came last).
struct RawLine {
  std::size_t Before = 0;
  std::string Bytes;
};

// What a log file holds: the records, and the lines that are none of them
// (such as lines written in the compatible form), which a rewrite keeps.
struct ParsedLog {
  std::vector<LogDataEntry> Entries;
  std::vector<RawLine> Raw;
};

// Whether a line is one of the compatible form: date-time, comma, ...
bool IsCompatibleLine(std::string_view line);

// Rebuilds the records of a whole log file. Never fails. A line that is not
// a record continues the text of the record right before it (an older
// writer's multi-line text whose line ended in a quote), unless it is a line
// of the compatible form, comes before the first record or follows such a
// line: then it is kept as it is.
ParsedLog ParseLog(std::string_view file);

// The file of records and kept lines, in their order; `keep` says which
// records are written.
std::string FormatLog(const std::vector<LogDataEntry>& entries, const std::vector<RawLine>& raw,
                      const std::function<bool(const LogDataEntry&)>& keep);

}  // namespace vorta3::datalog
