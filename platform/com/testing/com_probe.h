// A small dual interface with one member of every parameter and result kind
// the suite's classes use, for the COM layer's own tests.
#pragma once

#include "platform/com/com_object.h"

namespace vd::com::testing {

inline constexpr CLSID CLSID_Probe = Guid("{6A1F0C3E-2B7D-4E59-9C41-0D8E3F27A6B1}");
inline constexpr IID IID_IProbe = Guid("{6A1F0C3F-2B7D-4E59-9C41-0D8E3F27A6B1}");
inline constexpr GUID LIBID_Probe = Guid("{6A1F0C40-2B7D-4E59-9C41-0D8E3F27A6B1}");

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// It has virtual functions but no virtual destructor, which would add vtable entries, so that
// warning is silenced around it. CProbe::Interface lists these members by pointer, so a new one
// needs an entry there too.
struct IProbe : IDispatch {
  virtual LONG Add(LONG a, SHORT b) = 0;
  virtual BSTR Concat(BSTR a, BSTR b) = 0;
  virtual HRESULT get_Value(SHORT* value) = 0;
  virtual HRESULT put_Value(SHORT value) = 0;
  virtual HRESULT GetLastError(SHORT* value) = 0;
  virtual VARIANT_BOOL IsPositive(float f) = 0;
  virtual HRESULT get_Handle(VARIANT* value) = 0;
  virtual HRESULT put_Handle(VARIANT value) = 0;
  virtual HRESULT Fail() = 0;
  virtual USHORT Flip(VARIANT_BOOL b, ULONG u) = 0;
  virtual IDispatch* Self(IDispatch* other) = 0;
};
#pragma GCC diagnostic pop

class CProbe final : public DispatchObject<CProbe, IProbe> {
 public:
  static const InterfaceInfo& Interface();

  LONG Add(LONG a, SHORT b) override { return a + b; }
  BSTR Concat(BSTR a, BSTR b) override {
    std::u16string s(BstrView(a));
    s += BstrView(b);
    return BstrFromUtf16(s);
  }
  HRESULT get_Value(SHORT* value) override {
    if (!value) return E_POINTER;
    *value = value_;
    return S_OK;
  }
  HRESULT put_Value(SHORT value) override {
    // A refusal leaves value_ alone and shows in two places: S_FALSE, which SUCCEEDED() counts as
    // success, and -1 from GetLastError. A later accepted value does not reset that -1.
    if (value < 0) {
      last_error_ = -1;
      return S_FALSE;
    }
    value_ = value;
    return S_OK;
  }
  HRESULT GetLastError(SHORT* value) override {
    if (!value) return E_POINTER;
    *value = last_error_;
    return S_OK;
  }
  VARIANT_BOOL IsPositive(float f) override { return VARIANT_BOOL(f > 0 ? 1 : 0); }
  HRESULT get_Handle(VARIANT* value) override {
    // A null pointer and a handle that is not set share one answer, S_FALSE, and nothing is
    // written, so callers must test for S_OK before reading the result.
    if (!value || !handle_) return S_FALSE;
    value->vt = VT_BYREF;
    value->byref = handle_;
    return S_OK;
  }
  HRESULT put_Handle(VARIANT value) override {
    if (value.vt != VT_BYREF) return S_FALSE;
    // Keeps the bare pointer, neither copying nor freeing what it points to. A null byref is
    // accepted too, and makes get_Handle answer S_FALSE.
    handle_ = value.byref;
    return S_OK;
  }
  HRESULT Fail() override { return S_FALSE; }
  // Low half of u when b is nonzero, else the high half: 0x12345678 gives 0x5678 or 0x1234.
  USHORT Flip(VARIANT_BOOL b, ULONG u) override { return static_cast<USHORT>(b ? u & 0xFFFF : u >> 16); }
  IDispatch* Self(IDispatch* other) override {
    IDispatch* out = other ? other : static_cast<IDispatch*>(this);
    // The caller owns the returned reference, whichever object it is, so the count goes up first.
    out->AddRef();
    return out;
  }

 private:
  SHORT value_ = 7;
  SHORT last_error_ = 0;
  void* handle_ = nullptr;
};

inline const InterfaceInfo& CProbe::Interface() {
  using K = MemberKind;
  // A property's getter and setter share one number, 3 for Value and 6 for Handle, and differ by
  // kind.
  static const MemberInfo members[] = {
      Member<&IProbe::Add>(1, "Add"),
      Member<&IProbe::Concat>(2, "Concat"),
      Member<&IProbe::get_Value>(3, "Value", K::kPropertyGet),
      Member<&IProbe::put_Value>(3, "Value", K::kPropertyPut),
      Member<&IProbe::GetLastError>(4, "GetLastError"),
      Member<&IProbe::IsPositive>(5, "IsPositive"),
      Member<&IProbe::get_Handle>(6, "Handle", K::kPropertyGet),
      Member<&IProbe::put_Handle>(6, "Handle", K::kPropertyPut),
      Member<&IProbe::Fail>(7, "Fail"),
      Member<&IProbe::Flip>(8, "Flip"),
      Member<&IProbe::Self>(9, "Self"),
  };
  static const InterfaceInfo info{"IProbe", IID_IProbe, "Probe interface", members};
  return info;
}

}  // namespace vd::com::testing
