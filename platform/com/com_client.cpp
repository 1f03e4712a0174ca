/*
 * Turns names given as text into automation calls. A ProgID leads to a CLSID and then to an object
 * held by its IDispatch; a member name leads to a DISPID, which Invoke is then called with. The
 * Variant helpers fill argument values that go into the call by plain copy, so strings and
 * by-reference targets must outlive it.
 */
#include "platform/com/com_client.h"

#include <string>

#include "platform/com/com_runtime.h"

namespace vd::com {

ComPtr<IDispatch> CreateByProgId(std::u16string_view progid, HRESULT* hr) {
  HRESULT local;
  HRESULT& status = hr ? *hr : local;
  // A string_view need not end in a null character, which CLSIDFromProgID relies on, so the text
  // is copied first.
  const std::u16string name(progid);
  CLSID clsid{};
  status = CLSIDFromProgID(name.c_str(), &clsid);
  if (Failed(status)) return nullptr;
  ComPtr<IDispatch> object;
  status = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, object.receive_void());
  return object;
}

HRESULT InvokeByName(IDispatch* object, std::string_view name, WORD flags, std::vector<VARIANT> args,
                     VARIANT* result) {
  if (!object) return E_POINTER;
  ScopedBstr text(BstrFromUtf8(name));
  OLECHAR* names[] = {text.get()};
  DISPID id = DISPID_UNKNOWN;
  if (const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id); Failed(hr)) return hr;
  // Only the VARIANT structs are copied; a BSTR or byref pointer inside still refers to the
  // caller's data.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  // `params` points at this local, so it has to live until Invoke returns.
  DISPID put = DISPID_PROPERTYPUT;
  const bool is_put = (flags & DISPATCH_PROPERTYPUT) != 0;
  DISPPARAMS params{reversed.data(), is_put ? &put : nullptr, static_cast<UINT>(reversed.size()), is_put ? 1u : 0u};
  return object->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

namespace {
template <typename T>
VARIANT Make(VARTYPE vt, T VARIANT::*field, T value) {
  VARIANT x;
  x.vt = vt;
  x.*field = value;
  return x;
}
}  // namespace

VARIANT VariantI2(SHORT v) { return Make(VT_I2, &VARIANT::iVal, v); }
VARIANT VariantI4(LONG v) { return Make(VT_I4, &VARIANT::lVal, v); }
VARIANT VariantR4(float v) { return Make(VT_R4, &VARIANT::fltVal, v); }
VARIANT VariantByref(VARTYPE vt, void* p) { return Make(vt, &VARIANT::byref, p); }
VARIANT VariantBstr(BSTR v) { return Make(VT_BSTR, &VARIANT::bstrVal, v); }

}  // namespace vd::com
