// Reading an annotation's fields from its record.
#include "folvex/structure/annot_fields.h"

#include <cctype>

#include "folvex/cos/document/document.h"
#include "folvex/cos/syntax/number_text.h"

namespace folvex {
namespace {

// Turns an annotation record into plain structs, with one reader for each group of fields. A
// reader resets its output, looks keys up by name in the record's kept entries or in the records
// of a movie, activation or sound object, and hands the text to small parsers that supply a
// default when a value is absent or of the wrong form. Names and strings are stored as tokens,
// with their slash or brackets. The readers leave the record unchanged and do not depend on each
// other, so they can be called in any order.
constexpr std::string_view kLineEndings[] = {"/Square", "/Circle", "/Diamond",    "/OpenArrow",   "/ClosedArrow",
                                             "/None",   "/Butt",   "/ROpenArrow", "/RClosedArrow"};

// A hexadecimal string and a dictionary both begin with '<', so the second character has to be
// looked at too.
bool IsString(std::string_view v) { return !v.empty() && (v[0] == '(' || (v[0] == '<' && v.substr(0, 2) != "<<")); }

// A dictionary's value of key: one of the annotation's kept keys, or of a
// dictionary text.
std::string_view KeptOf(const PdfAnnot& annot, std::string_view key) {
  // The first entry with the key wins, which settles what a repeated key gives.
  for (const PdfCatalogEntry& entry : annot.other) {
    if (entry.key == key) return entry.value;
  }
  return {};
}

// The value of key in a record read for an object of its own.
std::string_view RecordOf(const PdfGraphRecord* record, std::string_view key) {
  // A missing record reads like one without the key, so callers fall back to their defaults.
  if (record == nullptr) return {};
  for (const PdfGraphEntry& entry : record->entries) {
    // A linked entry or one without items is passed over; of the others only the first item's text
    // is given.
    if (entry.key == key && !entry.linked && !entry.list.items.empty()) return entry.list.items[0].kept;
  }
  return {};
}

// The fallback replaces any token PdfParseIntToken turns down, so each caller's default stands at
// its call.
int64_t Int(std::string_view token, int64_t fallback) {
  int64_t n = 0;
  return PdfParseIntToken(token, &n) ? n : fallback;
}

// Judges by the first character only, enough to tell numbers from names, strings and arrays. The
// cast is needed because isdigit is undefined for negative char values.
bool IsNumber(std::string_view t) {
  return !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-' || t[0] == '+' || t[0] == '.');
}

// The numbers of an array given in place, in order (other elements left out).
std::vector<double> Numbers(std::string_view array) {
  std::vector<double> out;
  PdfForEachArrayItem(array, 4096, [&](const PdfDictValue& item) {
    // A reference such as 5 0 R also starts with a digit and would pass for the number 5 without
    // the isRef test. A nested array is left out by its bracket: [0 0 1 [3 2]] gives 0, 0, 1.
    if (!item.isRef && IsNumber(item.text)) out.push_back(PdfParseRealPrefix(item.text));
    return true;
  });
  return out;
}

double Real(std::string_view token, double fallback) { return IsNumber(token) ? PdfParseRealPrefix(token) : fallback; }

int32_t Code(std::string_view name, std::initializer_list<std::string_view> names, int32_t fallback) {
  // Codes are positions counted from 1, so the order of names at a call is part of the result:
  // /Repeat, third of the movie modes, gives 3. An absent key is an empty name, matches none and
  // gives the fallback.
  int32_t code = 1;
  for (std::string_view n : names) {
    if (name == n) return code;
    ++code;
  }
  return fallback;
}

std::string DefaultIcon(int32_t subtype) {
  switch (subtype) {
    case kPdfAnnotText: return "/Note";
    case 6: return "/Draft";  // Stamp
    case kPdfAnnotFileAttachment: return "/PushPin";
    case kPdfAnnotSound: return "/Speaker";
    // Other subtypes have no default, so their iconName stays empty when /Name is absent.
    default: return {};
  }
}

// The movie fields of an activation dictionary's text.
void ReadActivation(std::string_view dict, PdfMovieFields* movie) {
  movie->hasActivation = true;
  // The fallback 1 is the code of /Once, so an absent or unknown mode plays once.
  movie->mode = Code(PdfGraphValueOf(dict, "/Mode"), {"/Once", "/Open", "/Repeat", "/Palindrome"}, 1);
  movie->rate = Real(PdfGraphValueOf(dict, "/Rate"), 1);
  movie->volume = Real(PdfGraphValueOf(dict, "/Volume"), 1);
  movie->showControls = PdfGraphValueOf(dict, "/ShowControls") == "true";
  movie->synchronous = PdfGraphValueOf(dict, "/Synchronous") == "true";
  // Start and duration stay tokens, not numbers, so any form they are written in is kept.
  movie->start.assign(PdfGraphValueOf(dict, "/Start"));
  movie->duration.assign(PdfGraphValueOf(dict, "/Duration"));
}

}  // namespace

int32_t PdfLineEndingCode(std::string_view name) {
  // The position in kLineEndings plus one is the code, so reordering that table would change the
  // codes: /OpenArrow at index 3 gives 4. 0 is left for names outside it.
  for (size_t i = 0; i < std::size(kLineEndings); ++i) {
    if (name == kLineEndings[i]) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

void PdfAnnotReadCommon(const PdfAnnot& annot, PdfAnnotCommon* c) {
  *c = PdfAnnotCommon{};
  c->rect = Numbers(KeptOf(annot, "/Rect"));
  c->contents.assign(KeptOf(annot, "/Contents"));
  c->name.assign(KeptOf(annot, "/NM"));
  c->modified.assign(KeptOf(annot, "/M"));
  c->flags = Int(KeptOf(annot, "/F"), 0);
  c->border = Numbers(KeptOf(annot, "/Border"));
  c->color = Numbers(KeptOf(annot, "/C"));
  c->appearanceState.assign(KeptOf(annot, "/AS"));
  // 0 is a usable key in the structure tree, so -1 marks the absent entry.
  c->structParent = Int(KeptOf(annot, "/StructParent"), -1);
  // Any /T that is not a string leaves the title empty.
  if (const std::string_view t = KeptOf(annot, "/T"); IsString(t)) c->title.assign(t);
  c->opacity = Real(KeptOf(annot, "/CA"), 1);
}

void PdfAnnotReadSubtype(const PdfAnnot& annot, PdfAnnotSubtypeFields* f) {
  *f = PdfAnnotSubtypeFields{};
  const std::string_view icon = KeptOf(annot, "/Name");
  // Only a name token counts as an icon; anything else gives the subtype's default, so a stamp
  // without /Name shows /Draft.
  f->iconName = !icon.empty() && icon[0] == '/' ? std::string(icon) : DefaultIcon(annot.subtype);
  f->open = KeptOf(annot, "/Open") == "true";
  f->stateModel.assign(KeptOf(annot, "/StateModel"));
  f->state.assign(KeptOf(annot, "/State"));
  f->defaultAppearance.assign(KeptOf(annot, "/DA"));  // the first /DA: the record keeps them in order
  f->quadding = static_cast<int32_t>(Int(KeptOf(annot, "/Q"), 0));
  f->defaultStyle.assign(KeptOf(annot, "/DS"));
  f->line = Numbers(KeptOf(annot, "/L"));
  // The interior colour: /IC, or /BG as older writers gave it.
  f->background = Numbers(KeptOf(annot, "/IC"));
  // Also reached when /IC is present but holds no numbers, as in /IC [].
  if (f->background.empty()) f->background = Numbers(KeptOf(annot, "/BG"));
  // The limit of 2 in the next call has to match the size of lineEndings, because ending is used
  // as its index unchecked.
  size_t ending = 0;
  PdfForEachArrayItem(KeptOf(annot, "/LE"), 2, [&](const PdfDictValue& item) {
    // A first or second element that is no name leaves the rest as they were.
    if (item.text.empty() || item.text[0] != '/') return false;
    // An unknown name stores 0, while an element never reached keeps 6 (/None): [/OpenArrow /Nope]
    // gives 4 and 0.
    f->lineEndings[ending++] = PdfLineEndingCode(item.text);
    return true;
  });
  const std::string_view be = KeptOf(annot, "/BE");
  f->borderEffect.style = Code(PdfGraphValueOf(be, "/S"), {"/S", "/C"}, 0);
  f->borderEffect.intensity = Real(PdfGraphValueOf(be, "/I"), 0);
  f->rectDiff = Numbers(KeptOf(annot, "/RD"));
  f->quadPoints = Numbers(KeptOf(annot, "/QuadPoints"));
  PdfForEachArrayItem(KeptOf(annot, "/InkList"), 4096, [&](const PdfDictValue& path) {
    // An empty path is pushed as well, so indexes match those of /InkList.
    f->ink.push_back(Numbers(path.text));
    return true;
  });
  f->vertices = Numbers(KeptOf(annot, "/Vertices"));
  f->caretSymbol = Code(KeptOf(annot, "/Sy"), {"/None", "/P"}, 0);
}

void PdfAnnotReadMovie(const PdfAnnot& annot, PdfMovieFields* movie) {
  *movie = PdfMovieFields{};
  const std::string_view a = KeptOf(annot, "/A");
  // /A comes in three forms here: false, a dictionary read as a record of its own, or a dictionary
  // in place. Anything else leaves the defaults, with activate true and hasActivation false.
  if (a == "false") {
    movie->activate = false;
  } else if (annot.activation != nullptr) {
    // The record's entries are put back into dictionary text so that ReadActivation serves both
    // forms.
    std::string dict = "<<";
    for (const PdfGraphEntry& entry : annot.activation->entries) {
      if (!entry.linked && !entry.list.items.empty()) dict += " " + entry.key + " " + entry.list.items[0].kept;
    }
    ReadActivation(dict + " >>", movie);
  } else if (a.rfind("<<", 0) == 0) {
    ReadActivation(a, movie);
  }
  const std::string_view inlineMovie = KeptOf(annot, "/Movie");
  // The movie's keys come from its record when there is one, otherwise from the dictionary in
  // place.
  auto movieKey = [&](std::string_view key) {
    return annot.movie != nullptr ? RecordOf(annot.movie, key) : PdfGraphValueOf(inlineMovie, key);
  };
  movie->aspect = Numbers(movieKey("/Aspect"));
  movie->rotate = Int(movieKey("/Rotate"), 0);
  // A poster image is a linked object, which RecordOf does not return, so it needs the second
  // test.
  movie->poster = movieKey("/Poster") == "true" ||
                  (annot.movie != nullptr && PdfGraphLinked(annot.movie, "/Poster") != nullptr);
}

void PdfAnnotReadSound(const PdfAnnot& annot, PdfSoundFields* sound) {
  *sound = PdfSoundFields{};
  // Without a sound record the defaults stand.
  if (annot.sound == nullptr) return;
  // An external sound names its file and has no samples or parameters.
  if (!RecordOf(annot.sound, "/F").empty()) {
    sound->external = true;
    return;
  }
  sound->rate = Real(RecordOf(annot.sound, "/R"), 0);
  sound->channels = Int(RecordOf(annot.sound, "/C"), 1);
  sound->bitsPerSample = Int(RecordOf(annot.sound, "/B"), 8);
  // /Raw is not in the list: it gives 0 through the fallback, as do an absent and an unknown
  // encoding.
  sound->encoding = Code(RecordOf(annot.sound, "/E"), {"/Signed", "/MuLaw", "/ALaw"}, 0);
  sound->compression.assign(RecordOf(annot.sound, "/CO"));
}

void PdfAnnotReadWidget(const PdfAnnot& annot, PdfWidgetFields* w) {
  *w = PdfWidgetFields{};
  const std::string_view ft = KeptOf(annot, "/FT");
  w->kind = ft == "/Btn" ? 0 : ft == "/Tx" ? 1 : ft == "/Ch" ? 2 : ft == "/Sig" ? 3 : -1;
  w->flags = Int(KeptOf(annot, "/Ff"), 0);
  w->defaultAppearance.assign(KeptOf(annot, "/DA"));
  w->quadding = static_cast<int32_t>(Int(KeptOf(annot, "/Q"), 0));
  w->maxLen = Int(KeptOf(annot, "/MaxLen"), 0);
  w->topIndex = Int(KeptOf(annot, "/TopIndex"), 0);
  const std::string_view opt = KeptOf(annot, "/Opt");
  // The result tells an array from a single value, which is handled after the loop.
  const bool array = PdfForEachArrayItem(opt, 65536, [&](const PdfDictValue& item) {
    PdfFieldOption option;
    size_t at = 0;
    // [export display] pairs, or the display text alone.
    const bool pair = PdfForEachArrayItem(item.text, 2, [&](const PdfDictValue& part) {
      (at++ == 0 ? option.exportValue : option.display).assign(part.text);
      return true;
    });
    // An element that is no array is the display text, and its export value stays empty.
    if (!pair) option.display.assign(item.text);
    w->options.push_back(std::move(option));
    return true;
  });
  // The test for empty keeps an absent /Opt from becoming one blank option.
  if (!array && !opt.empty()) w->options.push_back(PdfFieldOption{{}, std::string(opt)});
  const std::string_view mk = KeptOf(annot, "/MK");
  w->mkRotation = Int(PdfGraphValueOf(mk, "/R"), 0);
  w->borderColor = Numbers(PdfGraphValueOf(mk, "/BC"));
  w->backgroundColor = Numbers(PdfGraphValueOf(mk, "/BG"));
  w->caption.assign(PdfGraphValueOf(mk, "/CA"));
  const int64_t tp = Int(PdfGraphValueOf(mk, "/TP"), -1);
  // Shifting by one frees 0 for unset: /TP 0 gives 1, 6 gives 7, and 7 or an absent key gives 0.
  w->textPosition = tp >= 0 && tp <= 6 ? static_cast<int32_t>(tp + 1) : 0;
}

}  // namespace folvex
