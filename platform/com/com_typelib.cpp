/*
 * Presents a static library description as ITypeLib and gives out type information for its
 * interfaces, classes and enumerations. All three share one numbering: interfaces first, then
 * classes, then enumerations, and an interface's place also serves as the HREFTYPE by which a
 * class refers to it. The objects hold references to the descriptions, which must outlive them,
 * and each counts in ModuleLockCount while it lives. LoadRegTypeLib reads no library file: it
 * finds a registered class from the library's module, creates an object, and goes from its type
 * information to the containing library.
 */
#include "platform/com/com_typelib.h"

#include <new>
#include <string>

#include "platform/com/com_runtime.h"
#include "platform/com/com_typeinfo_base.h"
#include "platform/text_codec.h"

namespace vd::com {
namespace {

// One reference for the caller, or E_OUTOFMEMORY.
template <typename Made, typename Interface>
HRESULT Hand(Made* made, Interface** out) {
  *out = made;
  // The caller's pointer has already been set, so after a failed allocation it is null.
  if (!made) return E_OUTOFMEMORY;
  made->AddRef();
  return S_OK;
}

// What the type information of a class and of an enumeration share: the
// library they stand in, and their place there.
class LibraryTypeInfo : public TypeInfoBase {
 public:
  // The index is the place in the whole library and not among types of the same kind: with 3
  // interfaces the first class has index 3.
  LibraryTypeInfo(const TypeLibInfo& lib, UINT index) : lib_(lib), index_(index) {}

  HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override {
    if (!lib) return E_POINTER;
    // Every call makes another ITypeLib object over the same description, so a caller cannot
    // compare library pointers to tell whether two types belong together.
    const HRESULT hr = CreateTypeLib(lib_, lib);
    if (Succeeded(hr) && index) *index = index_;
    return hr;
  }
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

 protected:
  // The record GetTypeAttr gives, with what every kind fills the same way.
  TYPEATTR* NewAttr(const GUID& guid, TYPEKIND kind) const {
    // Zeroed, so each kind sets only the counts, sizes and flags that apply to it.
    auto* attr = new (std::nothrow) TYPEATTR{};
    if (!attr) return nullptr;
    attr->guid = guid;
    attr->lcid = lib_.lcid;
    attr->memidConstructor = MEMBERID_NIL;
    attr->memidDestructor = MEMBERID_NIL;
    attr->typekind = kind;
    attr->cbAlignment = alignof(void*);
    attr->wMajorVerNum = lib_.majorVersion;
    attr->wMinorVerNum = lib_.minorVersion;
    return attr;
  }

  // A reference and not a copy; TypeLibIndexOf also depends on the interface tables keeping their
  // addresses.
  const TypeLibInfo& lib_;
  const UINT index_;
};

// A creatable class: one implemented interface, its default.
class CoClassTypeInfo final : public LibraryTypeInfo {
 public:
  CoClassTypeInfo(const TypeLibInfo& lib, UINT index, const CoClassInfo& info)
      : LibraryTypeInfo(lib, index), info_(info) {}

  HRESULT GetTypeAttr(TYPEATTR** out) override {
    if (!out) return E_POINTER;
    *out = NewAttr(info_.clsid, TKIND_COCLASS);
    if (!*out) return E_OUTOFMEMORY;
    (*out)->cImplTypes = 1;
    (*out)->wTypeFlags = TYPEFLAG_FCANCREATE;
    return S_OK;
  }
  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override {
    if (!ref) return E_POINTER;
    // The reference is the default interface's place in the library, so a class whose interface
    // the library does not list reports no implemented type.
    const int at = TypeLibIndexOf(lib_, info_.defaultInterface());
    if (index != 0 || at < 0) return TYPE_E_ELEMENTNOTFOUND;
    *ref = static_cast<HREFTYPE>(at);
    return S_OK;
  }
  HRESULT GetImplTypeFlags(UINT index, std::int32_t* flags) override {
    if (!flags) return E_POINTER;
    if (index != 0) return TYPE_E_ELEMENTNOTFOUND;
    *flags = IMPLTYPEFLAG_FDEFAULT;
    return S_OK;
  }
  HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    HREFTYPE own = 0;
    // Only the reference that GetRefTypeOfImplType gives out is accepted. If the default interface
    // stands at place 2, ref 2 leads to it and any other value is refused.
    if (Failed(GetRefTypeOfImplType(0, &own)) || ref != own) return TYPE_E_ELEMENTNOTFOUND;
    return CreateDispatchTypeInfo(info_.defaultInterface(), info);
  }
  HRESULT GetNames(MEMBERID, BSTR* names, UINT, UINT* count) override {
    if (!names || !count) return E_POINTER;
    *count = 0;
    return TYPE_E_ELEMENTNOTFOUND;  // a class has no members of its own
  }
  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, ULONG* help_context, BSTR* help_file) override {
    if (id != MEMBERID_NIL) return TYPE_E_ELEMENTNOTFOUND;
    return Document(info_.name, info_.help, name, doc, help_context, help_file);
  }

 private:
  const CoClassInfo& info_;
};

// An enumeration: one 32-bit constant per member, its MEMBERID the
// member's place.
class EnumTypeInfo final : public LibraryTypeInfo {
 public:
  EnumTypeInfo(const TypeLibInfo& lib, UINT index, const EnumInfo& info) : LibraryTypeInfo(lib, index), info_(info) {}

  HRESULT GetTypeAttr(TYPEATTR** out) override {
    if (!out) return E_POINTER;
    *out = NewAttr(GUID{}, TKIND_ENUM);
    if (!*out) return E_OUTOFMEMORY;
    (*out)->cVars = static_cast<WORD>(info_.members.size());
    (*out)->cbSizeInstance = sizeof(LONG);
    return S_OK;
  }
  HRESULT GetVarDesc(UINT index, VARDESC** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index >= info_.members.size()) return TYPE_E_ELEMENTNOTFOUND;
    auto* desc = new (std::nothrow) VARDESC{};
    auto* value = new (std::nothrow) VARIANT{};
    // Both allocations are tested together; deleting a null pointer does nothing, so whichever one
    // succeeded is freed.
    if (!desc || !value) {
      delete desc;
      delete value;
      return E_OUTOFMEMORY;
    }
    value->vt = VT_I4;
    value->lVal = info_.members[index].value;
    // The member's place is its id, not its value: a constant 16 that stands second has id 1 and
    // lVal 16.
    desc->memid = static_cast<MEMBERID>(index);
    desc->lpvarValue = value;
    desc->elemdescVar.tdesc.vt = VT_I4;
    desc->varkind = VAR_CONST;
    *out = desc;
    return S_OK;
  }
  void ReleaseVarDesc(VARDESC* desc) override {
    if (!desc) return;
    // The value is a separate allocation made by GetVarDesc, so it has to go before the record
    // that points to it.
    delete desc->lpvarValue;
    delete desc;
  }
  HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override {
    if (!names || !count) return E_POINTER;
    *count = 0;
    const EnumMember* m = Find(id);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    // No room for a name is not an error: count stays 0 and the array is not touched.
    if (max == 0) return S_OK;
    names[0] = BstrFromUtf8(m->name);
    *count = 1;
    return S_OK;
  }
  HRESULT GetIDsOfNames(OLECHAR** names, UINT count, MEMBERID* ids) override {
    if (!names || !ids) return E_POINTER;
    // A constant has no parameters to name, so only a request for one name can match. A count of 0
    // is a bad argument, and a count of 2 is an unknown name.
    if (count != 1 || !names[0]) return count == 0 ? E_INVALIDARG : DISP_E_UNKNOWNNAME;
    // The table keeps its names in UTF-8, so the caller's UTF-16 name is converted once before the
    // loop. The comparison ignores case, and the first match wins.
    const std::string wanted = platform::Utf16ToUtf8(std::u16string_view(names[0]));
    for (std::size_t i = 0; i < info_.members.size(); ++i)
      if (platform::EqualsIgnoreCase(info_.members[i].name, wanted)) {
        ids[0] = static_cast<MEMBERID>(i);
        return S_OK;
      }
    ids[0] = MEMBERID_NIL;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, ULONG* help_context, BSTR* help_file) override {
    if (id == MEMBERID_NIL) return Document(info_.name, info_.help, name, doc, help_context, help_file);
    const EnumMember* m = Find(id);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    // Members carry no help text, so a caller who asks for it gets a null string.
    return Document(m->name, {}, name, doc, help_context, help_file);
  }

 private:
  const EnumMember* Find(MEMBERID id) const {
    // The sign is tested before the cast, because ids are signed and MEMBERID_NIL is -1.
    return id >= 0 && static_cast<std::size_t>(id) < info_.members.size() ? &info_.members[id] : nullptr;
  }
  const EnumInfo& info_;
};

class TypeLib final : public SingleInterfaceObject<ITypeLib> {
 public:
  explicit TypeLib(const TypeLibInfo& lib) : SingleInterfaceObject(IID_ITypeLib), lib_(lib) {
    // While a library object lives, CanUnloadNow answers S_FALSE; the destructor takes the count
    // back.
    ModuleLockCount().fetch_add(1);
  }
  ~TypeLib() override { ModuleLockCount().fetch_sub(1); }
  TypeLib(const TypeLib&) = delete;
  TypeLib& operator=(const TypeLib&) = delete;

  UINT GetTypeInfoCount() override {
    return static_cast<UINT>(lib_.interfaces.size() + lib_.classes.size() + lib_.enums.size());
  }

  HRESULT GetTypeInfo(UINT index, ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The index is reduced by the size of each group it passes. With 3 interfaces, 2 classes and 1
    // enumeration, index 4 becomes 1, the second class, and index 5 becomes 0, the enumeration;
    // index 6 is not found. The original index is what the new object gets as its place.
    std::size_t i = index;
    if (i < lib_.interfaces.size()) return CreateDispatchTypeInfo(*lib_.interfaces[i], out);
    i -= lib_.interfaces.size();
    if (i < lib_.classes.size()) return Hand(new (std::nothrow) CoClassTypeInfo(lib_, index, lib_.classes[i]), out);
    i -= lib_.classes.size();
    if (i < lib_.enums.size()) return Hand(new (std::nothrow) EnumTypeInfo(lib_, index, lib_.enums[i]), out);
    return TYPE_E_ELEMENTNOTFOUND;
  }

  HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override {
    if (!kind) return E_POINTER;
    std::size_t i = index;
    // The same walk as GetTypeInfo, and the two must keep the same group order. Each subtraction
    // runs only after the test before it has failed, so the unsigned value cannot wrap.
    if (i < lib_.interfaces.size()) *kind = TKIND_DISPATCH;
    else if ((i -= lib_.interfaces.size()) < lib_.classes.size()) *kind = TKIND_COCLASS;
    else if ((i -= lib_.classes.size()) < lib_.enums.size()) *kind = TKIND_ENUM;
    else return TYPE_E_ELEMENTNOTFOUND;
    return S_OK;
  }

  HRESULT GetTypeInfoOfGuid(const GUID& guid, ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (const InterfaceInfo* info : lib_.interfaces)
      if (info->iid == guid) return CreateDispatchTypeInfo(*info, out);
    // Classes are reached through GetTypeInfo, with the number of interfaces added to get the
    // library-wide index. Enumerations are not searched, as their type information carries an
    // all-zero GUID.
    for (std::size_t i = 0; i < lib_.classes.size(); ++i)
      if (lib_.classes[i].clsid == guid)
        return GetTypeInfo(static_cast<UINT>(lib_.interfaces.size() + i), out);
    return TYPE_E_ELEMENTNOTFOUND;
  }

  HRESULT GetLibAttr(TLIBATTR** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) TLIBATTR{lib_.libid, lib_.lcid, SYS_WIN64, lib_.majorVersion, lib_.minorVersion, 0};
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

  HRESULT GetDocumentation(std::int32_t index, BSTR* name, BSTR* doc, ULONG* help_context, BSTR* help_file) override {
    // -1 stands for the library itself; places of types start at 0.
    if (index == -1) {
      if (name) *name = BstrFromUtf8(lib_.name);
      if (doc) *doc = BstrFromUtf8(lib_.help);
      if (help_context) *help_context = 0;
      if (help_file) *help_file = nullptr;
      return S_OK;
    }
    if (index < 0) return TYPE_E_ELEMENTNOTFOUND;
    // Holds the type information only for the call below and releases it on return.
    ComPtr<ITypeInfo> info;
    const HRESULT hr = GetTypeInfo(static_cast<UINT>(index), info.receive());
    if (Failed(hr)) return hr;
    return info->GetDocumentation(MEMBERID_NIL, name, doc, help_context, help_file);
  }

  HRESULT GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
  HRESULT IsName(OLECHAR*, ULONG, std::int32_t*) override { return E_NOTIMPL; }
  HRESULT FindName(OLECHAR*, ULONG, ITypeInfo**, MEMBERID*, USHORT*) override { return E_NOTIMPL; }

 private:
  const TypeLibInfo& lib_;
};

}  // namespace

HRESULT CreateTypeLib(const TypeLibInfo& lib, ITypeLib** out) {
  if (!out) return E_POINTER;
  return Hand(new (std::nothrow) TypeLib(lib), out);
}

// Compares addresses, not IIDs, so the caller must pass the very table that the library lists; a
// copy gives -1.
int TypeLibIndexOf(const TypeLibInfo& lib, const InterfaceInfo& info) {
  for (std::size_t i = 0; i < lib.interfaces.size(); ++i)
    if (lib.interfaces[i] == &info) return static_cast<int>(i);
  return -1;
}

// Registration must have written both the library's key and at least one class naming that library
// with the same module path. The locale is not looked at.
HRESULT LoadRegTypeLib(const KeyTree& tree, const GUID& libid, WORD major_version, WORD minor_version, LCID,
                       ITypeLib** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const std::string id = GuidToString(libid, true);
  // Must equal the version text that Register used as a key: 1 and 0 give "1.0".
  const std::string version = std::to_string(major_version) + "." + std::to_string(minor_version);
  const auto module = tree.GetString(KeyPath(KeyPath(KeyPath("TypeLib", id), version), "0\\linux64"));
  // Tells which module holds the library's tables; without a path there is nothing to match the
  // classes against.
  if (!module || module->empty()) return TYPE_E_LIBNOTREGISTERED;
  for (const std::string& name : tree.Subkeys("CLSID")) {
    const std::string key = KeyPath("CLSID", name);
    const auto lib = tree.GetString(KeyPath(key, "TypeLib"));
    const auto server = tree.GetString(KeyPath(key, "InprocServer32"));
    const auto clsid = GuidFromString(name);
    // The optionals are tested before they are read. The paths are compared exactly, which works
    // because Register writes the same string under InprocServer32 and under the library's key.
    if (!lib || !server || !clsid || !platform::EqualsIgnoreCase(*lib, id) || *server != *module) continue;
    ComPtr<IDispatch> object;
    // One class that cannot be created does not settle the matter; another class from the same
    // module may still lead to the library.
    if (Failed(CoCreateInstance(tree, *clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.receive_void())))
      continue;
    ComPtr<ITypeInfo> info;
    if (Failed(object->GetTypeInfo(0, 0, info.receive())) || !info) continue;
    ComPtr<ITypeLib> found;
    UINT index = 0;
    // An interface outside any library answers E_NOTIMPL here, and the search goes on.
    if (Failed(info->GetContainingTypeLib(found.receive(), &index)) || !found) continue;
    // Starts as null because the release below runs even when GetLibAttr has failed.
    TLIBATTR* attr = nullptr;
    // The keys only led to a candidate, so the library's own id and version are checked before it
    // is handed out. The answer is worked out before the record is released, as it reads from it.
    const bool same = Succeeded(found->GetLibAttr(&attr)) && attr->guid == libid &&
                      attr->wMajorVerNum == major_version && attr->wMinorVerNum == minor_version;
    found->ReleaseTLibAttr(attr);
    // A library that does not match is released by its ComPtr at the end of this turn; a match is
    // detached, so its reference passes to the caller.
    if (!same) continue;
    *out = found.detach();
    return S_OK;
  }
  return TYPE_E_LIBNOTREGISTERED;
}

// The same search in the KeyTree that ClassesRoot gives.
HRESULT LoadRegTypeLib(const GUID& libid, WORD major_version, WORD minor_version, LCID lcid, ITypeLib** out) {
  return LoadRegTypeLib(KeyTree::ClassesRoot(), libid, major_version, minor_version, lcid, out);
}

}  // namespace vd::com
