/*
 * Turns the text of a scanner script into a SimScript value, one line at a time. Each line is cut
 * into words; the first word picks the statement, and for sheets the remaining words are options
 * applied to one SimSheet, which is then copied as often as the count asks. The helpers report a
 * plain fault text, to which the line loop adds the line number. Everything is collected in a
 * local script that moves to the caller's object after the last line, so a fault part-way leaves
 * that object as it was.
 */
#include "imagingkit/scanner/sim_script.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "imagingkit/scanner/scanner_limits.h"
#include "platform/decimal_text.h"

namespace vd::scanner {
namespace {

// Splits a line into words; a word may be or contain a "quoted text" with \"
// and \\ escapes. A "#" outside quotes ends the line.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error) {
  // The caller reuses one vector for all lines, so words left from the previous line have to go
  // first.
  words.clear();
  std::string word;
  bool in_word = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\\' && i + 1 < line.size()) {
        // Whatever follows the backslash is taken as it stands, so \" does not close the quotes. A
        // backslash that ends the line has nothing to escape and is kept as text, but the line
        // then fails as unterminated.
        word += line[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
      continue;
    }
    if (c == '#') break;
    // Counting '\r' as a blank lets scripts with CRLF line ends parse like those with LF.
    if (c == ' ' || c == '\t' || c == '\r') {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word
      // collects into it.
      word.clear();
      in_word = false;
      continue;
    }
    // Set by an opening quote too, so "" counts as a word although it has no characters. Quotes do
    // not split a word either: barcode=6:"A B"@1,2 arrives as the single word barcode=6:A B@1,2.
    in_word = true;
    if (c == '"') {
      quoted = true;
    } else {
      word += c;
    }
  }
  if (quoted) {
    error = "unterminated quoted text";
    return false;
  }
  if (in_word) words.push_back(std::move(word));
  return true;
}

// Accepts a decimal number within min and max, both included; `out` is written on success only.
// Callers choose a range that fits their target type, so their later narrowing casts lose nothing.
bool ToInt(std::string_view s, int64_t min, int64_t max, int64_t& out) {
  const auto v = platform::ParseDecimal<int64_t>(s);
  if (!v || *v < min || *v > max) return false;
  out = *v;
  return true;
}

bool CheckText(const std::string& text, std::string& error) {
  if (text.size() > kMaxScriptText) {
    error = "text longer than " + std::to_string(kMaxScriptText) + " bytes";
    return false;
  }
  return true;
}

// "TYPE:TEXT" or "TYPE:TEXT@X,Y".
bool ParseBarcode(const std::string& value, SimResult& out, std::string& error) {
  // The first colon separates the type, so the text may hold more of them: 6:A:B is type 6 with
  // text A:B.
  const auto colon = value.find(':');
  int64_t type = 0;
  if (colon == std::string::npos || !ToInt(std::string_view(value).substr(0, colon), 1, 6, type)) {
    error = "barcode needs TYPE:TEXT with a type from 1 to 6";
    return false;
  }
  std::string text = value.substr(colon + 1);
  int64_t x = 0, y = 0;
  // The last '@' starts the position. The quotes are already gone here, so a quoted '@' counts as
  // well: 6:a@b fails because "b" is no position, while 6:a@b@1,2 gives the text a@b at 1,2.
  if (const auto at = text.rfind('@'); at != std::string::npos) {
    const std::string place = text.substr(at + 1);
    const auto comma = place.find(',');
    if (comma == std::string::npos ||
        !ToInt(std::string_view(place).substr(0, comma), 0, 1'000'000, x) ||
        !ToInt(std::string_view(place).substr(comma + 1), 0, 1'000'000, y)) {
      error = "barcode position must be @X,Y";
      return false;
    }
    text.erase(at);
  }
  // Tested after the position is cut off, so 6:@1,2 is refused as well.
  if (text.empty()) {
    error = "barcode text is empty";
    return false;
  }
  if (!CheckText(text, error)) return false;
  out = {true, static_cast<int32_t>(type), static_cast<int32_t>(x), static_cast<int32_t>(y),
         std::move(text)};
  return true;
}

// Applies one option word to the sheet. Single-valued options overwrite what an earlier word set,
// barcodes add up. A failing word may follow others that already changed the sheet; the caller
// then drops the whole sheet.
bool ParseSheetOption(const std::string& word, SimSheet& sheet, std::string& error) {
  const auto eq = word.find('=');
  // Without '=' the position is npos and substr returns the whole word. The `eq` tests below use
  // this to tell a bare flag from one with a value, so "jam" is accepted and "jam=" is unknown.
  std::string key = word.substr(0, eq);
  const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
  SimSide* side = &sheet.front;
  if (key.rfind("back.", 0) == 0) {
    side = &sheet.back;
    key.erase(0, 5);
  }
  const bool front_only = side == &sheet.front;
  // The prefix has been cut from the key by now, so `side` decides: "blank" marks both sides,
  // "back.blank" the back alone.
  if (key == "blank" && eq == std::string::npos) {
    side->blank = true;
    if (front_only && word.rfind("back.", 0) != 0) sheet.back.blank = true;
    return true;
  }
  if (key == "front.blank" && eq == std::string::npos) {
    sheet.front.blank = true;
    return true;
  }
  if (key == "barcode") {
    SimResult result;
    if (!ParseBarcode(value, result, error)) return false;
    if (side->barcodes.size() >= static_cast<size_t>(kMaxScriptResults)) {
      error = "too many barcodes on one side";
      return false;
    }
    side->barcodes.push_back(std::move(result));
    return true;
  }
  // Past this point the options belong to the sheet as a whole, so a "back." prefix is refused
  // here and not silently ignored.
  if (!front_only) {
    error = "unknown back-side option '" + key + "'";
    return false;
  }
  if (key == "kind") {
    if (value == "grey" || value == "gray") sheet.kind = SimPageKind::grey;
    else if (value == "colour" || value == "color") sheet.kind = SimPageKind::colour;
    else if (value == "bw") sheet.kind = SimPageKind::bw;
    else {
      error = "kind must be grey, colour or bw";
      return false;
    }
    return true;
  }
  if (key == "separation") {
    // A bare "separation" has an empty value and means stop.
    if (value.empty() || value == "stop") sheet.separation = SimSeparation::stop;
    else if (value == "mark") sheet.separation = SimSeparation::mark;
    else {
      error = "separation must be stop or mark";
      return false;
    }
    return true;
  }
  if (key == "jam" && eq == std::string::npos) {
    sheet.fault = SimFault::jam;
    return true;
  }
  if (key == "fault") {
    if (value == "jam") sheet.fault = SimFault::jam;
    else if (value == "cover") sheet.fault = SimFault::cover_open;
    else if (value == "io") sheet.fault = SimFault::io;
    else {
      error = "fault must be jam, cover or io";
      return false;
    }
    return true;
  }
  if (key == "imprint") {
    if (!CheckText(value, error)) return false;
    sheet.imprint = value;
    return true;
  }
  error = "unknown sheet option '" + word + "'";
  return false;
}

}  // namespace

bool ParseSimScript(std::string_view text, SimScript& out, std::string& error) {
  // Checked before any line is read, so this error carries no line number.
  if (text.size() > kMaxScriptBytes) {
    error = "script larger than " + std::to_string(kMaxScriptBytes) + " bytes";
    return false;
  }
  SimScript script;
  std::vector<std::string> words;
  size_t line_number = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    const auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(line_number) + ": " + what;
      return false;
    };
    std::string word_error;
    // Looks at the raw line, so a NUL byte is refused inside a comment too.
    if (line.find('\0') != std::string_view::npos) return fail("NUL byte");
    if (!SplitWords(line, words, word_error)) return fail(word_error);
    if (words.empty()) continue;
    const std::string& verb = words[0];
    if (verb == "name") {
      if (words.size() != 2 || words[1].empty()) return fail("name needs one text");
      if (!CheckText(words[1], word_error)) return fail(word_error);
      script.name = words[1];
    } else if (verb == "feeder-bits") {
      int64_t bits = 0;
      if (words.size() != 2 || !ToInt(words[1], 0, 0xFFFF, bits)) {
        return fail("feeder-bits needs a number from 0 to 65535");
      }
      script.feeder_bits = static_cast<int32_t>(bits);
    } else if (verb == "empty-query") {
      static constexpr std::pair<std::string_view, pix_status> kStatuses[] = {
          {"feeder-empty", PIX_ERR_FEEDER_EMPTY},
          {"paper-out", PIX_ERR_PAPER_OUT},
          {"end-of-batch", PIX_ERR_END_OF_BATCH},
          {"no-more-pages", PIX_ERR_NO_MORE_PAGES},
          {"no-paper", PIX_ERR_NOPAPER}};
      // A wrong number of words gives the same end pointer as an unknown status, so one check
      // below covers both.
      const auto* found = words.size() == 2 ? std::find_if(std::begin(kStatuses), std::end(kStatuses),
                                                          [&](const auto& s) { return s.first == words[1]; })
                                            : std::end(kStatuses);
      if (found == std::end(kStatuses))
        return fail("empty-query needs feeder-empty, paper-out, end-of-batch, no-more-pages or no-paper");
      script.empty_query = found->second;
    } else if (verb == "sheet" || verb == "sheets") {
      int64_t count = 1;
      size_t first_option = 1;
      if (verb == "sheets") {
        // A count of 0 is valid and adds nothing, but the options on that line are still parsed
        // and can fail.
        if (words.size() < 2 || !ToInt(words[1], 0, kMaxScriptSheets, count)) {
          return fail("sheets needs a count from 0 to " + std::to_string(kMaxScriptSheets));
        }
        first_option = 2;
      }
      SimSheet sheet;
      for (size_t i = first_option; i < words.size(); ++i) {
        if (!ParseSheetOption(words[i], sheet, word_error)) return fail(word_error);
      }
      // Checked before the insert, so the list never grows past the limit. Both summands are at
      // most kMaxScriptSheets, so the sum cannot wrap.
      if (script.sheets.size() + static_cast<size_t>(count) > static_cast<size_t>(kMaxScriptSheets)) {
        return fail("more than " + std::to_string(kMaxScriptSheets) + " sheets");
      }
      script.sheets.insert(script.sheets.end(), static_cast<size_t>(count), sheet);
    } else {
      return fail("unknown statement '" + verb + "'");
    }
  }
  out = std::move(script);
  return true;
}

}  // namespace vd::scanner
