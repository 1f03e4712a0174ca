// The CSV form of a data log: one record per page, three quoted fields
// (date-time, page reference, text), every line ending in LF.
//
// Page text is outside input, so every field is written with its quotes
// doubled (RFC 4180): a quote, a comma or a line break in a text can never
// close the field early or start a record of its own. The reader takes that
// form and the older one, which wrote quotes unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace datalog {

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

// What a log file holds: the records, and any lines before the first record
// (such as a log written in the compatible form), which a rewrite keeps.
struct ParsedLog {
  std::string Preamble;
  std::vector<LogDataEntry> Entries;
};

// Rebuilds the records of a whole log file. Never fails: lines that are not
// records continue the text of the record before them (an older writer's
// multi-line text whose line ended in a quote), or, before the first record,
// go to the preamble.
ParsedLog ParseLog(std::string_view file);

}  // namespace datalog
