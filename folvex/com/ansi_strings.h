// The "ANSI code page" strings of the COM classes: paths, keys and passwords
// reach the engine in it. It is a process setting, UTF-8 unless set to
// code page 932.
#pragma once

#include <optional>
#include <string>

#include "platform/com/com_types.h"

namespace folvex::com {

enum class AnsiCodePage { kUtf8, kCp932 };

void SetAnsiCodePage(AnsiCodePage page);
AnsiCodePage GetAnsiCodePage();

// A null BSTR is the empty string. nullopt when a character has no form in
// the code page (the caller fails rather than passing a changed text on).
std::optional<std::string> AnsiFromBstr(vd::com::BSTR text);
// nullptr when the text is not valid in the code page.
vd::com::BSTR BstrFromAnsi(const std::string& text);

}  // namespace folvex::com
