// Interface descriptions and the table-driven IDispatch behind every class.
//
// One table per interface lists its members in vtable order (property get
// before put) as Member<&Interface::Method>(dispid, "Name", kind, "help").
// From the member pointer alone the table knows each parameter's and the
// result's automation type and how to call the method, so the same table
// serves Invoke, GetIDsOfNames, the type information and the check that the
// table and the vtable agree; nothing is written twice.
//
// Invoke: names match without regard to case; rgvarg holds the arguments
// last first; values are coerced to the parameter type (I2, I4, R4, BOOL,
// UI2, UI4, BSTR); pointer parameters take VT_BYREF arguments of the pointed
// type; an object parameter that its member marks takes a string too; a
// property get's pointer parameter is its result; non-HRESULT results
// are boxed by type into the result VARIANT. An HRESULT member that returns
// S_FALSE (the suite's "failed" result) is not turned into an error: the value
// comes back in the result VARIANT as VT_I4.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "platform/com/com_interfaces.h"

namespace vd::com {

enum class MemberKind : WORD {
  kMethod = DISPATCH_METHOD,
  kPropertyGet = DISPATCH_PROPERTYGET,
  kPropertyPut = DISPATCH_PROPERTYPUT,
};

inline constexpr VARTYPE VT_HRESULT = 25;

// One argument as handed to a member's call: the VARIANT it came in, or,
// for a property get's result, the place the result goes.
using InvokeThunk = HRESULT (*)(void* object, std::span<VARIANT* const> args, VARIANT* result);

struct MemberInfo {
  DISPID id;
  std::string_view name;
  MemberKind kind;
  std::string_view help;
  std::span<const VARTYPE> params;  // VT_BYREF|type for pointer parameters
  VARTYPE result;
  InvokeThunk invoke;
  std::ptrdiff_t vtableSlot;  // -1 when the member pointer is not virtual
  // The parameters' names in order, separated by blanks (a property get's
  // result parameter included), as the type information gives them.
  std::string_view paramNames{};

  // The row with its parameters named: Member<&I::F>(1, "F").Params("a b").
  MemberInfo Params(std::string_view names) const {
    MemberInfo named = *this;
    named.paramNames = names;
    return named;
  }
};

struct TypeLibInfo;

struct InterfaceInfo {
  std::string_view name;
  IID iid;
  std::string_view help;
  std::span<const MemberInfo> members;
  // The type library that holds the interface, when there is one.
  const TypeLibInfo& (*library)() = nullptr;
};

namespace dispatch_detail {

// Converts one VARIANT argument into a parameter of type T. The holder keeps
// anything the conversion made (a converted BSTR) until the call returns.
template <typename T>
struct Arg;

template <VARTYPE Vt, typename T, T VARIANT::*Field>
struct ScalarArg {
  static constexpr VARTYPE kType = Vt;
  ScopedVariant converted;
  HRESULT From(VARIANT* v, T& out) {
    if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    if (!v) return DISP_E_TYPEMISMATCH;
    if (v->vt & (VT_BYREF | VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    const HRESULT hr = VariantChangeType(&converted, v, Vt);
    if (Failed(hr)) return hr;
    out = converted.*Field;
    return S_OK;
  }
};

template <> struct Arg<SHORT> : ScalarArg<VT_I2, SHORT, &VARIANT::iVal> {};
template <> struct Arg<LONG> : ScalarArg<VT_I4, LONG, &VARIANT::lVal> {};
template <> struct Arg<USHORT> : ScalarArg<VT_UI2, USHORT, &VARIANT::uiVal> {};
template <> struct Arg<ULONG> : ScalarArg<VT_UI4, ULONG, &VARIANT::ulVal> {};
template <> struct Arg<float> : ScalarArg<VT_R4, float, &VARIANT::fltVal> {};
template <> struct Arg<BSTR> : ScalarArg<VT_BSTR, BSTR, &VARIANT::bstrVal> {};

template <>
struct Arg<VARIANT_BOOL> {
  static constexpr VARTYPE kType = VT_BOOL;
  ScalarArg<VT_BOOL, VARIANT_BOOL, &VARIANT::boolVal> inner;
  HRESULT From(VARIANT* v, VARIANT_BOOL& out) { return inner.From(v, out); }
};

template <>
struct Arg<IDispatch*> {
  static constexpr VARTYPE kType = VT_DISPATCH;
  HRESULT From(VARIANT* v, IDispatch*& out) {
    if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    if (!v) return DISP_E_TYPEMISMATCH;
    if (v->vt == VT_DISPATCH) out = v->pdispVal;
    else if (v->vt == (VT_BYREF | VT_DISPATCH) && v->byref) out = *static_cast<IDispatch**>(v->byref);
    else if (v->vt == VT_EMPTY || v->vt == VT_NULL) out = nullptr;
    else return DISP_E_TYPEMISMATCH;
    return S_OK;
  }
};

// An object parameter that the member reads as a string under some of its
// other arguments: a string given there is handed over as the object
// pointer (the member tells the two apart), any other value as for an
// object.
struct ObjectOrStringArg {
  static constexpr VARTYPE kType = VT_DISPATCH;
  Arg<IDispatch*> object;
  HRESULT From(VARIANT* v, IDispatch*& out) {
    VARIANT* given = v->vt == (VT_BYREF | VT_VARIANT) ? v->pvarVal : v;
    if (given != nullptr && given->vt == VT_BSTR) {
      out = reinterpret_cast<IDispatch*>(given->bstrVal);
      return S_OK;
    }
    if (given != nullptr && given->vt == (VT_BYREF | VT_BSTR) && given->byref) {
      out = reinterpret_cast<IDispatch*>(*static_cast<BSTR*>(given->byref));
      return S_OK;
    }
    return object.From(v, out);
  }
};

// The argument holder of a parameter: ObjectOrStringArg for an object
// parameter the member marks as also taking a string.
template <typename T, bool OrString>
struct ArgFor {
  using type = Arg<T>;
};
template <>
struct ArgFor<IDispatch*, true> {
  using type = ObjectOrStringArg;
};

// A VARIANT passed by value is handed over as it came, so that a
// VT_BYREF hand-over value reaches the method untouched.
template <>
struct Arg<VARIANT> {
  static constexpr VARTYPE kType = VT_VARIANT;
  HRESULT From(VARIANT* v, VARIANT& out) {
    if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    if (!v) return DISP_E_TYPEMISMATCH;
    out = *v;
    return S_OK;
  }
};

// Pointer parameters take a VT_BYREF argument of the pointed type.
template <typename T, VARTYPE Vt>
struct OutArg {
  static constexpr VARTYPE kType = VT_BYREF | Vt;
  HRESULT From(VARIANT* v, T*& out) {
    if (v->vt != (VT_BYREF | Vt) || !v->byref) return DISP_E_TYPEMISMATCH;
    out = static_cast<T*>(v->byref);
    return S_OK;
  }
};
template <> struct Arg<SHORT*> : OutArg<SHORT, VT_I2> {};
template <> struct Arg<BSTR*> : OutArg<BSTR, VT_BSTR> {};
template <> struct Arg<float*> : OutArg<float, VT_R4> {};
template <> struct Arg<LONG*> : OutArg<LONG, VT_I4> {};
template <> struct Arg<VARIANT*> : OutArg<VARIANT, VT_VARIANT> {};

// Boxes a result by type. A property get's pointer result is boxed the same
// way from the place the method wrote it.
template <typename R> struct Result;
template <VARTYPE Vt, typename T, T VARIANT::*Field>
struct BoxedResult {
  static constexpr VARTYPE kType = Vt;
  static void Box(T r, VARIANT* out) {
    out->vt = Vt;
    out->*Field = r;
  }
};
template <> struct Result<HRESULT> { static constexpr VARTYPE kType = VT_HRESULT; };
template <> struct Result<VARIANT_BOOL> : BoxedResult<VT_BOOL, VARIANT_BOOL, &VARIANT::boolVal> {};
template <> struct Result<LONG> : BoxedResult<VT_I4, LONG, &VARIANT::lVal> {};
template <> struct Result<SHORT> : BoxedResult<VT_I2, SHORT, &VARIANT::iVal> {};
template <> struct Result<USHORT> : BoxedResult<VT_UI2, USHORT, &VARIANT::uiVal> {};
template <> struct Result<float> : BoxedResult<VT_R4, float, &VARIANT::fltVal> {};
// A BSTR or interface result passes its ownership to the result VARIANT.
template <> struct Result<BSTR> : BoxedResult<VT_BSTR, BSTR, &VARIANT::bstrVal> {};
template <> struct Result<IDispatch*> : BoxedResult<VT_DISPATCH, IDispatch*, &VARIANT::pdispVal> {};

// Gives a result the caller did not ask for back to where it came from.
inline void Drop(VARIANT* v) { VariantClear(v); }

// StringObjects: bit i set marks parameter i as an object parameter that
// also takes a string.
template <auto Fn, uint64_t StringObjects>
struct Thunk;

template <typename C, typename R, typename... A, R (C::*Fn)(A...), uint64_t StringObjects>
struct Thunk<Fn, StringObjects> {
  template <std::size_t I, typename T>
  using Holder = typename ArgFor<std::remove_cv_t<T>, ((StringObjects >> I) & 1) != 0>::type;

  static constexpr std::array<VARTYPE, sizeof...(A)> kParams{Arg<std::remove_cv_t<A>>::kType...};
  static constexpr VARTYPE kResult = Result<R>::kType;

  static HRESULT Call(void* object, std::span<VARIANT* const> args, VARIANT* result) {
    if (args.size() != sizeof...(A)) return DISP_E_BADPARAMCOUNT;
    return Convert(static_cast<C*>(object), args, result, std::index_sequence_for<A...>{});
  }

  template <std::size_t... I>
  static HRESULT Convert(C* object, [[maybe_unused]] std::span<VARIANT* const> args, VARIANT* result, std::index_sequence<I...>) {
    std::tuple<Holder<I, A>...> holders;
    std::tuple<std::remove_cv_t<A>...> values{};
    HRESULT hr = S_OK;
    // Stops at the first argument that does not convert.
    ((Succeeded(hr) ? (hr = std::get<I>(holders).From(args[I], std::get<I>(values))) : hr), ...);
    if (Failed(hr)) return hr;
    if constexpr (std::is_same_v<R, HRESULT>) {
      const HRESULT r = (object->*Fn)(std::get<I>(values)...);
      if (Failed(r)) return r;
      if (result && result->vt == VT_EMPTY) {
        result->vt = VT_I4;
        result->lVal = r;
      }
      return S_OK;
    } else {
      R r = (object->*Fn)(std::get<I>(values)...);
      VARIANT boxed;
      Result<R>::Box(r, &boxed);
      if (result) *result = boxed;
      else Drop(&boxed);
      return S_OK;
    }
  }

  // The vtable slot of a virtual member pointer (Itanium C++ ABI: the
  // pointer field holds 1 + the slot's byte offset).
  static std::ptrdiff_t Slot() {
    struct Raw {
      std::ptrdiff_t ptr;
      std::ptrdiff_t adj;
    } raw;
    static_assert(sizeof(Fn) == sizeof(Raw));
    auto fn = Fn;
    std::memcpy(&raw, &fn, sizeof raw);
    return (raw.ptr & 1) ? (raw.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)) : -1;
  }
};

}  // namespace dispatch_detail

template <auto Fn, uint64_t StringObjects = 0>
MemberInfo Member(DISPID id, std::string_view name, MemberKind kind = MemberKind::kMethod, std::string_view help = {}) {
  using T = dispatch_detail::Thunk<Fn, StringObjects>;
  return MemberInfo{id, name, kind, help, T::kParams, T::kResult, &T::Call, T::Slot()};
}

// Slots 0..6 are IUnknown's and IDispatch's; the table's members must
// follow in order with no gap. The first member out of place, or -1.
int FirstMemberOutOfVtableOrder(const InterfaceInfo& info);

HRESULT DispatchGetIDsOfNames(const InterfaceInfo& info, OLECHAR** names, UINT count, DISPID* ids);
HRESULT DispatchInvoke(const InterfaceInfo& info, void* object, DISPID id, WORD flags, DISPPARAMS* params,
                       VARIANT* result, UINT* arg_error);

}  // namespace vd::com
