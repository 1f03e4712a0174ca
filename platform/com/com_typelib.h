// A server module's type library, described by tables and served in
// memory: the ITypeLib a client reaches from any of its interfaces' type
// information (GetContainingTypeLib) or by its LIBID through the TypeLib key
// the module registered (LoadRegTypeLib). It holds the interfaces (members
// with their parameter names), the creatable classes with their default
// interface, and the enumerations with their values.
//
// The library's type information is numbered interfaces first, then
// classes, then enumerations, each in its table's order. Type composition
// (GetTypeComp) and the name searches (IsName, FindName) are E_NOTIMPL.
#pragma once

#include <span>
#include <string_view>

#include "platform/com/com_registry.h"
#include "platform/com/com_typeinfo.h"

namespace vd::com {

inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = MakeHresult(0x8002801Du);

struct EnumMember {
  std::string_view name;
  LONG value;
};

struct EnumInfo {
  std::string_view name;
  std::string_view help;
  std::span<const EnumMember> members;
};

struct CoClassInfo {
  std::string_view name;
  CLSID clsid;
  std::string_view help;
  const InterfaceInfo& (*defaultInterface)();
};

struct TypeLibInfo {
  std::string_view name;
  GUID libid;
  WORD majorVersion;
  WORD minorVersion;
  LCID lcid;
  std::string_view help;
  std::span<const InterfaceInfo* const> interfaces;
  std::span<const CoClassInfo> classes;
  std::span<const EnumInfo> enums;
};

enum SYSKIND : std::int32_t { SYS_WIN64 = 3 };

struct TLIBATTR {
  GUID guid;
  LCID lcid;
  SYSKIND syskind;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wLibFlags;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
struct ITypeLib : IUnknown {
  virtual UINT GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
  virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
  virtual HRESULT GetTypeInfoOfGuid(const GUID& guid, ITypeInfo** info) = 0;
  virtual HRESULT GetLibAttr(TLIBATTR** attr) = 0;
  virtual HRESULT GetTypeComp(ITypeComp** comp) = 0;
  // index -1: the library itself.
  virtual HRESULT GetDocumentation(std::int32_t index, BSTR* name, BSTR* doc, ULONG* help_context,
                                   BSTR* help_file) = 0;
  virtual HRESULT IsName(OLECHAR* name, ULONG hash, std::int32_t* found) = 0;
  virtual HRESULT FindName(OLECHAR* name, ULONG hash, ITypeInfo** infos, MEMBERID* ids, USHORT* found) = 0;
  virtual void ReleaseTLibAttr(TLIBATTR* attr) = 0;
};
#pragma GCC diagnostic pop

inline constexpr IID IID_ITypeLib = Guid("{00020402-0000-0000-C000-000000000046}");

// The library described by lib (which must outlive it), with one reference
// for the caller. While it lives it holds the module like a live object.
HRESULT CreateTypeLib(const TypeLibInfo& lib, ITypeLib** out);

// Where an interface stands in its library, or -1.
int TypeLibIndexOf(const TypeLibInfo& lib, const InterfaceInfo& info);

// The type library registered as TypeLib\{libid}\<major>.<minor> in the
// classes root: the module its "0\linux64" key names is asked through one
// of its classes that names the library (their TypeLib key), so a module
// needs no export beyond its class objects. TYPE_E_LIBNOTREGISTERED when
// no such library, module or class is registered.
HRESULT LoadRegTypeLib(const KeyTree& tree, const GUID& libid, WORD major_version, WORD minor_version, LCID lcid,
                       ITypeLib** out);
HRESULT LoadRegTypeLib(const GUID& libid, WORD major_version, WORD minor_version, LCID lcid, ITypeLib** out);

}  // namespace vd::com
