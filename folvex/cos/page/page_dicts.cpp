// Reading and writing /Trans, /Group and /BoxColorInfo.
#include "folvex/cos/page/page_dicts.h"

#include <charconv>

#include "folvex/cos/file/object_access.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/page/page_limits.h"
#include "folvex/cos/file/writer.h"

namespace folvex {
namespace {

// Converts between dictionary text and the records for transitions, groups and box colours. A
// reader has DictOf turn its value into the text of one dictionary and then fills the record key
// by key. A writer opens an object with Begin, puts out the keys its record calls for and closes
// with End, each step running only while the status is kPdfOk. Box styles must be numbered before
// their parent is written, because the parent refers to them by number. In both tables a name's
// code is its position plus one, so the order of the entries is fixed.
constexpr std::string_view kStyles[] = {"/Split", "/Blinds", "/Box", "/Wipe", "/Dissolve", "/Glitter", "/R"};
constexpr std::string_view kFamilies[] = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/CalGray", "/CalRGB", "/Lab"};

// The dictionary text of a value: inline, or the object whose number it is.
bool DictOf(std::string_view value, PdfFile* file, std::string* dict) {
  if (value.rfind("<<", 0) == 0) {
    dict->assign(value);
    return true;
  }
  // Only a reference needs the file, so inline dictionaries can be read with a null one.
  if (file == nullptr) return false;
  PdfObjRef from;
  // The object found must itself be a dictionary; an array or a number counts as a failure.
  return PdfResolveValue(file, PdfValueFromText(value), PdfStrings::kAsStored, dict, nullptr, &from) == kPdfOk &&
         dict->rfind("<<", 0) == 0;
}

// 2 stands for anything but the two exact words. PdfTransitionRead stores it as "absent", while
// PdfGroupRead skips it and keeps its default.
int Bool(std::string_view v) { return v == "true" ? 1 : v == "false" ? 0 : 2; }

bool Number(std::string_view v, PdfNumber* out) {
  const char* p = v.data();
  return PdfLexReadNumber(&p, v.data() + v.size(), out) == 0;
}

// from_chars leaves f alone when it finds no number, and text after a number is ignored: "2pt"
// gives 2, "junk" gives the fallback. A leading plus sign is not accepted and gives the fallback
// too.
float Float(std::string_view v, float fallback) {
  float f = fallback;
  const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
  return ec == std::errc() ? f : fallback;
}

int WriteText(PdfWriter* writer, std::string_view text) {
  return PdfWriteToken(writer, text.data(), static_cast<int64_t>(text.size()), kPdfSepBlank);
}

// The header is written from *ref after PdfWriteBeginObject has had the pointer, so the two calls
// must stay in this order. After kPdfOk the dictionary is open and the caller has to finish it
// with End.
int Begin(PdfObjRef* ref, PdfFile* file, PdfWriter* writer) {
  int s = PdfWriteBeginObject(ref, writer, file);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, *ref);
  if (s == kPdfOk) s = WriteText(writer, "<<");
  return s;
}

int End(PdfWriter* writer) {
  const int s = WriteText(writer, ">>");
  return s == kPdfOk ? PdfWriteToken(writer, "endobj", 6, kPdfSepLine) : s;
}

std::string FloatText(float v) { return PdfFormatNumber(v); }

}  // namespace

// Compares whole names, slash included: /Box sits at index 2 and gives 3, while /Boxes gives -1.
int PdfTransitionStyleCode(std::string_view name) {
  for (size_t i = 0; i < std::size(kStyles); ++i) {
    if (name == kStyles[i]) return static_cast<int>(i + 1);
  }
  return -1;
}

// Clears out first and fills a separate record, moved to out only when its numbers could be read,
// so a failure never leaves an older or half-read transition behind. The ref is not filled in
// here; it has to be set before the record is written.
void PdfTransitionRead(std::unique_ptr<PdfTransition>* out, std::string_view value, PdfFile* file) {
  if (out == nullptr) return;
  out->reset();
  std::string dict;
  if (!DictOf(value, file, &dict)) return;
  auto t = std::make_unique<PdfTransition>();
  bool ok = true;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    if (key == "/B") {
      t->opaque = Bool(v.text);
    } else if (key == "/D") {
      ok = Number(v.text, &t->duration);
    } else if (key == "/Di") {
      // /Di may be a name or a number. Each form has its own field, and the writer takes the name
      // whenever it is not empty.
      if (!v.text.empty() && v.text[0] == '/') {
        t->directionName.assign(v.text);
      } else {
        ok = Number(v.text, &t->direction);
      }
    } else if (key == "/Dm") {
      t->dimension.assign(v.text);
    } else if (key == "/M") {
      t->motion.assign(v.text);
    } else if (key == "/S") {
      t->style = PdfTransitionStyleCode(v.text);
    } else if (key == "/SS") {
      ok = Number(v.text, &t->scale);
    }
    // Stopping at the first unreadable number matters: a later readable one would set ok back to
    // true.
    return ok;
  });
  if (ok) *out = std::move(t);
}

int PdfWriteTransition(PdfTransition* t, PdfFile* file, PdfWriter* writer) {
  if (t == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  int s = Begin(&t->ref, file, writer);
  if (s == kPdfOk) s = PdfWriteKeyText(writer, "/Type", "/Trans");
  // With style -1 neither /S nor the keys that depend on it are written. The range test also keeps
  // the index into kStyles within its seven entries.
  if (s == kPdfOk && t->style >= 1 && t->style <= 7) {
    s = PdfWriteKeyText(writer, "/S", kStyles[t->style - 1]);
    // /Dm goes with /Split and /Blinds, /M with /Split and /Box, /Di with /Wipe and /Glitter. A
    // /Di read together with /Dissolve stays in the record but is not written. These numbers
    // follow the order of kStyles.
    const bool dm = t->style == 1 || t->style == 2;
    const bool m = t->style == 1 || t->style == 3;
    const bool di = t->style == 4 || t->style == 6;
    if (s == kPdfOk && dm) s = PdfWriteKeyText(writer, "/Dm", t->dimension);
    if (s == kPdfOk && m) s = PdfWriteKeyText(writer, "/M", t->motion);
    if (s == kPdfOk && di) {
      s = t->directionName.empty() ? PdfWriteNumber(writer, "/Di", t->direction)
                                   : PdfWriteKeyText(writer, "/Di", t->directionName);
    }
  }
  if (s == kPdfOk) s = PdfWriteNumber(writer, "/D", t->duration);
  if (s == kPdfOk) s = PdfWriteNumber(writer, "/SS", t->scale);
  if (s == kPdfOk && t->opaque != 2) s = PdfWriteKeyText(writer, "/B", t->opaque == 1 ? "true" : "false");
  return s == kPdfOk ? End(writer) : s;
}

// Gives one code per token, with 0 for a name outside kFamilies so that the others keep their
// positions: [/Lab /Foo /DeviceGray] becomes 6, 0, 1.
int PdfGroupReadCS(std::optional<std::vector<int32_t>>* out, std::string_view value) {
  if (out == nullptr) return kPdfBadArgument;
  out->reset();
  if (value.empty() || (PdfLexClass(value[0]) & kLexDigit)) return kPdfOk;  // by reference: not kept
  std::vector<int32_t> codes;
  // The first and last characters are the brackets: of the 6 characters in "[/Lab]" the middle 4
  // are split. A bare name is treated as a list of one.
  std::vector<std::string> tokens = value[0] == '[' ? PdfLexSplitTokens(value.substr(1, value.size() - 2))
                                                    : std::vector<std::string>{std::string(value)};
  for (const std::string& token : tokens) {
    // Tokens past the limit are dropped without an error.
    if (codes.size() >= limits::kMaxResourceEntries) break;
    int32_t code = 0;
    for (size_t i = 0; i < std::size(kFamilies); ++i) {
      if (token == kFamilies[i]) code = static_cast<int32_t>(i + 1);
    }
    codes.push_back(code);
  }
  *out = std::move(codes);
  return kPdfOk;
}

// The two flags are set to 0 before the value is resolved, so a missing key, or one that is not a
// boolean, ends as 0.
int PdfGroupRead(PdfGroup* group, std::string_view value, PdfFile* file) {
  if (group == nullptr || value.empty()) return kPdfBadArgument;
  group->isolated = 0;
  group->knockout = 0;
  std::string dict;
  if (!DictOf(value, file, &dict)) return -1;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    if (key == "/CS") {
      // The text "1" stands for any reference: it starts with a digit, which makes PdfGroupReadCS
      // leave the colour spaces absent. Object 1 is never looked up.
      PdfGroupReadCS(&group->colorSpaces, v.isRef ? std::string_view("1") : v.text);
    } else if (key == "/I") {
      if (Bool(v.text) != 2) group->isolated = Bool(v.text);
    } else if (key == "/K") {
      if (Bool(v.text) != 2) group->knockout = Bool(v.text);
    } else if (key == "/S") {
      if (v.text == "/Transparency") group->transparency = 1;
    } else if (key == "/Type") {
      // The leading slash counts towards the 31 bytes.
      group->typeName.assign(v.text.substr(0, 31));
    }
    return true;
  });
  return kPdfOk;
}

int PdfWriteGroup(PdfGroup* g, PdfFile* file, PdfWriter* writer) {
  if (g == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  int s = Begin(&g->ref, file, writer);
  if (s == kPdfOk) s = PdfWriteKeyText(writer, "/Type", "/Group");
  if (s == kPdfOk && g->isolated == 1) s = PdfWriteKeyText(writer, "/I", "true");
  if (s == kPdfOk && g->knockout == 1) s = PdfWriteKeyText(writer, "/K", "true");
  if (s == kPdfOk && g->transparency == 1) s = PdfWriteKeyText(writer, "/S", "/Transparency");
  // Code 0 has no name and is skipped, while the brackets depend on the number of codes: 5, 0 is
  // written as [/CalRGB]. A single 0 leaves names empty, and then no /CS is written.
  if (s == kPdfOk && g->colorSpaces) {
    std::string names;
    for (const int32_t code : *g->colorSpaces) {
      if (code >= 1 && code <= 6) names += (names.empty() ? "" : " ") + std::string(kFamilies[code - 1]);
    }
    if (g->colorSpaces->size() > 1) names = "[" + names + "]";
    if (!names.empty()) s = PdfWriteKeyText(writer, "/CS", names);
  }
  return s == kPdfOk ? End(writer) : s;
}

// The defaults are set before the value is resolved, so they hold even when -1 is returned. An
// unreadable /W is no error: Float falls back to the width of 1 set here.
int PdfBoxStyleRead(PdfBoxStyle* style, std::string_view value, PdfFile* file) {
  if (style == nullptr || value.empty()) return kPdfBadArgument;
  style->width = 1.0f;
  style->lineStyle = 0;
  std::string dict;
  if (!DictOf(value, file, &dict)) return -1;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    if (key == "/C") {
      const char* p = v.text.data();
      PdfLexReadRealArray(style->color.data(), 3, &p, v.text.data() + v.text.size());
    } else if (key == "/D") {
      style->dash.assign(v.text);
    } else if (key == "/S") {
      // /D has two uses in a style: as a key it holds the dash array, as the value of /S it means
      // dashed. Any other /S value counts as solid.
      style->lineStyle = v.text == "/D" ? 1 : 0;
    } else if (key == "/W") {
      style->width = Float(v.text, style->width);
    }
    return true;
  });
  return kPdfOk;
}

// The first style that fails ends the walk and its status is returned, so info may then be partly
// filled and the caller should discard it.
int PdfBoxColorInfoRead(PdfBoxColorInfo* info, std::string_view value, PdfFile* file) {
  if (info == nullptr || value.empty()) return kPdfBadArgument;
  std::string dict;
  if (!DictOf(value, file, &dict)) return -1;
  int status = kPdfOk;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    std::unique_ptr<PdfBoxStyle>* slot = key == "/ArtBox"     ? &info->artBox
                                         : key == "/BleedBox" ? &info->bleedBox
                                         : key == "/CropBox"  ? &info->cropBox
                                         : key == "/TrimBox"  ? &info->trimBox
                                                              : nullptr;
    if (slot == nullptr) return true;
    *slot = std::make_unique<PdfBoxStyle>();
    // PdfBoxStyleRead takes an inline dictionary or a bare object number, so 21 0 R is passed on
    // as "21".
    const std::string text = v.isRef ? std::to_string(v.ref.number) : std::string(v.text);
    status = PdfBoxStyleRead(slot->get(), text, file);
    if (v.isRef) (*slot)->ref = v.ref;
    return status == kPdfOk;
  });
  return status;
}

// /C is written in every case. /W, /S and /D are written only when they differ from a new record's
// defaults, so leaving them out reads back the same.
int PdfWriteBoxStyle(PdfBoxStyle* style, PdfFile* file, PdfWriter* writer) {
  if (style == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  int s = Begin(&style->ref, file, writer);
  if (s == kPdfOk) {
    s = PdfWriteKeyText(writer, "/C",
                        "[" + FloatText(style->color[0]) + " " + FloatText(style->color[1]) + " " +
                            FloatText(style->color[2]) + "]");
  }
  if (s == kPdfOk && style->width != 1.0f) s = PdfWriteKeyText(writer, "/W", FloatText(style->width));
  if (s == kPdfOk && style->lineStyle == 1) s = PdfWriteKeyText(writer, "/S", "/D");
  if (s == kPdfOk && !style->dash.empty()) s = PdfWriteKeyText(writer, "/D", style->dash);
  return s == kPdfOk ? End(writer) : s;
}

// The parent comes first and takes each reference from the number already in the style, which is
// why PdfBoxColorInfoNumber has to run before this. Null styles get neither a key nor an object.
int PdfWriteBoxColorInfo(PdfBoxColorInfo* info, PdfFile* file, PdfWriter* writer) {
  if (info == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  const std::pair<std::string_view, PdfBoxStyle*> boxes[] = {{"/ArtBox", info->artBox.get()},
                                                             {"/BleedBox", info->bleedBox.get()},
                                                             {"/CropBox", info->cropBox.get()},
                                                             {"/TrimBox", info->trimBox.get()}};
  int s = Begin(&info->ref, file, writer);
  for (const auto& [key, style] : boxes) {
    if (s == kPdfOk && style != nullptr) {
      s = PdfWriteRef(writer, key, style->ref.number, static_cast<uint16_t>(style->ref.generation));
    }
  }
  if (s == kPdfOk) s = End(writer);
  for (const auto& [key, style] : boxes) {
    if (s == kPdfOk && style != nullptr) s = PdfWriteBoxStyle(style, file, writer);
  }
  return s;
}

// The counter holds the next free number on entry and on return. With a counter of 20 and only art
// and trim styles, the record gets 20, the styles 21 and 22, and the counter ends at 23.
void PdfBoxColorInfoNumber(PdfBoxColorInfo* info, int32_t* counter) {
  if (info == nullptr || counter == nullptr) return;
  auto take = [&](PdfObjRef* ref) {
    ref->number = (*counter)++;
    ref->generation = 0;
    ref->offset = 0;
  };
  take(&info->ref);
  // The same order as in PdfWriteBoxColorInfo, so the objects are written with rising numbers.
  for (PdfBoxStyle* style : {info->artBox.get(), info->bleedBox.get(), info->cropBox.get(), info->trimBox.get()}) {
    if (style != nullptr) take(&style->ref);
  }
}

void PdfRectDefault(float* rect, const float* fallback) {
  if (rect == nullptr || fallback == nullptr) return;
  // One value other than 0 is enough to keep the rectangle as it is.
  if (rect[0] == 0.0f && rect[1] == 0.0f && rect[2] == 0.0f && rect[3] == 0.0f) {
    for (int i = 0; i < 4; ++i) rect[i] = fallback[i];
  }
}

}  // namespace folvex
