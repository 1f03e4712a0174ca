// Readers of values given inline or by reference ("N G R"): strings, number
// arrays. A referenced object is loaded, read and released again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfFile;

// Cuts the next token and copies it into out (the string as its token text,
// delimiters included). 0 when there is no token (out untouched), else 0
// with out set; a string of an encrypted file is decrypted through the
// file's hook (its failure is returned).
int PdfLexReadStringTo(const char** cursor, const char* end, std::string* out, PdfFile* file);
// The value of key in the dictionary text, read as by PdfLexReadStringTo;
// out is empty when the key is absent.
int PdfLexFindKeyString(const char* text, const char* end, std::string_view key, std::string* out, PdfFile* file);
// A string value, inline or by reference. 0; 1 when the object is missing; 5.
int PdfReadStringValue(const char** cursor, const char* end, PdfBytes* out, PdfFile* file);
// The numbers of an array value, inline or by reference, as many as it holds.
// 0, -1 when a number fails, 1 when the object is missing, 5.
int PdfReadNumberArray(const char** cursor, const char* end, std::vector<PdfNumber>* out, PdfFile* file);
// Exactly count numbers (missing ones fail with -1).
int PdfReadNumberArrayN(const char** cursor, const char* end, PdfNumber* out, int count, PdfFile* file);
// count integers (when ints is given) or reals from an array text or reference.
int PdfReadIntOrRealArray(std::string_view text, int32_t* ints, float* reals, int count, PdfFile* file);
// Every real of an array text or reference into a new record.
int PdfReadRealArrayRef(std::string_view text, PdfFloatArray* out, PdfFile* file);

}  // namespace folvex
