// The client's settings wizard: up to four settings pages in a fixed order,
// the pages whose bit is clear skipped in the direction of travel.
#include <functional>

#include "vorta3/api/protocol/vtapi_protocol.h"
#include "vorta3/api/server/vtapi_dialogs.h"

namespace vorta3::api {

int RunSettingsWizard(uint32_t mask, const std::function<WizardStep(int page, bool hasPrevious)>& showPage) {
  constexpr int kPages = 4;
  if (mask == 0) mask = (1u << kPages) - 1;
  const auto shown = [mask](int page) { return (mask & (1u << page)) != 0; };
  const auto shownBefore = [&](int page) {
    for (int p = 0; p < page; ++p)
      if (shown(p)) return true;
    return false;
  };
  int page = 0, direction = 1;
  while (page < kPages) {
    // Back from the first page shown: there is nothing before it, so it
    // comes again.
    if (page < 0) page = 0, direction = 1;
    if (!shown(page)) {
      page += direction;
      continue;
    }
    WizardStep step = showPage(page, shownBefore(page));
    // The first page offers no way back: whatever does not cancel goes on.
    if (page == 0 && step == WizardStep::kBack) step = WizardStep::kNext;
    if (step == WizardStep::kCancel) return VTAPI_ERR_CANCELLED;
    direction = step == WizardStep::kNext ? 1 : -1;
    page += direction;
  }
  return 0;
}

}  // namespace vorta3::api
