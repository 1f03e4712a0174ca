// A small client of automation objects: create a class by its ProgID and
// call members by name through IDispatch, as late-bound clients do.
#pragma once

#include <string_view>
#include <vector>

#include "platform/com/com_interfaces.h"

namespace vd::com {

// The class's object through the class store, or null (`hr` says why).
ComPtr<IDispatch> CreateByProgId(std::u16string_view progid, HRESULT* hr = nullptr);

// One call by member name. `args` are in declaration order (they are
// reversed into rgvarg here); a property put passes its value as the one
// argument. The arguments stay the caller's.
HRESULT InvokeByName(IDispatch* object, std::string_view name, WORD flags, std::vector<VARIANT> args,
                     VARIANT* result);

// Argument values for InvokeByName.
VARIANT VariantI2(SHORT v);
VARIANT VariantI4(LONG v);
VARIANT VariantR4(float v);
VARIANT VariantByref(VARTYPE vt, void* p);
// Borrows the BSTR: the caller keeps ownership.
VARIANT VariantBstr(BSTR v);

}  // namespace vd::com
