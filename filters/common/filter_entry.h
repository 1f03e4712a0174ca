// The entry shared by the filter plug-ins: every message runs as
//   enter -> handler -> leave -> (result < 0 ? return it : pass on)
// with the handler chosen from the filter's table by the message's low 16
// bits. Page writers (ZelFPack, Lumbra) let a page start and a page end pass
// on whatever their handler returned: their page status travels in a result
// tag. A C++ exception never leaves a handler: it becomes the kit status
// the call already has (-4500 for memory, -4433 for anything else) and is
// told to the filter object. Hardware faults (bad memory access and the
// like) are not caught here: the crash reporter writes its fault log and the
// process ends, as carrying on with a damaged heap would corrupt output.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "filters/common/kit_services.h"

namespace vd::filters {

// Kit statuses the filters return.
inline constexpr pix_status kNoMemory = PIX_ERR_NOMEM;      // -4500
inline constexpr pix_status kBadParam = PIX_ERR_PARAM;      // -4501
inline constexpr pix_status kBadHandle = PIX_ERR_HANDLE;    // -4510
inline constexpr pix_status kWriteFailed = PIX_ERR_WRITE;   // -4512
inline constexpr pix_status kNotFound = PIX_ERR_NOTFOUND;   // -4515
inline constexpr pix_status kSoftware = PIX_ERR_SOFTWARE;   // -4433

// The name of a filter status as the filters' logs print it.
const char* StatusName(pix_status status);

// One filter object per loaded driver instance.
class FilterObject {
 public:
  virtual ~FilterObject() = default;
  // A handler threw; `status` is what the message returns (and what a page
  // writer keeps as its last page status).
  virtual void OnHandlerFailure(pix_status status) { (void)status; }
};

template <typename Object>
struct Dispatch {
  uint16_t message;
  pix_status (Object::*handler)(const FilterTags& tags, intptr_t wParam, intptr_t lParam);
};

struct EntryRules {
  // Page writers: PIXMSG_DRVSDATA and PIXMSG_DRVEZONE pass on whatever the
  // handler returned.
  bool page_results_pass = false;
};

// Runs the handler under the exception trap; no handler gives 0.
pix_status RunHandler(FilterObject* object, const std::function<pix_status()>& handler);

// Steps 1-5 for one message. `object` may be null (no object yet, or none
// any more); `handler` then still runs when it does not need one.
template <typename Object>
pix_status RunMessage(const KitServices& kit, PixFilter* filter, uint32_t message, intptr_t wParam,
                      intptr_t lParam, Object* object, std::span<const Dispatch<Object>> table,
                      const EntryRules& rules) {
  PixTagHandle handle = nullptr;
  kit.enter(filter, message, wParam, lParam, &handle, 0);
  const uint16_t id = static_cast<uint16_t>(message & 0xFFFFu);
  pix_status result = 0;
  if (object != nullptr) {
    for (const auto& entry : table) {
      if (entry.message != id) continue;
      const FilterTags tags(kit, handle);
      result = RunHandler(object, [&] { return (object->*entry.handler)(tags, wParam, lParam); });
      break;
    }
  }
  kit.leave(filter, handle);
  if (rules.page_results_pass && (id == PIXMSG_DRVEZONE || id == PIXMSG_DRVSDATA)) result = 0;
  if (result < 0) return result;
  return kit.pass_on(filter, message, wParam, lParam);
}

}  // namespace vd::filters
