// The number at the head of a hand-edited settings value: blanks, an
// optional sign and the digits that follow, whatever comes after them
// ("150dpi" is 150). A value without digits there is 0; a number past the
// int range is the nearest end of the range.
#pragma once

#include <string_view>

namespace vorta3::jobfile {

int ReadLeadingNumber(std::string_view text);

}  // namespace vorta3::jobfile
