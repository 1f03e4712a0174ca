// How the layers above the file layer reach objects: one scope that makes an
// object current and always restores what was current before (and where the
// input stood), one resolver of values given inline or by reference, one
// reader of stream objects, and the decryption of a value's strings under a
// named object's key. Whether the file is encrypted, which object's key
// applies and whether an object came out of an object stream stay in here;
// catalog/ and page/ never read that state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfFile;

// How a loaded text's strings come back.
enum class PdfStrings { kAsStored, kDecrypted };

// Object `number` made current for the scope's life. While it is current its
// strings and stream data decrypt with its key; when the scope ends the
// previous current object and the input position come back, on every path.
class PdfObjectScope {
 public:
  PdfObjectScope(PdfFile* file, int32_t number);
  ~PdfObjectScope();
  PdfObjectScope(const PdfObjectScope&) = delete;
  PdfObjectScope& operator=(const PdfObjectScope&) = delete;

  bool loaded() const { return loaded_; }
  // The value text as stored (strings still encrypted in an encrypted file).
  const std::string& text() const { return text_; }
  std::string& text() { return text_; }
  // The object as numbered in the file ("N G").
  PdfObjRef ref() const;
  // The object whose key encrypts the strings of text(): this object, or
  // none when it came out of an object stream (decrypted with the stream).
  PdfObjRef keyOwner() const;
  // The object is a stream: its dictionary is followed by "stream".
  bool isStream() const;
  // text() with its strings decrypted under this object's key. 0, or the
  // decrypter's status (out cleared).
  int PlainText(std::string* out) const;
  // The same, taking text() over when there is nothing to decrypt.
  int TakePlainText(std::string* out);
  // The stream data that follows the dictionary (decrypted, still encoded).
  // 0, or the reader's status.
  int ReadStream(PdfStream* stream) const;

 private:
  bool StringsEncrypted() const;

  PdfFile* file_;
  int64_t savedPos_ = 0;
  bool loaded_ = false;
  std::string text_;
};

// The text of object `number`, its strings as asked. 0, or kPdfNoMemory
// when it does not load or its strings do not decrypt.
int PdfLoadObjectText(PdfFile* file, int32_t number, PdfStrings strings, std::string* text);

// A value text that is a bare object number ("12", as records keep their
// references) or "12 0 R" taken as a reference to that object.
PdfDictValue PdfValueFromText(std::string_view text);

// A value as text: inline text is copied; a reference's object is loaded
// with its strings as asked. For a reference, ref (when given) receives it,
// and keyOwner (when given) the object whose key still encrypts the strings
// of text (none once decrypted or out of an object stream); both are left as
// they are for an inline value. 0, or kPdfNoMemory when the reference does
// not load.
int PdfResolveValue(PdfFile* file, const PdfDictValue& value, PdfStrings strings, std::string* text,
                    PdfObjRef* ref = nullptr, PdfObjRef* keyOwner = nullptr);
// The same for a value token ("N G R" taken as a reference).
int PdfResolveValue(PdfFile* file, std::string_view value, PdfStrings strings, std::string* text,
                    PdfObjRef* ref = nullptr, PdfObjRef* keyOwner = nullptr);

// Stream object `number`: its data (decrypted, still encoded) and, when dict
// is given, its dictionary with strings decrypted. False (stream empty) when
// it does not load, is not a stream or its data cannot be read; dict is
// still filled when the object loaded.
bool PdfReadStreamObject(PdfFile* file, int32_t number, PdfStream* stream, std::string* dict = nullptr);

// The strings of a value text decrypted under owner's key (the text as it is
// for an unencrypted file or no owner); a string that does not decrypt stays
// as it was.
std::string PdfDecryptValueStrings(PdfFile* file, std::string_view text, const PdfObjRef& owner);

}  // namespace folvex
