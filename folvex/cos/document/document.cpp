// Opening and closing a document: the file layer, Info, catalog and page list.
#include "folvex/cos/document/document.h"

#include <algorithm>

#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/file/lexer_values.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/value_strings.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/syntax/number_text.h"

namespace folvex {
namespace {

// The returned view points into dict and lives only as long as that buffer. An absent key gives an
// empty view, which PdfInfoRead takes as a field to leave unset.
std::string_view ValueToken(std::string_view dict, std::string_view key) {
  size_t n = 0;
  const char* v = PdfLexFindKeyValue(dict.data(), dict.data() + dict.size(), key, &n);
  return v ? std::string_view(v, n) : std::string_view();
}

}  // namespace

int PdfDocInit(const std::string& path, PdfDocument* doc) {
  if (doc == nullptr) return kPdfBadArgument;
  doc->path = path;
  doc->info.reset();
  doc->file = std::make_unique<PdfFile>();
  doc->catalog = std::make_unique<PdfCatalog>();
  doc->file->document = doc;
  return kPdfOk;
}

// Shared by PdfDocClose and the failure path of PdfDocOpen. It leaves file, info and catalog null
// but keeps doc->security, which PdfDocClose resets once the file layer is gone.
void PdfDocDiscard(PdfDocument* doc) {
  if (doc == nullptr) return;
  if (doc->file) doc->file->security = nullptr;  // the handler belongs to doc->security
  doc->file.reset();
  doc->info.reset();
  doc->catalog.reset();
}

int PdfDocClose(PdfDocument* doc) {
  if (doc == nullptr) return kPdfOk;
  // Pages go before the file layer whose entries point at them.
  if (doc->catalog) doc->catalog->pages = PdfPageList{};
  PdfDocDiscard(doc);
  doc->security.reset();
  return kPdfOk;
}

int32_t PdfDocGetPageCount(const PdfDocument* doc) {
  return doc && doc->catalog ? doc->catalog->pages.count : 0;
}

// The count is zeroed before the checks on doc, so a caller sees 0 with kPdfNoPageTree. A tree
// that exists but lists no page gives kPdfOk and 0.
int PdfDocGetPageCount(const PdfDocument* doc, int32_t* count) {
  if (count == nullptr) return kPdfBadArgument;
  *count = 0;
  if (doc == nullptr || doc->catalog == nullptr || doc->catalog->pages.root.number <= 0) return kPdfNoPageTree;
  *count = static_cast<int32_t>(doc->catalog->pages.items.size());
  return kPdfOk;
}

// Reads the dictionary in two passes: first the keys outside the table go to kept, then each table
// key fills its own field. A decryption failure stops neither pass; the first one is the returned
// status.
int PdfInfoRead(std::string_view value, PdfInfo* info, PdfFile* file) {
  if (info == nullptr || file == nullptr || value.empty()) return kPdfBadArgument;
  std::string dict;
  // The Info dictionary's object number: it stays current while its strings
  // are read, so that they are decrypted with its key.
  std::optional<PdfObjectScope> object;
  // A leading digit means an object number, as in the "7" that PdfDocOpen passes; anything else is
  // taken as the dictionary text itself.
  if (PdfLexClass(value[0]) & kLexDigit) {
    object.emplace(file, PdfLexStrInt(value));
    if (!object->loaded()) return 1;
    dict = object->text();
  } else {
    dict.assign(value);
  }
  // One table drives both passes: a key listed here is left out of kept and goes to its field
  // instead.
  const struct {
    std::string_view key;
    std::optional<std::string> PdfInfo::*field;
  } keys[] = {{"/Author", &PdfInfo::author},       {"/Creator", &PdfInfo::creator},
              {"/Producer", &PdfInfo::producer},   {"/Title", &PdfInfo::title},
              {"/Subject", &PdfInfo::subject},     {"/Keywords", &PdfInfo::keywords},
              {"/Trapped", &PdfInfo::trapped},     {"/CreationDate", &PdfInfo::creationDate},
              {"/ModDate", &PdfInfo::modDate}};
  int status = kPdfOk;
  info->kept.clear();
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& entry) {
    for (const auto& k : keys) {
      if (k.key == key) return true;
    }
    // Only an Info object's own strings are encrypted; a dictionary given
    // directly in the trailer is in the clear.
    std::string value;
    const bool decrypt = object.has_value() && file->security != nullptr && file->decryptString != nullptr;
    const int s = PdfMapValueStrings(entry.text, &value, file, decrypt ? file->decryptString : nullptr);
    if (s != kPdfOk) {
      if (status == kPdfOk) status = s;
      return true;  // a value that cannot be decrypted is not kept as garbage
    }
    info->kept.push_back(PdfCatalogEntry{std::string(key), std::move(value)});
    return true;
  });
  for (const auto& k : keys) {
    const std::string_view v = ValueToken(dict, k.key);
    if (v.empty()) continue;
    const char* end = dict.data() + dict.size();
    // With /Keywords 8 0 R the field gets the string of object 8, not the reference. If that read
    // fails, the field stays unset and status is unchanged.
    if (PdfLexIsReference(v.data(), end, nullptr)) {
      // A value kept in its own object is read (and decrypted) from there.
      const char* p = v.data();
      PdfBytes bytes;
      if (PdfReadStringValue(&p, end, &bytes, file) == kPdfOk) info->*k.field = std::string(bytes.View());
      continue;
    }
    std::string token(v);
    if ((token[0] == '(' || token[0] == '<') && file->security != nullptr && file->decryptString != nullptr) {
      const int s = file->decryptString(file, &token);
      if (s != kPdfOk && status == kPdfOk) status = s;
    }
    info->*k.field = std::move(token);
  }
  return status;
}

// Runs after the cross-reference chain is read and the security hooks are set, since it loads the
// root object and decrypts its strings. It gives 1 when the root does not load as a dictionary.
int PdfCatalogRead(PdfDocument* doc) {
  if (doc == nullptr || !doc->file || !doc->catalog) return kPdfBadArgument;
  PdfFile* file = doc->file.get();
  PdfCatalog& catalog = *doc->catalog;
  if (file->rootNumber <= 0) return 1;
  PdfObjectScope object(file, file->rootNumber);
  // A reference, not a copy: the keys and values in the walk below are views into this text, so it
  // is moved into catalog.dictText only once the walk is over.
  std::string& text = object.text();
  if (!object.loaded() || text.rfind("<<", 0) != 0) return 1;
  catalog.id.number = file->rootNumber;
  catalog.id.generation = static_cast<int16_t>(file->rootGeneration);
  catalog.id.offset = PdfXrefGetOffset(file, file->rootNumber);
  catalog.kept.clear();
  PdfObjRef pagesRef;
  // The catalog is still the current object, so its strings decrypt with its key.
  PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& value) {
    if (key == "/Type") return true;
    if (key == "/Pages") {
      if (value.isRef) pagesRef = value.ref;
      return true;
    }
    if (key == "/PageMode" || key == "/PageLayout") {
      // An unknown name gives 0 and falls through to kept, so it is not lost.
      const int32_t code = PdfCatalogNameCode(key, value.text);
      if (code != 0) {
        (key == "/PageMode" ? catalog.pageMode : catalog.pageLayout) = code;
        return true;
      }
    }
    if (key == "/Version" && !value.isRef) {
      catalog.versionName.assign(value.text);
      // substr(1) drops the slash of the name. With a 1.4 header, /1.7 raises the version to 1.7
      // and /1.3 leaves it at 1.4.
      const float named = static_cast<float>(PdfLexStrReal(value.text.substr(1)));
      if (named > catalog.version) catalog.version = named;
      return true;
    }
    PdfCatalogEntry entry{std::string(key), std::string(value.text)};
    // Strings at any depth are kept decrypted, so that a save can encrypt
    // them again under the catalog's number in the output.
    if (!value.isRef && file->security != nullptr && file->decryptString != nullptr) {
      std::string plain;
      if (PdfMapValueStrings(value.text, &plain, file, file->decryptString) == kPdfOk) entry.value = std::move(plain);
    }
    catalog.kept.push_back(std::move(entry));
    return true;
  });
  // A root that is not in the file leaves no pages; one the table names
  // where it is not fails the open.
  int tree = kPdfOk;
  if (pagesRef.number > 0) tree = PdfPageTreeRead(file, pagesRef.number, pagesRef.generation, &catalog.pages);
  catalog.dictText = std::move(text);
  // Other results, such as 1 for a root that is not in the file, still count as a catalog that was
  // read.
  return tree == kPdfPageTreeRootDamaged ? tree : kPdfOk;
}

// Each step runs only while status is kPdfOk, so the first failure is the one returned. The
// security step comes after the cross-reference chain, as f->encrypt is known only then, and
// before Info and the catalog, whose strings need its hooks.
int PdfDocOpen(PdfDocument* doc, const std::string& path, const std::string& password, bool emptyPasswordOnly,
               PdfDocSecurityOpen securityOpen) {
  if (doc == nullptr) return kPdfBadArgument;
  auto file = std::make_unique<PdfFile>();
  const int opened = file->input.Open(path);
  if (opened != 0) return opened;  // the record is not touched
  int status = PdfDocInit(path, doc);
  if (status != kPdfOk) return status;
  // Replaces the empty file layer from PdfDocInit with the one whose input is already open, so the
  // back pointer has to be set again.
  doc->file = std::move(file);
  doc->file->document = doc;
  PdfFile* f = doc->file.get();

  int64_t header = 0;
  int64_t startxref = 0;
  status = PdfFileCheckHeader(f->input, &header, &doc->catalog->version);
  if (status == kPdfOk) status = PdfFileFindStartXref(f->input, &startxref);
  if (status == kPdfOk) status = PdfXrefInit(f, startxref, header);
  if (status == kPdfOk) f->cutShort = PdfFileCutShort(f->input);
  if (status == kPdfOk) status = PdfXrefReadChain(f);
  if (status == kPdfOk && !f->encrypt.empty()) {
    status = securityOpen ? securityOpen(doc, password, emptyPasswordOnly) : kPdfOpenPasswordFailed;
    f->encrypt.clear();
  }
  if (status == kPdfOk && f->infoNumber > 0) {
    doc->info = std::make_unique<PdfInfo>();
    doc->info->id.number = f->infoNumber;
    doc->info->id.generation = static_cast<int16_t>(f->infoGeneration);
    doc->info->id.offset = PdfXrefGetOffset(f, f->infoNumber);
    // An Info dictionary that is listed but does not load stays empty.
    PdfInfoRead(std::to_string(f->infoNumber), doc->info.get(), f);
  }
  if (status == kPdfOk) {
    const int read = PdfCatalogRead(doc);
    if (read == kPdfPageTreeRootDamaged) status = kPdfOpenXrefDamaged;
    else if (read != kPdfOk) status = kPdfOpenCatalogFailed;
  }
  if (status != kPdfOk) {
    PdfDocDiscard(doc);
    return status;
  }
  return kPdfOk;
}

bool PdfDocChangeForbidden(const PdfDocument* doc) {
  return doc != nullptr && doc->file && doc->file->changeForbidden != nullptr &&
         doc->file->changeForbidden(doc->file.get());
}

// doc->file must not be null. With a file.size of 13, a highest defined entry 15 and an edit
// numbered 20, next goes from 13 to 16 to 21.
int32_t PdfDocNextFreeNumber(const PdfDocument* doc) {
  const PdfFile& file = *doc->file;
  int64_t next = std::max<int64_t>(file.size, 1);
  // Counting down makes the first defined entry the highest one, so the loop can stop there.
  for (int64_t n = PdfXrefCapacity(&file) - 1; n >= next; --n) {
    if (PdfXrefGetEntry(&file, n).type != kPdfXrefUndefined) {
      next = n + 1;
      break;
    }
  }
  if (!doc->edits.empty()) next = std::max<int64_t>(next, doc->edits.rbegin()->first + 1);
  return static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX - 1));
}

// With length 12, "<< /Length 5 >>" first loses bytes 3 to 11, the old entry, and then gets the
// new one before the last >>, which gives "<<  /Length 12 >>".
std::string PdfStreamDictWithLength(std::string_view dict, size_t length) {
  std::string out(dict);
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& value) {
    if (key != "/Length") return true;
    // key and value.text are views into dict, so their addresses give offsets. Only out is
    // rewritten, which keeps the views valid.
    const size_t begin = static_cast<size_t>(key.data() - dict.data());
    const size_t end = static_cast<size_t>(value.text.data() + value.text.size() - dict.data());
    out = std::string(dict.substr(0, begin)) + std::string(dict.substr(end));
    return false;
  });
  // The last >> closes the outer dictionary, since nested ones end before it. Text without >>
  // comes back with no length added.
  const size_t close = out.rfind(">>");
  if (close == std::string::npos) return out;
  return out.substr(0, close) + "/Length " + PdfFormatInt(static_cast<int64_t>(length)) + " " + out.substr(close);
}

// Appends the object's full text, from "N 0 obj" to "endobj", to the in-memory input and points
// its table entry there. The generation written is 0, and doc->file must not be null.
void PdfDocPutObject(PdfDocument* doc, int32_t number, const std::string& text, bool isStream,
                     const std::vector<uint8_t>& data) {
  PdfFile* file = doc->file.get();
  std::string bytes = PdfFormatInt(number) + " 0 obj\n";
  if (isStream) {
    // The length is that of data alone; the line ends after "stream" and before "endstream" are
    // not counted.
    bytes += PdfStreamDictWithLength(text, data.size()) + "\nstream\n";
    bytes.append(data.begin(), data.end());
    bytes += "\nendstream\nendobj\n";
  } else {
    bytes += text + "\nendobj\n";
  }
  PdfXrefPutInMemory(file, number, file->input.AppendInMemory(bytes));
  // An earlier edit of the same object is superseded.
  doc->edits.erase(number);
}

}  // namespace folvex
