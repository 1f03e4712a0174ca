// The object-access layer over the file layer's load/pop pair.
#include "folvex/cos/file/object_access.h"

#include <algorithm>

#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/value_strings.h"
#include "folvex/cos/syntax/value_tokens.h"

namespace folvex {
namespace {

// After PdfObjLoad the input stands on a stream's data, just past the
// "stream" keyword and its line end; for any other object it stands right
// after the value.
bool FollowedByStreamKeyword(const PdfInput& in) {
  // Eight bytes are enough for the keyword and the longest line end, "stream\r\n" (6 + 2). Near
  // the start of the input the window shrinks to what precedes the position.
  const int64_t from = std::max<int64_t>(0, in.pos - 8);
  std::string tail = in.Slice(from, static_cast<size_t>(in.pos - from));
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
  return tail.size() >= 6 && tail.compare(tail.size() - 6, 6, "stream") == 0;
}

}  // namespace

PdfObjectScope::PdfObjectScope(PdfFile* file, int32_t number) : file_(file) {
  if (file_ == nullptr) return;
  // Taken before the load, which moves the input to the object; PdfObjPop brings back the current
  // object but not this position.
  savedPos_ = file_->input.pos;
  loaded_ = PdfObjLoad(file_, number, &text_) == kPdfOk;
}

PdfObjectScope::~PdfObjectScope() {
  if (file_ == nullptr) return;
  // A failed load leaves nothing pushed, so popping then would drop the entry of an enclosing
  // scope. Scopes on one file must therefore end in reverse order of their creation.
  if (loaded_) PdfObjPop(file_);
  file_->input.pos = savedPos_;
}

// Read live from the file, so it names this object only while no load nested inside the scope is
// still open.
PdfObjRef PdfObjectScope::ref() const { return loaded_ ? file_->current : PdfObjRef{}; }

PdfObjRef PdfObjectScope::keyOwner() const {
  return loaded_ && !file_->currentInObjStm && !file_->currentInClear ? file_->current : PdfObjRef{};
}

bool PdfObjectScope::isStream() const {
  // Depends on where the input stands, so ask before ReadStream moves it. The "<<" test rejects a
  // plain value whose own last bytes spell the keyword, such as the name /upstream.
  return loaded_ && !file_->currentInObjStm && FollowedByStreamKeyword(file_->input) && text_.rfind("<<", 0) == 0;
}

bool PdfObjectScope::StringsEncrypted() const {
  return loaded_ && file_->security != nullptr && file_->decryptString != nullptr && !file_->currentInObjStm &&
         !file_->currentInClear;
}

int PdfObjectScope::PlainText(std::string* out) const {
  // Still the current object: its strings decrypt with its key. An object
  // from an object stream was decrypted with the stream.
  if (StringsEncrypted()) {
    return PdfMapValueStrings(text_, out, file_, file_->decryptString);
  }
  *out = text_;
  return kPdfOk;
}

int PdfObjectScope::TakePlainText(std::string* out) {
  if (StringsEncrypted()) {
    // Here text_ keeps its stored form; only the branch below empties it by moving, after which
    // text() is no longer usable.
    return PdfMapValueStrings(text_, out, file_, file_->decryptString);
  }
  *out = std::move(text_);
  return kPdfOk;
}

int PdfObjectScope::ReadStream(PdfStream* stream) const {
  if (!loaded_) return kPdfNoMemory;
  // The data is read from the current input position, which this call advances, so it works once
  // per scope and only while nothing else has moved the input.
  return PdfStreamRead(stream, text_, file_, true);
}

PdfDictValue PdfValueFromText(std::string_view text) {
  PdfDictValue value;
  value.text = text;
  // A leading digit is enough, so an inline number 12 also becomes a reference to object 12; use
  // this only where a plain number cannot be the value.
  if (!text.empty() && (PdfLexClass(text[0]) & kLexDigit)) {
    value.isRef = true;
    value.ref.number = PdfLexStrInt(text);
  }
  return value;
}

int PdfLoadObjectText(PdfFile* file, int32_t number, PdfStrings strings, std::string* text) {
  if (file == nullptr || text == nullptr || number <= 0) return kPdfNoMemory;
  PdfObjectScope object(file, number);
  if (!object.loaded()) return kPdfNoMemory;
  if (strings == PdfStrings::kAsStored) {
    *text = std::move(object.text());
    return kPdfOk;
  }
  // Whatever status the decrypter gives, the caller sees kPdfNoMemory.
  return object.TakePlainText(text) == kPdfOk ? kPdfOk : kPdfNoMemory;
}

int PdfResolveValue(PdfFile* file, const PdfDictValue& value, PdfStrings strings, std::string* text, PdfObjRef* ref,
                    PdfObjRef* keyOwner) {
  // Only a reference needs the file, so an inline value resolves even when file is null.
  if (!value.isRef) {
    text->assign(value.text);
    return kPdfOk;
  }
  if (file == nullptr || value.ref.number <= 0) return kPdfNoMemory;
  PdfObjectScope object(file, value.ref.number);
  if (!object.loaded()) return kPdfNoMemory;
  if (strings == PdfStrings::kAsStored) {
    *text = std::move(object.text());
    // Must be asked inside the scope: once it ends, the file's current object is a different one.
    if (keyOwner != nullptr) *keyOwner = object.keyOwner();
  } else {
    if (object.TakePlainText(text) != kPdfOk) return kPdfNoMemory;
    if (keyOwner != nullptr) *keyOwner = PdfObjRef{};
  }
  if (ref != nullptr) {
    ref->number = value.ref.number;
    // The generation is the one written in the reference; it is not compared with the one in the
    // object's header.
    ref->generation = value.ref.generation;
  }
  return kPdfOk;
}

int PdfResolveValue(PdfFile* file, std::string_view value, PdfStrings strings, std::string* text, PdfObjRef* ref,
                    PdfObjRef* keyOwner) {
  PdfDictValue v;
  v.text = value;
  int32_t number = 0;
  // Unlike PdfValueFromText, a bare "12" stays an inline value here; the whole "12 0 R" is
  // required.
  if (!value.empty() && PdfLexIsReference(value.data(), value.data() + value.size(), &number)) {
    const char* p = value.data();
    int16_t generation = 0;
    int32_t third = 0;
    PdfLexReadRef(&p, value.data() + value.size(), &v.ref.number, &generation, &third);
    v.ref.generation = generation;
    v.isRef = true;
  }
  return PdfResolveValue(file, v, strings, text, ref, keyOwner);
}

bool PdfReadStreamObject(PdfFile* file, int32_t number, PdfStream* stream, std::string* dict) {
  if (file == nullptr || stream == nullptr) return false;
  *stream = PdfStream{};
  PdfObjectScope object(file, number);
  if (!object.loaded()) return false;
  const bool ok = object.isStream() && object.ReadStream(stream) == kPdfOk;
  // Drops data already read when its decryption failed, so false goes with an empty stream.
  if (!ok) *stream = PdfStream{};
  if (dict != nullptr) *dict = PdfDecryptValueStrings(file, object.text(), object.keyOwner());
  return ok;
}

std::string PdfDecryptValueStrings(PdfFile* file, std::string_view text, const PdfObjRef& owner) {
  // An in-memory entry is excluded because PdfObjLoad marks such objects as being in clear;
  // decrypting their strings would garble them.
  if (file == nullptr || file->security == nullptr || file->decryptString == nullptr || owner.number <= 0 ||
      PdfXrefGetEntry(file, owner.number).streamKind == kPdfXrefInMemory) {
    return std::string(text);
  }
  // The decrypter works on the current object: owner is made current for
  // the walk and what was current comes back after it.
  const PdfObjRef savedCurrent = file->current;
  const bool savedInObjStm = file->currentInObjStm;
  const bool savedInClear = file->currentInClear;
  // Set directly rather than through the load stack, so no object is loaded and the input stays
  // put; the three fields must be put back together below.
  file->current = owner;
  file->currentInObjStm = false;
  file->currentInClear = false;
  std::string out;
  // End of the part of text already in out. For "[(ab)(cd)]" the strings span 1-5 and 5-9: the
  // first appends "[" and its plain text and sets copied to 5, the second sets it to 9, and the
  // tail adds "]". If the second fails, copied stays 5 and the tail carries "(cd)]" as stored.
  size_t copied = 0;
  PdfWalkValueTokens(text, [&](const PdfValueToken& t) {
    if (t.kind != PdfTokenKind::kString) return;
    std::string token(text.substr(t.begin, t.end - t.begin));
    if (file->decryptString(file, &token) != kPdfOk) return;  // a string that fails stays as it was
    out.append(text.substr(copied, t.begin - copied));
    out += token;
    copied = t.end;
  });
  out.append(text.substr(copied));
  file->current = savedCurrent;
  file->currentInObjStm = savedInObjStm;
  file->currentInClear = savedInClear;
  return out;
}

}  // namespace folvex
