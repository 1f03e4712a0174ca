#include "vorta3/settings/datalog/log_csv.h"

#include <cstddef>
#include <optional>

#include "vorta3/settings/datalog/datalog_limits.h"
#include "vorta3/settings/datalog/log_text.h"

namespace vorta3::datalog {
namespace {

void AppendQuoted(std::string& out, std::string_view field) {
  out.push_back('"');
  while (!field.empty()) {
    const std::size_t quote = field.find('"');
    if (quote == std::string_view::npos) {
      out.append(field);
      break;
    }
    out.append(field.substr(0, quote + 1)).push_back('"');
    field.remove_prefix(quote + 1);
  }
  out.push_back('"');
}

// Where the line end that starts at `at` finishes (LF, CR LF or the end of
// the file), or nothing when no line ends there.
std::optional<std::size_t> LineEndAt(std::string_view s, std::size_t at) {
  if (at >= s.size()) return s.size();
  if (s[at] == '\n') return at + 1;
  if (s[at] == '\r' && at + 1 < s.size() && s[at + 1] == '\n') return at + 2;
  return std::nullopt;
}

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Reads `"date-time","` at `at`; returns the date-time and the position of
// the file-name field.
std::optional<std::pair<std::string_view, std::size_t>> ReadRecordStart(std::string_view s,
                                                                          std::size_t at) {
  if (at >= s.size() || s[at] != '"') return std::nullopt;
  const std::size_t begin = at + 1;
  const std::size_t limit = std::min(s.size(), begin + kMaxDateTimeFieldBytes + 1);
  for (std::size_t i = begin; i < limit; ++i) {
    if (s[i] != '"') continue;
    const std::string_view field = s.substr(begin, i - begin);
    if (i + 2 < s.size() && s[i + 1] == ',' && s[i + 2] == '"' && IsDateTimeField(field)) {
      return std::make_pair(field, i + 3);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

bool IsRecordStart(std::string_view s, std::size_t at) { return ReadRecordStart(s, at).has_value(); }

// The file-name field: doubled quotes are one quote; the field ends at a
// quote followed by a comma or by the line end. It never spans lines.
std::optional<std::pair<std::string, std::size_t>> ReadFileNameField(std::string_view s,
                                                                      std::size_t at) {
  std::string name;
  for (std::size_t i = at; i < s.size(); ++i) {
    const char ch = s[i];
    if (ch == '\n') return std::nullopt;
    if (ch != '"') {
      name.push_back(ch);
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == '"') {
      name.push_back('"');
      ++i;
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == ',') return std::make_pair(std::move(name), i + 1);
    if (LineEndAt(s, i + 1)) return std::make_pair(std::move(name), i + 1);
    name.push_back(ch);  // a lone quote inside the field, as an older writer left it
  }
  return std::nullopt;
}

// The quoted text field that begins at `at` (behind its opening quote).
// Returns the text with CR LF line breaks and the position behind the record.
std::pair<std::string, std::size_t> ReadQuotedText(std::string_view s, std::size_t at) {
  std::string text;
  std::size_t i = at;
  while (i < s.size()) {
    const char ch = s[i];
    if (ch == '\n') {
      if (text.empty() || text.back() != '\r') text.push_back('\r');
      text.push_back('\n');
      ++i;
      continue;
    }
    if (ch != '"') {
      // Copy the run up to the next quote or line break at once.
      std::size_t end = s.find_first_of("\"\n", i);
      if (end == std::string_view::npos) end = s.size();
      text.append(s.substr(i, end - i));
      i = end;
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == '"') {
      // A doubled quote, unless an older writer's text ended in a quote: then
      // the pair stands at a line end that a new record (or the file end)
      // follows. An escaped text never has a line start with a lone quote.
      if (const auto after = LineEndAt(s, i + 2); after && (*after == s.size() || IsRecordStart(s, *after))) {
        text.push_back('"');
        return {std::move(text), *after};
      }
      text.push_back('"');
      i += 2;
      continue;
    }
    if (const auto after = LineEndAt(s, i + 1)) return {std::move(text), *after};
    text.push_back('"');  // an older writer's unescaped quote
    ++i;
  }
  return {std::move(text), s.size()};
}

// One record at `at`, or nothing when the line there is not a record.
std::optional<std::pair<LogDataEntry, std::size_t>> ReadRecord(std::string_view s, std::size_t at) {
  const auto start = ReadRecordStart(s, at);
  if (!start) return std::nullopt;
  auto name = ReadFileNameField(s, start->second);
  if (!name) return std::nullopt;
  LogDataEntry entry{std::string(start->first), std::move(name->first), {}};
  std::size_t i = name->second;  // behind the file name's closing quote
  if (const auto after = LineEndAt(s, i)) return std::make_pair(std::move(entry), *after);
  // s[i] is the comma.
  ++i;
  if (i < s.size() && s[i] == '"') {
    auto text = ReadQuotedText(s, i + 1);
    entry.Text = std::move(text.first);
    return std::make_pair(std::move(entry), text.second);
  }
  // An unquoted third field runs to the line end.
  std::size_t end = i;
  while (end < s.size() && s[end] != '\n') ++end;
  std::string_view rest = s.substr(i, end - i);
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  entry.Text = std::string(rest);
  return std::make_pair(std::move(entry), end < s.size() ? end + 1 : end);
}

}  // namespace

std::string FormatRecordLine(std::string_view dateTime, std::string_view fileName,
                             std::string_view text) {
  std::string line;
  line.reserve(dateTime.size() + fileName.size() + text.size() + 12);
  AppendQuoted(line, dateTime);
  line.push_back(',');
  AppendQuoted(line, fileName);
  line.push_back(',');
  AppendQuoted(line, text.find('\r') == std::string_view::npos ? std::string(text) : CrLfToLf(text));
  line.push_back('\n');
  return line;
}

std::string FormatCompatibleLines(std::string_view dateTime, std::string_view fileName,
                                  std::string_view text) {
  std::string name;
  for (const char ch : fileName) {
    if (ch == '\r') {
      name += "<CR>";
    } else if (ch == '\n') {
      name += "<LF>";
    } else {
      name.push_back(ch);
    }
  }
  const std::string body = CrLfToLf(text);
  std::string out;
  std::size_t begin = 0;
  while (true) {
    const std::size_t lf = body.find('\n', begin);
    const std::string_view piece = std::string_view(body).substr(
        begin, lf == std::string::npos ? std::string::npos : lf - begin);
    out.append(dateTime).append(",").append(name).append(",").append(piece).append("\n");
    if (lf == std::string::npos) break;
    begin = lf + 1;
  }
  return out;
}

bool IsDateTimeField(std::string_view field) {
  if (field.size() < kMinDateTimeFieldBytes || field.size() > kMaxDateTimeFieldBytes) return false;
  if (field.front() < '0' || field.front() > '9') return false;
  for (const char ch : field) {
    if (ch == '"' || IsControl(static_cast<unsigned char>(ch))) return false;
  }
  return true;
}

bool IsCompatibleLine(std::string_view line) {
  const std::size_t comma = line.find(',');
  return comma != std::string_view::npos && IsDateTimeField(line.substr(0, comma));
}

ParsedLog ParseLog(std::string_view s) {
  ParsedLog log;
  bool afterRecord = false;
  std::size_t at = 0;
  while (at < s.size()) {
    if (auto record = ReadRecord(s, at)) {
      log.Entries.push_back(std::move(record->first));
      at = record->second;
      afterRecord = true;
      continue;
    }
    std::size_t end = s.find('\n', at);
    end = end == std::string_view::npos ? s.size() : end + 1;
    const std::string_view raw = s.substr(at, end - at);
    at = end;
    std::string_view line = raw;
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!afterRecord || IsCompatibleLine(line)) {
      if (!log.Raw.empty() && log.Raw.back().Before == log.Entries.size()) {
        log.Raw.back().Bytes.append(raw);
      } else {
        log.Raw.push_back({log.Entries.size(), std::string(raw)});
      }
      afterRecord = false;
      continue;
    }
    if (!line.empty() && line.back() == '"') line.remove_suffix(1);
    log.Entries.back().Text.append("\r\n").append(line);
  }
  return log;
}

std::string FormatLog(const std::vector<LogDataEntry>& entries, const std::vector<RawLine>& raw,
                      const std::function<bool(const LogDataEntry&)>& keep) {
  std::string out;
  std::size_t next = 0;
  const auto rawBefore = [&](std::size_t index) {
    for (; next < raw.size() && raw[next].Before <= index; ++next) {
      out += raw[next].Bytes;
      if (!out.empty() && out.back() != '\n') out.push_back('\n');
    }
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    rawBefore(i);
    if (keep(entries[i])) out += FormatRecordLine(entries[i].DateTime, entries[i].FileName, entries[i].Text);
  }
  rawBefore(entries.size());
  return out;
}

}  // namespace vorta3::datalog
