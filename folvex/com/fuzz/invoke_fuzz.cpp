// Fuzz target: any bytes as a series of Invoke calls on Folvex objects that
// hold no open document (a document, a page, an encryption, a form, a field
// and a rectangle): member, call kind and arguments of every VARIANT type the
// layer knows, hand-over values with addresses of no live record included.
// By-reference arguments point at the target's own storage: a caller's
// out-pointers are the caller's to get right. Nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "folvex/com/cpdf_doc.h"
#include "folvex/com/cpdf_encryption.h"
#include "folvex/com/cpdf_form.h"
#include "folvex/com/cpdf_geometry.h"
#include "folvex/com/cpdf_page.h"

namespace {

using namespace vd::com;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  int32_t Next32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Next();
    return static_cast<int32_t>(v);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

template <typename C>
ComPtr<IDispatch> Make() {
  ComPtr<IDispatch> object;
  C::Create(nullptr, IID_IDispatch, object.receive_void());
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const ComPtr<IDispatch> objects[] = {
      Make<folvex::com::CPDFDoc>(),      Make<folvex::com::CPDFPage>(),     Make<folvex::com::CPDFEncryption>(),
      Make<folvex::com::CPDFAcroForm>(), Make<folvex::com::CPDFAcroField>(), Make<folvex::com::CPDFRect>(),
  };
  // Storage the by-reference arguments point at.
  SHORT shortOut = 0;
  LONG longOut = 0;
  float floatOut = 0;
  BSTR bstrOut = nullptr;
  VARIANT variantOut;
  int notARecord = 0;
  for (int calls = 0; calls < 16 && !in.empty(); ++calls) {
    IDispatch* object = objects[in.Next() % std::size(objects)].get();
    const DISPID id = static_cast<DISPID>(in.Next() % 32);
    const WORD flags = static_cast<WORD>(1 + in.Next() % 4);
    const unsigned count = in.Next() % 9;
    std::vector<VARIANT> args(count);
    std::vector<BSTR> owned;
    for (VARIANT& a : args) {
      switch (in.Next() % 12) {
        case 0: a.vt = VT_EMPTY; break;
        case 1: a.vt = VT_I2; a.iVal = static_cast<SHORT>(in.Next32()); break;
        case 2: a.vt = VT_I4; a.lVal = in.Next32(); break;
        case 3: {
          a.vt = VT_R4;
          const int32_t bits = in.Next32();
          std::memcpy(&a.fltVal, &bits, sizeof bits);
          break;
        }
        case 4: a.vt = VT_BOOL; a.boolVal = static_cast<VARIANT_BOOL>(in.Next32()); break;
        case 5: {
          const unsigned n = in.Next() % 8;
          std::u16string text;
          for (unsigned i = 0; i < n; ++i) text += static_cast<char16_t>(in.Next() | (in.Next() << 8));
          a.vt = VT_BSTR;
          a.bstrVal = BstrFromUtf16(text);
          owned.push_back(a.bstrVal);
          break;
        }
        case 6: a.vt = VT_BYREF; a.byref = (in.Next() & 1) ? static_cast<void*>(&notARecord) : nullptr; break;
        case 7: a.vt = VT_BYREF | VT_I2; a.byref = &shortOut; break;
        case 8: a.vt = VT_BYREF | VT_BSTR; a.byref = &bstrOut; break;
        case 9: a.vt = VT_BYREF | VT_VARIANT; a.byref = &variantOut; break;
        case 10: a.vt = VT_DISPATCH; a.pdispVal = objects[in.Next() % std::size(objects)].get(); break;
        default: a.vt = static_cast<VARTYPE>(in.Next() | (in.Next() << 8)); a.byref = nullptr; break;
      }
    }
    (void)longOut;
    (void)floatOut;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.data(), (flags & DISPATCH_PROPERTYPUT) ? &named : nullptr, count,
                      (flags & DISPATCH_PROPERTYPUT) && count ? 1u : 0u};
    VARIANT result;
    object->Invoke(id, IID_NULL, 0, flags, &params, &result, nullptr, nullptr);
    VariantClear(&result);
    SysFreeString(bstrOut);
    bstrOut = nullptr;
    VariantClear(&variantOut);
    for (BSTR b : owned) SysFreeString(b);
  }
  return 0;
}
