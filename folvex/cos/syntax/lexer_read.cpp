// Readers over (cursor, end): booleans, numbers, number arrays, references,
// value kinds, and the escape of literal-string bytes.
#include <cstring>
#include <new>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

const char* SkipWhite(const char* p, const char* end) {
  while (p < end && (PdfLexClass(*p) & kLexWhite)) ++p;
  return p;
}

// Steps over the run of bytes of the given classes after white space.
std::string_view TakeRun(const char** cursor, const char* end, uint32_t mask) {
  // Leading white space is consumed even when no byte of the class follows, so an empty run still
  // moves the cursor to the first non-white byte.
  const char* p = SkipWhite(*cursor, end);
  const char* start = p;
  while (p < end && (PdfLexClass(*p) & mask)) ++p;
  *cursor = p;
  return std::string_view(start, static_cast<size_t>(p - start));
}

bool Valid(const char* const* cursor, const char* end) {
  return cursor != nullptr && *cursor != nullptr && end != nullptr && *cursor <= end;
}

}  // namespace

int PdfLexReadBool(const char** cursor, const char* end) {
  if (!Valid(cursor, end)) return 2;
  const char* start = nullptr;
  size_t n = 0;
  PdfLexNextToken(cursor, end, &start, &n);
  if (PdfLexTokenEquals(start, n, "true")) return 1;
  if (PdfLexTokenEquals(start, n, "false")) return 0;
  return 2;
}

int32_t PdfLexReadInt(const char** cursor, const char* end) {
  if (!Valid(cursor, end)) return 0;
  // The dot is not in the mask, so "3.7" gives 3 and leaves the cursor on ".7".
  return PdfParseIntPrefix(TakeRun(cursor, end, kLexDigit | kLexSign));
}

int64_t PdfLexReadInt64(const char** cursor, const char* end) {
  if (!Valid(cursor, end)) return 0;
  return PdfParseInt64Prefix(TakeRun(cursor, end, kLexDigit | kLexSign));
}

double PdfLexReadReal(const char** cursor, const char* end) {
  if (!Valid(cursor, end)) return 0.0;
  const std::string_view run = TakeRun(cursor, end, kLexDigit | kLexSign | kLexDot);
  // An overlong run has already been stepped over, so the caller goes on after it with the value
  // 0.
  if (run.empty() || run.size() > limits::kMaxNumberRun) return 0.0;
  return PdfParseRealPrefix(run);
}

int PdfLexReadNumber(const char** cursor, const char* end, PdfNumber* out) {
  if (!Valid(cursor, end) || out == nullptr) return -1;
  const std::string_view run = TakeRun(cursor, end, kLexDigit | kLexSign | kLexDot);
  if (run.empty() || run.size() > limits::kMaxNumberRun) return -1;
  if (run.find('.') != std::string_view::npos) {
    *out = PdfNumber::Real(static_cast<float>(PdfParseRealPrefix(run)));
  } else {
    *out = PdfNumber::Integer(PdfParseIntPrefix(run));
  }
  return 0;
}

int PdfLexReadNumbers(const char** cursor, size_t length, PdfNumber* out, int count) {
  if (cursor == nullptr || *cursor == nullptr || out == nullptr || count < 0) return -1;
  const char* end = *cursor + length;
  if (*cursor < end) ++*cursor;  // the "["
  for (int i = 0; i < count; ++i) {
    if (PdfLexReadNumber(cursor, end, &out[i]) != 0) {
      for (int k = 0; k < count; ++k) out[k] = PdfNumber{};
      return -1;
    }
  }
  return 0;
}

int PdfLexReadRectNumbers(const char** cursor, size_t length, PdfNumber* out) {
  return PdfLexReadNumbers(cursor, length, out, 4);
}

// Counts tokens and takes one away for each "R", so that "N G R" adds 1 + 1 - 1 = 1: "[1 0 R 5]"
// runs through 1, 2, 1, 2. A nested array or dictionary is cut as one token and counts once.
int PdfLexCountArrayItems(const char* text, const char* end) {
  if (text == nullptr || end == nullptr || text > end) return 0;
  const char* p = SkipWhite(text, end);
  if (p < end && *p == '[') ++p;
  int count = 0;
  while (p < end) {
    const char* start = nullptr;
    size_t n = 0;
    PdfLexNextToken(&p, end, &start, &n);
    if (n == 0 || *start == ']' || *start == '\0') break;
    count += PdfLexTokenEquals(start, n, "R") ? -1 : 1;
  }
  return count < 0 ? 0 : count;
}

namespace {
// Shared loop of the fixed-size readers. The opening bracket is optional, as the result of that
// test is not used, and entries of out past the last value read are left alone.
template <typename T, typename Read>
int ReadArray(T* out, int count, const char** cursor, const char* end, Read read) {
  if (!Valid(cursor, end) || out == nullptr) return kPdfBadArgument;
  PdfLexExpectArrayOpen(cursor, end);
  for (int i = 0; i < count; ++i) {
    // before has to be past the white space, since the reader skips it as well; otherwise white
    // space alone would look like progress in the test below.
    const char* before = SkipWhite(*cursor, end);
    if (before >= end || *before == ']') break;
    const T value = read(cursor, end);
    if (*cursor == before) break;  // not a number: stop rather than spin
    out[i] = value;
  }
  PdfLexExpectArrayClose(cursor, end);
  return kPdfOk;
}
}  // namespace

int PdfLexReadRealArray(float* out, int count, const char** cursor, const char* end) {
  return ReadArray(out, count, cursor, end,
                   [](const char** c, const char* e) { return static_cast<float>(PdfLexReadReal(c, e)); });
}

int PdfLexReadIntArray(int32_t* out, int count, const char** cursor, const char* end) {
  return ReadArray(out, count, cursor, end, [](const char** c, const char* e) { return PdfLexReadInt(c, e); });
}

// Counts on a copy of the cursor first to size the buffer, then reads from the same place. Running
// out of memory also returns kPdfOk, so the caller has to test *out; an empty array gives a record
// with count 0 and null items.
int PdfLexReadRealArrayAlloc(std::unique_ptr<PdfFloatArray>* out, const char** cursor, const char* end) {
  if (out == nullptr || !Valid(cursor, end)) return kPdfBadArgument;
  out->reset();
  const int count = PdfLexCountArrayItems(*cursor, end);
  std::unique_ptr<PdfFloatArray> record(new (std::nothrow) PdfFloatArray);
  if (!record) return kPdfOk;
  if (count > 0) {
    // The trailing () zeroes the buffer, so items after a non-number stay 0: "[1 /a 2]" gives 1,
    // 0, 0.
    record->items.reset(new (std::nothrow) float[static_cast<size_t>(count)]());
    if (!record->items) return kPdfOk;
    record->count = count;
  }
  PdfLexReadRealArray(record->items.get() ? record->items.get() : nullptr, count, cursor, end);
  *out = std::move(record);
  return kPdfOk;
}

// Reads the three parts without checking that they form a reference; that takes a comparison of
// *third with 'R', as in PdfLexIsReference.
int PdfLexReadRef(const char** cursor, const char* end, int32_t* number, int16_t* generation, int32_t* third) {
  if (!Valid(cursor, end) || number == nullptr || generation == nullptr || third == nullptr) return kPdfBadArgument;
  *number = PdfLexReadInt(cursor, end);
  // Read at full width and clamped, since a plain cast would wrap: 40000 is stored as 32767, not
  // -25536.
  const int32_t g = PdfLexReadInt(cursor, end);
  *generation = static_cast<int16_t>(g < INT16_MIN ? INT16_MIN : (g > INT16_MAX ? INT16_MAX : g));
  const char* start = nullptr;
  size_t n = 0;
  PdfLexNextToken(cursor, end, &start, &n);
  *third = n > 0 ? static_cast<unsigned char>(*start) : 0;
  return kPdfOk;
}

// Cuts one token and moves the cursor past it, and for a reference past all three tokens. start
// and length describe the first token in each case, so "12 0 R" gives "12".
int PdfLexPeekValueKind(const char** cursor, const char* end, const char** start, size_t* length) {
  if (cursor == nullptr && end == nullptr && start == nullptr && length == nullptr) return kPdfValueNoArguments;
  if (!Valid(cursor, end) || start == nullptr || length == nullptr) return kPdfValueOther;
  PdfLexNextToken(cursor, end, start, length);
  if (*length == 0) return kPdfValueOther;
  switch (**start) {
    case '[': return kPdfValueArray;
    case '(': return kPdfValueLiteralString;
    case '/': return kPdfValueName;
    case '<': return (*length >= 2 && (*start)[1] == '<') ? kPdfValueDict : kPdfValueHexString;
    default: break;
  }
  // Looks two tokens ahead on a separate cursor; s and n end up holding the second of them, and
  // for a non-reference the caller's cursor stays after the first token.
  const char* look = *cursor;
  const char* s = nullptr;
  size_t n = 0;
  PdfLexNextToken(&look, end, &s, &n);
  PdfLexNextToken(&look, end, &s, &n);
  if (n > 0 && *s == 'R') {
    *cursor = look;
    return kPdfValueRef;
  }
  return kPdfValueOther;
}

// The caller has to skip white space first, as value must point at a digit. Parsing runs on a
// local cursor, and number is written only on success. For "12.5 /K" the third token starts with
// "." and the answer is false.
bool PdfLexIsReference(const char* value, const char* end, int32_t* number) {
  if (value == nullptr || end == nullptr || value >= end || !(PdfLexClass(*value) & kLexDigit)) return false;
  const char* p = value;
  int32_t n = 0;
  int16_t generation = 0;
  int32_t third = 0;
  PdfLexReadRef(&p, end, &n, &generation, &third);
  if (third != 'R') return false;
  if (number) *number = n;
  return true;
}

// A first call with a null dest gives the exact size; 2 * length bytes are enough in the worst
// case. "a(b" gives 4 bytes, and no terminator is written.
int64_t PdfEscapeString(char* dest, const char* source, int64_t length) {
  if (source == nullptr || length < 0) return kPdfBadArgument;
  int64_t written = 0;
  for (int64_t i = 0; i < length; ++i) {
    char escaped = 0;
    switch (source[i]) {
      case '\b': escaped = 'b'; break;
      case '\t': escaped = 't'; break;
      case '\n': escaped = 'n'; break;
      case '\f': escaped = 'f'; break;
      case '\r': escaped = 'r'; break;
      case '(': escaped = '('; break;
      case ')': escaped = ')'; break;
      case '\\': escaped = '\\'; break;
      default: break;
    }
    if (escaped != 0) {
      if (dest) {
        dest[written] = '\\';
        dest[written + 1] = escaped;
      }
      written += 2;
    } else {
      if (dest) dest[written] = source[i];
      ++written;
    }
  }
  return written;
}

// ---- keys --------------------------------------------------------------------

bool PdfLexTokenEquals(const char* start, size_t length, std::string_view key) {
  return start != nullptr && length == key.size() && std::memcmp(start, key.data(), length) == 0;
}

namespace {
// Walks the tokens of a dictionary's text; returns the key token or null.
const char* FindKeyToken(const char* text, const char* end, std::string_view key, const char** after,
                         bool skipBracket) {
  if (text == nullptr || end == nullptr || text > end) return nullptr;
  const char* p = text;
  // Without this step the scanner would return the whole dictionary as one token. It applies at
  // the first byte only, so text must not begin with white space. Nested dictionaries are cut
  // whole, and keys inside them are not found.
  if (end - p >= 2 && p[0] == '<' && p[1] == '<') p += 2;
  else if (skipBracket && p < end && *p == '[') ++p;
  while (p < end) {
    const char* start = nullptr;
    size_t n = 0;
    const char* before = p;
    PdfLexNextToken(&p, end, &start, &n);
    if (n == 0 && p == before) break;
    if (PdfLexTokenEquals(start, n, key)) {
      *after = p;
      return start;
    }
    if (n == 0) break;
  }
  return nullptr;
}
}  // namespace

// The result points into text and lives as long as it does. A key that ends the text gives a
// non-null pointer with length 0, unlike an absent key.
const char* PdfLexFindKeyValue(const char* text, const char* end, std::string_view key, size_t* valueLength) {
  size_t dummy = 0;
  if (valueLength == nullptr) valueLength = &dummy;
  *valueLength = 0;
  const char* after = nullptr;
  if (FindKeyToken(text, end, key, &after, false) == nullptr) return nullptr;
  const char* start = nullptr;
  PdfLexNextToken(&after, end, &start, valueLength);
  return start;
}

bool PdfLexFindKeyValueDup(const char* text, const char* end, std::string_view key, std::string* out) {
  if (out == nullptr) return false;
  out->clear();
  size_t n = 0;
  const char* value = PdfLexFindKeyValue(text, end, key, &n);
  if (value == nullptr) return false;
  out->assign(value, n);
  return true;
}

// kPdfOk does not mean the key is there: *found is null when it is absent.
int PdfLexFindKey(const char* text, const char* end, const char** found, std::string_view key) {
  if (found == nullptr) return kPdfBadArgument;
  const char* after = nullptr;
  *found = FindKeyToken(text, end, key, &after, true);
  return kPdfOk;
}

}  // namespace folvex
