/*
 * Turns a family name, weight, slant and charset into the font file fontconfig finds nearest, and
 * lists the families that can be asked for. A request is looked up among the kept matches first;
 * otherwise it becomes a fontconfig pattern, passes through the substitution rules of a private
 * configuration, and the matched pattern is read back into a SystemFontFile. One mutex guards both
 * the configuration and the kept matches: the two public functions take it, and the helpers rely
 * on their caller holding it.
 */
#include "platform/gdi/font_match.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/gdi/gdi_limits.h"

namespace vd::gdi {
namespace {

// Windows and PDF standard names to the families Debian ships
// (fonts-urw-base35, fonts-liberation2, fonts-ipafont), the Japanese
// Windows faces of MS Mincho and MS Gothic included. "binding same"
// makes the alias as strong as the name itself.
constexpr char kAliases[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>Helvetica</family><prefer><family>Nimbus Sans</family><family>Liberation Sans</family></prefer></alias>
  <alias binding="same"><family>Arial</family><prefer><family>Liberation Sans</family><family>Nimbus Sans</family></prefer></alias>
  <alias binding="same"><family>Arial Narrow</family><prefer><family>Nimbus Sans Narrow</family><family>Liberation Sans Narrow</family></prefer></alias>
  <alias binding="same"><family>Times</family><prefer><family>Nimbus Roman</family><family>Liberation Serif</family></prefer></alias>
  <alias binding="same"><family>Times-Roman</family><prefer><family>Nimbus Roman</family><family>Liberation Serif</family></prefer></alias>
  <alias binding="same"><family>TimesRoman</family><prefer><family>Nimbus Roman</family><family>Liberation Serif</family></prefer></alias>
  <alias binding="same"><family>TimesNewRomanPS</family><prefer><family>Liberation Serif</family><family>Nimbus Roman</family></prefer></alias>
  <alias binding="same"><family>TimesNewRomanPSMT</family><prefer><family>Liberation Serif</family><family>Nimbus Roman</family></prefer></alias>
  <alias binding="same"><family>ArialMT</family><prefer><family>Liberation Sans</family><family>Nimbus Sans</family></prefer></alias>
  <alias binding="same"><family>CourierNewPSMT</family><prefer><family>Liberation Mono</family><family>Nimbus Mono PS</family></prefer></alias>
  <alias binding="same"><family>Times New Roman</family><prefer><family>Liberation Serif</family><family>Nimbus Roman</family></prefer></alias>
  <alias binding="same"><family>Courier</family><prefer><family>Nimbus Mono PS</family><family>Liberation Mono</family></prefer></alias>
  <alias binding="same"><family>Courier New</family><prefer><family>Liberation Mono</family><family>Nimbus Mono PS</family></prefer></alias>
  <alias binding="same"><family>Symbol</family><prefer><family>Standard Symbols PS</family></prefer></alias>
  <alias binding="same"><family>ZapfDingbats</family><prefer><family>D050000L</family></prefer></alias>
  <alias binding="same"><family>MS Mincho</family><prefer><family>IPAMincho</family></prefer></alias>
  <alias binding="same"><family>MS PMincho</family><prefer><family>IPAPMincho</family></prefer></alias>
  <alias binding="same"><family>MSMincho</family><prefer><family>IPAMincho</family></prefer></alias>
  <alias binding="same"><family>MSPMincho</family><prefer><family>IPAPMincho</family></prefer></alias>
  <alias binding="same"><family>MSGothic</family><prefer><family>IPAGothic</family></prefer></alias>
  <alias binding="same"><family>MSPGothic</family><prefer><family>IPAPGothic</family></prefer></alias>
  <alias binding="same"><family>MS-Mincho</family><prefer><family>IPAMincho</family></prefer></alias>
  <alias binding="same"><family>HeiseiMin-W3</family><prefer><family>IPAMincho</family></prefer></alias>
  <alias binding="same"><family>MS Gothic</family><prefer><family>IPAGothic</family></prefer></alias>
  <alias binding="same"><family>MS PGothic</family><prefer><family>IPAPGothic</family></prefer></alias>
  <alias binding="same"><family>MS-Gothic</family><prefer><family>IPAGothic</family></prefer></alias>
  <alias binding="same"><family>HeiseiKakuGo-W5</family><prefer><family>IPAGothic</family></prefer></alias>
  <alias binding="same"><family>ＭＳ 明朝</family><prefer><family>IPAMincho</family></prefer></alias>
  <alias binding="same"><family>ＭＳ Ｐ明朝</family><prefer><family>IPAPMincho</family></prefer></alias>
  <alias binding="same"><family>ＭＳ ゴシック</family><prefer><family>IPAGothic</family></prefer></alias>
  <alias binding="same"><family>ＭＳ Ｐゴシック</family><prefer><family>IPAPGothic</family></prefer></alias>
</fontconfig>
)";

// The names the aliases above make known, offered as families.
constexpr const char* kAliasFamilies[] = {
    "Arial", "Arial Narrow", "Courier", "Courier New", "Helvetica", "HeiseiKakuGo-W5", "HeiseiMin-W3",
    "MS Gothic", "MS Mincho", "MS PGothic", "MS PMincho", "Symbol", "Times", "Times New Roman", "ZapfDingbats"};

struct ConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
// Strings and matrices read from a pattern point into it, so the owner must live until they have
// been copied or tested.
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// The mutex is not recursive: a helper that took it again under a public function would deadlock.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// The system configuration with the aliases added; null when fontconfig
// cannot start. Called under Lock().
FcConfig* Config() {
  // Runs once, at the first call. A null result is kept too, so a failed start is not tried again
  // in this process.
  static std::unique_ptr<FcConfig, ConfigDeleter> config = [] {
    std::unique_ptr<FcConfig, ConfigDeleter> c(FcInitLoadConfigAndFonts());
    // The rules are added after the system's own files are read. The return value is not looked
    // at: if parsing fails, matching goes on with the system's rules.
    if (c) FcConfigParseAndLoadFromMemory(c.get(), reinterpret_cast<const FcChar8*>(kAliases), FcTrue);
    return c;
  }();
  return config.get();
}

// Fontconfig has its own weight scale, so a weight is converted on the way in: 700 becomes 200
// (bold). Zero or less means no preference and is taken as 400, which becomes 80; anything above
// 1000 is held to 1000.
int FcWeightOf(int weight) {
  return static_cast<int>(FcWeightFromOpenTypeDouble(std::clamp(weight <= 0 ? 400 : weight, 1, 1000)));
}

// A request's match, found once: the configuration is read once per
// process, so a request matches the same file for as long as it runs.
// Keyed by what the match depends on (only the Shift-JIS charset asks for
// more than the family, weight and slant). Called under Lock().
using MatchKey = std::tuple<std::string, int, bool, bool>;
// The value is optional so that a request nothing matched is remembered as well, and not searched
// for again.
std::map<MatchKey, std::optional<SystemFontFile>>& Matches() {
  static std::map<MatchKey, std::optional<SystemFontFile>> matches;
  return matches;
}

// Called under Lock().
std::optional<SystemFontFile> MatchUncached(std::string_view family, int weight, bool italic, int charSet) {
  FcConfig* config = Config();
  if (!config) return std::nullopt;
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  // The copy also ends the name with a NUL, which a string_view need not have and fontconfig
  // needs.
  const std::string name = family.empty() ? std::string("sans-serif") : std::string(family);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightOf(weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // A language is a preference in matching, not a filter, so the face found may still lack
  // Japanese.
  if (charSet == 128) FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  // The configuration's rules, the aliases among them, must run before the defaults fill in what
  // is still unset; FcFontMatch expects both to have been done.
  if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return std::nullopt;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  // Gives the nearest face, not an exact one, so an unknown family still finds some font;
  // out.family tells which was taken.
  PatternPtr match(FcFontMatch(config, pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
  SystemFontFile out;
  out.path = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
  FcChar8* matchedFamily = nullptr;
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &matchedFamily) == FcResultMatch && matchedFamily) {
    out.family = reinterpret_cast<const char*>(matchedFamily);
  }
  int fcWeight = FC_WEIGHT_REGULAR;
  if (FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &fcWeight) == FcResultMatch) {
    // Back to the scale of the request: 80 becomes 400 and 200 becomes 700.
    out.weight = static_cast<int>(FcWeightToOpenTypeDouble(fcWeight));
  }
  // The system's synthetic rules report a regular face matched for bold as
  // bold (and mark it for emboldening), and a roman face matched for italic
  // as oblique (with a slanting matrix): the face itself is neither, and the
  // drawing context makes up the style itself.
  FcBool embolden = FcFalse;
  if (FcPatternGetBool(match.get(), FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden) {
    // A regular face reported as 200 for a bold request reads as 700 above and is brought down to
    // 400; a face already lighter, say 300, keeps its weight.
    out.weight = std::min(out.weight, 400);
  }
  int slant = FC_SLANT_ROMAN;
  if (FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant) == FcResultMatch) out.italic = slant != FC_SLANT_ROMAN;
  FcMatrix* slanted = nullptr;
  // The xy term is the shear: a matrix with xy 0.2 marks a slanted roman face, while one that only
  // scales leaves the slant read above as it is.
  if (FcPatternGetMatrix(match.get(), FC_MATRIX, 0, &slanted) == FcResultMatch && slanted && slanted->xy != 0) {
    out.italic = false;
  }
  return out;
}

}  // namespace

// Searches under the lock, so a second thread with the same request waits and then finds the kept
// answer. Results are returned by value and stay good after the kept matches are cleared.
std::optional<SystemFontFile> MatchSystemFont(std::string_view family, int weight, bool italic, int charSet) {
  std::lock_guard hold(Lock());
  auto& matches = Matches();
  // The charset collapses to one flag, so charsets 0 and 1 share an entry while 128 has its own.
  MatchKey key{std::string(family), weight, italic, charSet == 128};
  if (const auto it = matches.find(key); it != matches.end()) return it->second;
  std::optional<SystemFontFile> match = MatchUncached(family, weight, italic, charSet);
  // Documents name fonts freely; the kept matches stay bounded.
  if (matches.size() >= kMaxFontMatchesKept) matches.clear();
  matches.emplace(std::move(key), match);
  return match;
}

// The set gives both the order and the uniqueness: an installed family named Arial and the alias
// Arial come out once. Without a configuration the alias names alone are returned.
std::vector<std::string> SystemScalableFamilies() {
  std::set<std::string> names(std::begin(kAliasFamilies), std::end(kAliasFamilies));
  std::lock_guard hold(Lock());
  FcConfig* config = Config();
  if (!config) return {names.begin(), names.end()};
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // Listed patterns carry only the properties named here, so FC_FONTFORMAT must be asked for to be
  // testable below.
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> fields(FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr),
                                                                    &FcObjectSetDestroy);
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontList(config, pattern.get(), fields.get()),
                                                             &FcFontSetDestroy);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* format = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch || !format) continue;
      const std::string_view f(reinterpret_cast<const char*>(format));
      if (f != "TrueType" && f != "CFF") continue;
      FcChar8* family = nullptr;
      // Value 0 is the first of a font's family names; further ones, such as translations, are not
      // offered.
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
        names.insert(reinterpret_cast<const char*>(family));
      }
    }
  }
  return {names.begin(), names.end()};
}

}  // namespace vd::gdi
