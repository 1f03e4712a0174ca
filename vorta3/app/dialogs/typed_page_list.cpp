/*
 * Turns a typed page list into page numbers, or tells the user that it is refused.
 */
#include "vorta3/app/dialogs/typed_page_list.h"

#include "vorta3/app/edit/page_range.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"

namespace vorta3 {

// The checks run in order, so ParsePageRange sees only text that passed the character check.
bool ReadTypedPageList(std::string_view text, int pageCount, std::vector<std::uint16_t>& pages) {
  // Without pages every number lies beyond them.
  if (pageCount > 0 && IsPageRangeText(text) && ParsePageRange(text, pageCount, pages) && !pages.empty()) return true;
  AppMessageBox(nullptr, GetLocalize().GetMessageText(kBadPageListText), true);
  return false;
}

}  // namespace vorta3
