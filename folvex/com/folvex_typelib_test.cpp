// FolvexLib as a late-bound client finds it: from a class's type
// information (GetContainingTypeLib) and by its LIBID through the TypeLib
// key the module registered, then walked: the library's identity, every
// class with its default interface, every interface's members with the
// names of their parameters, and the enumerations with their values.
#include "folvex/com/folvex_com_test_support.h"
#include "platform/com/com_typelib.h"

#include <map>
#include <set>
#include <vector>

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;

// Written out here and not taken from LIBID_FolvexLib, so an accidental change of that constant
// makes the tests fail.
constexpr GUID kLibId = Guid("{154188CC-EAD4-4B02-B4A2-6523B494E8AC}");

// Takes over the string: the caller must not use or free it afterwards. A null BSTR becomes an
// empty string, and SysFreeString accepts null.
std::string Owned(BSTR text) {
  std::string s = text ? BstrToUtf8(text) : std::string();
  SysFreeString(text);
  return s;
}

// A type's name and help text.
std::pair<std::string, std::string> Documented(ITypeInfo* info, MEMBERID id = MEMBERID_NIL) {
  // With the default MEMBERID_NIL the call describes the type itself; another id would describe
  // that member. The two null arguments decline the help context and help file.
  BSTR name = nullptr, doc = nullptr;
  EXPECT_EQ(info->GetDocumentation(id, &name, &doc, nullptr, nullptr), S_OK);
  return {Owned(name), Owned(doc)};
}

// A member's name followed by its parameters' names.
std::vector<std::string> Names(ITypeInfo* info, MEMBERID id) {
  // Sixteen slots hold the member's name and up to fifteen parameters; the longest list checked
  // below, that of DrawEx2, needs eight. Only the count reported back is read, and each string is
  // freed as it is copied.
  BSTR names[16] = {};
  UINT count = 0;
  EXPECT_EQ(info->GetNames(id, names, 16, &count), S_OK);
  std::vector<std::string> out;
  for (UINT i = 0; i < count; ++i) out.push_back(Owned(names[i]));
  return out;
}

class FolvexTypeLibTest : public FolvexCom {
 protected:
  // The library as the document's type information leads to it.
  ComPtr<ITypeLib> FromDocument(UINT* index) {
    // The document is released on return, so the library handed back has to stay usable through
    // its own reference. The index may be null for callers that don't need the position.
    auto doc = NewDoc();
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(doc->GetTypeInfo(0, 0, info.receive()), S_OK);
    ComPtr<ITypeLib> lib;
    EXPECT_EQ(info->GetContainingTypeLib(lib.receive(), index), S_OK);
    return lib;
  }
};

TEST_F(FolvexTypeLibTest, EveryClassLeadsToTheLibraryWhichNamesItself) {
  // 99 lies beyond the library's 25 types, so an index that was never filled in would make the
  // GetTypeInfo call below fail.
  UINT index = 99;
  const ComPtr<ITypeLib> lib = FromDocument(&index);
  ASSERT_TRUE(lib);
  // The attribute block belongs to the library and must go back through ReleaseTLibAttr once its
  // fields have been read.
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, kLibId);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  EXPECT_EQ(attr->lcid, 1033u);
  lib->ReleaseTLibAttr(attr);
  BSTR name = nullptr, doc = nullptr;
  // Index -1 asks for the documentation of the library itself, not of one of its types.
  ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Owned(name), "FolvexLib");
  EXPECT_EQ(Owned(doc), "Folvex 1.0 Type Library");
  // The document's interface is where the library says it is.
  ComPtr<ITypeInfo> same;
  ASSERT_EQ(lib->GetTypeInfo(index, same.receive()), S_OK);
  EXPECT_EQ(Documented(same.get()).first, "ICPDFDoc");

  // Every class's object leads to the same library.
  for (const char16_t* progid : {u"Folvex.CPDFPage", u"Folvex.CPDFRect", u"Folvex.CPDFAVDoc", u"Folvex.CPDFPoint",
                                 u"Folvex.CPDFAcroForm", u"Folvex.CPDFAcroField", u"Folvex.CUtility",
                                 u"Folvex.CPDFFloatRect", u"Folvex.CPDFEncryption"}) {
    // The document was covered above, so these are the nine other classes. Each is created by its
    // ProgID and asked for its own type information, then the route to the library is followed as
    // before.
    auto object = CreateByProgId(progid);
    ASSERT_TRUE(object);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(object->GetTypeInfo(0, 0, info.receive()), S_OK);
    ComPtr<ITypeLib> its;
    UINT at = 99;
    ASSERT_EQ(info->GetContainingTypeLib(its.receive(), &at), S_OK);
    TLIBATTR* a = nullptr;
    ASSERT_EQ(its->GetLibAttr(&a), S_OK);
    EXPECT_EQ(a->guid, kLibId);
    its->ReleaseTLibAttr(a);
    ComPtr<ITypeInfo> listed;
    ASSERT_EQ(its->GetTypeInfo(at, listed.receive()), S_OK);
    // The type listed at the reported index must carry the same name as the one the object gave,
    // which would expose an index that is off by one.
    EXPECT_EQ(Documented(listed.get()).first, Documented(info.get()).first);
  }
}

TEST_F(FolvexTypeLibTest, TheRegisteredTypeLibKeyLeadsToTheLibrary) {
  ComPtr<ITypeLib> lib;
  // Goes through the registration alone, with no object created first, so it depends on the module
  // having been registered by the test set-up.
  ASSERT_EQ(LoadRegTypeLib(kLibId, 1, 0, 1033, lib.receive()), S_OK);
  ASSERT_TRUE(lib);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, kLibId);
  lib->ReleaseTLibAttr(attr);
  // Ten interfaces, ten classes and five enumerations make 25; adding any type to the library
  // changes this number.
  EXPECT_EQ(lib->GetTypeInfoCount(), 25u);
  // Another version, or a library nobody registered, is not there.
  ComPtr<ITypeLib> none;
  // A higher major version isn't satisfied by version 1.0. Both failed lookups use the same
  // pointer, which must still be empty at the end.
  EXPECT_EQ(LoadRegTypeLib(kLibId, 2, 0, 1033, none.receive()), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(LoadRegTypeLib(Guid("{00000000-1111-2222-3333-444444444444}"), 1, 0, 1033, none.receive()),
            TYPE_E_LIBNOTREGISTERED);
  EXPECT_FALSE(none);
}

TEST_F(FolvexTypeLibTest, ClassesAreCreatableWithTheirInterfaceAsDefault) {
  const ComPtr<ITypeLib> lib = FromDocument(nullptr);
  ASSERT_TRUE(lib);
  // Each class maps to its identifier and the name of its default interface. The identifiers are
  // in lower case with braces because they are compared as text with what GuidToString returns.
  const std::map<std::string, std::pair<std::string, std::string>> classes = {
      {"CPDFDoc", {"{3ceb2b5f-7c82-4809-acdc-6c4d8c3bdf3d}", "ICPDFDoc"}},
      {"CPDFPage", {"{8d923217-d493-4aae-abd2-59200e934af6}", "ICPDFPage"}},
      {"CPDFRect", {"{56e0d13d-113a-4d36-bfc6-fe21d898a08a}", "ICPDFRect"}},
      {"CPDFAVDoc", {"{10575e2e-eb9f-4ff0-b1aa-1e12b67e6d28}", "ICPDFAVDoc"}},
      {"CPDFPoint", {"{f2d7bde3-4aa6-41fe-83db-eced964f3890}", "ICPDFPoint"}},
      {"CPDFAcroForm", {"{9bbd362d-1f14-400b-bc06-465444a34ef8}", "ICPDFAcroForm"}},
      {"CPDFAcroField", {"{eec0a82c-33a8-43b0-bc6a-fe92750e8f56}", "ICPDFAcroField"}},
      {"CUtility", {"{85c60c0f-fa61-4b05-b610-07f12a07a2ba}", "IUtility"}},
      {"CPDFFloatRect", {"{36dde8fd-8e92-4057-aba9-124039cc82b7}", "ICPDFFloatRect"}},
      {"CPDFEncryption", {"{1666bdb9-0d35-4639-8612-edd7ff2e084a}", "ICPDFEncryption"}},
  };
  const std::map<std::string, std::string> iids = {
      {"ICPDFDoc", "{f5f37e61-de18-4bc0-b2ad-6fb90d2ec5ad}"},  {"ICPDFPage", "{860440eb-6e62-4914-a723-067987cda783}"},
      {"ICPDFRect", "{3d737980-088f-4d8b-bd8d-a63309da6755}"}, {"ICPDFAVDoc", "{cc8067f5-308b-4e70-ab6e-25461b5a1a6b}"},
      {"ICPDFPoint", "{5021a4f3-59bf-4752-b97b-f16997afc244}"},
      {"ICPDFAcroForm", "{7516bed3-62bb-42cd-bf90-3a19e3e70b2a}"},
      {"ICPDFAcroField", "{1c75f7bf-952d-446c-a6ad-9de8445eb162}"},
      {"IUtility", "{04c45b2c-7831-47a3-a908-586d6941f1b3}"},
      {"ICPDFFloatRect", "{b6e50a20-f22b-4f3f-84cc-c5c179d3a8c1}"},
      {"ICPDFEncryption", "{7db47762-d6c1-4e10-a08b-39dd8e343f2f}"},
  };
  // Each name met is first required to be in the expected map, so equal sizes at the end mean that
  // the two sets are equal, with nothing left out. Enumerations pass through the loop with only
  // their kind checked.
  std::set<std::string> seenClasses, seenInterfaces;
  for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
    TYPEKIND kind{};
    ASSERT_EQ(lib->GetTypeInfoType(i, &kind), S_OK);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfo(i, info.receive()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    // The library and the type itself report the kind separately, and the two must agree.
    EXPECT_EQ(attr->typekind, kind);
    const auto [name, help] = Documented(info.get());
    SCOPED_TRACE(name);
    if (kind == TKIND_COCLASS) {
      ASSERT_TRUE(classes.count(name));
      seenClasses.insert(name);
      EXPECT_EQ(GuidToString(attr->guid, true), classes.at(name).first);
      EXPECT_EQ(help, name + " Class");
      EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
      // One implemented interface means that index 0 is the only valid one in the calls that
      // follow.
      EXPECT_EQ(attr->cImplTypes, 1);
      std::int32_t flags = 0;
      ASSERT_EQ(info->GetImplTypeFlags(0, &flags), S_OK);
      // Compared for equality and not as a bit test, so the interface must be the default and
      // carry no further flag, such as that of an event source.
      EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
      // The reference is a handle with meaning only to the type information that issued it, so it
      // is resolved through the same object.
      HREFTYPE ref = 0;
      ASSERT_EQ(info->GetRefTypeOfImplType(0, &ref), S_OK);
      ComPtr<ITypeInfo> face;
      ASSERT_EQ(info->GetRefTypeInfo(ref, face.receive()), S_OK);
      EXPECT_EQ(Documented(face.get()).first, classes.at(name).second);
      // Looking the class up by its identifier must lead back to the same class, which checks the
      // library's search as well as its listing.
      ComPtr<ITypeInfo> byGuid;
      ASSERT_EQ(lib->GetTypeInfoOfGuid(attr->guid, byGuid.receive()), S_OK);
      EXPECT_EQ(Documented(byGuid.get()).first, name);
    } else if (kind == TKIND_DISPATCH) {
      ASSERT_TRUE(iids.count(name));
      seenInterfaces.insert(name);
      EXPECT_EQ(GuidToString(attr->guid, true), iids.at(name));
      EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
    }
    // Released only here because the branches above still read the identifier and flags from it.
    info->ReleaseTypeAttr(attr);
  }
  EXPECT_EQ(seenClasses.size(), classes.size());
  EXPECT_EQ(seenInterfaces.size(), iids.size());
}

// Every parameter of every member is named, once; a selection of members
// with the names the interfaces give them.
TEST_F(FolvexTypeLibTest, EveryParameterHasItsName) {
  const ComPtr<ITypeLib> lib = FromDocument(nullptr);
  ASSERT_TRUE(lib);
  std::map<std::string, std::vector<std::string>> named;  // "ICPDFDoc.CheckPDF" -> names
  for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
    TYPEKIND kind{};
    ASSERT_EQ(lib->GetTypeInfoType(i, &kind), S_OK);
    if (kind != TKIND_DISPATCH) continue;
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfo(i, info.receive()), S_OK);
    const std::string face = Documented(info.get()).first;
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    // The count is copied out before the attribute block is released, as the loop below still
    // needs it.
    const WORD functions = attr->cFuncs;
    info->ReleaseTypeAttr(attr);
    for (UINT f = 0; f < functions; ++f) {
      FUNCDESC* desc = nullptr;
      ASSERT_EQ(info->GetFuncDesc(f, &desc), S_OK);
      // Names are looked up by member id and not by position, and a property's get and put
      // normally share one id.
      const std::vector<std::string> names = Names(info.get(), desc->memid);
      ASSERT_FALSE(names.empty());
      SCOPED_TRACE(face + "." + names[0]);
      // A property put's value is not named (it is the right-hand side).
      const std::size_t named_params = desc->cParams - (desc->invkind == INVOKE_PROPERTYPUT ? 1 : 0);
      // The list starts with the member's own name, hence the added 1. A put with a single
      // parameter has no named ones, so its list holds just the property's name.
      EXPECT_EQ(names.size(), named_params + 1);
      // A set drops duplicates, so equal sizes mean that no parameter name occurs twice within the
      // member.
      EXPECT_EQ(std::set<std::string>(names.begin() + 1, names.end()).size(), names.size() - 1);
      for (const std::string& n : names) EXPECT_FALSE(n.empty());
      // Only methods are recorded, since a property's get and put would both claim the same key.
      if (desc->invkind == INVOKE_FUNC) named[face + "." + names[0]] = {names.begin() + 1, names.end()};
      info->ReleaseFuncDesc(desc);
    }
  }
  // A selection covering different shapes, from the seven parameters of DrawEx2 down to Close,
  // whose empty list proves that a method without parameters is still listed.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"ICPDFDoc.Open", {"szFullPath"}},
      {"ICPDFDoc.Save", {"nType", "szFullPath"}},
      {"ICPDFDoc.CheckPDF", {"nStartPage", "nTotalPages", "fUnSupportedPDFVersion"}},
      {"ICPDFDoc.CreateEncryption", {"sEncryptionLevel", "bstrUserPassword", "bstrOwnerPassword", "lPermissionFlag"}},
      {"ICPDFDoc.GetLastError", {"psVal"}},
      {"ICPDFPage.DrawEx2", {"nHWND", "nHDC", "updateRect", "nXOrigin", "nYOrigin", "nZoom", "uControlFlags"}},
      {"ICPDFAVDoc.Close", {"bNoSave"}},
      {"ICPDFEncryption.SetPermissions", {"sEncryptionLevel", "lPermissionFlag"}},
      {"ICPDFDoc.Close", {}},
  };
  for (const auto& [member, names] : expected) {
    // Stops the test with the member's name before at() could throw on an absent key.
    ASSERT_TRUE(named.count(member)) << member;
    EXPECT_EQ(named.at(member), names) << member;
  }
}

TEST_F(FolvexTypeLibTest, EnumerationsHoldTheirValues) {
  const ComPtr<ITypeLib> lib = FromDocument(nullptr);
  ASSERT_TRUE(lib);
  using Members = std::vector<std::pair<std::string, LONG>>;
  // Members are kept in vectors, so their order counts as well as their values. The enumerations
  // are keyed by name, so their order in the library doesn't matter.
  const std::map<std::string, std::pair<std::string, Members>> expected = {
      {"CPDFSaveFlags",
       {"Flags used in Save parameters",
        {{"CPDSaveIncremental", 0}, {"CPDSaveFull", 1}, {"CPDSaveCopy", 2}, {"CPDSaveLinearized", 4},
         {"CPDSaveWithPSHeader", 8}, {"CPDSaveBinaryOK", 16}, {"CPDSaveCollectGarbage", 32}}}},
      {"nZoomParams",
       {"Flags used in nZoom parameter of DrawEx()",
        {{"FOLV_DEFAULT", 0}, {"FOLV_WORLDTRANSFORM", 1}, {"FOLV_NO_WORLDTRANSFORM", 2}, {"FOLV_NT_BANDING", 4},
         {"FOLV_XXXX", 8}, {"FOLV_YYYY", 16}}}},
      {"nEncryptionLevel",
       {"Flags used in for Encryption Level", {{"ENCRYPTION_LEVEL_40_BIT", 40}, {"ENCRYPTION_LEVEL_128_BIT", 128}}}},
      {"nAuthority",
       {"Flags used in for specifying Authority",
        {{"ENCRYPTION_USER_AUTHORITY", 0}, {"ENCRYPTION_OWNER_AUTHORITY", 1}}}},
      {"nPermissionFlag",
       {"Flags used in for specifying Permissions",
        {{"ENCRYPTION_40_DEFAULT_PERMISSION", 1}, {"ENCRYPTION_40_DENY_PRINT", 2}, {"ENCRYPTION_40_DENY_EDIT", 4},
         {"ENCRYPTION_40_DENY_COPY", 8}, {"ENCRYPTION_40_DENY_EDIT_ANNOT_FORM", 16},
         {"ENCRYPTION_128_DEFAULT_PERMISSION", 32}, {"ENCRYPTION_128_DENY_ACCESSIBILITY", 64},
         {"ENCRYPTION_128_DENY_COPY", 128}, {"ENCRYPTION_128_DENY_EDIT", 256}, {"ENCRYPTION_128_ASSEMBLY", 512},
         {"ENCRYPTION_128_FORMFILL", 1024}, {"ENCRYPTION_128_NOTES", 2048}, {"ENCRYPTION_128_EDIT", 4096},
         {"ENCRYPTION_128_DENY_PRINT", 8192}, {"ENCRYPTION_128_LQPRINT", 16384}, {"ENCRYPTION_128_PRINT", 32768}}}},
  };
  std::map<std::string, std::pair<std::string, Members>> found;
  for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
    TYPEKIND kind{};
    ASSERT_EQ(lib->GetTypeInfoType(i, &kind), S_OK);
    if (kind != TKIND_ENUM) continue;
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfo(i, info.receive()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    const WORD count = attr->cVars;
    info->ReleaseTypeAttr(attr);
    // Creates the entry on first sight, so even an enumeration without members would appear in the
    // comparison. Were a name listed twice, its members would pile up in one entry and the
    // comparison would fail.
    auto& [help, members] = found[Documented(info.get()).first];
    help = Documented(info.get()).second;
    for (UINT v = 0; v < count; ++v) {
      VARDESC* desc = nullptr;
      ASSERT_EQ(info->GetVarDesc(v, &desc), S_OK);
      EXPECT_EQ(desc->varkind, VAR_CONST);
      // The value sits in a union, so its type must be confirmed before lVal is read below.
      ASSERT_EQ(desc->lpvarValue->vt, VT_I4);
      const std::vector<std::string> names = Names(info.get(), desc->memid);
      // An enumerator has no parameters, so its own name is the only one.
      ASSERT_EQ(names.size(), 1u);
      members.emplace_back(names[0], desc->lpvarValue->lVal);
      info->ReleaseVarDesc(desc);
    }
    VARDESC* past = nullptr;
    // Valid indexes run from 0 to count - 1. Asking for index count must give an error, which
    // shows that the reported count is the true end of the list.
    EXPECT_EQ(info->GetVarDesc(count, &past), TYPE_E_ELEMENTNOTFOUND);
  }
  // One comparison covers everything: an extra or absent enumeration, a different help text, a
  // reordered member or a changed value makes the maps unequal.
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace folvex::com
