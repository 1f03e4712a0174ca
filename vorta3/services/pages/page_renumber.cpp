/*
 * Walks the page list once, skipping null names, and numbers the matching references from 1
 * upwards.
 */
#include "vorta3/services/pages/page_renumber.h"

#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/pages/page_manager.h"

namespace vorta3 {

int RenumberFileEntries(CPageManager& list, const std::string& file, int* last) {
  int first = list.GetCount();
  int number = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    const char* reference = list.GetFileName(i);
    if (!reference || FileOfReference(reference) != file) continue;
    // The number is still 0 only at the first match, before the increment below.
    if (number == 0) first = i;
    list.SetFileName(i, (file + "(" + std::to_string(++number) + ")").c_str());
  }
  if (last) *last = number;
  return first;
}

}  // namespace vorta3
