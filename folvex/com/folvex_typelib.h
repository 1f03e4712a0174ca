// FolvexLib, the type library of Folvex's classes: the ten dual interfaces
// with their members' parameter names, the ten creatable classes with their
// default interface, and the enumerations of save flags, drawing flags,
// encryption levels, authorities and permission words.
#pragma once

#include "platform/com/com_typelib.h"

namespace folvex::com {

const vd::com::TypeLibInfo& FolvexTypeLib();

}  // namespace folvex::com
