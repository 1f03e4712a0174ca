// Values as the Folvex engine hands them to the library and reads them back.
#pragma once

#include <string_view>

#include "platform/com/com_types.h"

namespace vorta3::pdf {

inline vd::com::ScopedBstr Bstr(std::string_view text) { return vd::com::ScopedBstr(vd::com::BstrFromUtf8(text)); }

inline bool IsTrue(vd::com::VARIANT_BOOL value) { return value != vd::com::VARIANT_BOOL{0}; }

inline vd::com::VARIANT_BOOL Flag(int value) { return value != 0 ? vd::com::VARIANT_TRUE : vd::com::VARIANT_FALSE; }

}  // namespace vorta3::pdf
