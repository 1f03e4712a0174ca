/*
 * Serves IDispatch calls from an interface's member table. A call's parameter block is checked
 * first, then the member is chosen by DISPID and flags, the arguments are put in declaration
 * order, and the member's thunk converts them and calls the method. For a property get whose
 * result is a pointer parameter, DispatchInvoke supplies the storage itself and boxes what the
 * getter wrote.
 */
#include "platform/com/com_dispatch.h"

#include <vector>

#include "platform/com/com_limits.h"
#include "platform/text_codec.h"

namespace vd::com {
namespace {

// The id alone is not enough, because a property's get and put may share one DISPID.
const MemberInfo* Find(const InterfaceInfo& info, DISPID id, MemberKind kind) {
  for (const MemberInfo& m : info.members)
    if (m.id == id && m.kind == kind) return &m;
  return nullptr;
}

}  // namespace

int FirstMemberOutOfVtableOrder(const InterfaceInfo& info) {
  // IUnknown takes three slots and IDispatch four, so the first table row belongs in slot 7. A
  // member that is not virtual has slot -1 and is therefore reported too.
  std::ptrdiff_t expected = 7;
  for (std::size_t i = 0; i < info.members.size(); ++i, ++expected)
    if (info.members[i].vtableSlot != expected) return static_cast<int>(i);
  return -1;
}

HRESULT DispatchGetIDsOfNames(const InterfaceInfo& info, OLECHAR** names, UINT count, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  if (count == 0 || count > kMaxNamesPerCall) return E_INVALIDARG;
  // Every entry gets a defined value before the lookup, so a failed call leaves no stale ids. With
  // several names, ids[0] may still be resolved while the rest stay unknown.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  const std::string wanted = platform::Utf16ToUtf8(std::u16string_view(names[0]));
  for (const MemberInfo& m : info.members)
    if (platform::EqualsIgnoreCase(m.name, wanted)) {
      ids[0] = m.id;
      // Named arguments other than a property put's value are not served.
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchInvoke(const InterfaceInfo& info, void* object, DISPID id, WORD flags, DISPPARAMS* params,
                       VARIANT* result, UINT* arg_error) {
  if (!params) return E_INVALIDARG;
  // The count limit is tested before anything is allocated or read. Null arrays are accepted when
  // their count is zero, as in a call without arguments.
  if (params->cArgs > kMaxInvokeArgs || params->cNamedArgs > params->cArgs ||
      (params->cArgs && !params->rgvarg) || (params->cNamedArgs && !params->rgdispidNamedArgs))
    return E_INVALIDARG;

  const MemberInfo* member = nullptr;
  if (flags & DISPATCH_PROPERTYPUT) {
    member = Find(info, id, MemberKind::kPropertyPut);
    // A put's value is the named argument DISPID_PROPERTYPUT, nothing else.
    if (member && (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
      return DISP_E_PARAMNOTFOUND;
  } else {
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    // A caller may set the method and get flags together; a method with this id then wins over a
    // property get.
    if (flags & DISPATCH_METHOD) member = Find(info, id, MemberKind::kMethod);
    if (!member && (flags & DISPATCH_PROPERTYGET)) member = Find(info, id, MemberKind::kPropertyGet);
  }
  if (!member) return DISP_E_MEMBERNOTFOUND;

  // Arguments in declaration order (rgvarg holds them last first).
  std::vector<VARIANT*> args(params->cArgs);
  // For declared arguments (40, 2), rgvarg is {2, 40}, so args[0] points at rgvarg[1].
  for (UINT i = 0; i < params->cArgs; ++i) args[i] = &params->rgvarg[params->cArgs - 1 - i];

  // A property get's last pointer parameter is its result.
  VARIANT retval_arg;
  SHORT short_out = 0;
  float float_out = 0;
  LONG long_out = 0;
  BSTR bstr_out = nullptr;
  ScopedVariant variant_out;
  VARTYPE retval_type = VT_EMPTY;
  // This applies only when the caller left the result pointer out. A caller that passes it
  // explicitly already has the full count and takes the ordinary path.
  if (member->kind == MemberKind::kPropertyGet && member->params.size() == args.size() + 1 &&
      (member->params.back() & VT_BYREF)) {
    retval_type = member->params.back();
    retval_arg.vt = retval_type;
    if (retval_type == (VT_BYREF | VT_I2)) retval_arg.byref = &short_out;
    else if (retval_type == (VT_BYREF | VT_BSTR)) retval_arg.byref = &bstr_out;
    else if (retval_type == (VT_BYREF | VT_R4)) retval_arg.byref = &float_out;
    else if (retval_type == (VT_BYREF | VT_I4)) retval_arg.byref = &long_out;
    else retval_arg.byref = &variant_out;
    args.push_back(&retval_arg);
  }
  if (args.size() != member->params.size()) return DISP_E_BADPARAMCOUNT;

  // The thunk boxes an HRESULT only into a VARIANT that is still VT_EMPTY, so the result must be
  // reset before the call.
  if (result) VariantInit(result);
  // With a result parameter, the member's own HRESULT comes back here: a
  // getter that answers S_FALSE wrote nothing, and nothing is boxed.
  VARIANT member_result;
  const HRESULT hr = member->invoke(object, args, retval_type == VT_EMPTY ? result : &member_result);
  if (Failed(hr)) {
    if (arg_error && hr == DISP_E_TYPEMISMATCH) *arg_error = 0;
    return hr;
  }
  if (retval_type == VT_EMPTY) return hr;
  if (member_result.vt == VT_I4 && member_result.lVal != S_OK) {
    if (retval_type == (VT_BYREF | VT_BSTR)) SysFreeString(bstr_out);
    return hr;
  }
  VARIANT boxed;
  if (retval_type == (VT_BYREF | VT_I2)) {
    boxed.vt = VT_I2;
    boxed.iVal = short_out;
  } else if (retval_type == (VT_BYREF | VT_I4)) {
    boxed.vt = VT_I4;
    boxed.lVal = long_out;
  } else if (retval_type == (VT_BYREF | VT_R4)) {
    boxed.vt = VT_R4;
    boxed.fltVal = float_out;
  } else if (retval_type == (VT_BYREF | VT_BSTR)) {
    boxed.vt = VT_BSTR;
    boxed.bstrVal = bstr_out;
  } else {
    // The contents move to `boxed`; resetting variant_out leaves them with a single owner.
    boxed = variant_out;
    VariantInit(&variant_out);
  }
  if (result) *result = boxed;
  else VariantClear(&boxed);
  return hr;
}

}  // namespace vd::com
