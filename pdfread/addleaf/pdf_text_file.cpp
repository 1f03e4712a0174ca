/*
 * Turns the bytes of a PDF into an index of its objects and cuts single objects out as text. The
 * constructor reads the newest trailer first, which gives the offset of the newest cross-reference
 * section, then walks the sections back along /Prev to fill the map in which Object looks up
 * numbers. Whatever does not read throws AddleafError, so a constructed PdfTextFile has its index
 * complete. Object texts are views into the bytes held here, so the PdfTextFile must outlive them
 * and stay in place.
 */
#include "pdfread/addleaf/pdf_text_file.h"

#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/syntax/value_tokens.h"
#include "pdfread/addleaf/addleaf.h"

namespace vd::addleaf {

namespace {

// Sections a /Prev chain may hold before it counts as damaged.
constexpr int kMaxSections = 100'000;

[[noreturn]] void Fail(int code) { throw AddleafError{code}; }

bool IsWhite(char c) { return folvex::PdfIsWhiteByte(c); }

// The whitespace-separated words from `pos` on, up to `stop` (exclusive)
// or the end; each word as a view into `text`.
class Words {
 public:
  Words(std::string_view text, std::size_t pos) : text_(text), pos_(pos) {}
  std::optional<std::string_view> Next() {
    while (pos_ < text_.size() && IsWhite(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return std::nullopt;
    std::size_t start = pos_;
    while (pos_ < text_.size() && !IsWhite(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  std::size_t pos() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t pos_;
};

std::optional<std::int64_t> Number(std::optional<std::string_view> word) {
  std::int64_t value = 0;
  if (!word || !folvex::PdfParseUnsignedToken(*word, &value)) return std::nullopt;
  return value;
}

std::int32_t Checked32(std::optional<std::int64_t> value) {
  if (!value || *value > std::numeric_limits<std::int32_t>::max()) Fail(kAddleafBadStructure);
  return static_cast<std::int32_t>(*value);
}

// The dictionary text that starts at the first "<<" from `pos`.
std::string_view DictAt(std::string_view bytes, std::size_t pos) {
  std::size_t open = bytes.find("<<", pos);
  if (open == std::string_view::npos) Fail(kAddleafBadStructure);
  return bytes.substr(open);
}

}  // namespace

PdfTextFile::PdfTextFile(std::string bytes) : bytes_(std::move(bytes)) {
  ReadTrailer();
  ReadSections();
}

void PdfTextFile::ReadTrailer() {
  const std::string_view b = bytes_;
  // Each incremental update ends with its own startxref, so the last one belongs to the newest.
  // The words are cut off at the %%EOF after it, so the offset can only come from between the two;
  // the 9 below is the length of startxref.
  const std::size_t keyword = b.rfind("startxref");
  const std::size_t eof = keyword == std::string_view::npos ? keyword : b.find("%%EOF", keyword);
  if (eof == std::string_view::npos) Fail(kAddleafBadStructure);
  Words words(b.substr(0, eof), keyword + 9);
  auto offset = Number(words.Next());
  if (!offset || *offset >= static_cast<std::int64_t>(b.size())) Fail(kAddleafBadStructure);
  startxref_ = *offset;
  // Only classic tables: a cross-reference stream is not ours to extend.
  Words section(b, static_cast<std::size_t>(startxref_));
  if (section.Next() != "xref") Fail(kAddleafBadStructure);
  const std::size_t trailer = b.find("trailer", section.pos());
  if (trailer == std::string_view::npos) Fail(kAddleafBadStructure);
  std::optional<std::int64_t> size, info, root;
  bool encrypted = false;
  bool whole = folvex::PdfForEachDictEntry(DictAt(b, trailer), [&](std::string_view key, const folvex::PdfDictValue& v) {
    std::int64_t n = 0;
    // A key given twice takes its later value here, while IntEntry and RefEntry stop at the first.
    if (key == "/Size" && folvex::PdfParseIntToken(v.text, &n)) size = n;
    if (key == "/Info" && v.isRef) info = v.ref.number;
    if (key == "/Root" && v.isRef) root = v.ref.number;
    if (key == "/Encrypt") encrypted = true;
    return true;
  });
  // Tested before the missing keys, so an encrypted file is reported as such even when its trailer
  // lacks something else.
  if (encrypted) Fail(kAddleafEncrypted);
  if (!whole || !size || !info || !root || *size <= 0 || *info <= 0 || *root <= 0) Fail(kAddleafBadStructure);
  size_ = Checked32(size);
  info_ = Checked32(info);
  root_ = Checked32(root);
}

void PdfTextFile::ReadSections() {
  const std::string_view b = bytes_;
  std::set<std::int64_t> seen;
  std::int64_t at = startxref_;
  for (int step = 0; step < kMaxSections; ++step) {
    // A /Prev value can be negative or past the end, so the range is checked before a Words starts
    // there. The insert fails for an offset already visited, which ends a chain that loops.
    if (at < 0 || at >= static_cast<std::int64_t>(b.size()) || !seen.insert(at).second) {
      Fail(kAddleafBadStructure);
    }
    Words words(b, static_cast<std::size_t>(at));
    if (words.Next() != "xref") Fail(kAddleafBadStructure);
    for (;;) {
      std::size_t before = words.pos();
      auto first_word = words.Next();
      if (first_word == "trailer") {
        std::optional<std::int64_t> prev;
        folvex::PdfForEachDictEntry(DictAt(b, before), [&](std::string_view key, const folvex::PdfDictValue& v) {
          std::int64_t n = 0;
          if (key == "/Prev" && folvex::PdfParseIntToken(v.text, &n)) prev = n;
          if (key == "/Encrypt") Fail(kAddleafEncrypted);
          return true;
        });
        // The oldest section has no /Prev; this is the only way out without an error.
        if (!prev) return;
        at = *prev;
        break;
      }
      // A subsection starts with its first object number and its count of rows. The count is held
      // against the bytes left divided by 5, not multiplied, so a huge count cannot overflow: 50
      // bytes allow at most 10 rows.
      auto first = Number(first_word);
      auto count = Number(words.Next());
      // Each entry takes at least "o g n" of the bytes left.
      if (!first || !count || *count > static_cast<std::int64_t>(b.size() - words.pos()) / 5) {
        Fail(kAddleafBadStructure);
      }
      for (std::int64_t i = 0; i < *count; ++i) {
        auto offset = Number(words.Next());
        auto generation = Number(words.Next());
        auto kind = words.Next();
        if (!offset || !generation || (kind != "n" && kind != "f")) Fail(kAddleafBadStructure);
        // Passing over offsets outside the file keeps each place in objects_ inside the bytes,
        // which Object relies on.
        if (kind == "f" || *offset <= 0 || *offset >= static_cast<std::int64_t>(b.size())) continue;
        // In a subsection headed 6 5 the third row, i = 2, is object 8.
        const std::int64_t number = *first + i;
        if (number > std::numeric_limits<std::int32_t>::max()) Fail(kAddleafBadStructure);
        // Sections are read newest first: an object keeps its newest place.
        objects_.emplace(static_cast<std::int32_t>(number), static_cast<std::size_t>(*offset));
      }
    }
  }
  Fail(kAddleafBadStructure);
}

PdfObjectText PdfTextFile::Object(std::int32_t number) const {
  auto found = objects_.find(number);
  if (found == objects_.end()) Fail(kAddleafBadStructure);
  const std::string_view b = bytes_;
  Words header(b, found->second);
  // The three words must be read in this order, which || guarantees. An empty Number never equals
  // number, so a header cut short fails too.
  if (Number(header.Next()) != number || !Number(header.Next()) || header.Next() != "obj") {
    Fail(kAddleafBadStructure);
  }
  // The value runs to "stream" or "endobj" outside any string, array or
  // dictionary.
  const std::size_t value_start = header.pos();
  std::string_view rest = b.substr(value_start);
  int depth = 0;
  bool closing = false;
  std::optional<std::size_t> keyword_at;
  std::string_view keyword;
  folvex::PdfWalkValueTokens(rest, [&](const folvex::PdfValueToken& t) {
    if (keyword_at) return;
    const std::string_view text = rest.substr(t.begin, t.end - t.begin);
    const bool gt = t.kind == folvex::PdfTokenKind::kDelimiter && text == ">";
    if (t.kind == folvex::PdfTokenKind::kDictOpen || text == "[") ++depth;
    if (text == "]") --depth;
    // The tokenizer gives << as one token but >> as two > tokens, so only the second of a pair
    // lowers the depth. For >>>> closing goes true, false, true, false and the depth falls by 2.
    if (gt && closing) --depth;
    closing = gt && !closing;
    if (depth == 0 && t.kind == folvex::PdfTokenKind::kWord && (text == "stream" || text == "endobj")) {
      keyword_at = t.begin;
      keyword = text;
    }
  });
  if (!keyword_at) Fail(kAddleafBadStructure);
  PdfObjectText object;
  object.value = rest.substr(0, *keyword_at);
  while (!object.value.empty() && IsWhite(object.value.front())) object.value.remove_prefix(1);
  while (!object.value.empty() && IsWhite(object.value.back())) object.value.remove_suffix(1);
  if (keyword == "endobj") return object;

  std::size_t data = value_start + *keyword_at + 6;
  // Takes CR LF, LF or CR after the keyword, but one line end only; further newlines belong to the
  // data.
  if (data < b.size() && b[data] == '\r') ++data;
  if (data < b.size() && b[data] == '\n') ++data;
  auto length = IntEntry(object.value, "/Length");
  if (!length || *length < 0 || static_cast<std::size_t>(*length) > b.size() - data) Fail(kAddleafBadStructure);
  // The data must end where the file says: a source whose /Length lies is
  // refused rather than guessed at.
  Words after(b, data + static_cast<std::size_t>(*length));
  if (after.Next() != "endstream" || after.Next() != "endobj") Fail(kAddleafBadStructure);
  object.stream = b.substr(data, static_cast<std::size_t>(*length));
  return object;
}

std::optional<std::int32_t> PdfTextFile::IntEntry(std::string_view dict, std::string_view key) const {
  std::optional<std::int32_t> result;
  folvex::PdfForEachDictEntry(dict, [&](std::string_view k, const folvex::PdfDictValue& v) {
    if (k != key) return true;
    std::string_view text = v.text;
    PdfObjectText referred;
    if (v.isRef) {
      // A length that refers on to a stream whose length refers on... ends.
      if (v.ref.number == 0 || resolving_ > 1) Fail(kAddleafBadStructure);
      // Object comes back to IntEntry when the object referred to is itself a stream, so the count
      // tells how many references are open. At 0 and 1 it goes on, at 2 it refuses: a stream whose
      // /Length names itself fails at the third. As this const method changes the count, two
      // threads must not share one PdfTextFile.
      ++resolving_;
      try {
        referred = Object(v.ref.number);
      } catch (...) {
        // The count must come down on a throw too, or later indirect lengths in this file would be
        // refused.
        --resolving_;
        throw;
      }
      --resolving_;
      text = referred.value;
    }
    std::int64_t n = 0;
    // A value that is no integer or does not fit 32 bits gives nullopt, the same as an absent key.
    if (folvex::PdfParseIntToken(text, &n) && n >= std::numeric_limits<std::int32_t>::min() &&
        n <= std::numeric_limits<std::int32_t>::max()) {
      result = static_cast<std::int32_t>(n);
    }
    return false;
  });
  return result;
}

std::optional<std::int32_t> PdfTextFile::RefEntry(std::string_view dict, std::string_view key) {
  std::optional<std::int32_t> result;
  folvex::PdfForEachDictEntry(dict, [&](std::string_view k, const folvex::PdfDictValue& v) {
    if (k != key) return true;
    // A direct value or a reference to object 0 gives nullopt, like an absent key.
    if (v.isRef && v.ref.number > 0) result = v.ref.number;
    return false;
  });
  return result;
}

}  // namespace vd::addleaf
