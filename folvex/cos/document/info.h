// The Info dictionary's engine operations: writing its entries, SetInfo and
// GetInfo with text-string decoding, dates, and the /ModDate stamp.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "folvex/cos/document/catalog_write.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/file/writer.h"

namespace folvex {

inline constexpr int kPdfInfoBadKey = -700;

// "<<", each present key in the save order, every kept key in its order
// (its value through hooks->mapValue when given, its strings encrypted for
// file), ">>".
int PdfWriteInfoEntries(PdfWriter* writer, const PdfInfo* info, PdfFile* file, const PdfSaveHooks* hooks = nullptr);
// Sets one of the nine keys (any case) to a UTF-16 value, kept as a hex
// string with a byte-order mark; an empty value removes the key. A document
// without an Info dictionary gets a new one (numbered at the next save).
// 0; 5; -700 for another key.
int PdfInfoSet(PdfDocument* doc, std::string_view key, std::u16string_view value);
// The value of one of the nine keys as UTF-16. 0; 5; -700 for another key or
// an absent or empty value.
int PdfInfoGet(const PdfDocument* doc, std::string_view key, std::u16string* out);
// A literal or hex string token as UTF-16 (byte-order mark: UTF-16BE with
// language escapes removed; else PDFDocEncoding). 0 or 5.
int PdfTextStringDecode(std::string_view token, std::u16string* out);
// Fills date from "(D:YYYYMMDDHHmmSS+HH'mm'"; fields not given stay 0.
void PdfDateParse(std::string_view text, PdfDate* date);
// A local time as a date string with its zone, e.g. (D:20240102030405+01'00').
std::string PdfInfoModDate(const vd::platform::LocalTime& at);
// The same for a moment in the process's time zone.
std::string PdfInfoModDateNow(std::time_t now);

}  // namespace folvex
