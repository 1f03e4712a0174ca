/*
 * Converts and manages the memory of values passed through COM calls: GUID text, length-prefixed
 * strings, tagged variants and integer arrays. Strings and arrays come from the C heap and must be
 * freed by the matching function here. A variant's type tag alone decides what clearing it
 * releases, so a destination must hold a valid tag before it is cleared, copied to or converted
 * into. Numeric conversion goes through a double, and the destination is replaced only once the
 * new value is ready.
 */
#include "platform/com/com_types.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/com_interfaces.h"
#include "platform/com/com_limits.h"
#include "platform/decimal_text.h"
#include "platform/text_codec.h"

namespace vd::com {

// ---- GUID text

std::optional<GUID> GuidFromString(std::string_view text) {
  // Two braces, 32 digits and four dashes make 38 characters; with the length settled first, the
  // fixed positions below are in range.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  for (std::size_t i : {9u, 14u, 19u, 24u})
    if (text[i] != '-') return std::nullopt;
  std::uint8_t bytes[16];
  std::size_t n = 0;
  for (std::size_t i = 1; i + 1 < text.size();) {
    if (text[i] == '-') {
      ++i;
      continue;
    }
    int v = 0;
    for (int k = 0; k < 2; ++k, ++i) {
      const char c = text[i];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return std::nullopt;
      v = v * 16 + d;
    }
    bytes[n++] = static_cast<std::uint8_t>(v);
  }
  GUID g;
  // The text puts each number's high byte first, so shifts build it alike on any host: 3c eb 2b 5f
  // becomes 0x3CEB2B5F. Data4 is a byte array and keeps the text's order.
  g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
  g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(g.Data4.data(), bytes + 8, 8);
  return g;
}

std::string GuidToString(const GUID& g, bool lower_case) {
  char out[40];
  std::snprintf(out, sizeof out,
                lower_case ? "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}"
                           : "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                g.Data4[6], g.Data4[7]);
  return out;
}

// ---- BSTR

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxBstrChars) return nullptr;
  // Prefix, characters and terminator: length 4 takes 4 + 5 * 2 = 14 bytes, of which the prefix
  // counts only the 8 of the characters. Working in size_t keeps length + 1 from wrapping.
  const std::size_t bytes = sizeof(std::uint32_t) + (std::size_t{length} + 1) * sizeof(OLECHAR);
  auto* block = static_cast<unsigned char*>(std::malloc(bytes));
  if (!block) return nullptr;
  const std::uint32_t byte_length = length * static_cast<std::uint32_t>(sizeof(OLECHAR));
  std::memcpy(block, &byte_length, sizeof byte_length);
  auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(std::uint32_t));
  if (text) std::memcpy(chars, text, std::size_t{length} * sizeof(OLECHAR));
  else std::memset(chars, 0, std::size_t{length} * sizeof(OLECHAR));
  chars[length] = u'\0';
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR text) {
  // malloc returned the address of the prefix, four bytes before the characters, so that is what
  // free needs.
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t byte_length;
  std::memcpy(&byte_length, reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t), sizeof byte_length);
  return byte_length;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

BSTR BstrFromUtf16(std::u16string_view text) {
  // Checked before the size is narrowed to 32 bits, where 0x100000001 would pass as 1.
  if (text.size() > kMaxBstrChars) return nullptr;
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

BSTR BstrFromUtf8(std::string_view text) { return BstrFromUtf16(platform::Utf8ToUtf16(text)); }

// Borrows the BSTR's memory, so the view ends with the string. The prefix gives the length, which
// keeps embedded NULs.
std::u16string_view BstrView(BSTR text) { return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view(); }

std::string BstrToUtf8(BSTR text) { return platform::Utf16ToUtf8(BstrView(text)); }

// ---- VARIANT

void VariantInit(VARIANT* v) {
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  // The two pointers span the whole 16-byte union, so no member keeps stale bits. Nothing is freed
  // here.
  v->brecVal = {nullptr, nullptr};
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!(v->vt & VT_BYREF)) {
    if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
    else if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal) v->punkVal->Release();
    else if ((v->vt & VT_ARRAY) && v->parray) SafeArrayDestroy(v->parray);
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
  if (!dest || !source) return E_INVALIDARG;
  // Clearing dest first would free the very value about to be copied.
  if (dest == source) return S_OK;
  VariantClear(dest);
  if (source->vt == VT_BSTR) {
    dest->bstrVal = source->bstrVal ? SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal)) : nullptr;
    // The tag is set only after this check, so a failed copy leaves dest as a valid VT_EMPTY.
    if (source->bstrVal && !dest->bstrVal) return E_OUTOFMEMORY;
    dest->vt = VT_BSTR;
    return S_OK;
  }
  if ((source->vt & VT_ARRAY) && !(source->vt & VT_BYREF)) return DISP_E_BADVARTYPE;  // never copied here
  *dest = *source;
  // The assignment copied just the pointer; dest needs its own reference because VariantClear will
  // release one.
  if ((dest->vt == VT_DISPATCH || dest->vt == VT_UNKNOWN) && dest->punkVal) dest->punkVal->AddRef();
  return S_OK;
}

namespace {

// A scalar source as a double, for range-checked conversion.
std::optional<double> ScalarValue(const VARIANT& v) {
  // By-reference values carry the VT_BYREF bit in vt and so match no case. A true VT_BOOL reads as
  // -1.
  switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: case VT_INT: return v.lVal;
    case VT_R4: return v.fltVal;
    case VT_BOOL: return v.boolVal;
    case VT_UI2: return v.uiVal;
    case VT_UI4: return v.ulVal;
    case VT_EMPTY: return 0.0;
    case VT_BSTR: {
      const std::string text = BstrToUtf8(v.bstrVal);
      if (auto n = platform::ParseDecimal<std::int64_t>(text)) return static_cast<double>(*n);
      // "1.3" is a number for every client, whatever the process locale.
      return platform::ParseReal(text);
    }
    default: return std::nullopt;
  }
}

// The limits of the 16- and 32-bit types used here are exact in a double. A NaN fails both
// comparisons and so does not fit.
template <typename T>
bool Fits(double d) {
  return d >= static_cast<double>(std::numeric_limits<T>::min()) && d <= static_cast<double>(std::numeric_limits<T>::max());
}

}  // namespace

// Builds the result in a local and clears dest last, so dest may be the source, and a failed
// conversion between different types leaves it unchanged.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, VARTYPE type) {
  if (!dest || !source) return E_INVALIDARG;
  if (source->vt == type) return VariantCopy(dest, source);
  VARIANT out;
  if (type == VT_BSTR) {
    std::string text;
    switch (source->vt) {
      case VT_I2: text = std::to_string(source->iVal); break;
      case VT_I4: case VT_INT: text = std::to_string(source->lVal); break;
      case VT_UI2: text = std::to_string(source->uiVal); break;
      case VT_UI4: text = std::to_string(source->ulVal); break;
      case VT_BOOL: text = source->boolVal ? "True" : "False"; break;
      case VT_EMPTY: break;
      case VT_R4: text = platform::FormatGeneral(source->fltVal); break;
      default: return DISP_E_TYPEMISMATCH;
    }
    out.vt = VT_BSTR;
    out.bstrVal = BstrFromUtf8(text);
    VariantClear(dest);
    *dest = out;
    return S_OK;
  }
  const std::optional<double> value = ScalarValue(*source);
  if (!value) return DISP_E_TYPEMISMATCH;
  const double d = *value;
  // Integers round half away from zero, as automation coercion does.
  const double r = std::round(d);
  // The range test must precede the cast, since casting an out-of-range double to an integer is
  // undefined. For VT_I2, 32767.4 rounds to 32767 and fits, while 32767.5 rounds to 32768 and
  // overflows.
  switch (type) {
    case VT_I2: if (!Fits<SHORT>(r)) return DISP_E_OVERFLOW; out.iVal = static_cast<SHORT>(r); break;
    case VT_I4: case VT_INT: if (!Fits<LONG>(r)) return DISP_E_OVERFLOW; out.lVal = static_cast<LONG>(r); break;
    case VT_UI2: if (!Fits<USHORT>(r)) return DISP_E_OVERFLOW; out.uiVal = static_cast<USHORT>(r); break;
    case VT_UI4: if (!Fits<ULONG>(r)) return DISP_E_OVERFLOW; out.ulVal = static_cast<ULONG>(r); break;
    case VT_R4:
      if (std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      out.fltVal = static_cast<float>(d);
      break;
    // Tests the unrounded value, so 0.4 is true although it would round to 0.
    case VT_BOOL: out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: return DISP_E_TYPEMISMATCH;
  }
  out.vt = type;
  VariantClear(dest);
  *dest = out;
  return S_OK;
}

// ---- SAFEARRAY

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lower_bound, ULONG elements) {
  if (type != VT_I4 || elements > kMaxSafeArrayElements) return nullptr;
  auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!array) return nullptr;
  array->cDims = 1;
  array->cbElements = sizeof(LONG);
  array->rgsabound[0] = {elements, lower_bound};
  // At least one element is allocated, since calloc of zero bytes may return null and would look
  // like a failure below.
  array->pvData = std::calloc(elements ? elements : 1, sizeof(LONG));
  if (!array->pvData) {
    std::free(array);
    return nullptr;
  }
  return array;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  // The count is unsigned: going below zero would wrap and leave the array locked.
  if (!array || array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  // A locked array is kept whole, since a caller may still be using the data pointer it was
  // handed.
  if (array->cLocks) return MakeHresult(0x8002000Du);  // DISP_E_ARRAYISLOCKED
  std::free(array->pvData);
  std::free(array);
  return S_OK;
}

}  // namespace vd::com
