// Copying a value and the objects it reaches, unchanged.
#include "folvex/cos/page/pass_through.h"

#include <algorithm>
#include <deque>
#include <set>
#include <unordered_set>

#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/syntax/value_tokens.h"
#include "folvex/cos/page/page_limits.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/object_access.h"

namespace folvex {
namespace {

// Walks the tokens of a value text: strings (literal or hexadecimal) go to
// onString with their extent, runs of regular characters to onWord; names,
// brackets and "<<" break a run of words (onWord with an empty word).
template <typename OnString, typename OnWord>
void WalkTokens(std::string_view t, OnString onString, OnWord onWord) {
  PdfWalkValueTokens(t, [&](const PdfValueToken& token) {
    switch (token.kind) {
      case PdfTokenKind::kString:
        onString(token.begin, token.end);
        break;
      case PdfTokenKind::kWord:
        onWord(t.substr(token.begin, token.end - token.begin));
        break;
      case PdfTokenKind::kName:
      case PdfTokenKind::kDictOpen:
      case PdfTokenKind::kDelimiter:
        onWord(std::string_view());
        break;
      case PdfTokenKind::kComment:
      case PdfTokenKind::kWhite:
        break;
    }
  });
}

// What an object is to the page tree, from its /Type.
enum class TreeRole { kNone, kPage, kNode };

TreeRole RoleOf(std::string_view text) {
  TreeRole role = TreeRole::kNone;
  PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& value) {
    if (key != "/Type") return true;
    if (value.text == "/Page") role = TreeRole::kPage;
    if (value.text == "/Pages") role = TreeRole::kNode;
    return false;
  });
  return role;
}

// Reads one object for a copy: 1 read; 0 a page (pages belong to the page
// tree, not to the value: the reference stays as it is and a writer binds it
// to the page it writes, or to nothing; following it would copy the whole
// tree for every annotation that names its page); -1 when it cannot be read.
int ReadOne(PdfFile* file, int32_t number, PdfPassThroughObject* object, PdfStreamHolding bytes) {
  PdfObjectScope loaded(file, number);
  if (!loaded.loaded()) return -1;
  object->ref = loaded.ref();
  // A stream's data follows its dictionary; the loader left the input there.
  // Data held in memory (an object made since the file was read) is held.
  if (loaded.isStream() && bytes == PdfStreamHolding::kLeftInFile &&
      PdfStreamLocate(loaded.text(), file, true, &object->inFile)) {
    object->isStream = true;
  } else if (loaded.isStream()) {
    PdfStream data;
    if (loaded.ReadStream(&data) == kPdfOk && data.data && data.length > 0) {
      object->streamData.assign(data.data.get(), data.data.get() + data.length);
    }
    object->isStream = true;
  }
  const TreeRole role = object->isStream ? TreeRole::kNone : RoleOf(loaded.text());
  if (role == TreeRole::kPage) return 0;
  if (role == TreeRole::kNode) {
    // A node of the tree is replaced by whatever tree a writer builds;
    // only what it is travels with the copy, not its kids.
    object->text = "<< /Type /Pages >>";
  } else {
    object->text = PdfDecryptValueStrings(file, loaded.text(), loaded.keyOwner());
  }
  return 1;
}

}  // namespace

std::vector<PdfObjRef> PdfFindReferences(std::string_view text, bool unique) {
  std::vector<PdfObjRef> refs;
  std::set<int32_t> seen;
  std::string_view words[3];
  int have = 0;
  auto push = [&](std::string_view w) {
    if (have == 3) {
      words[0] = words[1];
      words[1] = words[2];
      have = 2;
    }
    words[have++] = w;
    int64_t number = 0;
    int64_t generation = 0;
    if (have == 3 && words[2] == "R" && PdfParseUnsignedToken(words[0], &number) &&
        PdfParseUnsignedToken(words[1], &generation) &&
        number > 0 && number <= limits::kMaxObjectNumber && generation <= 0xFFFF &&
        (!unique || seen.insert(static_cast<int32_t>(number)).second)) {
      PdfObjRef ref;
      ref.number = static_cast<int32_t>(number);
      ref.generation = static_cast<int16_t>(static_cast<uint16_t>(generation));
      refs.push_back(ref);
    }
  };
  WalkTokens(text, [&](size_t, size_t) { push(std::string_view()); }, push);
  (void)have;
  return refs;
}

bool PdfPassThroughReadObject(PdfFile* file, int32_t number, PdfPassThroughObject* out, PdfStreamHolding bytes) {
  if (file == nullptr || out == nullptr) return false;
  *out = PdfPassThroughObject{};
  return ReadOne(file, number, out, bytes) > 0;
}

int PdfPassThroughAddReached(PdfFile* file, std::string_view value, PdfPassThrough* out,
                             std::unordered_set<int32_t>* visited, PdfStreamHolding bytes) {
  if (file == nullptr || out == nullptr || visited == nullptr) return kPdfBadArgument;
  std::deque<PdfObjRef> pending;
  for (const PdfObjRef& r : PdfFindReferences(value)) pending.push_back(r);
  // The bounds hold for each value: what one value may add to the copy.
  size_t added = 0;
  size_t copied = 0;
  while (!pending.empty()) {
    const PdfObjRef ref = pending.front();
    pending.pop_front();
    if (!visited->insert(ref.number).second) continue;
    if (added >= limits::kMaxPassThroughObjects || copied > limits::kMaxPassThroughBytes) {
      out->complete = false;
      break;
    }
    PdfPassThroughObject object;
    const int read = ReadOne(file, ref.number, &object, bytes);
    if (read < 0) {
      out->complete = false;  // a dangling reference stays as it was written
      continue;
    }
    if (read == 0) continue;  // a page: the reference stays, bound by the writer
    for (const PdfObjRef& r : PdfFindReferences(object.text)) pending.push_back(r);
    // Data left in the file counts as held data would: the copy is the same
    // whichever way it is taken.
    copied += object.text.size() + object.streamData.size() + static_cast<size_t>(object.inFile.length);
    ++added;
    out->objects.push_back(std::move(object));
  }
  return kPdfOk;
}

int PdfPassThroughRead(PdfFile* file, std::string_view value, const PdfObjRef& owner, PdfPassThrough* out,
                       PdfStreamHolding bytes) {
  if (file == nullptr || out == nullptr) return kPdfBadArgument;
  *out = PdfPassThrough{};
  out->value = PdfDecryptValueStrings(file, value, owner);
  std::unordered_set<int32_t> visited;
  return PdfPassThroughAddReached(file, out->value, out, &visited, bytes);
}

}  // namespace folvex
