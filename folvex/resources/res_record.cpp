// Numbering, writing and the reading helpers every resource record shares.
#include "folvex/resources/res_record.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/save/kept_write.h"
#include "folvex/cos/save/renumber.h"
#include "folvex/cos/status.h"
#include "folvex/resources/res_limits.h"

namespace folvex {

// Number and Write both walk this list, so they agree on the order. The pointers go into objects
// and hold only while that container is left unchanged.
std::vector<const PdfPassThroughObject*> PdfResRecord::ObjectOrder() const {
  std::vector<const PdfPassThroughObject*> order;
  for (const PdfPassThroughObject& object : objects) order.push_back(&object);
  return order;
}

// Must come before Write, which passes over any object the map has no number for. Objects without
// a number of their own are skipped in both.
void PdfResRecord::Number(PdfRenumberMap* map) {
  for (const PdfPassThroughObject* object : ObjectOrder()) {
    if (object->ref.number > 0) map->Assign(object->ref.number);
  }
}

int PdfResRecord::Write(PdfWriter* writer, PdfFile* out, const PdfRenumberMap& map,
                        std::unordered_set<int32_t>* written) const {
  if (writer == nullptr || out == nullptr || written == nullptr) return kPdfBadArgument;
  for (const PdfPassThroughObject* object : ObjectOrder()) {
    if (object->ref.number <= 0) continue;
    const PdfObjRef* to = map.Find(object->ref.number);
    // The set holds new numbers and is shared between records: if two records own object 12 and
    // the map gives 5, the first inserts 5 and writes, the second finds 5 and skips.
    if (to == nullptr || !written->insert(to->number).second) continue;
    const int s = PdfWriteKeptObject(*object, *to, map, out, writer);
    if (s != kPdfOk) return s;
  }
  return kPdfOk;
}

// An object already owned is found before the limit is checked, so it stays reachable in a full
// record. Null means no valid number, a full record or a failed read, and the record is then
// unchanged.
const PdfPassThroughObject* PdfResReader::Own(int32_t number) {
  if (number <= 0) return nullptr;
  for (const PdfPassThroughObject& object : record_->objects) {
    if (object.ref.number == number) return &object;
  }
  if (record_->objects.size() >= limits::kMaxResOwnedObjects) return nullptr;
  PdfPassThroughObject object;
  if (!PdfPassThroughReadObject(file_, number, &object, PdfStoreStreamBytes(store_))) return nullptr;
  record_->objects.push_back(std::move(object));
  return &record_->objects.back();
}

// Each successful acquire adds its own entry to uses, even when the same reference was used
// before.
PdfSharedResource* PdfResReader::Use(const PdfObjRef& ref, int32_t kind) {
  if (ref.number <= 0) return nullptr;
  PdfSharedResource* shared = PdfResourceAcquire(file_, store_, ref, kind);
  if (shared != nullptr) record_->uses.push_back(shared);
  return shared;
}

// A direct value comes back as the caller's own text; a reference makes the record own its target
// and yields that object's text. Only one step is followed. On failure text is untouched and from
// is null.
bool PdfResReader::Resolve(std::string_view value, std::string_view* text, const PdfPassThroughObject** from) {
  int32_t number = 0;
  if (from != nullptr) *from = nullptr;
  if (!PdfLexIsReference(value.data(), value.data() + value.size(), &number)) {
    *text = value;
    return true;
  }
  const PdfPassThroughObject* object = Own(number);
  if (object == nullptr) return false;
  *text = object->text;
  if (from != nullptr) *from = object;
  return true;
}

// Copies the bytes, so the stream does not depend on the object afterwards. An empty stream gives
// length 0 and no data; null means no stream or no memory.
std::unique_ptr<PdfStream> PdfResReader::StreamOf(const PdfPassThroughObject& object) const {
  if (!object.isStream) return nullptr;
  auto stream = std::make_unique<PdfStream>();
  PdfStreamDictInfo info;
  PdfStreamParseDict(object.text, file_, &info);
  stream->filterCodes = std::move(info.filterCodes);
  stream->rawFilter = std::move(info.rawFilter);
  stream->parameters = std::move(info.parameters);
  // The length field is 32-bit signed, so the size is capped at its maximum before the cast.
  const size_t n = std::min<size_t>(object.streamData.size(), INT32_MAX);
  stream->length = static_cast<int32_t>(n);
  if (n > 0) {
    stream->data.reset(new (std::nothrow) uint8_t[n]);
    if (!stream->data) return nullptr;
    std::memcpy(stream->data.get(), object.streamData.data(), n);
  }
  return stream;
}

// One budget for the whole reader, siblings and nested parts alike: with 4095 taken one more
// succeeds, the next fails.
bool PdfResReader::TakePart() {
  if (parts_ >= limits::kMaxResParts) return false;
  ++parts_;
  return true;
}

// Gathers what the owned objects refer to but the record neither owns nor uses. It must run after
// the last Own and Use, or later additions would be missing from covered. A null store counts as
// keeping everything.
void PdfResReader::Finish() {
  if (store_ != nullptr && !store_->keepsEverything()) return;
  std::unordered_set<int32_t> covered;
  for (const PdfPassThroughObject& object : record_->objects) covered.insert(object.ref.number);
  for (const PdfSharedResource* used : record_->uses) covered.insert(used->ref.number);
  std::string refs;
  std::unordered_set<int32_t> listed;
  for (const PdfPassThroughObject& object : record_->objects) {
    for (const PdfObjRef& ref : PdfFindReferences(object.text)) {
      // Each number is listed once: texts naming 7, 9 and 7 again, with 9 in use, give "7 0 R ".
      if (covered.count(ref.number) != 0 || !listed.insert(ref.number).second) continue;
      refs += PdfFormatInt(ref.number) + " " + PdfFormatInt(static_cast<uint16_t>(ref.generation)) + " R ";
    }
  }
  if (!refs.empty()) PdfPassThroughRead(file_, refs, PdfObjRef{}, &record_->kept, PdfStoreStreamBytes(store_));
}

}  // namespace folvex
