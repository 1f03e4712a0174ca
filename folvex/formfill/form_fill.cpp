// Setting a field's value and drawing its new appearance.
#include "folvex/formfill/form_fill.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <span>

#include "folvex/cos/file/object_access.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/resources/res_font_builtin.h"
#include "folvex/structure/record_graph.h"
#include "folvex/structure/structure_limits.h"
#include "platform/text_codec.h"

namespace folvex {
namespace {

constexpr int32_t kButton = 0;
constexpr int32_t kSignature = 3;

// The resource name of the font an appearance shows its text in.
constexpr std::string_view kFontName = "/FvFont";

// The two Japanese fonts are CID fonts shown through the UCS-2 CMap, the
// name of the Type 0 font telling which.
bool IsJapanese(std::string_view base) { return base == "HeiseiKakuGo-W5" || base == "HeiseiMin-W3"; }
constexpr std::string_view kJapaneseEncodingSuffix = "-UniJIS-UCS2-H";

// dict with key's value replaced (or key added before its end).
std::string WithKey(std::string_view dict, std::string_view key, std::string_view value) {
  std::string out(dict);
  bool found = false;
  PdfForEachDictEntry(dict, [&](std::string_view k, const PdfDictValue& v) {
    if (k != key) return true;
    const size_t begin = static_cast<size_t>(v.text.data() - dict.data());
    out = std::string(dict.substr(0, begin)) + std::string(value) + std::string(dict.substr(begin + v.text.size()));
    found = true;
    return false;
  });
  if (found) return out;
  const size_t close = out.rfind(">>");
  if (close == std::string::npos) return out;
  return out.substr(0, close) + std::string(key) + " " + std::string(value) + " " + out.substr(close);
}

// A literal string of bytes, its delimiters and backslashes escaped.
std::string Literal(std::string_view bytes) {
  std::string out = "(";
  for (char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    if (c == '\r') {
      out += "\\r";
      continue;
    }
    out += c;
  }
  return out + ")";
}

// The value as a text string: plain ASCII as it is, anything else as
// UTF-16BE with its mark, which every reader takes for text (bytes above
// 0x7F alone some take for binary data).
std::string TextString(std::string_view utf8) {
  const std::u16string units = vd::platform::Utf8ToUtf16(utf8);
  const bool ascii = std::all_of(units.begin(), units.end(), [](char16_t u) { return u >= 0x20 && u < 0x7F; });
  if (ascii) {
    std::string bytes;
    for (char16_t u : units) bytes += static_cast<char>(u);
    return Literal(bytes);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex = "<FEFF";
  for (char16_t u : units) {
    for (int shift : {12, 8, 4, 0}) hex += kHex[(u >> shift) & 0xF];
  }
  return hex + ">";
}

// A name token for a state: characters outside the regular ones as #xx.
std::string NameToken(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "/";
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '#';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// The shown text: its string token in the appearance font's encoding, how
// many glyphs it shows and their advance in em. The standard Latin fonts
// take Windows-1252 ("?" for a character it lacks) and every glyph is
// measured as Courier measures it (0.6 em); the Japanese CID fonts take
// UTF-16BE, full width (1 em).
struct ShownText {
  std::string token;
  size_t glyphs = 0;
  double em = 0.6;
};

ShownText Shown(std::string_view utf8, std::string_view base) {
  ShownText out;
  if (IsJapanese(base)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.token = "<";
    for (char16_t u : vd::platform::Utf8ToUtf16(utf8)) {
      for (int shift : {12, 8, 4, 0}) out.token += kHex[(u >> shift) & 0xF];
      ++out.glyphs;
    }
    out.token += ">";
    out.em = 1;
    return out;
  }
  std::string bytes;
  for (size_t i = 0; i < utf8.size();) {
    const size_t next = std::max(vd::platform::Utf8Next(utf8, i), i + 1);
    const auto byte = vd::platform::Utf8ToCharset("WINDOWS-1252", utf8.substr(i, next - i));
    bytes += byte && byte->size() == 1 ? *byte : std::string("?");
    i = next;
  }
  out.glyphs = bytes.size();
  out.token = Literal(bytes);
  return out;
}

std::vector<double> Numbers(std::string_view array) {
  std::vector<double> out;
  PdfForEachArrayItem(array, 16, [&](const PdfDictValue& item) {
    out.push_back(PdfParseRealPrefix(item.text));
    return true;
  });
  return out;
}

class Filler {
 public:
  // New numbers above every number the file defines, and above those
  // given to edits before.
  Filler(PdfDocument* doc) : doc_(doc), next_(PdfDocNextFreeNumber(doc)) {}

  // The object's dictionary as the document now has it, strings in the clear.
  bool Text(int32_t number, std::string* text) {
    if (auto edit = doc_->edits.find(number); edit != doc_->edits.end()) {
      *text = edit->second.text;
      return !edit->second.isStream;
    }
    return PdfLoadObjectText(doc_->file.get(), number, PdfStrings::kDecrypted, text) == kPdfOk &&
           text->rfind("<<", 0) == 0;
  }

  // An array object as the document now has it.
  bool Array(int32_t number, std::string* text) {
    if (auto edit = doc_->edits.find(number); edit != doc_->edits.end()) {
      *text = edit->second.text;
      return !edit->second.isStream;
    }
    return PdfLoadObjectText(doc_->file.get(), number, PdfStrings::kDecrypted, text) == kPdfOk &&
           !text->empty() && (*text)[0] == '[';
  }

  // Changed and new objects go into the file layer, not the pending edits,
  // so that the page drawing and the resource readers see them before a
  // save; every save writes them once.
  void Set(int32_t number, const std::string& text) { PdfDocPutObject(doc_, number, text, false, {}); }

  int32_t New(const std::string& text, bool isStream = false, const std::vector<uint8_t>& data = {}) {
    const int32_t number = next_++;
    PdfDocPutObject(doc_, number, text, isStream, data);
    return number;
  }

  // The font object of base font: one made in memory before, else a new
  // one made as a font record and entered in form's default resources
  // under resource (form null: entered nowhere). 0 when none can be made.
  int32_t Font(const std::string& base, PdfFormFontTable* form, std::string_view resource) {
    const std::string name = "/" + base + (IsJapanese(base) ? std::string(kJapaneseEncodingSuffix) : std::string());
    int32_t font = 0;
    if (auto made = fonts_.find(base); made != fonts_.end()) {
      font = made->second;
    } else {
      font = MadeFont(name);
    }
    if (font != 0) {
      // Made before: the form still has to name it.
      PdfSharedResource made;
      made.ref.number = font;
      if (form != nullptr && !form->HoldsFont(&made)) form->AddDefaultResource(&made, resource);
      return fonts_[base] = font;
    }
    PdfSharedResource* shared =
        IsJapanese(base) ? PdfFontAddJapaneseCID(doc_, &fontStore_, form, "/" + base, resource)
                         : PdfFontAddStandard(doc_, &fontStore_, form, "/" + base, resource);
    const auto* record = shared != nullptr ? dynamic_cast<const PdfResFontRecord*>(shared->record.get()) : nullptr;
    if (record == nullptr) return 0;
    // The record's objects are in memory already, which every save writes;
    // the numbers it took are above every other, so new objects go above them.
    for (const PdfPassThroughObject& object : record->objects) next_ = std::max(next_, object.ref.number + 1);
    return fonts_[base] = record->font.ref.number;
  }

 private:
  // A font object of base font name an earlier filling made in memory, or 0.
  int32_t MadeFont(const std::string& name) {
    const PdfFile* file = doc_->file.get();
    for (int64_t n = 1; n < PdfXrefCapacity(file) && n <= INT32_MAX; ++n) {
      const PdfXrefEntry entry = PdfXrefGetEntry(file, n);
      if (entry.type != kPdfXrefInUse || entry.streamKind != kPdfXrefInMemory) continue;
      std::string text;
      if (Text(static_cast<int32_t>(n), &text) && PdfGraphValueOf(text, "/Type") == "/Font" &&
          PdfGraphValueOf(text, "/BaseFont") == name) {
        return static_cast<int32_t>(n);
      }
    }
    return 0;
  }

  PdfDocument* doc_;
  int32_t next_ = 1;
  std::map<std::string, int32_t> fonts_;
  PdfResourceStore fontStore_;  // the font records made by this filling
};

std::string Ref(int32_t n) { return PdfFormatInt(n) + " 0 R"; }

// The normal appearance of a text or choice widget of rect showing value:
// the text at the field's size (12, or what fits, for an automatic size),
// placed by its alignment with the width measured on the shown characters
// as Courier measures them (0.6 em each).
std::string AppearanceContent(const std::vector<double>& rect, double size, const std::string& alignment,
                              const std::string& colour, const ShownText& shown, double* width, double* height) {
  *width = rect.size() == 4 ? std::fabs(rect[2] - rect[0]) : 0;
  *height = rect.size() == 4 ? std::fabs(rect[3] - rect[1]) : 0;
  if (size <= 0) size = std::clamp(*height * 0.7, 4.0, 12.0);
  const double textWidth = shown.em * size * static_cast<double>(shown.glyphs);
  double x = 2;
  if (alignment == "center") x = (*width - textWidth) / 2;
  if (alignment == "right") x = *width - 2 - textWidth;
  const double y = (*height - size) / 2 + 0.22 * size;
  auto n = [](double v) { return PdfFormatNumber(v); };
  return "/Tx BMC\nq\n1 1 " + n(std::max(0.0, *width - 2)) + " " + n(std::max(0.0, *height - 2)) + " re W n\nBT\n" +
         std::string(kFontName) + " " + n(size) + " Tf " + colour + "\n" + n(x) + " " + n(y) + " Td\n" + shown.token +
         " Tj\nET\nQ\nEMC\n";
}

// The widgets of a field: itself, or its kids that are widgets.
std::vector<const PdfFormField*> Widgets(const PdfFormField& field) {
  if (field.isWidget) return {&field};
  std::vector<const PdfFormField*> widgets;
  for (const PdfFormField* kid : field.kids) {
    if (kid->isWidget && kid->partialName.empty()) widgets.push_back(kid);
  }
  return widgets;
}

// The field and every field under it, each once.
std::vector<const PdfFormField*> Subtree(const PdfFormField& field) {
  std::vector<const PdfFormField*> out;
  std::vector<const PdfFormField*> work{&field};
  while (!work.empty() && out.size() < limits::kMaxFormFields) {
    const PdfFormField* f = work.back();
    work.pop_back();
    if (std::find(out.begin(), out.end(), f) != out.end()) continue;
    out.push_back(f);
    for (auto kid = f->kids.rbegin(); kid != f->kids.rend(); ++kid) work.push_back(*kid);
  }
  return out;
}

// A /DA string with its font size set, everything else as it was: the
// string is rewritten whole, however long, so no string is cut.
std::string WithSize(std::string_view da, int32_t size) {
  const PdfDAFont parsed = PdfFormParseDA(da.empty() ? std::string_view("(/Helv 0 Tf 0 g)") : da);
  if (!parsed.found) return Literal("/Helv " + PdfFormatInt(size) + " Tf " + parsed.content);
  const std::string& c = parsed.content;
  return Literal(c.substr(0, parsed.sizeAt) + PdfFormatInt(size) + c.substr(parsed.sizeAt + parsed.sizeLength));
}

// A field's value token as UTF-8 text.
std::string ValueText(const PdfFormField& field) {
  std::string bytes;
  if (PdfFormGetFieldValue(field, &bytes) != kPdfOk) return {};
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      units += static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]));
    }
    return vd::platform::Utf16ToUtf8(units);
  }
  std::u16string latin;
  for (unsigned char c : bytes) latin += static_cast<char16_t>(c);
  return vd::platform::Utf16ToUtf8(latin);
}

// The matrix that turns an appearance of width w and height h with the
// page's rotation, so that it reads upright on the page as shown.
std::string RotationMatrix(int32_t rotation, double w, double h) {
  auto n = [](double v) { return PdfFormatNumber(v); };
  switch (rotation) {
    case 90: return "[0 1 -1 0 " + n(h) + " 0]";
    case 180: return "[-1 0 0 -1 " + n(w) + " " + n(h) + "]";
    case 270: return "[0 -1 1 0 0 " + n(w) + "]";
    default: return "[1 0 0 1 0 0]";
  }
}

int32_t Rotation(std::string_view widgetDict) {
  const int64_t r = PdfParseRealPrefix(PdfGraphValueOf(PdfGraphValueOf(widgetDict, "/MK"), "/R"));
  const int64_t turned = ((r % 360) + 360) % 360;
  return turned == 90 || turned == 180 || turned == 270 ? static_cast<int32_t>(turned) : 0;
}

// A new appearance stream object showing content in a box of w by h turned
// by rotation, with the appearance font under fontName.
int32_t NewAppearance(Filler* filler, const std::string& content, double w, double h, int32_t rotation,
                      std::string_view fontName, const std::string& base) {
  const int32_t font = filler->Font(base, nullptr, {});
  if (font == 0) return 0;
  return filler->New("<< /Type /XObject /Subtype /Form /BBox [0 0 " + PdfFormatNumber(w) + " " + PdfFormatNumber(h) +
                         "] /Matrix " + RotationMatrix(rotation, w, h) + " /Resources << /Font << " +
                         std::string(fontName) + " " + Ref(font) + " >> /ProcSet [/PDF /Text] >> >>",
                     true, std::vector<uint8_t>(content.begin(), content.end()));
}

// How a field's text looks: its size, alignment, base font and colour.
struct Look {
  int32_t size = 0;
  std::string alignment;
  std::string base;
  std::string colour;
};

// Draws the widgets of a text or choice field anew showing value.
int Redraw(Filler* filler, const PdfFormField& field, std::string_view value, const Look& look) {
  std::string base = look.base;
  if (base.empty() || base == "ZapfDingbats" || base == "Symbol") base = "Helvetica";  // text needs letters
  const ShownText shown = Shown(value, base);
  for (const PdfFormField* widget : Widgets(field)) {
    std::string text;
    if (!filler->Text(widget->source, &text)) return 1;
    std::vector<double> rect = Numbers(PdfGraphValueOf(text, "/Rect"));
    const int32_t rotation = Rotation(text);
    // A field on a turned page is drawn in its own orientation.
    if (rect.size() == 4 && (rotation == 90 || rotation == 270)) rect = {rect[1], rect[0], rect[3], rect[2]};
    double width = 0, height = 0;
    const std::string content = AppearanceContent(rect, look.size, look.alignment, look.colour, shown, &width, &height);
    const int32_t stream = NewAppearance(filler, content, width, height, rotation, kFontName, base);
    if (stream == 0) return 1;
    filler->Set(widget->source, WithKey(text, "/AP", "<< /N " + Ref(stream) + " >>"));
  }
  return kPdfOk;
}

bool Drawn(int32_t kind) { return kind == 1 || kind == 2; }

// The colour operands and operator of a /DA string: what follows its
// "Tf" ("0 g" when there is nothing).
std::string ColourOf(std::string_view da) {
  const PdfDAFont parsed = PdfFormParseDA(da);
  std::string colour;
  if (parsed.found) {
    const size_t tf = parsed.content.find("Tf", parsed.sizeAt + parsed.sizeLength);
    if (tf != std::string::npos) colour = parsed.content.substr(tf + 2);
  }
  const size_t first = colour.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "0 g";
  colour = colour.substr(first, colour.find_last_not_of(" \t\r\n") - first + 1);
  return colour;
}

std::string_view NearestDA(const PdfForm& form, const PdfFormField& field);

// How the field's text looks now, from the form as read.
Look LookOf(const PdfForm& form, const PdfFormField& field) {
  Look look;
  PdfFormGetFieldSize(form, field, &look.size);
  PdfFormGetFieldAlignment(form, field, &look.alignment);
  std::string name;
  PdfFormGetFieldFontName(form, field, &name);
  look.base = name.empty() ? name : name.substr(1);
  look.colour = ColourOf(NearestDA(form, field));
  return look;
}

// A /DA string naming resource as its font, everything else as it was.
std::string WithFont(std::string_view da, std::string_view resource) {
  const PdfDAFont parsed = PdfFormParseDA(da.empty() ? std::string_view("(/Helv 0 Tf 0 g)") : da);
  if (!parsed.found) return Literal(std::string(resource) + " 0 Tf " + parsed.content);
  const std::string& c = parsed.content;
  const size_t at = c.rfind(parsed.font, parsed.sizeAt);
  return Literal(c.substr(0, at) + std::string(resource) + c.substr(at + parsed.font.size()));
}

// A /DA string with colour after its "Tf" in place of the colour it had.
std::string WithColour(std::string_view da, const std::string& colour) {
  const PdfDAFont parsed = PdfFormParseDA(da.empty() ? std::string_view("(/Helv 0 Tf 0 g)") : da);
  if (!parsed.found) return Literal("/Helv 0 Tf " + colour);
  const size_t tf = parsed.content.find("Tf", parsed.sizeAt + parsed.sizeLength);
  return Literal(parsed.content.substr(0, tf + 2) + " " + colour);
}

// The nearest /DA of a field: its own, its parents', the form's.
std::string_view NearestDA(const PdfForm& form, const PdfFormField& field) {
  for (const PdfFormField* f = &field; f != nullptr; f = f->parent) {
    if (!f->ownDA.empty()) return f->ownDA;
  }
  return form.defaultAppearance;
}

}  // namespace

int PdfFormSetFieldValue(PdfDocument* doc, const PdfForm& form, const PdfFormField& field, std::string_view value) {
  if (doc == nullptr || !doc->file || field.source <= 0) return kPdfFormNoField;
  const int32_t kind = PdfFormFieldKind(field);
  if (kind == kSignature) return kPdfOk;
  std::lock_guard<std::mutex> hold(doc->lock);
  Filler filler(doc);
  std::string dict;
  if (!filler.Text(field.source, &dict)) return 1;
  const std::string token = kind == kButton ? NameToken(value) : TextString(value);
  filler.Set(field.source, WithKey(dict, "/V", token));

  if (Drawn(kind)) return Redraw(&filler, field, value, LookOf(form, field));
  if (kind != kButton) return kPdfOk;
  for (const PdfFormField* widget : Widgets(field)) {
    std::string text;
    if (!filler.Text(widget->source, &text)) return 1;
    // A state the widget can show, else off.
    std::string normal(PdfGraphValueOf(PdfGraphValueOf(text, "/AP"), "/N"));
    std::string resolved;
    int32_t from = 0;
    PdfStructRead read;
    read.file = doc->file.get();
    read.edits = &doc->edits;
    if (PdfStructResolve(read, normal, &resolved, &from)) normal = resolved;
    const bool has = !PdfGraphValueOf(normal, token).empty();
    filler.Set(widget->source, WithKey(text, "/AS", has ? token : "/Off"));
  }
  return kPdfOk;
}

namespace {

// A dictionary value (given in place, or an object of its own, which is
// edited) with key naming ref; put receives the value in place.
template <typename Put>
bool AddEntry(Filler* filler, std::string_view value, std::string_view key, const std::string& ref, Put put) {
  int32_t object = 0;
  if (!value.empty() && PdfLexIsReference(value.data(), value.data() + value.size(), &object)) {
    std::string dict;
    if (!filler->Text(object, &dict)) return false;
    filler->Set(object, WithKey(dict, key, ref));
    return true;
  }
  put(WithKey(value.empty() ? std::string_view("<< >>") : value, key, ref));
  return true;
}

// The form's default resources name font under resource, so that a viewer
// drawing the field from its /DA finds it. A document without a form, or
// whose form cannot be read, is left as it is.
bool AddDefaultFont(Filler* filler, PdfCatalog& catalog, std::string_view resource, int32_t font) {
  auto entry = std::find_if(catalog.kept.begin(), catalog.kept.end(),
                            [](const PdfCatalogEntry& e) { return e.key == "/AcroForm"; });
  if (entry == catalog.kept.end()) return true;
  const std::string ref = Ref(font);
  // The form's /DR, then its /Font, wherever each of them is.
  auto addToDR = [&](std::string_view dr, auto putDR) {
    int32_t drObject = 0;
    if (!dr.empty() && PdfLexIsReference(dr.data(), dr.data() + dr.size(), &drObject)) {
      std::string text;
      if (!filler->Text(drObject, &text)) return false;
      return AddEntry(filler, PdfGraphValueOf(text, "/Font"), resource, ref,
                      [&](std::string fonts) { filler->Set(drObject, WithKey(text, "/Font", fonts)); });
    }
    const std::string inPlace = dr.empty() ? std::string("<< >>") : std::string(dr);
    return AddEntry(filler, PdfGraphValueOf(inPlace, "/Font"), resource, ref,
                    [&](std::string fonts) { putDR(WithKey(inPlace, "/Font", fonts)); });
  };
  int32_t formObject = 0;
  if (PdfLexIsReference(entry->value.data(), entry->value.data() + entry->value.size(), &formObject)) {
    std::string form;
    if (!filler->Text(formObject, &form)) return false;
    return addToDR(PdfGraphValueOf(form, "/DR"),
                   [&](std::string dr) { filler->Set(formObject, WithKey(form, "/DR", dr)); });
  }
  const std::string form = entry->value;
  return addToDR(PdfGraphValueOf(form, "/DR"), [&](std::string dr) {
    entry->value = WithKey(form, "/DR", dr);
    catalog.id.state |= 0x01;
  });
}

// The text of a value: in place, or the dictionary of the object it names.
std::string Resolved(Filler* filler, std::string_view value) {
  int32_t object = 0;
  if (value.empty() || !PdfLexIsReference(value.data(), value.data() + value.size(), &object)) return std::string(value);
  std::string text;
  return filler->Text(object, &text) ? text : std::string();
}

// The default resources of the catalog's form as the font records enter
// their fonts in them.
class FormFonts final : public PdfFormFontTable {
 public:
  FormFonts(Filler* filler, PdfCatalog* catalog) : filler_(filler), catalog_(catalog) {}

  bool HoldsFont(const PdfSharedResource* font) const override {
    std::string_view form;
    for (const PdfCatalogEntry& e : catalog_->kept) {
      if (e.key == "/AcroForm") form = e.value;
    }
    const std::string formText = Resolved(filler_, form);
    const std::string dr = Resolved(filler_, PdfGraphValueOf(formText, "/DR"));
    const std::string fonts = Resolved(filler_, PdfGraphValueOf(dr, "/Font"));
    bool held = false;
    PdfForEachDictEntry(fonts, [&](std::string_view, const PdfDictValue& v) {
      held = v.isRef && v.ref.number == font->ref.number;
      return !held;
    });
    return held;
  }

  int AddDefaultResource(PdfSharedResource* font, std::string_view resourceName) override {
    return AddDefaultFont(filler_, *catalog_, resourceName, font->ref.number) ? 0 : 1;
  }

 private:
  Filler* filler_;
  PdfCatalog* catalog_;
};

// Gives the field and every field under it a /DA made by rewrite from its
// own or the nearest one, then draws a text or choice field anew as look.
template <typename Rewrite>
int RewriteDA(PdfDocument* doc, const PdfForm& form, const PdfFormField& field, Rewrite rewrite, const Look& look) {
  const std::string value = ValueText(field);
  std::lock_guard<std::mutex> hold(doc->lock);
  Filler filler(doc);
  const std::string_view nearest = NearestDA(form, field);
  for (const PdfFormField* f : Subtree(field)) {
    std::string dict;
    if (!filler.Text(f->source, &dict)) return 1;
    filler.Set(f->source, WithKey(dict, "/DA", rewrite(f->ownDA.empty() ? nearest : f->ownDA)));
  }
  return Drawn(PdfFormFieldKind(field)) ? Redraw(&filler, field, value, look) : kPdfOk;
}

}  // namespace

int PdfFormSetFieldSize(PdfDocument* doc, const PdfForm& form, const PdfFormField& field, int32_t size) {
  if (doc == nullptr || !doc->file || field.source <= 0) return kPdfFormNoField;
  if (size != 0 && (size < 4 || size > 144)) return kPdfFormBadSize;
  if (PdfFormFieldKind(field) == kSignature) return kPdfOk;
  Look look = LookOf(form, field);
  look.size = size;
  return RewriteDA(doc, form, field, [&](std::string_view da) { return WithSize(da, size); }, look);
}

int PdfFormSetFieldFontName(PdfDocument* doc, const PdfForm& form, const PdfFormField& field, std::string_view base) {
  if (doc == nullptr || !doc->file || !doc->catalog || field.source <= 0) return kPdfFormNoField;
  const int32_t kind = PdfFormFieldKind(field);
  if (kind == kSignature) return kPdfOk;
  if (!base.empty() && base[0] == '/') base.remove_prefix(1);
  const std::string_view resource = PdfFormFontResourceName(base);
  if (resource.empty()) return kPdfFormUnknownFont;
  // A check box or radio button shows its mark in ZapfDingbats only.
  if (kind == kButton && (PdfFormFieldFlags(field) & 0x10000) == 0 && base != "ZapfDingbats") {
    return kPdfFormButtonFont;
  }
  Look look = LookOf(form, field);
  look.base = base;
  {
    std::lock_guard<std::mutex> hold(doc->lock);
    Filler filler(doc);
    FormFonts fonts(&filler, doc->catalog.get());
    if (filler.Font(look.base, &fonts, resource) == 0) return 1;
  }
  return RewriteDA(doc, form, field, [&](std::string_view da) { return WithFont(da, resource); }, look);
}

int PdfFormSetFieldColor(PdfDocument* doc, const PdfForm& form, const PdfFormField& field, std::string_view space,
                         std::span<const double> components) {
  if (doc == nullptr || !doc->file || field.source <= 0) return kPdfFormNoField;
  if (space == "T") return -3;
  static constexpr std::pair<std::string_view, std::pair<size_t, std::string_view>> kSpaces[] = {
      {"G", {1, "g"}}, {"RGB", {3, "rg"}}, {"CMYK", {4, "k"}}};
  const auto found = std::find_if(std::begin(kSpaces), std::end(kSpaces), [&](const auto& e) { return e.first == space; });
  if (found == std::end(kSpaces) || components.size() < found->second.first) return -4;
  std::string colour;
  for (size_t i = 0; i < found->second.first; ++i) {
    if (!(components[i] >= 0)) return -1;
    if (components[i] > 1) return -2;
    colour += PdfFormatNumber(components[i]) + " ";
  }
  colour += found->second.second;
  if (PdfFormFieldKind(field) == kSignature) return kPdfOk;
  Look look = LookOf(form, field);
  look.colour = colour;
  return RewriteDA(doc, form, field, [&](std::string_view da) { return WithColour(da, colour); }, look);
}

int PdfFormSetFieldAlignment(PdfDocument* doc, const PdfForm& form, const PdfFormField& field, int32_t quadding) {
  if (doc == nullptr || !doc->file || field.source <= 0) return kPdfFormEmptyName;
  const int32_t kind = PdfFormFieldKind(field);
  if (kind == kSignature) return kPdfOk;
  quadding = std::clamp(quadding, 0, 2);
  const char* const names[] = {"left", "center", "right"};
  Look look = LookOf(form, field);
  look.alignment = names[quadding];
  const std::string value = ValueText(field);
  std::lock_guard<std::mutex> hold(doc->lock);
  Filler filler(doc);
  std::string dict;
  if (!filler.Text(field.source, &dict)) return 1;
  filler.Set(field.source, WithKey(dict, "/Q", PdfFormatInt(quadding)));
  return Drawn(kind) ? Redraw(&filler, field, value, look) : kPdfOk;
}

int PdfFormSetFieldReadOnly(PdfDocument* doc, const PdfFormField& field, bool readOnly) {
  if (doc == nullptr || !doc->file || field.source <= 0) return kPdfFormNoField;
  std::lock_guard<std::mutex> hold(doc->lock);
  Filler filler(doc);
  for (const PdfFormField* f : Subtree(field)) {
    std::string dict;
    if (!filler.Text(f->source, &dict)) return 1;
    int64_t flags = f->ownFlags < 0 ? 0 : f->ownFlags;
    flags = readOnly ? (flags | 1) : (flags & ~int64_t{1});
    filler.Set(f->source, WithKey(dict, "/Ff", PdfFormatInt(flags)));
  }
  return kPdfOk;
}

namespace {

struct FieldType {
  std::string_view name, ft;
  int64_t flags;
};

// The type names a caller adds fields by, with their kind and flags.
constexpr FieldType kFieldTypes[] = {
    {"text", "/Tx", 0},         {"button", "/Btn", 0x10000},        {"combobox", "/Ch", 0x20000},
    {"listbox", "/Ch", 0x40000}, {"checkbox", "/Btn", 0},           {"radio button", "/Btn", 0x8000},
    {"signature", "/Sig", 0},
};

// The value of an array of references with one more at its end.
std::string Appended(std::string_view array, std::string_view ref) {
  const size_t close = array.rfind(']');
  if (array.empty() || array[0] != '[' || close == std::string_view::npos) return "[" + std::string(ref) + "]";
  return std::string(array.substr(0, close)) + " " + std::string(ref) + "]";
}

// An array value without the references to numbers.
std::string Without(std::string_view array, const std::vector<int32_t>& numbers) {
  std::string out = "[";
  PdfForEachArrayItem(array, limits::kMaxFormFields, [&](const PdfDictValue& item) {
    if (!item.isRef || std::find(numbers.begin(), numbers.end(), item.ref.number) == numbers.end()) {
      out += " " + std::string(item.text);
    }
    return true;
  });
  return out + " ]";
}

// The references of an array value, in order.
std::vector<int32_t> RefsOf(std::string_view array) {
  std::vector<int32_t> out;
  PdfForEachArrayItem(array, limits::kMaxFormFields, [&](const PdfDictValue& item) {
    if (item.isRef) out.push_back(item.ref.number);
    return true;
  });
  return out;
}

// dict without key and its value; the rest as it stands.
std::string WithoutKey(std::string_view dict, std::string_view key) {
  std::string out(dict);
  PdfForEachDictEntry(dict, [&](std::string_view k, const PdfDictValue& v) {
    if (k != key) return true;
    const size_t begin = static_cast<size_t>(k.data() - dict.data());
    const size_t end = static_cast<size_t>(v.text.data() + v.text.size() - dict.data());
    out = std::string(dict.substr(0, begin)) + std::string(dict.substr(end));
    return false;
  });
  return out;
}

// An array value under key of dict, given in place or as an array object
// (then in *object). False when the object cannot be read.
bool ArrayOf(Filler* filler, std::string_view dict, std::string_view key, std::string* array, int32_t* object) {
  *object = 0;
  *array = std::string(PdfGraphValueOf(dict, key));
  if (array->empty() || !PdfLexIsReference(array->data(), array->data() + array->size(), object)) {
    *object = 0;
    return true;
  }
  return filler->Array(*object, array);
}

// The catalog's form dictionary and the object holding it (0: given in
// place in the catalog). False when the object cannot be read.
bool FormDict(Filler* filler, const PdfCatalogEntry& entry, std::string* dict, int32_t* object) {
  *object = 0;
  if (!PdfLexIsReference(entry.value.data(), entry.value.data() + entry.value.size(), object)) {
    *object = 0;
    *dict = entry.value;
    return true;
  }
  return filler->Text(*object, dict);
}

// Puts the form dictionary back where FormDict found it.
void PutFormDict(Filler* filler, PdfCatalog& catalog, PdfCatalogEntry& entry, int32_t object, const std::string& dict) {
  if (object != 0) {
    filler->Set(object, dict);
    return;
  }
  entry.value = dict;
  catalog.id.state |= 0x01;
}

// Puts the catalog form's /Fields (entry) through change: in the form's
// object, its /Fields given in place from then on, or in the catalog's
// form given in place. A form left without fields has no /Fields. False
// when an object cannot be read.
template <typename Change>
bool ChangeFormFields(Filler* filler, PdfCatalog& catalog, PdfCatalogEntry& entry, Change change,
                      bool signed_ = false) {
  std::string dict;
  int32_t formObject = 0;
  std::string fields;
  int32_t fieldsObject = 0;
  if (!FormDict(filler, entry, &dict, &formObject) || !ArrayOf(filler, dict, "/Fields", &fields, &fieldsObject)) {
    return false;
  }
  const std::string changed = change(fields);
  dict = RefsOf(changed).empty() ? WithoutKey(dict, "/Fields") : WithKey(dict, "/Fields", changed);
  // A form with a signature field says so.
  if (signed_) dict = WithKey(dict, "/SigFlags", "1");
  PutFormDict(filler, catalog, entry, formObject, dict);
  return true;
}

// A form without default resources gets those of a form made for a field:
// /Helv, which its /DA names, so that a reader drawing a field from /DA
// finds the font. False when an object cannot be read or the font made.
bool GiveDefaultResources(Filler* filler, PdfCatalog& catalog, PdfCatalogEntry& entry) {
  std::string dict;
  int32_t formObject = 0;
  if (!FormDict(filler, entry, &dict, &formObject)) return false;
  if (!PdfGraphValueOf(dict, "/DR").empty()) return true;
  const int32_t helvetica = filler->Font("Helvetica", nullptr, {});
  if (helvetica == 0) return false;
  dict = WithKey(dict, "/DR", "<< /Font << /Helv " + Ref(helvetica) + " >> >>");
  PutFormDict(filler, catalog, entry, formObject, WithKey(dict, "/DA", "(/Helv 0 Tf 0 g)"));
  return true;
}

// The field named name that a widget on page belongs to: the widget itself
// when it carries the name, or the parent that does for a widget of no
// name. 0 when no widget of the page has that name.
int32_t FieldOnPage(Filler* filler, const PdfPage& page, std::string_view name) {
  std::string annots;
  int32_t annotsObject = 0;
  if (!ArrayOf(filler, page.dictText, "/Annots", &annots, &annotsObject)) return 0;
  for (const int32_t number : RefsOf(annots)) {
    std::string widget;
    if (!filler->Text(number, &widget) || PdfGraphValueOf(widget, "/Subtype") != "/Widget") continue;
    int32_t holder = number;
    std::string title(PdfGraphValueOf(widget, "/T"));
    if (title.empty()) {
      const PdfDictValue parent = PdfValueFromText(PdfGraphValueOf(widget, "/Parent"));
      std::string field;
      if (!parent.isRef || !filler->Text(parent.ref.number, &field)) continue;
      holder = parent.ref.number;
      title = std::string(PdfGraphValueOf(field, "/T"));
    }
    if (!title.empty() && PdfStringBytes(title) == name) return holder;
  }
  return 0;
}

// The keys of a widget annotation, as against those of its field.
bool IsWidgetKey(std::string_view key) {
  static constexpr std::string_view kKeys[] = {"/Type", "/Subtype", "/Rect", "/Contents", "/P",  "/NM",
                                               "/M",    "/F",       "/AP",   "/AS",       "/Border", "/C",
                                               "/StructParent", "/OC", "/H", "/MK", "/A", "/AA", "/BS"};
  return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

// Adds the widget kid to field: a field that was its own widget is parted
// into the field and a kid widget holding the old widget's keys (in the
// page's /Annots in its place), so that every reader finds both widgets as
// kids of the one field. False when an object cannot be read.
bool AddWidgetKid(Filler* filler, PdfPage& page, int32_t field, int32_t kid) {
  std::string dict;
  if (!filler->Text(field, &dict)) return false;
  std::string kids;
  int32_t kidsObject = 0;
  if (!ArrayOf(filler, dict, "/Kids", &kids, &kidsObject)) return false;
  int32_t parted = 0;
  if (PdfGraphValueOf(dict, "/Subtype") == "/Widget") {
    std::string widget = "<<";
    std::string rest = dict;
    PdfForEachDictEntry(dict, [&](std::string_view k, const PdfDictValue& v) {
      if (!IsWidgetKey(k)) return true;
      widget.append(" ").append(k).append(" ").append(v.text);
      rest = WithoutKey(rest, k);
      return true;
    });
    parted = filler->New(widget + " /Parent " + Ref(field) + " >>");
    dict = rest;
    kids = Appended(kids, Ref(parted));
  }
  kids = Appended(kids, Ref(kid));
  if (kidsObject != 0) {
    filler->Set(kidsObject, kids);
  } else {
    dict = WithKey(dict, "/Kids", kids);
  }
  filler->Set(field, dict);
  // The page lists the parted widget where it listed the field.
  std::string annots;
  int32_t annotsObject = 0;
  if (!ArrayOf(filler, page.dictText, "/Annots", &annots, &annotsObject)) return false;
  std::string listed = "[";
  for (const int32_t number : RefsOf(annots)) listed += " " + Ref(number == field && parted != 0 ? parted : number);
  listed = Appended(listed + " ]", Ref(kid));
  if (annotsObject != 0) {
    filler->Set(annotsObject, listed);
  } else {
    page.dictText = WithKey(page.dictText, "/Annots", listed);
    page.ref.state |= 0x01;
  }
  return true;
}

// Appends ref to the page's /Annots.
bool ListOnPage(Filler* filler, PdfPage& page, std::string_view ref) {
  std::string annots;
  int32_t annotsObject = 0;
  if (!ArrayOf(filler, page.dictText, "/Annots", &annots, &annotsObject)) return false;
  if (annotsObject != 0) {
    filler->Set(annotsObject, Appended(annots, ref));
  } else {
    page.dictText = WithKey(page.dictText, "/Annots", Appended(annots, ref));
    page.ref.state |= 0x01;
  }
  return true;
}

}  // namespace

int PdfFormAddField(PdfDocument* doc, std::string_view name, std::string_view type, int32_t pageIndex, double left,
                    double top, double right, double bottom, int32_t* number) {
  if (number != nullptr) *number = 0;
  if (name.empty()) return kPdfFormAddEmptyName;
  if (doc == nullptr || !doc->file || !doc->catalog) return kPdfFormNoDocument;
  const auto found = std::find_if(std::begin(kFieldTypes), std::end(kFieldTypes),
                                  [&](const FieldType& t) { return t.name == type; });
  if (found == std::end(kFieldTypes)) return kPdfFormBadType;
  auto& pages = doc->catalog->pages.items;
  if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= pages.size()) return kPdfFormBadPage;
  PdfPage& page = *pages[static_cast<size_t>(pageIndex)];
  const int32_t rotation = ((page.rotate % 360) + 360) % 360;
  const auto& media = page.mediaBoxF;
  const bool turned = rotation == 90 || rotation == 270;
  const bool signature = found->ft == "/Sig";
  auto within = [](double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); };
  const bool allZero = left == 0 && top == 0 && right == 0 && bottom == 0;
  const double xs[2] = {turned ? media[1] : media[0], turned ? media[3] : media[2]};
  const double ys[2] = {turned ? media[0] : media[1], turned ? media[2] : media[3]};
  if (!signature && (allZero || !within(left, xs[0], xs[1]) || !within(right, xs[0], xs[1]) ||
                     !within(top, ys[0], ys[1]) || !within(bottom, ys[0], ys[1]))) {
    return kPdfFormOutsidePage;
  }
  // The rectangle in the page's own space, from the page as it is shown.
  const auto& box = page.hasCropBox ? page.cropBoxF : media;
  const double w = std::fabs(box[2] - box[0]);
  const double h = std::fabs(box[3] - box[1]);
  double rect[4] = {left, bottom, right, top};
  if (rotation == 90) rect[0] = w - std::fabs(bottom), rect[1] = left, rect[2] = w - std::fabs(top), rect[3] = right;
  if (rotation == 180) {
    rect[0] = w - std::fabs(left), rect[1] = h - std::fabs(bottom), rect[2] = w - std::fabs(right);
    rect[3] = h - std::fabs(top);
  }
  if (rotation == 270) {
    rect[0] = bottom, rect[1] = std::fabs(std::fabs(left) - h), rect[2] = top, rect[3] = std::fabs(std::fabs(right) - h);
  }
  auto n = [](double v) { return PdfFormatNumber(v); };
  std::lock_guard<std::mutex> hold(doc->lock);
  Filler filler(doc);
  // A field of that name on this page already: a text or signature field
  // gains a widget there, any other kind is that field as it is.
  const int32_t existing = FieldOnPage(&filler, page, name);
  const bool gainsWidget = found->ft == "/Tx" || signature;
  if (existing != 0 && !gainsWidget) {
    if (number != nullptr) *number = existing;
    return kPdfOk;
  }
  // A form made for the field names /Helv in its /DA, and holds that font
  // in its /DR, so that a reader drawing a field from /DA finds it; a form
  // without /DR gets them too.
  PdfCatalog& catalog = *doc->catalog;
  auto form = std::find_if(catalog.kept.begin(), catalog.kept.end(),
                           [](const PdfCatalogEntry& e) { return e.key == "/AcroForm"; });
  int32_t helvetica = 0;
  if (form == catalog.kept.end() && (helvetica = filler.Font("Helvetica", nullptr, {})) == 0) return 1;
  if (form != catalog.kept.end() && !GiveDefaultResources(&filler, catalog, *form)) return 1;
  std::string widget = "<< /Type /Annot /Subtype /Widget";
  if (existing != 0) {
    widget += " /Parent " + Ref(existing);
  } else {
    widget += " /FT " + std::string(found->ft);
    if (found->flags != 0) widget += " /Ff " + PdfFormatInt(found->flags);
    widget += " /T " + Literal(name);
  }
  widget += " /Rect [" + n(rect[0]) + " " + n(rect[1]) + " " + n(rect[2]) + " " + n(rect[3]) + "] /F 4 /P " +
            Ref(page.ref.number);
  if (!signature && rotation != 0) widget += " /MK << /R " + PdfFormatInt(rotation) + " >>";
  const double bw = std::fabs(right - left);
  const double bh = std::fabs(top - bottom);
  if (signature) {
    // An empty box until the field is signed.
    widget += " /AP << /N " +
              Ref(filler.New("<< /Type /XObject /Subtype /Form /BBox [0 0 " + n(bw) + " " + n(bh) + "] /Matrix " +
                                 RotationMatrix(rotation, bw, bh) + " /Resources << /ProcSet [/PDF] >> >>",
                             true, {})) +
              " >>";
  } else {
    // The first appearance: the field's box with no value yet.
    const std::string content = "/Tx BMC\nq\n0 0 " + n(bw) + " " + n(bh) +
                                " re W n\nBT\n/Helv 14 Tf 0 g\n1 0 0 1 0 0 Tm\n() Tj\nET\nQ\nEMC\n";
    const int32_t appearance = NewAppearance(&filler, content, bw, bh, rotation, "/Helv", "Helvetica");
    if (appearance == 0) return 1;
    widget += " /AP << /N " + Ref(appearance) + " >>";
  }
  const int32_t added = filler.New(widget + " >>");
  const std::string ref = Ref(added);
  if (existing != 0) {
    // A widget of the field already listed: the form's fields stay as they are.
    if (!AddWidgetKid(&filler, page, existing, added)) return 1;
    if (number != nullptr) *number = existing;
    return kPdfOk;
  }

  // The page lists it among its annotations.
  if (!ListOnPage(&filler, page, ref)) return 1;
  // The form lists it among its fields: the catalog's form, made when there is none.
  if (form == catalog.kept.end()) {
    catalog.kept.push_back({"/AcroForm", "<< /Fields [" + ref + "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv " +
                                             Ref(helvetica) + " >> >>" + std::string(signature ? " /SigFlags 1" : "") +
                                             " >>"});
    catalog.id.state |= 0x01;
  } else if (!ChangeFormFields(
                 &filler, catalog, *form, [&](std::string_view fields) { return Appended(fields, ref); }, signature)) {
    return 1;
  }
  if (number != nullptr) *number = added;
  return kPdfOk;
}

namespace {

// Drops the references to numbers from the array value under key of the
// object holding it: an array of its own object, or one given in place in
// the dictionary text (then put back through put). A key left with an empty
// array is dropped. *emptied tells whether the array held references and
// now holds none.
template <typename Put>
bool DropFrom(Filler* filler, std::string_view dict, std::string_view key, const std::vector<int32_t>& numbers,
              Put put, bool* emptied = nullptr) {
  if (emptied != nullptr) *emptied = false;
  std::string array;
  int32_t object = 0;
  if (!ArrayOf(filler, dict, key, &array, &object)) return false;
  if (array.empty()) return true;
  const std::string kept = Without(array, numbers);
  if (kept == Without(array, {})) return true;  // none of them was there
  const bool empty = RefsOf(kept).empty();
  if (emptied != nullptr) *emptied = empty;
  if (empty) {
    put(WithoutKey(dict, key));
  } else if (object != 0) {
    filler->Set(object, kept);
  } else {
    put(WithKey(dict, key, kept));
  }
  return true;
}

// Whether a page of the document still shows a widget.
bool AnyWidgetLeft(Filler* filler, const PdfCatalog& catalog) {
  for (const auto& page : catalog.pages.items) {
    std::string annots;
    int32_t annotsObject = 0;
    if (!ArrayOf(filler, page->dictText, "/Annots", &annots, &annotsObject)) return true;  // cannot tell: keep the form
    for (const int32_t number : RefsOf(annots)) {
      std::string annot;
      if (filler->Text(number, &annot) && PdfGraphValueOf(annot, "/Subtype") == "/Widget") return true;
    }
  }
  return false;
}

}  // namespace

int PdfFormRemoveField(PdfDocument* doc, const PdfForm& form, std::string_view name) {
  if (doc == nullptr || !doc->file || !doc->catalog) return kPdfFormNoDocument;
  const PdfFormField* field = nullptr;
  const int found = PdfFormFindField(form, name, &field);
  if (found != kPdfOk) return found;
  std::vector<int32_t> numbers;
  for (const PdfFormField* f : Subtree(*field)) numbers.push_back(f->source);
  std::lock_guard<std::mutex> hold(doc->lock);
  Filler filler(doc);
  // Off every page that lists one of its widgets.
  for (auto& page : doc->catalog->pages.items) {
    const std::string before = page->dictText;
    if (!DropFrom(&filler, page->dictText, "/Annots", numbers, [&](std::string text) { page->dictText = std::move(text); })) {
      return 1;
    }
    if (page->dictText != before) page->ref.state |= 0x01;
  }
  // Out of its parent's kids; a parent left without kids goes with it, out
  // of the form's fields.
  if (field->parent != nullptr) {
    std::string parent;
    if (!filler.Text(field->parent->source, &parent)) return 1;
    bool emptied = false;
    if (!DropFrom(&filler, parent, "/Kids", numbers, [&](std::string text) { filler.Set(field->parent->source, std::move(text)); },
                  &emptied)) {
      return 1;
    }
    if (!emptied) return kPdfOk;
    numbers.push_back(field->parent->source);
  }
  PdfCatalog& catalog = *doc->catalog;
  for (PdfCatalogEntry& entry : catalog.kept) {
    if (entry.key == "/AcroForm" &&
        !ChangeFormFields(&filler, catalog, entry, [&](std::string_view fields) { return Without(fields, numbers); })) {
      return 1;
    }
  }
  // With the last widget gone the document has no form left.
  if (!AnyWidgetLeft(&filler, catalog)) {
    const auto before = catalog.kept.size();
    std::erase_if(catalog.kept, [](const PdfCatalogEntry& e) { return e.key == "/AcroForm"; });
    if (catalog.kept.size() != before) catalog.id.state |= 0x01;
  }
  return kPdfOk;
}

}  // namespace folvex
