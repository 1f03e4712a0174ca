// What every type information of the COM layer shares (interfaces, classes
// and enumerations of a type library): reference counting, the module lock,
// and E_NOTIMPL or "no such element" for what a kind of type does not have.
#pragma once

#include "platform/com/com_object.h"
#include "platform/com/com_typeinfo.h"

namespace vd::com {

class TypeInfoBase : public SingleInterfaceObject<ITypeInfo> {
 public:
  TypeInfoBase() : SingleInterfaceObject(IID_ITypeInfo) { ModuleLockCount().fetch_add(1); }
  ~TypeInfoBase() override { ModuleLockCount().fetch_sub(1); }
  TypeInfoBase(const TypeInfoBase&) = delete;
  TypeInfoBase& operator=(const TypeInfoBase&) = delete;

  HRESULT GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
  HRESULT GetFuncDesc(UINT, FUNCDESC** desc) override { return Nothing(desc); }
  void ReleaseFuncDesc(FUNCDESC*) override {}
  HRESULT GetVarDesc(UINT, VARDESC** desc) override { return Nothing(desc); }
  void ReleaseVarDesc(VARDESC*) override {}
  HRESULT GetRefTypeOfImplType(UINT, HREFTYPE*) override { return E_NOTIMPL; }
  HRESULT GetImplTypeFlags(UINT, std::int32_t*) override { return E_NOTIMPL; }
  HRESULT GetRefTypeInfo(HREFTYPE, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(OLECHAR**, UINT, MEMBERID*) override { return E_NOTIMPL; }
  HRESULT Invoke(void*, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void**) override { return E_NOTIMPL; }
  HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }

 protected:
  template <typename T>
  static HRESULT Nothing(T** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  // The names and help a GetDocumentation call asks for.
  static HRESULT Document(std::string_view name, std::string_view help, BSTR* out_name, BSTR* doc,
                          ULONG* help_context, BSTR* help_file) {
    if (out_name) *out_name = BstrFromUtf8(name);
    if (doc) *doc = help.empty() ? nullptr : BstrFromUtf8(help);
    if (help_context) *help_context = 0;
    if (help_file) *help_file = nullptr;
    return S_OK;
  }
};

}  // namespace vd::com
