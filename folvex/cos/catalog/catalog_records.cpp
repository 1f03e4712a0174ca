// Viewer preferences, mark info, output intents and metadata: reading each
// from its catalog value and writing it as its own object.
#include "folvex/cos/catalog/catalog_limits.h"
#include "folvex/cos/catalog/entry_values.h"
#include "folvex/cos/dict_entries.h"
#include "folvex/cos/lexer.h"
#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

using catalog_detail::BeginDict;
using catalog_detail::EndDict;
using catalog_detail::KeepEntry;
using catalog_detail::RefText;
using catalog_detail::WriteKept;

// The order is part of the record format: a mode is stored as its index here plus one, so
// "/UseOutlines" is 2. PdfViewerPrefsRead and PdfViewerPrefsWrite both use this table, so
// reordering it changes what stored numbers mean, and a fourth name also needs the upper bound in
// the writer raised.
constexpr std::string_view kFullScreenModes[] = {"/UseNone", "/UseOutlines", "/UseThumbs"};

// Maps a key to the record field that holds it, so the reader has one branch for all the boolean
// preferences. Null means the key is not one of these flags and the caller must try its other
// cases.
int32_t* ViewerFlag(PdfViewerPrefs* r, std::string_view key) {
  if (key == "/HideToolbar") return &r->hideToolbar;
  if (key == "/HideMenubar") return &r->hideMenubar;
  if (key == "/HideWindowUI") return &r->hideWindowUI;
  if (key == "/FitWindow") return &r->fitWindow;
  if (key == "/CenterWindow") return &r->centerWindow;
  return nullptr;
}

// The same lookup for the four page-box names. The pointer goes into the record, so it is good
// only as long as the record is.
std::string* ViewerBox(PdfViewerPrefs* r, std::string_view key) {
  if (key == "/ViewArea") return &r->viewArea;
  if (key == "/ViewClip") return &r->viewClip;
  if (key == "/PrintArea") return &r->printArea;
  if (key == "/PrintClip") return &r->printClip;
  return nullptr;
}

// Puts back the entries the readers had no field for, in the order they were kept. After the first
// failure the loop writes nothing more and that status is returned.
int WriteOther(const std::vector<PdfCatalogEntry>& other, PdfFile* file, PdfWriter* writer,
               const PdfSaveHooks* hooks) {
  int s = kPdfOk;
  for (const PdfCatalogEntry& entry : other) {
    if (s == kPdfOk) s = WriteKept(file, writer, entry, hooks);
  }
  return s;
}

}  // namespace

// Sorts each dictionary entry into a typed field or, when the key or its value does not fit one,
// into record->other, which PdfViewerPrefsWrite puts back. Fields are set as the walk goes, so a
// dictionary that turns out broken returns kPdfBadArgument with the entries before the break
// already stored.
int PdfViewerPrefsRead(PdfViewerPrefs* record, std::string_view value, PdfFile* file) {
  if (record == nullptr || file == nullptr || value.empty()) return kPdfBadArgument;
  std::string text;
  // A reference that does not load leaves the defaults.
  if (catalog_detail::ResolveValue(file, value, &text, &record->id) != kPdfOk) return kPdfNoMemory;
  const bool whole = PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    // Only a direct true or false is taken. Something like "/HideToolbar 1" or a reference falls
    // through to KeepEntry, so its text is carried along instead of being forced into a flag.
    if (int32_t* flag = ViewerFlag(record, key); flag != nullptr && !v.isRef && (v.text == "true" || v.text == "false")) {
      *flag = v.text == "true" ? 1 : 0;
      return true;
    }
    // A name outside the table, such as "/UseOC", matches nothing in the loop and drops down to
    // KeepEntry.
    if (key == "/NonFullScreenPageMode") {
      for (size_t i = 0; i < std::size(kFullScreenModes); ++i) {
        if (v.text == kFullScreenModes[i]) {
          record->nonFullScreenPageMode = static_cast<int32_t>(i + 1);
          return true;
        }
      }
    }
    if (key == "/Direction" && (v.text == "/L2R" || v.text == "/R2L")) {
      record->direction = v.text == "/R2L" ? 1 : 0;
      return true;
    }
    // A box name longer than the field holds is kept whole with the other keys.
    if (std::string* box = ViewerBox(record, key);
        box != nullptr && !v.text.empty() && v.text[0] == '/' && v.text.size() <= limits::kMaxBoxNameBytes) {
      box->assign(v.text);
      return true;
    }
    KeepEntry(&record->other, key, v.text);
    return true;
  });
  return whole ? kPdfOk : kPdfBadArgument;
}

// Writes the record as one dictionary object under record->id. The status s is passed through
// every step, so the first failure skips all the later ones and is what the caller gets.
int PdfViewerPrefsWrite(const PdfViewerPrefs* record, PdfFile* file, PdfWriter* writer, const PdfSaveHooks* hooks) {
  if (record == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  int s = BeginDict(record->id, file, writer);
  const struct {
    std::string_view key;
    int32_t value;
  } flags[] = {{"/HideToolbar", record->hideToolbar},
               {"/HideMenubar", record->hideMenubar},
               {"/HideWindowUI", record->hideWindowUI},
               {"/FitWindow", record->fitWindow},
               {"/CenterWindow", record->centerWindow}};
  for (const auto& f : flags) {
    // False is the default PDF gives these flags, so only a flag equal to 1 is written; one read
    // as false is left out.
    if (s == kPdfOk && f.value == 1) s = PdfWriteKeyText(writer, f.key, "true");
  }
  // The range test guards the table index: 3 gives index 2, "/UseThumbs", while 0 or 4 writes no
  // entry at all.
  if (s == kPdfOk && record->nonFullScreenPageMode >= 1 && record->nonFullScreenPageMode <= 3) {
    s = PdfWriteKeyText(writer, "/NonFullScreenPageMode", kFullScreenModes[record->nonFullScreenPageMode - 1]);
  }
  if (s == kPdfOk && record->direction == 1) s = PdfWriteKeyText(writer, "/Direction", "/R2L");
  const struct {
    std::string_view key;
    const std::string* name;
  } boxes[] = {{"/PrintArea", &record->printArea},
               {"/PrintClip", &record->printClip},
               {"/ViewArea", &record->viewArea},
               {"/ViewClip", &record->viewClip}};
  for (const auto& b : boxes) {
    // /CropBox is the PDF default for all four boxes, so leaving the key out means the same to a
    // viewer.
    if (s == kPdfOk && *b.name != "/CropBox") s = PdfWriteKeyText(writer, b.key, *b.name);
  }
  if (s == kPdfOk) s = WriteOther(record->other, file, writer, hooks);
  if (s == kPdfOk) s = EndDict(writer);
  return s;
}

// Unlike most readers here, a value that cannot be resolved is no error: the function returns
// kPdfOk and leaves the other fields as the caller had them.
int PdfMarkInfoRead(PdfMarkInfo* record, std::string_view value, PdfFile* file) {
  if (record == nullptr || file == nullptr || value.empty()) return kPdfBadArgument;
  std::string text;
  if (catalog_detail::ResolveValue(file, value, &text, &record->id) != kPdfOk) return kPdfOk;
  const bool whole = PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    if (key == "/Marked" && (v.text == "true" || v.text == "false")) {
      record->marked = v.text == "true" ? 1 : 0;
    } else if (key == "/LetterspaceFlags" && !v.isRef && v.text.find_first_not_of("+-0123456789") == std::string_view::npos) {
      record->letterspaceFlags = PdfLexStrInt(v.text);
    } else {
      KeepEntry(&record->other, key, v.text);
    }
    return true;
  });
  return whole ? kPdfOk : kPdfBadArgument;
}

int PdfMarkInfoWrite(const PdfMarkInfo* record, PdfFile* file, PdfWriter* writer, const PdfSaveHooks* hooks) {
  if (record == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  int s = BeginDict(record->id, file, writer);
  if (s == kPdfOk && record->marked == 1) s = PdfWriteKeyText(writer, "/Marked", "true");
  // -1 stands for no flags to write, while 0 is a real value and is written.
  if (s == kPdfOk && record->letterspaceFlags != -1) s = PdfWriteInt(writer, "/LetterspaceFlags", record->letterspaceFlags);
  if (s == kPdfOk) s = WriteOther(record->other, file, writer, hooks);
  if (s == kPdfOk) s = EndDict(writer);
  return s;
}

// Builds the intent in a local object and moves it to *out only at the end, so on any failure *out
// is left untouched. The codes differ: -1 when the value does not resolve, 1 when the profile
// stream cannot be read, kPdfBadArgument for a bad argument or a broken dictionary.
int PdfOutputIntentRead(std::string_view value, PdfFile* file, std::unique_ptr<PdfOutputIntent>* out) {
  if (out == nullptr || file == nullptr || value.empty()) return kPdfBadArgument;
  auto intent = std::make_unique<PdfOutputIntent>();
  std::string text;
  if (catalog_detail::ResolveValue(file, value, &text, &intent->id) != kPdfOk) return -1;
  int status = kPdfOk;
  const bool whole = PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    // A string starts with "(" or with a single "<" for hex: "<4142>" counts, "<</A 1>>" is a
    // dictionary and does not. The text is stored with its delimiters.
    const bool isString = !v.text.empty() && (v.text[0] == '(' || (v.text[0] == '<' && v.text.substr(0, 2) != "<<"));
    std::string* field = key == "/OutputConditionIdentifier" ? &intent->outputConditionIdentifier
                         : key == "/RegistryName"            ? &intent->registryName
                         : key == "/OutputCondition"         ? &intent->outputCondition
                         : key == "/Info"                    ? &intent->info
                                                             : nullptr;
    if (field != nullptr && isString) {
      field->assign(v.text);
    } else if (key == "/S" && !v.text.empty() && v.text[0] == '/') {
      intent->subtypeName.assign(v.text);
      // The number only tells /GTS_PDFX (0) from everything else (-1); the exact name stays in
      // subtypeName, which the writer prefers.
      intent->subtype = v.text == "/GTS_PDFX" ? 0 : -1;
    } else if (key == "/Type" && v.text == "/OutputIntent") {
      // written by the writer itself
    } else if (key == "/DestOutputProfile" && v.isRef) {
      intent->profile = std::make_unique<PdfStreamObject>();
      if (catalog_detail::ReadStreamObject(file, v.ref, intent->profile.get(), {}) != kPdfOk) status = 1;
    } else {
      KeepEntry(&intent->other, key, v.text);
    }
    // A failed profile read ends the walk here, as the intent will be dropped anyway.
    return status == kPdfOk;
  });
  // Tested before whole so that a failed profile is reported as 1, whatever the interrupted walk
  // returned.
  if (status != kPdfOk) return status;
  if (!whole) return kPdfBadArgument;
  *out = std::move(intent);
  return kPdfOk;
}

// Reads the array element by element and appends to *out. On an error the intents already appended
// stay there, so the caller must not take a non-empty vector as success.
int PdfOutputIntentsRead(std::vector<std::unique_ptr<PdfOutputIntent>>* out, std::string_view value, PdfFile* file) {
  if (out == nullptr || file == nullptr || value.empty()) return kPdfBadArgument;
  std::string text;
  if (catalog_detail::ResolveValue(file, value, &text, nullptr) != kPdfOk) return kPdfNoMemory;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  if (!PdfLexExpectArrayOpen(&p, end)) return kPdfBadArgument;
  for (int count = 0;; ++count) {
    while (p < end && (PdfLexClass(*p) & kLexWhite)) ++p;
    // The closing bracket is tested before the limit, so an array of exactly 256 elements is
    // accepted and a 257th element fails.
    if (p < end && *p == ']') return kPdfOk;
    if (count >= limits::kMaxOutputIntents) return kPdfBadArgument;
    std::string_view element;
    int32_t number = 0;
    // A reference is three tokens, as in "12 0 R", so it has to be recognised before the
    // single-token path would take just the "12". The element is then cut from the source text
    // between the positions before and after it, which lets PdfOutputIntentRead resolve it like
    // any other value.
    if (PdfLexIsReference(p, end, &number)) {
      const char* at = p;
      int16_t generation = 0;
      int32_t third = 0;
      PdfLexReadRef(&p, end, &number, &generation, &third);
      element = std::string_view(at, static_cast<size_t>(p - at));
    } else {
      const char* v = nullptr;
      size_t n = 0;
      PdfLexNextToken(&p, end, &v, &n);
      if (n == 0) return kPdfBadArgument;  // no closing bracket
      element = std::string_view(v, n);
    }
    std::unique_ptr<PdfOutputIntent> intent;
    const int s = PdfOutputIntentRead(element, file, &intent);
    if (s != kPdfOk) return s;
    out->push_back(std::move(intent));
  }
}

// Writes each intent as an object of its own, followed by its profile stream if it has one. A null
// element returns kPdfBadArgument, by which time the intents before it have already been written.
int PdfOutputIntentsWrite(const std::vector<std::unique_ptr<PdfOutputIntent>>& intents, PdfFile* file,
                          PdfWriter* writer, const PdfSaveHooks* hooks) {
  if (file == nullptr || writer == nullptr) return kPdfBadArgument;
  int s = kPdfOk;
  for (const auto& intent : intents) {
    if (s != kPdfOk) break;
    if (!intent) return kPdfBadArgument;
    s = BeginDict(intent->id, file, writer);
    if (s == kPdfOk) s = PdfWriteKeyText(writer, "/Type", "/OutputIntent");
    const struct {
      std::string_view key;
      const std::string* text;
    } strings[] = {{"/OutputConditionIdentifier", &intent->outputConditionIdentifier},
                   {"/OutputCondition", &intent->outputCondition},
                   {"/Info", &intent->info},
                   {"/RegistryName", &intent->registryName}};
    for (const auto& str : strings) {
      if (s == kPdfOk && !str.text->empty()) s = PdfWriteKeyValue(file, writer, str.key, *str.text);
    }
    // The subtype is the file's own conformance claim: written as read.
    const std::string_view subtype = !intent->subtypeName.empty() ? std::string_view(intent->subtypeName)
                                     : intent->subtype == 0       ? std::string_view("/GTS_PDFX")
                                                                  : std::string_view();
    if (s == kPdfOk) s = PdfWriteKeyText(writer, "/S", subtype);
    // The profile is only referred to here, by the id under which its stream is written below.
    if (s == kPdfOk && intent->profile) s = PdfWriteKeyText(writer, "/DestOutputProfile", RefText(intent->profile->id));
    if (s == kPdfOk) s = WriteOther(intent->other, file, writer, hooks);
    if (s == kPdfOk) s = EndDict(writer);
    // The stream has to wait until EndDict has closed the intent, because one indirect object
    // cannot be written inside another.
    if (s == kPdfOk && intent->profile) {
      s = catalog_detail::WriteStreamObject(*intent->profile, intent->profile->id, {}, file, writer, hooks, true);
    }
  }
  return s;
}

// Loads the stream on first use; a null record or one already loaded returns kPdfOk at once, so
// repeated calls are harmless. The body is attached and loaded is set only after a successful
// read, so after a failure the call can be made again.
int PdfMetadataLoad(PdfMetadata* record, PdfDocument* doc) {
  if (record == nullptr || record->loaded) return kPdfOk;
  if (doc == nullptr || !doc->file) return kPdfBadArgument;
  // The document's own open file: never the path, which may name another file by now.
  auto body = std::make_unique<PdfStreamObject>();
  if (catalog_detail::ReadStreamObject(doc->file.get(), record->source, body.get(), {"/Type"}) != kPdfOk) return 1;
  // The subtype becomes the record's when it is a name that fits; any other
  // stays with the kept keys.
  record->subtype.clear();
  for (auto it = body->other.begin(); it != body->other.end(); ++it) {
    if (it->key == "/Subtype" && !it->value.empty() && it->value[0] == '/' &&
        it->value.size() <= limits::kMaxSubtypeBytes) {
      record->subtype = std::move(it->value);
      // The entry is removed because PdfMetadataWrite writes the subtype from the record, and
      // leaving it would give the key twice. The erase invalidates the iterator, so the loop must
      // end here.
      body->other.erase(it);
      break;
    }
  }
  record->body = std::move(body);
  record->loaded = true;
  return kPdfOk;
}

// The output depends on whether PdfMetadataLoad has run: with a body the stream is written with
// its kept keys, without one only a dictionary holding /Type and any subtype.
int PdfMetadataWrite(const PdfMetadata* record, PdfFile* file, const PdfDocument* /*doc*/, PdfWriter* writer,
                     const PdfSaveHooks* hooks) {
  if (record == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  std::string leading = "/Type /Metadata\n";
  if (!record->subtype.empty()) leading += "/Subtype " + record->subtype + "\n";
  if (!record->body) {
    int s = BeginDict(record->id, file, writer);
    if (s == kPdfOk) s = PdfWriteRaw(writer, leading);
    if (s == kPdfOk) s = EndDict(writer);
    return s;
  }
  // Metadata stays readable to indexers when the output's handler says so.
  const bool encrypt = !(file->security != nullptr && file->security->encryptMetadata == 0);
  // encrypt is false only when the file has a security handler whose encryptMetadata is 0; with no
  // handler it is true.
  return catalog_detail::WriteStreamObject(*record->body, record->id, leading, file, writer, hooks, encrypt);
}

}  // namespace folvex
