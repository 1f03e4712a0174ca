// The drawing context's one wrapper of fontconfig: which system file holds
// the face a logical font asks for, and which scalable families the system
// offers. The project's aliases (Windows and standard-14 names to the URW,
// Liberation and IPA families) are loaded from memory into a configuration
// of our own, so nothing outside the process changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vd::gdi {

struct SystemFontFile {
  std::string path;
  int index = 0;
  std::string family;
  int weight = 400;  // the matched face's own weight and slant
  bool italic = false;
};

// The best scalable face for family (any name the aliases know, or a
// system family), weight (100..900), italic and the Windows charset
// (SHIFTJIS asks for Japanese coverage). An empty family asks for the
// default sans face. nullopt when the system has no scalable font at all.
std::optional<SystemFontFile> MatchSystemFont(std::string_view family, int weight, bool italic, int charSet);

// The scalable (TrueType and CFF) families of the system and the Windows
// names the aliases give, sorted, each once.
std::vector<std::string> SystemScalableFamilies();

}  // namespace vd::gdi
