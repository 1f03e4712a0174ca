/*
 * Binds the kit's own functions into the service table by position, so their order must follow the
 * members of KitServices.
 */
#include "filters/common/kit_services.h"

namespace vd::filters {

const KitServices& PixkitServices() {
  static const KitServices services = {
      PixEnter,       PixLeave,          PixPassOn,        PixDataCall,
      PixTagDefine,   PixTagGetLong,     PixTagGetRational, PixTagGetText,
      PixTagSetLong,  PixTagSetRational, PixTagSetText,    PixFilterSetUser,
      PixFilterGetUser,
  };
  return services;
}

}  // namespace vd::filters
