/*
 * Reads strings and number arrays out of object text. The PdfRead functions take their value
 * through TakeValue, which follows an indirect reference to the object's text, and then parse that
 * copy; the two PdfLex functions read the token in place and follow no reference. Strings are
 * decrypted on the way when the file has security and a decrypting function, which works with the
 * object current at that moment. Functions given a cursor move it past the value even when parsing
 * the value then fails.
 */
#include "folvex/cos/file/lexer_values.h"

#include <new>

#include "folvex/cos/status.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/file/object_access.h"

namespace folvex {
namespace {

// Both string forms count, "(abc)" and "<616263>", but not a dictionary, which also starts with
// "<". Other values pass through DecryptIfString unchanged.
bool IsString(const std::string& v) { return !v.empty() && (v[0] == '(' || (v[0] == '<' && v.compare(0, 2, "<<") != 0)); }

// Decrypts a string token for the object current now, when the file is encrypted.
int DecryptIfString(PdfFile* file, std::string* value) {
  if (file == nullptr || file->security == nullptr || file->decryptString == nullptr || !IsString(*value)) return kPdfOk;
  return file->decryptString(file, value);
}

// The value at *cursor: a reference is resolved to its object's text (and
// "N G R" consumed); otherwise the token itself. With decrypt, a string is
// decrypted with the key of the object it belongs to.
int TakeValue(const char** cursor, const char* end, PdfFile* file, std::string* value, bool decrypt = false) {
  const char* start = nullptr;
  size_t n = 0;
  int32_t number = 0;
  // White space is skipped on a copy, so the cursor stays put until the kind of value is known.
  const char* look = *cursor;
  while (look < end && (PdfLexClass(*look) & kLexWhite)) ++look;
  if (PdfLexIsReference(look, end, &number)) {
    // Number, generation and R are consumed before the object is loaded: from "12 0 R /Next" the
    // cursor ends after R even if loading fails.
    for (int i = 0; i < 3; ++i) PdfLexNextToken(cursor, end, &start, &n);
    if (file == nullptr) return 1;
    // Must live until the return below: decryptString is given no object number and relies on the
    // file's current object, which for a string behind a reference is the referenced one.
    PdfObjectScope object(file, number);
    if (!object.loaded()) return 1;
    *value = std::move(object.text());
    return decrypt ? DecryptIfString(file, value) : kPdfOk;  // while the object is current
  }
  PdfLexNextToken(cursor, end, &start, &n);
  value->assign(start ? start : "", n);
  return decrypt ? DecryptIfString(file, value) : kPdfOk;
}

// A negative count takes as many items as the array has. Otherwise exactly count numbers are read
// and later ones ignored: "[1 2 3]" with count 2 gives 1 and 2. On a number that can't be read,
// out is already resized and partly filled.
int ReadNumbers(const std::string& array, std::vector<PdfNumber>* out, int count) {
  const char* p = array.data();
  const char* end = p + array.size();
  if (!PdfLexExpectArrayOpen(&p, end)) return kPdfBadArgument;
  const int items = count >= 0 ? count : PdfLexCountArrayItems(array.data(), end);
  out->assign(static_cast<size_t>(items), PdfNumber{});
  for (int i = 0; i < items; ++i) {
    if (PdfLexReadNumber(&p, end, &(*out)[static_cast<size_t>(i)]) != 0) return -1;
  }
  return kPdfOk;
}

}  // namespace

// With no token left, out keeps its old content and the result is still kPdfOk. The token goes to
// decryptString without the IsString test, so this is for values known to be strings.
int PdfLexReadStringTo(const char** cursor, const char* end, std::string* out, PdfFile* file) {
  if (cursor == nullptr || *cursor == nullptr || out == nullptr) return kPdfBadArgument;
  const char* start = nullptr;
  size_t n = 0;
  PdfLexNextToken(cursor, end, &start, &n);
  if (n == 0) return kPdfOk;
  out->assign(start, n);
  if (file != nullptr && file->security != nullptr && file->decryptString != nullptr) return file->decryptString(file, out);
  return kPdfOk;
}

// A missing key gives kPdfOk and an empty out, the same as an empty string. Clearing first matters
// because the reader below may leave out untouched.
int PdfLexFindKeyString(const char* text, const char* end, std::string_view key, std::string* out, PdfFile* file) {
  if (out == nullptr) return kPdfBadArgument;
  out->clear();
  size_t n = 0;
  const char* value = PdfLexFindKeyValue(text, end, key, &n);
  if (value == nullptr) return kPdfOk;
  return PdfLexReadStringTo(&value, value + n, out, file);
}

int PdfReadStringValue(const char** cursor, const char* end, PdfBytes* out, PdfFile* file) {
  if (cursor == nullptr || *cursor == nullptr || out == nullptr) return kPdfBadArgument;
  std::string value;
  const int s = TakeValue(cursor, end, file, &value, true);
  if (s != kPdfOk) return s;
  // Any failure to store the bytes is reported as lack of memory.
  return PdfBytesSet(out, static_cast<uint32_t>(value.size()), value.data()) == kPdfOk ? kPdfOk : kPdfNoMemory;
}

int PdfReadNumberArray(const char** cursor, const char* end, std::vector<PdfNumber>* out, PdfFile* file) {
  if (cursor == nullptr || *cursor == nullptr || out == nullptr) return kPdfBadArgument;
  std::string value;
  const int s = TakeValue(cursor, end, file, &value);
  if (s != kPdfOk) return s;
  return ReadNumbers(value, out, -1);
}

// The caller's array must have room for count numbers. They are read into a vector first, so out
// is written only when all of them were read.
int PdfReadNumberArrayN(const char** cursor, const char* end, PdfNumber* out, int count, PdfFile* file) {
  if (cursor == nullptr || *cursor == nullptr || out == nullptr || count < 0) return kPdfBadArgument;
  std::string value;
  const int s = TakeValue(cursor, end, file, &value);
  if (s != kPdfOk) return s;
  std::vector<PdfNumber> numbers;
  const int r = ReadNumbers(value, &numbers, count);
  if (r != kPdfOk) return r;
  std::copy(numbers.begin(), numbers.end(), out);
  return kPdfOk;
}

int PdfReadIntOrRealArray(std::string_view text, int32_t* ints, float* reals, int count, PdfFile* file) {
  if ((ints == nullptr && reals == nullptr) || text.empty() || count < 0) return kPdfBadArgument;
  const char* p = text.data();
  std::string value;
  const int s = TakeValue(&p, text.data() + text.size(), file, &value);
  if (s != kPdfOk) return s;
  // Checked after a reference is resolved, since the object it leads to may be something other
  // than an array.
  if (value.empty() || value[0] != '[') return kPdfBadArgument;
  const char* c = value.data();
  const char* end = c + value.size();
  // When both targets are given, only ints is filled.
  return ints ? PdfLexReadIntArray(ints, count, &c, end) : PdfLexReadRealArray(reals, count, &c, end);
}

// Since out is reset first, a value that is missing or no array leaves it empty; an empty array
// gives kPdfOk with no items allocated.
int PdfReadRealArrayRef(std::string_view text, PdfFloatArray* out, PdfFile* file) {
  if (out == nullptr || text.empty()) return kPdfBadArgument;
  *out = PdfFloatArray{};
  const char* p = text.data();
  std::string value;
  const int s = TakeValue(&p, text.data() + text.size(), file, &value);
  if (s != kPdfOk) return s;
  if (value.empty() || value[0] != '[') return kPdfBadArgument;
  const int count = PdfLexCountArrayItems(value.data(), value.data() + value.size());
  if (count == 0) return kPdfOk;
  // The trailing () zeroes the floats, so none is uninitialised if reading stops early, when count
  // is already set. With nothrow, running out of memory becomes a status instead of an exception.
  out->items.reset(new (std::nothrow) float[static_cast<size_t>(count)]());
  if (!out->items) return 1;
  out->count = count;
  const char* c = value.data();
  return PdfLexReadRealArray(out->items.get(), count, &c, c + value.size());
}

}  // namespace folvex
