// Reading, numbering and writing actions with their /Next trees.
#include "folvex/structure/action.h"

#include <set>

#include "folvex/cos/status.h"
#include "folvex/structure/article.h"
#include "folvex/structure/media_objects.h"
#include "folvex/structure/rendition.h"
#include "folvex/structure/structure_limits.h"

namespace folvex {
namespace {

// Reads an action dictionary and its /Next followers into a tree of PdfAction, then numbers and
// writes that tree. ReadOne and ReadNext call each other and share one Session, which ends cycles
// and bounds depth and count. Entries that are not modelled, repeat a key or fail to parse stay in
// other as read. Numbering has to come before writing, because the dictionaries refer to followers
// and file specifications by their assigned numbers. The position in this table fixes the kind
// code, so entries must keep their order.
constexpr std::string_view kKindNames[] = {
    "/GoTo",   "/GoToR",      "/Launch",    "/Thread",     "/URI",        "/Sound",     "/Movie",     "/SetState",
    "/Hide",   "/Named",      "/SubmitForm", "/ResetForm", "/ImportData", "/JavaScript", "/Rendition", "/Trans"};

// For a kind outside this list, /F is not parsed and stays among the kept entries.
bool HasFileSpec(int32_t kind) {
  return kind == kPdfActionGoToR || kind == kPdfActionLaunch || kind == kPdfActionThread ||
         kind == kPdfActionSubmitForm || kind == kPdfActionImportData;
}

// "<" opens a hex string but "<<" a dictionary, so "<41>" passes and "<</S /URI>>" does not.
bool IsString(std::string_view v) { return !v.empty() && (v[0] == '(' || (v[0] == '<' && v.substr(0, 2) != "<<")); }

// One reading of a /Next tree: the actions met, by number, and how many.
struct Session {
  const PdfStructRead& read;
  // Inline actions have no number to record here; only the depth and count limits bound them.
  std::set<int32_t> seen;
  size_t count = 0;
};

// Declared ahead because ReadNext calls it for each follower. The root is read at depth 0 and each
// /Next level adds one.
int ReadOne(Session& session, std::string_view value, PdfAction* action, int depth);

// The fields a /Fields value names: references and names, in order.
std::vector<PdfActionField> ReadFields(const PdfStructRead& read, std::string_view value) {
  std::vector<PdfActionField> fields;
  std::string text;
  int32_t from = 0;
  if (!PdfStructResolve(read, value, &text, &from)) return fields;
  PdfStructForEachElement(text, limits::kMaxActionFields, [&](const PdfDictValue& item) {
    if (item.isRef) {
      // A reference fills only the number; a string keeps its delimiters and gets source 0.
      // Elements of other types are passed over.
      fields.push_back(PdfActionField{item.ref.number, {}});
    } else if (IsString(item.text)) {
      fields.push_back(PdfActionField{0, std::string(item.text)});
    }
    return true;
  });
  return fields;
}

// The kind's objects of their own and the records a key names, for a key
// that stays kept as read.
void ReadKindObjects(const PdfStructRead& read, std::string_view key, std::string_view value, PdfAction* action) {
  const int32_t kind = action->kind;
  if (key == "/Sound" && kind == kPdfActionSound) {
    action->object = PdfMediaObjectRead(read, kPdfSoundObject, value);
  } else if (key == "/Win" && kind == kPdfActionLaunch) {
    action->object = PdfMediaObjectRead(read, kPdfLaunchParams, value);
  } else if (key == "/JS" && (kind == kPdfActionJavaScript || kind == kPdfActionRendition)) {
    action->object = PdfMediaObjectRead(read, kPdfScriptStream, value);
  } else if (key == "/Trans" && kind == kPdfActionTrans) {
    action->object = PdfMediaObjectRead(read, kPdfTransitionObject, value);
  } else if (key == "/D" && kind == kPdfActionThread) {
    action->thread = PdfGraphAdopt(read, PdfArticleSchema(), kPdfArticleThread, value);
  } else if (key == "/B" && kind == kPdfActionThread) {
    action->bead = PdfGraphAdopt(read, PdfArticleSchema(), kPdfArticleBead, value);
  } else if (key == "/Fields" && (kind == kPdfActionSubmitForm || kind == kPdfActionResetForm)) {
    action->fields = ReadFields(read, value);
  }
}

// The /Next value: one action, or an array of them. False when an action
// of it could not be read: the caller then keeps the value as read.
bool ReadNext(Session& session, const PdfDictValue& value, PdfAction* action, int depth) {
  bool whole = true;
  auto readItem = [&](std::string_view item) {
    int32_t number = 0;
    const bool ref = PdfLexIsReference(item.data(), item.data() + item.size(), &number);
    // Leaves whole true, so the back reference is dropped, not kept as text: for 5 -> 6 -> 5,
    // action 6 ends up with no followers.
    if (ref && session.seen.count(number) != 0) return;  // a cycle ends here
    // Beyond a limit the item is left out in the same way, without counting as a failure. An
    // action at the deepest level is itself read, but its followers are not.
    if (depth >= limits::kMaxActionDepth || session.count >= limits::kMaxActionChain) return;
    auto next = std::make_unique<PdfAction>();
    if (ReadOne(session, item, next.get(), depth + 1) == kPdfOk) {
      action->next.push_back(std::move(next));
    } else {
      // One failure spoils the whole value: the caller discards the followers already collected
      // and keeps the raw text.
      whole = false;
    }
  };
  std::string text;
  int32_t from = 0;
  if (!value.isRef && !value.text.empty() && value.text[0] == '[') {
    text.assign(value.text);
  } else if (value.isRef && PdfStructResolve(session.read, value.text, &text, &from) && !text.empty() &&
             text[0] == '[') {
    // An array of its own object: its elements are what count.
  } else {
    // Passes on the value itself, not the resolved text, so that a reference is still recognised
    // and its number reaches seen and source.
    readItem(value.text);
    return whole;
  }
  // Set even for a single element, so that "[5 0 R]" is written back as an array and not as a bare
  // reference.
  action->nextIsArray = true;
  PdfStructForEachElement(text, limits::kMaxActionChain, [&](const PdfDictValue& element) {
    readItem(element.text);
    return true;
  });
  return whole;
}

// Walks the entries twice, first for the kind and then for the values. Each modelled key returns
// from the visitor once it is taken; whatever falls through reaches the kept entries at the end.
int ReadOne(Session& session, std::string_view value, PdfAction* action, int depth) {
  *action = PdfAction{};
  std::string text;
  if (!PdfStructResolve(session.read, value, &text, &action->source)) return 1;
  if (text.rfind("<<", 0) != 0) return kPdfBadArgument;
  // Has to happen before the entries are read: an action whose /Next names itself must already be
  // found in seen.
  if (action->source > 0) session.seen.insert(action->source);
  ++session.count;
  // The kind first: which keys are modelled depends on it, whatever the order.
  PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    // The first /S decides. A name outside the table still fills name, with kind -1, so it can be
    // written back unchanged.
    if (key == "/S" && action->name.empty()) {
      action->name.assign(v.text);
      action->kind = PdfActionKindByName(v.text);
    }
  });
  const bool nameSeen = !action->name.empty();
  bool nameWritten = false;
  bool nextSeen = false;
  PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    // Only one /S is swallowed here, as the writer emits it from name; a repeated one goes to the
    // kept entries.
    if (key == "/S" && nameSeen && !nameWritten) {
      nameWritten = true;
      return;
    }
    if (key == "/Next" && !nextSeen) {
      nextSeen = true;
      if (ReadNext(session, v, action, depth)) return;
      // The raw /Next is kept below, so the followers must go: the writer omits an empty next, and
      // the key would otherwise come out twice.
      action->next.clear();
      action->nextIsArray = false;
    }
    // dest is filled only on success. On failure control falls through and the raw /D is kept
    // instead.
    if (key == "/D" && !action->dest && (action->kind == kPdfActionGoTo || action->kind == kPdfActionGoToR)) {
      auto dest = std::make_unique<PdfDestValue>();
      // A remote destination names a page of another file by its number.
      if (PdfDestValueRead(session.read, v.text, dest.get())) {
        action->dest = std::move(dest);
        return;
      }
    }
    if (key == "/F" && !action->file && HasFileSpec(action->kind)) {
      auto file = std::make_unique<PdfFileSpec>();
      if (PdfFileSpecRead(session.read, v.text, file.get()) == kPdfOk) {
        action->file = std::move(file);
        return;
      }
    }
    if (key == "/URI" && action->kind == kPdfActionURI && action->uri.empty() && IsString(v.text)) {
      action->uri.assign(v.text);
      return;
    }
    if (key == "/N" && action->kind == kPdfActionNamed && action->named.empty() && !v.text.empty() &&
        v.text[0] == '/') {
      action->named.assign(v.text);
      return;
    }
    if (key == "/R" && action->kind == kPdfActionRendition && action->rendition == nullptr) {
      action->rendition = PdfRenditionRead(session.read, v.text);
      if (action->rendition != nullptr) return;
    }
    ReadKindObjects(session.read, key, v.text, action);
    // Also reached after ReadKindObjects has filled a pointer or the fields, since the writer
    // emits those keys from here and not from the records.
    action->other.push_back({std::string(key), std::string(v.text)});
  });
  return kPdfOk;
}

}  // namespace

int32_t PdfActionKindByName(std::string_view name) {
  for (size_t i = 0; i < std::size(kKindNames); ++i) {
    // "/GoTo" at index 0 gives 1 and "/Trans" at index 15 gives 16, which leaves 0 for an action
    // without /S.
    if (name == kKindNames[i]) return static_cast<int32_t>(i + 1);
  }
  return -1;
}

int PdfActionRead(const PdfStructRead& read, std::string_view value, PdfAction* action) {
  if (action == nullptr) return kPdfBadArgument;
  // A fresh session per call: cycles are tracked within one tree, so an action reached from two
  // separate calls is read into two records.
  Session session{read, {}, 0};
  return ReadOne(session, value, action, 0);
}

void PdfActionNumber(PdfAction* action, const PdfStructAssign& assign) {
  if (action == nullptr) return;
  // An inline action passes source 0 and still receives a number, because the writer makes each
  // action an object of its own. The order here is action, file specification, followers, the same
  // as in PdfActionWrite.
  action->ref = PdfObjRef{assign(action->source), 0, 0, 0};
  if (action->file) PdfFileSpecNumber(action->file.get(), assign);
  for (auto& next : action->next) PdfActionNumber(next.get(), assign);
}

int PdfActionWrite(const PdfStructWrite& w, PdfAction* action) {
  if (action == nullptr) return kPdfOk;
  bool skip = false;
  int s = PdfStructBeginDict(w, &action->ref, &skip);
  // On skip the followers and the file specification are not visited either.
  if (s != kPdfOk || skip) return s;
  // From here s carries the first failure: each later step runs only while it is kPdfOk.
  if (!action->name.empty()) s = PdfWriteKeyText(w.writer, "/S", action->name);
  if (s == kPdfOk && action->dest) s = PdfDestValueWrite(w, action->ref, "/D", *action->dest);
  if (s == kPdfOk && action->file) s = PdfFileSpecWriteEntry(w, action->ref, "/F", *action->file);
  if (s == kPdfOk && !action->uri.empty()) s = PdfStructWriteValue(w, action->ref, "/URI", action->uri);
  if (s == kPdfOk && !action->named.empty()) s = PdfWriteKeyText(w.writer, "/N", action->named);
  if (s == kPdfOk && action->rendition != nullptr) s = PdfStructWriteRef(w, "/R", action->rendition->ref);
  if (s == kPdfOk && !action->next.empty()) {
    // The bare form needs exactly one follower. Two followers make an array even when nextIsArray
    // is false.
    if (!action->nextIsArray && action->next.size() == 1) {
      s = PdfStructWriteRef(w, "/Next", action->next.front()->ref);
    } else {
      std::string refs = "[";
      for (const auto& next : action->next) refs += " " + PdfStructRefText(next->ref);
      s = PdfWriteKeyText(w.writer, "/Next", refs + " ]");
    }
  }
  if (s == kPdfOk) s = PdfStructWriteKept(w, action->ref, action->other);
  if (s == kPdfOk) s = PdfStructEndDict(w);
  // The file specification and the followers are objects of their own, so they wait until this
  // dictionary is closed.
  if (s == kPdfOk && action->file) s = PdfFileSpecWrite(w, action->file.get());
  for (auto& next : action->next) {
    if (s == kPdfOk) s = PdfActionWrite(w, next.get());
  }
  return s;
}

}  // namespace folvex
