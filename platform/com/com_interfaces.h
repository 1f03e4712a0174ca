// The system interfaces every class answers: IUnknown, IDispatch,
// ISupportErrorInfo and IClassFactory, as abstract classes in vtable order.
// No virtual destructor: the vtable holds exactly the interface's slots.
#pragma once

#include <utility>

#include "platform/com/com_types.h"

namespace vd::com {

struct ITypeInfo;

inline constexpr IID IID_IUnknown = Guid("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IDispatch = Guid("{00020400-0000-0000-C000-000000000046}");
inline constexpr IID IID_ISupportErrorInfo = Guid("{DF0B3D60-548F-101B-8E65-08002B2BD119}");
inline constexpr IID IID_IClassFactory = Guid("{00000001-0000-0000-C000-000000000046}");
inline constexpr IID IID_IRunnableObject = Guid("{00000126-0000-0000-C000-000000000046}");
inline constexpr IID IID_NULL{};

// Interfaces carry no destructor slot; the warning about a non-virtual
// destructor does not apply to them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, OLECHAR** names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* arg_error) = 0;
};

struct ISupportErrorInfo : IUnknown {
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(std::int32_t lock) = 0;  // BOOL
};

// An object that must be started before it serves (a server's running state).
struct IRunnableObject : IUnknown {
  virtual HRESULT GetRunningClass(CLSID* clsid) = 0;
  virtual HRESULT Run(void* bindContext) = 0;
  virtual std::int32_t IsRunning() = 0;  // BOOL
  virtual HRESULT LockRunning(std::int32_t lock, std::int32_t lastUnlockCloses) = 0;
  virtual HRESULT SetContainedObject(std::int32_t contained) = 0;
};

#pragma GCC diagnostic pop

// The exports of an in-process server module.
extern "C" {
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
}

// Holds one reference to an interface.
template <typename I>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes over a reference the caller owns.
  static ComPtr Adopt(I* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  ComPtr(const ComPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() {
    if (p_) p_->Release();
  }
  I* get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  I** receive() {
    *this = nullptr;
    return &p_;
  }
  void** receive_void() { return reinterpret_cast<void**>(receive()); }
  I* detach() {
    I* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  I* p_ = nullptr;
};

}  // namespace vd::com
