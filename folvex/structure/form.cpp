// Reading the interactive form and its field tree, and the field getters.
#include "folvex/structure/form.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

#include "folvex/cos/document/document.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/structure/structure_limits.h"

namespace folvex {
namespace {

// The two kinds the getters treat apart, with the numbers PdfFieldTypeCode gives /Btn and /Sig.
constexpr int32_t kButton = 0;
constexpr int32_t kSignature = 3;

// Judged by the opening characters alone: "(a)" and "<6368>" are strings, "<< /D 1 >>" is a
// dictionary.
bool IsString(std::string_view v) { return !v.empty() && (v[0] == '(' || (v[0] == '<' && v.substr(0, 2) != "<<")); }

int64_t IntOf(std::string_view token, int64_t fallback) {
  int64_t n = 0;
  return PdfParseIntToken(token, &n) ? n : fallback;
}

// Resource names of the form fonts and the base fonts they stand for: the
// sixteen names the engine writes first, then those other writers use for
// the same fonts.
constexpr std::pair<std::string_view, std::string_view> kFontNames[] = {
    {"/Helv", "/Helvetica"},         {"/Cour", "/Courier"},
    {"/CoBo", "/Courier-Bold"},      {"/CoOb", "/Courier-Oblique"},
    {"/CoBO", "/Courier-BoldOblique"}, {"/HeBo", "/Helvetica-Bold"},
    {"/HeOb", "/Helvetica-Oblique"}, {"/HeBO", "/Helvetica-BoldOblique"},
    {"/Symb", "/Symbol"},            {"/TiRo", "/Times-Roman"},
    {"/TiBo", "/Times-Bold"},        {"/TiIt", "/Times-Italic"},
    {"/TiBI", "/Times-BoldItalic"},  {"/ZaDb", "/ZapfDingbats"},
    {"/KaGo", "/HeiseiKakuGo-W5"},   {"/KaMi", "/HeiseiMin-W3"},
    {"/Zapf", "/ZapfDingbats"},      {"/HeKa", "/HeiseiKakuGo-W5"},
    {"/HeMi", "/HeiseiMin-W3"},
};
// Rows before this index serve both directions, name to font and font to name; the rows after it
// are only read. A new row placed among the first sixteen pushes the last of them out of the range
// PdfFormFontResourceName searches.
constexpr size_t kEngineFonts = 16;

// The font resource name and size of a /DA string.
bool ParseDA(std::string_view da, std::string* font, double* size) {
  const PdfDAFont parsed = PdfFormParseDA(da);
  // Without a usable Tf the outputs stay as the caller set them.
  if (!parsed.found) return false;
  *font = parsed.font;
  *size = parsed.size;
  return true;
}

// The nearest /DA: the field's, its parents', then the form's.
std::string_view NearestDA(const PdfForm& form, const PdfFormField& field) {
  // The step count ends the climb at the limit that also bounds the tree, whatever the parent
  // links look like.
  size_t steps = 0;
  for (const PdfFormField* f = &field; f != nullptr && steps++ < limits::kMaxFormFields; f = f->parent) {
    // ownDA holds the token with its delimiters, so an empty string "()" is not empty here and
    // stops the climb.
    if (!f->ownDA.empty()) return f->ownDA;
  }
  return form.defaultAppearance;
}

// Climbs from the field to its parents and returns the first value that differs from absent, which
// therefore must be the value a field has when its key is missing. For a nameless radio widget
// ownKind is -1, so the 0 of its /Btn group is returned.
template <typename Get>
auto Inherited(const PdfFormField& field, Get get, decltype(get(field)) absent) {
  size_t steps = 0;
  for (const PdfFormField* f = &field; f != nullptr && steps++ < limits::kMaxFormFields; f = f->parent) {
    if (auto v = get(*f); v != absent) return v;
  }
  return absent;
}

// A field still to be read: its element text, and the field whose /Kids listed it, null for an
// entry of /Fields.
struct Pending {
  std::string value;
  PdfFormField* parent = nullptr;
};

// Reads one field dictionary; its kids go to the end of work in order.
void ReadField(const PdfStructRead& read, const Pending& item, PdfForm* form, std::vector<Pending>* kids) {
  std::string text;
  int32_t number = 0;
  // An item that is no dictionary makes no field, and nothing below it is read.
  if (!PdfStructResolve(read, item.value, &text, &number) || text.rfind("<<", 0) != 0) return;
  auto field = std::make_unique<PdfFormField>();
  PdfFormField* f = field.get();
  f->source = number;
  // The parent is the field that led here. The file's own /Parent is not consulted, so a loop of
  // /Parent cannot enter these links.
  f->parent = item.parent;
  PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    if (key == "/T" && IsString(v.text)) {
      f->partialName = PdfStringBytes(v.text);
    } else if (key == "/FT") {
      f->ownKind = PdfFieldTypeCode(v.text);
    } else if (key == "/Ff") {
      // A malformed number becomes -1, the same as an absent key, and so is inherited.
      f->ownFlags = IntOf(v.text, -1);
    } else if (key == "/Q") {
      f->ownQuadding = static_cast<int32_t>(IntOf(v.text, -1));
    } else if (key == "/V") {
      f->ownValue.assign(v.text);
    } else if (key == "/DA" && IsString(v.text)) {
      f->ownDA.assign(v.text);
    } else if (key == "/Subtype") {
      f->isWidget = v.text == "/Widget";
    } else if (key == "/Kids") {
      std::string array;
      int32_t from = 0;
      if (PdfStructResolve(read, v.text, &array, &from)) {
        PdfStructForEachElement(array, limits::kMaxFormFields, [&](const PdfDictValue& kid) {
          // The raw pointer stays good because the field lives on the heap: moving its unique_ptr
          // into form->fields does not move the field.
          kids->push_back(Pending{std::string(kid.text), f});
          return true;
        });
      }
    }
  });
  const std::string& above = f->parent != nullptr ? f->parent->fullName : std::string();
  // "person" above "name" gives "person.name". A nameless field takes the name above it unchanged,
  // and a field below nameless parents has just its own.
  f->fullName = above.empty() ? f->partialName : f->partialName.empty() ? above : above + "." + f->partialName;
  if (f->parent != nullptr) f->parent->kids.push_back(f);
  // Only numbered objects are entered here, and the loop in PdfFormRead looks here to recognise a
  // field it has met.
  if (number > 0) form->bySource.emplace(number, f);
  if (f->parent == nullptr) form->top.push_back(f);
  form->fields.push_back(std::move(field));
}

}  // namespace

// Splits the string into tokens and, at each Tf, takes the two tokens just before it as font and
// size. The scan goes on to the end, so a later Tf replaces an earlier one.
PdfDAFont PdfFormParseDA(std::string_view da) {
  PdfDAFont out;
  out.content = da.empty() ? std::string() : PdfStringBytes(da);
  // Offsets rather than pointers, since the result is returned by value and its content may then
  // lie at another address.
  std::vector<std::pair<size_t, size_t>> tokens;  // offset and length in content
  const char* begin = out.content.data();
  const char* p = begin;
  const char* end = begin + out.content.size();
  while (p < end) {
    const char* token = nullptr;
    size_t n = 0;
    const char* before = p;
    PdfLexNextToken(&p, end, &token, &n);
    // A lexer that yields nothing or does not advance ends the scan; otherwise the loop could run
    // forever.
    if (n == 0 || p == before) break;
    const std::string_view t(token, n);
    // In "/Helv 0 Tf 0 g" the tokens before Tf lie at 0 (length 5) and 6 (length 1), so font is
    // "/Helv", sizeAt 6 and size 0. A Tf without a name two tokens back is passed over.
    if (t == "Tf" && tokens.size() >= 2 && out.content[tokens[tokens.size() - 2].first] == '/') {
      const auto [fontAt, fontLength] = tokens[tokens.size() - 2];
      std::tie(out.sizeAt, out.sizeLength) = tokens.back();
      out.font = out.content.substr(fontAt, fontLength);
      out.size = PdfParseRealPrefix(std::string_view(out.content).substr(out.sizeAt, out.sizeLength));
      out.found = true;
    }
    tokens.emplace_back(static_cast<size_t>(token - begin), n);
  }
  return out;
}

std::string_view PdfFormFontResourceName(std::string_view base) {
  for (size_t i = 0; i < kEngineFonts; ++i) {
    if (kFontNames[i].second.substr(1) == base || kFontNames[i].second == base) return kFontNames[i].first;
  }
  return {};
}

int32_t PdfFieldTypeCode(std::string_view ft) {
  if (ft == "/Btn") return 0;
  if (ft == "/Tx") return 1;
  if (ft == "/Ch") return 2;
  if (ft == "/Sig") return 3;
  return -1;
}

// Clears the form first, so field pointers taken from an earlier read of it are no longer valid.
// The dictionary pass collects the /Fields items, and the loop below then reads the tree with an
// explicit stack instead of recursion, so deep nesting costs no call depth.
int PdfFormRead(const PdfStructRead& read, std::string_view value, PdfForm* form) {
  *form = PdfForm{};
  std::string text;
  if (!PdfStructResolve(read, value, &text, &form->source)) return 1;
  if (text.rfind("<<", 0) != 0) return kPdfBadArgument;
  std::vector<Pending> work;
  bool fieldsSeen = false;
  PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    // The modelled keys stay kept too: the save writes the form as read.
    if (key == "/NeedAppearances") {
      form->needAppearances = v.text == "true";
    } else if (key == "/SigFlags") {
      form->sigFlags = static_cast<int32_t>(IntOf(v.text, 0));
    } else if (key == "/Q") {
      form->quadding = static_cast<int32_t>(IntOf(v.text, 0));
    } else if (key == "/DA" && IsString(v.text)) {
      form->defaultAppearance.assign(v.text);
    } else if (key == "/Fields" && !fieldsSeen) {
      fieldsSeen = true;
      std::string array;
      int32_t from = 0;
      if (PdfStructResolve(read, v.text, &array, &from)) {
        PdfStructForEachElement(array, limits::kMaxFormFields, [&](const PdfDictValue& item) {
          work.push_back(Pending{std::string(item.text), nullptr});
          return true;
        });
      }
      // Leaves before the push below, so the /Fields that was read is not among the other entries.
      return;
    }
    form->other.push_back({std::string(key), std::string(v.text)});
  });
  // Depth first, kids in order; a field met again (a /Kids loop, a field
  // listed twice) is linked where it was met first.
  std::reverse(work.begin(), work.end());
  // At the limit the items still waiting are dropped, and the read still succeeds.
  while (!work.empty() && form->fields.size() < limits::kMaxFormFields) {
    const Pending item = std::move(work.back());
    work.pop_back();
    int32_t number = 0;
    // The check comes before the item is resolved. If 4 lists 5, and 5 lists 4 and 5, both are
    // entered by the time those kids come up, so two fields result.
    if (PdfLexIsReference(item.value.data(), item.value.data() + item.value.size(), &number) &&
        form->bySource.count(number) != 0) {
      continue;
    }
    std::vector<Pending> kids;
    ReadField(read, item, form, &kids);
    // Pushed last to first, so that the first kid is on top and its whole subtree is read before
    // the second kid.
    for (auto kid = kids.rbegin(); kid != kids.rend(); ++kid) work.push_back(std::move(*kid));
  }
  return kPdfOk;
}

int PdfFormReadDocument(PdfDocument* doc, PdfForm* form) {
  PdfStructRead read;
  if (doc == nullptr || form == nullptr || PdfStructReadInit(doc, &read) != kPdfOk) return kPdfBadArgument;
  // Held until PdfFormRead returns. The catalog can be used without a check, as PdfStructReadInit
  // fails without one.
  std::lock_guard<std::mutex> hold(doc->lock);
  for (const PdfCatalogEntry& kept : doc->catalog->kept) {
    if (kept.key == "/AcroForm") return PdfFormRead(read, kept.value, form);
  }
  return kPdfFormNoFields;
}

int PdfFormFindField(const PdfForm& form, std::string_view name, const PdfFormField** field) {
  *field = nullptr;
  if (name.empty()) return kPdfFormEmptyName;
  if (form.fields.empty()) return kPdfFormNoFields;
  // Two passes, so a full name anywhere wins over a partial name earlier in the list. Parents
  // stand before their kids, so "choice" gives the radio group and not a widget sharing its name.
  for (const auto& f : form.fields) {
    if (f->fullName == name) return *field = f.get(), kPdfOk;
  }
  for (const auto& f : form.fields) {
    if (f->partialName == name) return *field = f.get(), kPdfOk;
  }
  return kPdfFormFieldNotFound;
}

int32_t PdfFormFieldKind(const PdfFormField& field) {
  return Inherited(field, [](const PdfFormField& f) { return f.ownKind; }, -1);
}

int64_t PdfFormFieldFlags(const PdfFormField& field) {
  // The nearest /Ff counts whole; flags of several levels are not combined.
  const int64_t flags = Inherited(field, [](const PdfFormField& f) { return f.ownFlags; }, int64_t{-1});
  return flags < 0 ? 0 : flags;
}

int PdfFormGetFieldValue(const PdfFormField& field, std::string* value) {
  value->clear();
  const int32_t kind = PdfFormFieldKind(field);
  if (kind == kButton) return kPdfFormButtonValue;
  if (kind == kSignature) return kPdfBadArgument;
  // An empty string token "()" counts as set: it hides a parent's value and ends in the -2 below.
  const std::string token = Inherited(field, [](const PdfFormField& f) { return f.ownValue; }, std::string());
  if (IsString(token)) {
    *value = PdfStringBytes(token);
  } else if (!token.empty() && token[0] == '/') {
    value->assign(token, 1);
  } else if (!token.empty() && token[0] == '[') {
    // A choice of several values: the first.
    PdfStructForEachElement(token, 1, [&](const PdfDictValue& item) {
      *value = IsString(item.text) ? PdfStringBytes(item.text) : std::string(item.text);
      return false;
    });
  }
  return value->empty() ? -2 : kPdfOk;
}

int PdfFormGetFieldAlignment(const PdfForm& form, const PdfFormField& field, std::string* alignment) {
  int32_t q = Inherited(field, [](const PdfFormField& f) { return f.ownQuadding; }, -1);
  // The form's own /Q stands in when no level sets one. Numbers other than 1 and 2 read as "left".
  if (q < 0) q = form.quadding;
  *alignment = q == 1 ? "center" : q == 2 ? "right" : "left";
  return kPdfOk;
}

int PdfFormGetFieldFontName(const PdfForm& form, const PdfFormField& field, std::string* name) {
  name->clear();
  if (PdfFormFieldKind(field) == kSignature) return kPdfBadArgument;
  std::string font;
  double size = 0;
  // A missing or unusable /DA is no error: the name stays empty.
  if (!ParseDA(NearestDA(form, field), &font, &size)) return kPdfOk;
  for (const auto& [resource, base] : kFontNames) {
    if (font == resource) name->assign(base);
  }
  return kPdfOk;
}

int PdfFormGetFieldSize(const PdfForm& form, const PdfFormField& field, int32_t* size) {
  *size = 0;
  if (PdfFormFieldKind(field) == kSignature) return kPdfBadArgument;
  std::string font;
  double value = 0;
  if (!ParseDA(NearestDA(form, field), &font, &value)) return kPdfOk;
  // 200 is refused, with size left at 0. The finite check also keeps lround from a value it cannot
  // convert. Fractions are rounded, so 10.5 gives 11.
  if (!std::isfinite(value) || (value != 0 && (value < 4 || value > 144))) return kPdfFormBadSize;
  *size = static_cast<int32_t>(std::lround(value));
  return kPdfOk;
}

// Unset flags are -1, which has bit 1 set, so the test for a positive number must come first.
int PdfFormGetFieldReadOnly(const PdfFormField& field, bool* readOnly) {
  *readOnly = field.ownFlags > 0 && (field.ownFlags & 1) != 0;
  return kPdfOk;
}

}  // namespace folvex
