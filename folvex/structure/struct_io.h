// What every structure record shares: how its dictionary is read (inline or
// by reference, strings decrypted once, keys it does not model kept in file
// order) and how it is written (under the save's numbering, kept values
// carried into the output's numbering, strings encrypted for the output).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/syntax/values.h"
#include "folvex/cos/file/writer.h"

namespace folvex {

// A dictionary entry a record does not model: its key and value text as
// read (strings decrypted), written back after the modelled keys.
using PdfKeptEntries = std::vector<PdfCatalogEntry>;

// The text of a value that is either inline or "N G R". For a reference the
// object is loaded and its strings decrypted under its own number; number
// then holds it (0 for an inline value, whose strings the caller's text
// already had decrypted). False when the object cannot be read.
bool PdfStructResolve(PdfFile* file, std::string_view value, std::string* text, int32_t* number);
struct PdfStructRead;
// The same for a reading: an object the document edited is read as edited.
bool PdfStructResolve(const PdfStructRead& read, std::string_view value, std::string* text, int32_t* number);

// Calls visit(key, value) for each entry of a dictionary text (the engine's
// one dictionary walker, with a reference taken as one value).
template <typename Visit>
void PdfStructForEachEntry(std::string_view dict, Visit visit) {
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& value) {
    visit(key, value);
    return true;
  });
}

// Calls visit(element, value) for each element of an array text in order
// ("N G R" one element) until "]", the end, limit elements, or visit
// returning false. False when the text is no array.
bool PdfStructForEachElement(std::string_view array, size_t limit,
                             const std::function<bool(const PdfDictValue& element)>& visit);

// Reads a part of a record (an action, a destination ...) into a new record
// with read (true when it read one) and puts it in slot; when it fails, keep
// is called so that the entry stays as read.
template <typename T, typename Read, typename Keep>
void PdfStructTakePart(std::unique_ptr<T>* slot, Read read, Keep keep) {
  auto part = std::make_unique<T>();
  if (read(part.get())) {
    *slot = std::move(part);
  } else {
    keep();
  }
}

// The save's numbering as the records see it: the output number of an
// object of the file read (0: an object the file did not have).
using PdfStructAssign = std::function<int32_t(int32_t oldNumber)>;

// What the record writers need from the save that runs them.
struct PdfStructWrite {
  PdfFile* out = nullptr;  // the output's file layer: offsets and encryption
  PdfWriter* writer = nullptr;
  const PdfPageList* pages = nullptr;  // in the output's numbering
  // A kept value's text with its references in the output's numbering.
  // Null: written as read.
  std::function<std::string(std::string_view value)> mapValue;
  // Encrypts the strings nested in a value for the object owner it is
  // written in (a value that is a string itself is encrypted by the writer).
  // 0 or a status that ends the write. Null: the output is in the clear.
  std::function<int(const PdfObjRef& owner, std::string* value)> encryptNested;
  // Objects written so far: a record shared by several owners is written once.
  std::unordered_set<int32_t>* written = nullptr;
};

// Begins object ref ("N G obj" and "<<"). Sets *skip and writes nothing when
// the object was written already. 0 or the writer's status.
int PdfStructBeginDict(const PdfStructWrite& w, PdfObjRef* ref, bool* skip);
// ">>" and "endobj".
int PdfStructEndDict(const PdfStructWrite& w);
// Each kept entry in order, its value mapped and its strings encrypted for
// the object owner it is written in.
int PdfStructWriteKept(const PdfStructWrite& w, const PdfObjRef& owner, const PdfKeptEntries& kept);
// A kept value as the output holds it, its strings still in the clear.
std::string PdfStructMapped(const PdfStructWrite& w, std::string_view value);
// One value text (a name, number, string or array) under key, mapped and
// encrypted as a kept value.
int PdfStructWriteValue(const PdfStructWrite& w, const PdfObjRef& owner, std::string_view key, std::string_view value);
// "key N G R".
int PdfStructWriteRef(const PdfStructWrite& w, std::string_view key, const PdfObjRef& ref);

// "N 0 R" of a reference.
std::string PdfStructRefText(const PdfObjRef& ref);

}  // namespace folvex
