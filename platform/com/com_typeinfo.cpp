/*
 * Answers ITypeInfo calls for a dispatch interface straight from its InterfaceInfo table.
 * GetFuncDesc reaches members by their index in the table, while GetNames and GetDocumentation
 * search by DISPID; name lookup and Invoke are passed on to the shared dispatch functions with the
 * same table. Descriptions are allocated on request and must come back through the matching
 * Release method, which knows what hangs below them. The table is held by reference and has to
 * outlive the object.
 */
#include "platform/com/com_typeinfo.h"

#include <new>

#include "platform/com/com_typeinfo_base.h"
#include "platform/com/com_typelib.h"

namespace vd::com {
namespace {

// A pointer type in a description.
constexpr VARTYPE VT_PTR = 26;

// A table's parameter type as a description: pointer parameters become a
// pointer to the pointed type.
TYPEDESC Describe(VARTYPE vt) {
  // Zeroed first, so the union holds a null pointer for a type that points to nothing. Example:
  // VT_BYREF | VT_I4 gives VT_PTR with a separately allocated VT_I4 below it, and plain VT_I4
  // gives just VT_I4.
  TYPEDESC d{};
  if (vt & VT_BYREF) {
    d.vt = VT_PTR;
    d.lptdesc = new TYPEDESC{};
    d.lptdesc->vt = static_cast<VARTYPE>(vt & ~VT_BYREF);
  } else {
    d.vt = vt;
  }
  return d;
}

void Forget(TYPEDESC& d) {
  // The tag is tested first because the union holds an owned pointer only for VT_PTR.
  if (d.vt == VT_PTR) delete d.lptdesc;
}

INVOKEKIND InvokeKindOf(MemberKind kind) {
  switch (kind) {
    case MemberKind::kPropertyGet: return INVOKE_PROPERTYGET;
    case MemberKind::kPropertyPut: return INVOKE_PROPERTYPUT;
    default: return INVOKE_FUNC;
  }
}

class DispatchTypeInfo final : public TypeInfoBase {
 public:
  explicit DispatchTypeInfo(const InterfaceInfo& info) : info_(info) {}

  HRESULT GetTypeAttr(TYPEATTR** out) override {
    if (!out) return E_POINTER;
    auto* attr = new (std::nothrow) TYPEATTR{};
    if (!attr) return E_OUTOFMEMORY;
    attr->guid = info_.iid;
    attr->memidConstructor = MEMBERID_NIL;
    attr->memidDestructor = MEMBERID_NIL;
    attr->typekind = TKIND_DISPATCH;
    // The OLE record has 16 bits for this count, hence the cast.
    attr->cFuncs = static_cast<WORD>(info_.members.size());
    attr->cImplTypes = 1;  // IDispatch
    // Seven slots come before the interface's own members: three of IUnknown and four of
    // IDispatch. With 3 members and 8-byte pointers the table is (7 + 3) * 8 = 80 bytes.
    attr->cbSizeVft = static_cast<WORD>((7 + info_.members.size()) * sizeof(void*));
    attr->cbAlignment = alignof(void*);
    attr->wTypeFlags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;
    // An interface that belongs to no library keeps the zeros from the allocation for locale and
    // version.
    if (info_.library) {
      const TypeLibInfo& lib = info_.library();
      attr->lcid = lib.lcid;
      attr->wMajorVerNum = lib.majorVersion;
      attr->wMinorVerNum = lib.minorVersion;
    }
    *out = attr;
    return S_OK;
  }
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

  HRESULT GetFuncDesc(UINT index, FUNCDESC** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index >= info_.members.size()) return TYPE_E_ELEMENTNOTFOUND;
    const MemberInfo& m = info_.members[index];
    // A view of the table's parameter list; shortening it below leaves the table as it is.
    auto params = m.params;
    auto* desc = new (std::nothrow) FUNCDESC{};
    if (!desc) return E_OUTOFMEMORY;
    desc->memid = m.id;
    desc->funckind = FUNC_DISPATCH;
    desc->invkind = InvokeKindOf(m.kind);
    desc->callconv = CC_STDCALL;
    // Slot number to byte offset: slot 7, the first after IDispatch, is at 56 with 8-byte
    // pointers.
    desc->oVft = static_cast<SHORT>(m.vtableSlot * static_cast<std::ptrdiff_t>(sizeof(void*)));
    // A property get's pointer parameter is its result.
    if (m.kind == MemberKind::kPropertyGet && !params.empty() && (params.back() & VT_BYREF)) {
      // The pointer is taken off because the description names the value the caller receives. A
      // get whose only parameter is VT_BYREF | VT_BSTR is described as returning VT_BSTR with no
      // parameters.
      desc->elemdescFunc.tdesc = Describe(static_cast<VARTYPE>(params.back() & ~VT_BYREF));
      desc->elemdescFunc.paramdesc.wParamFlags = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
      params = params.first(params.size() - 1);
    } else {
      desc->elemdescFunc.tdesc = Describe(m.result);
    }
    desc->cParams = static_cast<SHORT>(params.size());
    if (!params.empty()) {
      desc->lprgelemdescParam = new (std::nothrow) ELEMDESC[params.size()]{};
      if (!desc->lprgelemdescParam) {
        // cParams is already set here while the array is null; the loop in ReleaseFuncDesc tests
        // the array too, so it reads no elements.
        ReleaseFuncDesc(desc);
        return E_OUTOFMEMORY;
      }
      for (std::size_t i = 0; i < params.size(); ++i) {
        desc->lprgelemdescParam[i].tdesc = Describe(params[i]);
        if (m.kind == MemberKind::kPropertyPut) desc->lprgelemdescParam[i].paramdesc.wParamFlags = PARAMFLAG_FIN;
      }
    }
    *out = desc;
    return S_OK;
  }
  void ReleaseFuncDesc(FUNCDESC* desc) override {
    if (!desc) return;
    // Each parameter may own a pointed-to type, so these go before the array that holds them.
    for (SHORT i = 0; desc->lprgelemdescParam && i < desc->cParams; ++i) Forget(desc->lprgelemdescParam[i].tdesc);
    delete[] desc->lprgelemdescParam;
    Forget(desc->elemdescFunc.tdesc);
    delete desc;
  }

  // The member's name, then the names of the parameters a caller names: a
  // property get's result and a property put's value are not among them.
  HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override {
    if (!names || !count) return E_POINTER;
    *count = 0;
    const MemberInfo* m = Find(id);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    std::vector<std::string_view> all = ParamNames(*m);
    const bool getResult = m->kind == MemberKind::kPropertyGet && !m->params.empty() && (m->params.back() & VT_BYREF);
    // Only the last name is dropped, so an indexed property keeps its index names: a put with the
    // names "Index Value" reports the member and Index.
    if ((getResult || m->kind == MemberKind::kPropertyPut) && !all.empty()) all.pop_back();
    all.insert(all.begin(), m->name);
    for (const std::string_view name : all) {
      // Names beyond the caller's room are left out without an error; count tells how many were
      // written, and with max 0 that is none.
      if (*count == max) break;
      names[(*count)++] = BstrFromUtf8(name);
    }
    return S_OK;
  }

  HRESULT GetIDsOfNames(OLECHAR** names, UINT count, MEMBERID* ids) override {
    return DispatchGetIDsOfNames(info_, names, count, ids);
  }

  HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT* arg_error) override {
    if (!instance) return E_INVALIDARG;
    // The exception record is not filled in; a failure shows in the HRESULT and, for a bad
    // argument, through arg_error.
    return DispatchInvoke(info_, instance, id, flags, params, result, arg_error);
  }

  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, ULONG* help_context, BSTR* help_file) override {
    // MEMBERID_NIL asks about the interface itself and not about one of its members.
    if (id == MEMBERID_NIL) return Document(info_.name, info_.help, name, doc, help_context, help_file);
    const MemberInfo* m = Find(id);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    return Document(m->name, m->help, name, doc, help_context, help_file);
  }

  HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override {
    if (!lib) return E_POINTER;
    *lib = nullptr;
    if (!info_.library) return E_NOTIMPL;
    // The library is searched for this very table by address, so a library that does not list it
    // counts as having no place for it.
    const int at = TypeLibIndexOf(info_.library(), info_);
    if (at < 0) return E_NOTIMPL;
    const HRESULT hr = CreateTypeLib(info_.library(), lib);
    if (Succeeded(hr) && index) *index = static_cast<UINT>(at);
    return hr;
  }

 private:
  // When two members share an id, the first in the table answers; GetFuncDesc still reaches both
  // by index.
  const MemberInfo* Find(MEMBERID id) const {
    for (const MemberInfo& m : info_.members)
      if (m.id == id) return &m;
    return nullptr;
  }

  const InterfaceInfo& info_;
};

}  // namespace

std::vector<std::string_view> ParamNames(const MemberInfo& member) {
  std::vector<std::string_view> names;
  std::string_view rest = member.paramNames;
  while (!rest.empty()) {
    // Names are separated by blanks, and a blank at position 0 is an empty piece that is skipped,
    // so "a  b" still gives a and b. The views point into the table's text.
    const std::size_t blank = rest.find(' ');
    if (blank != 0) names.push_back(rest.substr(0, blank));
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  return names;
}

HRESULT CreateDispatchTypeInfo(const InterfaceInfo& info, ITypeInfo** out) {
  if (!out) return E_POINTER;
  auto* made = new (std::nothrow) DispatchTypeInfo(info);
  *out = made;
  if (!made) return E_OUTOFMEMORY;
  // The caller's reference; the caller's Release is what ends the object.
  made->AddRef();
  return S_OK;
}

}  // namespace vd::com
