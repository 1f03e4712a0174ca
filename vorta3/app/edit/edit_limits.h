// Limits on outside input for the page-edit commands: typed page lists,
// names chosen in the dialogs and the page lists the commands build.
#pragma once

#include <cstddef>

namespace vorta3::edit {

// Page numbers of a typed page list travel in 16-bit words.
inline constexpr int kMaxTypedPageNumber = 65535;
// A typed page list may not expand to more numbers than this; a list of
// ranges could otherwise ask for millions of words.
inline constexpr std::size_t kMaxTypedPages = 65535;
// Bytes of the name buffer of the open-file dialogs.
inline constexpr std::size_t kOpenDialogNameBytes = 260000;
// Output paths of Save As and chosen input files: the old 260-character
// rule, kept as a product rule and counted in bytes.
inline constexpr std::size_t kMaxEditPathBytes = 260;

}  // namespace vorta3::edit
