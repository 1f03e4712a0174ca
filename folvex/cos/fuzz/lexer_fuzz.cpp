// Every lexer entry point over arbitrary bytes: no crash, no read past the
// input, and the token loop always moves forward.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/name_hex.h"

using namespace folvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const char* end = text + size;

  const char* p = text;
  while (p < end) {
    const char* start = nullptr;
    size_t n = 0;
    const char* before = p;
    // start begins as null, so the check below also fails a lexer that returns without setting it,
    // even when only blanks remain before end.
    PdfLexNextToken(&p, end, &start, &n);
    // The token must lie between the old cursor and end, and it must finish exactly where the
    // cursor now stands, so the next call resumes right after it.
    if (p < start || start < before || start + n != p || p > end) std::abort();
    if (p == before) std::abort();  // no progress: would loop forever in a reader
    PdfLexOperatorCodeHash(start, n);
  }

  const char* start = nullptr;
  size_t n = 0;
  const char* after = PdfLexScanToken(text, size, &start, &n);
  if (after > end) std::abort();

  PdfLexCountArrayItems(text, end);
  PdfLexFindKeyValue(text, end, "/Length", &n);
  std::string value;
  PdfLexFindKeyValueDup(text, end, "/Filter", &value);

  // Each reader moves the cursor it is handed, so p goes back to the start of the input before
  // each one.
  p = text;
  PdfNumber numbers[4];
  PdfLexReadRectNumbers(&p, size, numbers);
  p = text;
  PdfLexPeekValueKind(&p, end, &start, &n);
  p = text;
  int32_t number = 0;
  int16_t generation = 0;
  int32_t third = 0;
  PdfLexReadRef(&p, end, &number, &generation, &third);
  p = text;
  std::unique_ptr<PdfFloatArray> reals;
  PdfLexReadRealArrayAlloc(&reals, &p, end);
  // reals may stay null, but an array that reports a positive count must have its items allocated.
  if (reals && reals->count > 0 && !reals->items) std::abort();

  const std::string_view view(text, size);
  PdfLexDictDepth(view);
  PdfLexSplitTokens(view);
  PdfLexCountBracketTokens(view);
  PdfUnescapeName(view);
  PdfMemFindLast(text, size, "startxref", 9);
  return 0;
}
