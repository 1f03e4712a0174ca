/*
 * Turns any text into a single file or folder name by repairing the encoding first, then replacing
 * characters, then cutting.
 */
#include "vorta3/services/pages/safe_name.h"

#include "platform/text_codec.h"

namespace vorta3::pages {

std::string MakeSafeNamePart(std::string_view text, std::size_t maxBytes) {
  std::string name = vd::platform::Utf8Sanitize(text);
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '-';
  }
  // Only the leading run changes: "../../etc" is "..-..-etc" by now and ends as "__-..-etc".
  for (char& c : name) {
    if (c != '.') break;
    c = '_';
  }
  // The cut comes last because a replaced byte can grow to the three bytes of U+FFFD.
  name.resize(vd::platform::Utf8CutToFit(name, maxBytes).size());
  return name;
}

std::string MakeSafeNameComponent(std::string_view text, std::size_t maxBytes) {
  std::string name = MakeSafeNamePart(text, maxBytes);
  if (name.empty() && maxBytes > 0) name = "_";
  return name;
}

}  // namespace vorta3::pages
