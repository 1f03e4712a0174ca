// The binary types of the COM layer: fixed-width integers (never `long`,
// which is 64 bits here), 16-byte GUIDs, BSTRs with their 4-byte byte-length
// prefix, and the VARIANT subset the suite's classes use, in the 24-byte
// layout 64-bit clients expect.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vd::com {

// HRESULT and VARIANT_BOOL are their own types (same size and passing as
// int32_t / int16_t) so that a dispatch table can tell an HRESULT result from
// a LONG one and a VARIANT_BOOL argument from a SHORT one.
enum HRESULT : std::int32_t {};
enum VARIANT_BOOL : std::int16_t {};
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using UINT = std::uint32_t;
using WORD = std::uint16_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using VARTYPE = std::uint16_t;

constexpr HRESULT MakeHresult(std::uint32_t bits) { return static_cast<HRESULT>(static_cast<std::int32_t>(bits)); }
constexpr bool Failed(HRESULT hr) { return static_cast<std::int32_t>(hr) < 0; }
constexpr bool Succeeded(HRESULT hr) { return !Failed(hr); }

inline constexpr HRESULT S_OK = MakeHresult(0);
inline constexpr HRESULT S_FALSE = MakeHresult(1);
inline constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHresult(0x80004003u);
inline constexpr HRESULT E_FAIL = MakeHresult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154u);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9u);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHresult(0x80040201u);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHresult(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHresult(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHresult(0x80020006u);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHresult(0x80020007u);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008u);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHresult(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHresult(0x8002000Fu);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHresult(0x8002802Bu);

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::array<std::uint8_t, 8> Data4{};
  friend bool operator==(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces required, either case).
std::optional<GUID> GuidFromString(std::string_view text);
// Braced, upper or lower case.
std::string GuidToString(const GUID& guid, bool lower_case = false);
// For constants in headers: the braced text, checked at compile time.
consteval GUID Guid(const char (&text)[39]) {
  const auto hex = [&](int at, int digits) {
    std::uint32_t value = 0;
    for (int i = 0; i < digits; ++i) {
      const char c = text[at + i];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) throw "not a GUID";
      value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
  };
  GUID g;
  g.Data1 = hex(1, 8);
  g.Data2 = static_cast<std::uint16_t>(hex(10, 4));
  g.Data3 = static_cast<std::uint16_t>(hex(15, 4));
  g.Data4[0] = static_cast<std::uint8_t>(hex(20, 2));
  g.Data4[1] = static_cast<std::uint8_t>(hex(22, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<std::uint8_t>(hex(25 + 2 * i, 2));
  return g;
}

// ---- BSTR: a 4-byte byte length, the characters, a 2-byte NUL; the pointer
// points at the first character. A null BSTR is the empty string.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
BSTR BstrFromUtf16(std::u16string_view text);
BSTR BstrFromUtf8(std::string_view text);
std::u16string_view BstrView(BSTR text);
std::string BstrToUtf8(BSTR text);

// ---- VARIANT
enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_INT = 22,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
};

inline constexpr VARIANT_BOOL VARIANT_TRUE = static_cast<VARIANT_BOOL>(-1);
inline constexpr VARIANT_BOOL VARIANT_FALSE = static_cast<VARIANT_BOOL>(0);

struct IDispatch;
struct IUnknown;
struct SAFEARRAY;
struct VARIANT;

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  WORD wReserved1 = 0, wReserved2 = 0, wReserved3 = 0;
  union {
    LONG lVal;
    SHORT iVal;
    float fltVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    USHORT uiVal;
    ULONG ulVal;
    SAFEARRAY* parray;
    SHORT* piVal;
    LONG* plVal;
    BSTR* pbstrVal;
    VARIANT* pvarVal;
    void* byref;
    struct {
      void* pvRecord;
      void* pRecInfo;
    } brecVal;
  };
  VARIANT() : brecVal{nullptr, nullptr} {}
};
static_assert(sizeof(VARIANT) == 24 && offsetof(VARIANT, lVal) == 8);

void VariantInit(VARIANT* v);
// Frees what the value owns (BSTR, interface reference, array) and leaves
// VT_EMPTY. By-reference values own nothing.
HRESULT VariantClear(VARIANT* v);
// dest is cleared first; a BSTR is duplicated, an interface AddRef'ed.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// The scalar coercions Invoke needs (I2, I4, R4, BOOL, UI2, UI4, BSTR of a
// number and back); DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW otherwise.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, VARTYPE type);

// Owns a VARIANT for the caller: cleared on destruction.
struct ScopedVariant : VARIANT {
  ScopedVariant() = default;
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  ~ScopedVariant() { VariantClear(this); }
};

// Owns a BSTR.
class ScopedBstr {
 public:
  ScopedBstr() = default;
  explicit ScopedBstr(BSTR text) : text_(text) {}
  explicit ScopedBstr(std::u16string_view text) : text_(BstrFromUtf16(text)) {}
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  ~ScopedBstr() { SysFreeString(text_); }
  BSTR get() const { return text_; }
  BSTR* receive() {
    SysFreeString(text_);
    text_ = nullptr;
    return &text_;
  }

 private:
  BSTR text_ = nullptr;
};

// ---- SAFEARRAY: one dimension of 4-byte integers is all the classes hand out.
struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lower_bound, ULONG elements);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayDestroy(SAFEARRAY* array);

// ---- Invoke's argument block.
struct DISPPARAMS {
  VARIANT* rgvarg = nullptr;  // last argument first
  DISPID* rgdispidNamedArgs = nullptr;
  UINT cArgs = 0;
  UINT cNamedArgs = 0;
};
struct EXCEPINFO;  // never filled: failures go through results and last errors

inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_UNKNOWN = -1;

}  // namespace vd::com
