// Small text rules shared by the data-log writer, reader and objects.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorta3::datalog {

// Every CR LF becomes LF; a lone CR stays.
std::string CrLfToLf(std::string_view text);

// Every LF not already preceded by CR becomes CR LF.
std::string LfToCrLf(std::string_view text);

// The first `maxBytes` bytes of a UTF-8 text, never ending inside a
// character: a sequence cut by the limit is dropped whole.
std::string_view CutWhole(std::string_view text, std::size_t maxBytes);

}  // namespace vorta3::datalog
