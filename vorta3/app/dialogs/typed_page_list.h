// The page lists typed into the Save As and the insert- and replace-file
// dialogs: digits, "," and "-" only, at least one page, none beyond the
// pages there are. A refused list has shown text 508.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vorta3 {

inline constexpr int kBadPageListText = 508;

// True and `pages` filled, or false after the message.
bool ReadTypedPageList(std::string_view text, int pageCount, std::vector<std::uint16_t>& pages);

}  // namespace vorta3
