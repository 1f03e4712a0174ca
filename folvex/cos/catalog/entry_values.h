// Shared steps of the catalog-entry readers and writers: keeping dictionary keys
// that are not modelled, and writing kept values and stream objects.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/catalog/catalog_entries.h"

namespace folvex::catalog_detail {

// True when the top-level key is one of keys.
bool IsOneOf(std::string_view key, std::initializer_list<std::string_view> keys);

// The /Key value as the key and value text of a kept entry.
void KeepEntry(std::vector<PdfCatalogEntry>* other, std::string_view key, std::string_view value);

// A kept entry through hooks->mapValue, its strings encrypted for the output.
int WriteKept(PdfFile* file, PdfWriter* writer, const PdfCatalogEntry& entry, const PdfSaveHooks* hooks);

// Each kept entry in order through WriteKept.
int WriteKeptEntries(const std::vector<PdfCatalogEntry>& entries, PdfFile* file, PdfWriter* writer,
                     const PdfSaveHooks* hooks);

// "N G R" of ref.
std::string RefText(const PdfObjRef& ref);

// Starts object ref: offset recorded, "N G obj", "<<". 5 for no number.
int BeginDict(const PdfObjRef& ref, PdfFile* file, PdfWriter* writer);
// ">>" and "endobj".
int EndDict(PdfWriter* writer);
int WriteText(PdfWriter* writer, std::string_view text);

// Reads the stream object ref through the file (strings and data decrypted,
// data still encoded); keys other than the stream framing and skip are kept.
// 0, or 1 when the object does not load or is no stream.
int ReadStreamObject(PdfFile* file, const PdfObjRef& ref, PdfStreamObject* out,
                     std::initializer_list<std::string_view> skip);
// The stream object under id, after leading (key/value text already formatted): its
// kept keys, the framing, the data (encrypted when encrypt).
int WriteStreamObject(const PdfStreamObject& object, const PdfObjRef& id, std::string_view leading, PdfFile* file, PdfWriter* writer,
                      const PdfSaveHooks* hooks, bool encrypt);

}  // namespace folvex::catalog_detail
