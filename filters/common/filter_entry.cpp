/*
 * Turns the outcome of a handler, returned or thrown, into a kit status, and gives statuses their
 * log names.
 */
#include "filters/common/filter_entry.h"

#include <functional>
#include <new>

namespace vd::filters {

const char* StatusName(pix_status status) {
  switch (status) {
    case 0: return "PIX_OK";
    case PIX_ERR_NOMEM: return "PIX_ERR_NOMEM";
    case PIX_ERR_PARAM: return "PIX_ERR_PARAM";
    case PIX_ERR_HANDLE: return "PIX_ERR_HANDLE";
    case PIX_ERR_WRITE: return "PIX_ERR_WRITE";
    case PIX_ERR_NOTFOUND: return "PIX_ERR_NOTFOUND";
    case PIX_ERR_SOFTWARE: return "PIX_ERR_SOFTWARE";
    case PIX_ERR_OPEN: return "PIX_ERR_OPEN";
    default: return "PIX_ERR_UNKNOWN";
  }
}

pix_status RunHandler(FilterObject* object, const std::function<pix_status()>& handler) {
  pix_status status;
  try {
    return handler();
  } catch (const std::bad_alloc&) {
    status = kNoMemory;
  } catch (...) {
    status = kSoftware;
  }
  // Reached only after a throw: a status the handler returned, even a negative one, has already
  // left from inside the try and is not reported to the object.
  if (object != nullptr) object->OnHandlerFailure(status);
  return status;
}

}  // namespace vd::filters
