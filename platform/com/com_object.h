// The shape every class of a server module shares: one dual interface with
// IDispatch served from its table, ISupportErrorInfo, interlocked reference
// counting, aggregation (an outer object gets the inner, non-delegating
// unknown), and one module lock per live object.
//
//   class CPoint final : public vd::com::DispatchObject<CPoint, IPoint> {
//    public:
//     static const vd::com::InterfaceInfo& Interface();
//     ...the interface's methods...
//   };
#pragma once

#include <atomic>
#include <memory>
#include <new>

#include "platform/com/com_dispatch.h"
#include "platform/com/com_interfaces.h"
#include "platform/com/com_typeinfo.h"

namespace vd::com {

// Live objects plus LockServer(TRUE) calls of this module.
std::atomic<std::int32_t>& ModuleLockCount();

// Whether an interface pointer is that of a live object of this module
// (checked without touching what it points at).
bool IsLiveObject(const void* pointer);
void NoteLiveObject(const void* pointer, bool live);

// The IUnknown of a small object that serves one interface besides
// IUnknown and is freed at its last Release.
template <typename Interface>
class SingleInterfaceObject : public Interface {
 public:
  explicit SingleInterfaceObject(const IID& iid) : iid_(iid) {}
  virtual ~SingleInterfaceObject() = default;
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid != IID_IUnknown && iid != iid_) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1) + 1; }
  ULONG Release() override {
    const ULONG left = refs_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  const IID& iid_;
  std::atomic<ULONG> refs_{0};
};

template <typename Impl, typename Interface>
class DispatchObject : public Interface, public ISupportErrorInfo {
 public:
  static HRESULT Create(IUnknown* outer, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An aggregating outer object must ask for the inner unknown.
    if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    std::unique_ptr<Impl> object(new (std::nothrow) Impl());
    if (!object) return E_OUTOFMEMORY;
    DispatchObject& base = *object;
    base.outer_ = outer ? outer : &base.inner_;
    const HRESULT hr = base.inner_.QueryInterface(iid, out);
    if (Failed(hr)) return hr;
    object.release();  // owned by its references now
    return hr;
  }

  HRESULT QueryInterface(REFIID iid, void** out) override { return outer_->QueryInterface(iid, out); }
  ULONG AddRef() override { return outer_->AddRef(); }
  ULONG Release() override { return outer_->Release(); }

  // One type information: the interface's, made from its table.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return CreateDispatchTypeInfo(Impl::Interface(), info);
  }
  HRESULT GetIDsOfNames(REFIID, OLECHAR** names, UINT count, LCID, DISPID* ids) override {
    return DispatchGetIDsOfNames(Impl::Interface(), names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT* arg_error) override {
    return DispatchInvoke(Impl::Interface(), static_cast<Interface*>(this), id, flags, params, result, arg_error);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
    return iid == Impl::Interface().iid ? S_OK : S_FALSE;
  }

 protected:
  DispatchObject() {
    ModuleLockCount().fetch_add(1);
    NoteLiveObject(static_cast<Interface*>(this), true);
  }
  ~DispatchObject() {
    NoteLiveObject(static_cast<Interface*>(this), false);
    ModuleLockCount().fetch_sub(1);
  }

 private:
  // The object's own unknown: the real reference count and interface table.
  struct Inner final : IUnknown {
    explicit Inner(DispatchObject* self) : self_(self) {}
    HRESULT QueryInterface(REFIID iid, void** out) override {
      if (!out) return E_POINTER;
      if (iid == IID_IUnknown) *out = static_cast<IUnknown*>(this);
      else if (iid == IID_IDispatch || iid == Impl::Interface().iid) *out = static_cast<Interface*>(self_);
      else if (iid == IID_ISupportErrorInfo) *out = static_cast<ISupportErrorInfo*>(self_);
      else {
        *out = nullptr;
        return E_NOINTERFACE;
      }
      static_cast<IUnknown*>(*out)->AddRef();
      return S_OK;
    }
    ULONG AddRef() override { return refs_.fetch_add(1) + 1; }
    ULONG Release() override {
      const ULONG left = refs_.fetch_sub(1) - 1;
      if (left == 0) delete static_cast<Impl*>(self_);
      return left;
    }
    DispatchObject* self_;
    std::atomic<ULONG> refs_{0};
  };

  Inner inner_{this};
  IUnknown* outer_ = &inner_;
};

}  // namespace vd::com
