/*
 * Checks late-bound calls against the probe object, from member names down to raw parameter
 * blocks. Most calls go through InvokeByName and the probe's IDispatch; malformed blocks are
 * handed to Invoke directly, because the client would not build them. Further tests cover
 * interface lookup, aggregation, and type information that has to agree with the same member
 * table. The probe keeps state between calls, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com_client.h"
#include "platform/com/testing/com_probe.h"

namespace vd::com {
namespace {

using testing::CProbe;
using testing::IID_IProbe;
using testing::IProbe;

// EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. After a
// failed creation the tests would go on with whatever pointer was received.
ComPtr<IProbe> NewProbe() {
  ComPtr<IProbe> p;
  EXPECT_EQ(CProbe::Create(nullptr, IID_IProbe, p.receive_void()), S_OK);
  return p;
}

VARIANT I4(LONG x) { return VariantI4(x); }
VARIANT R4(float x) { return VariantR4(x); }
VARIANT Byref(VARTYPE vt, void* p) { return VariantByref(vt, p); }
// Owned by the call table; freed after each call.
VARIANT Str(const char* s) { return VariantBstr(BstrFromUtf8(s)); }

// One row of the call table. Strings in `args` are freed by the call that uses them, so a row can
// be run only once.
struct Call {
  const char* what;
  const char* name;
  WORD flags;
  std::vector<VARIANT> args;  // in declaration order
  HRESULT hr;
  VARTYPE resultType;
  std::string result;  // the result as text: number or string
};

// Types not listed, VT_EMPTY among them, give an empty string, which is what the rows for failing
// calls expect.
std::string Text(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2: return std::to_string(v.iVal);
    case VT_I4: return std::to_string(v.lVal);
    case VT_UI2: return std::to_string(v.uiVal);
    case VT_BOOL: return std::to_string(v.boolVal);
    case VT_BSTR: return BstrToUtf8(v.bstrVal);
    default: return {};
  }
}

// Frees the BSTR arguments the table made.
HRESULT CallAndFree(IDispatch* d, const char* name, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
  // InvokeByName gets a copy of the vector whose BSTR pointers are the same ones, so they can be
  // freed only after it returns. By-reference arguments point at the test's own variables and are
  // left alone.
  const HRESULT hr = InvokeByName(d, name, flags, args, result);
  for (VARIANT& a : args)
    if (a.vt == VT_BSTR) VariantClear(&a);
  return hr;
}

TEST(ComDispatch, TableAndVtableAgree) {
  EXPECT_EQ(FirstMemberOutOfVtableOrder(CProbe::Interface()), -1);
}

TEST(ComDispatch, InvokeCoercesBoxesAndReportsBadCalls) {
  auto probe = NewProbe();
  SHORT out_short = 0;
  // The rows run in order on one probe. Value must be read as 7 before the put of 9, and
  // GetLastError must come after the put of -2 to fetch the status that put stored. In the second
  // row 1.4 becomes the short 1, so the sum is 2. In the overflow row 1 << 20 is 1048576, beyond
  // the 32767 a SHORT can hold. A put answers with its HRESULT as VT_I4, hence "0" for S_OK and
  // "1" for S_FALSE.
  const Call calls[] = {
      {"long + short", "Add", DISPATCH_METHOD, {I4(40), I4(2)}, S_OK, VT_I4, "42"},
      {"name case ignored", "aDD", DISPATCH_METHOD, {I4(1), R4(1.4f)}, S_OK, VT_I4, "2"},
      {"text coerced to long", "Add", DISPATCH_METHOD, {Str("5"), I4(1)}, S_OK, VT_I4, "6"},
      {"BSTR in and out", "Concat", DISPATCH_METHOD, {Str("ab"), Str("cd")}, S_OK, VT_BSTR, "abcd"},
      {"number coerced to BSTR", "Concat", DISPATCH_METHOD, {I4(1), I4(2)}, S_OK, VT_BSTR, "12"},
      {"property get", "Value", DISPATCH_PROPERTYGET, {}, S_OK, VT_I2, "7"},
      {"property put", "Value", DISPATCH_PROPERTYPUT, {I4(9)}, S_OK, VT_I4, "0"},
      {"put that fails gives S_FALSE as a value", "Value", DISPATCH_PROPERTYPUT, {I4(-2)}, S_OK, VT_I4, "1"},
      {"by-reference out", "GetLastError", DISPATCH_METHOD, {Byref(VT_BYREF | VT_I2, &out_short)}, S_OK, VT_I4, "0"},
      {"VARIANT_BOOL result is what the method returns", "IsPositive", DISPATCH_METHOD, {R4(1)}, S_OK, VT_BOOL, "1"},
      {"HRESULT S_FALSE is no error", "Fail", DISPATCH_METHOD, {}, S_OK, VT_I4, "1"},
      {"unsigned result", "Flip", DISPATCH_METHOD, {I4(0), I4(0x00050003)}, S_OK, VT_UI2, "5"},
      {"too few arguments", "Add", DISPATCH_METHOD, {I4(1)}, DISP_E_BADPARAMCOUNT, VT_EMPTY, ""},
      {"too many arguments", "Fail", DISPATCH_METHOD, {I4(1)}, DISP_E_BADPARAMCOUNT, VT_EMPTY, ""},
      {"wrong type", "Add", DISPATCH_METHOD, {Str("x"), I4(1)}, DISP_E_TYPEMISMATCH, VT_EMPTY, ""},
      {"overflow", "Add", DISPATCH_METHOD, {I4(1), I4(1 << 20)}, DISP_E_OVERFLOW, VT_EMPTY, ""},
      {"out without VT_BYREF", "GetLastError", DISPATCH_METHOD, {I4(0)}, DISP_E_TYPEMISMATCH, VT_EMPTY, ""},
      {"out of the wrong type", "GetLastError", DISPATCH_METHOD, {Byref(VT_BYREF | VT_I4, &out_short)},
       DISP_E_TYPEMISMATCH, VT_EMPTY, ""},
      {"put of a method", "Add", DISPATCH_PROPERTYPUT, {I4(1)}, DISP_E_MEMBERNOTFOUND, VT_EMPTY, ""},
      {"no such name", "Nothing", DISPATCH_METHOD, {}, DISP_E_UNKNOWNNAME, VT_EMPTY, ""},
  };
  for (const Call& c : calls) {
    // A fresh result for each row keeps a value from an earlier call from hiding a missing one.
    // Failing rows expect it to stay VT_EMPTY.
    ScopedVariant result;
    EXPECT_EQ(CallAndFree(probe.get(), c.name, c.flags, c.args, &result), c.hr) << c.what;
    EXPECT_EQ(result.vt, c.resultType) << c.what;
    EXPECT_EQ(Text(result), c.result) << c.what;
  }
  EXPECT_EQ(out_short, -1);  // the failed put above stored its status
}

// The getter is called before and after the put, so both its answers are seen: S_FALSE with
// nothing stored, then the stored value.
TEST(ComDispatch, HandOverValuePassesThroughUntouched) {
  auto probe = NewProbe();
  ScopedVariant none;
  ASSERT_EQ(CallAndFree(probe.get(), "Handle", DISPATCH_PROPERTYGET, {}, &none), S_OK);
  EXPECT_EQ(none.vt, VT_EMPTY);  // a getter answering S_FALSE wrote nothing: nothing is boxed
  // Only the address of this variable matters; it is compared and never read through.
  int record = 0;
  // The type is VT_BYREF with no base type. A VARIANT parameter is copied without coercion, which
  // is why such a value can get through. The null result shows that a put need not collect its
  // status.
  ASSERT_EQ(CallAndFree(probe.get(), "Handle", DISPATCH_PROPERTYPUT, {Byref(VT_BYREF, &record)}, nullptr), S_OK);
  ScopedVariant got;
  ASSERT_EQ(CallAndFree(probe.get(), "Handle", DISPATCH_PROPERTYGET, {}, &got), S_OK);
  EXPECT_EQ(got.vt, VT_BYREF);
  EXPECT_EQ(got.byref, &record);
  VARIANT direct;
  EXPECT_EQ(probe->get_Handle(&direct), S_OK);  // the vtable agrees
  EXPECT_EQ(direct.byref, &record);
}

TEST(ComDispatch, MalformedParameterBlocksAreRefused) {
  auto probe = NewProbe();
  VARIANT arg = I4(1);
  DISPID named = 5;
  // Each block gives the argument array, the named ids, the argument count and the named count. In
  // the last row the count claims 100000 while only one VARIANT exists, so it has to be refused
  // before the array is walked.
  const struct {
    const char* what;
    DISPPARAMS params;
    WORD flags;
    HRESULT hr;
  } cases[] = {
      {"arguments without their array", {nullptr, nullptr, 2, 0}, DISPATCH_METHOD, E_INVALIDARG},
      {"more named than given", {&arg, &named, 1, 2}, DISPATCH_METHOD, E_INVALIDARG},
      {"named argument to a method", {&arg, &named, 1, 1}, DISPATCH_METHOD, DISP_E_NONAMEDARGS},
      {"put without DISPID_PROPERTYPUT", {&arg, nullptr, 1, 0}, DISPATCH_PROPERTYPUT, DISP_E_PARAMNOTFOUND},
      {"absurd argument count", {&arg, nullptr, 100000, 0}, DISPATCH_METHOD, E_INVALIDARG},
  };
  for (const auto& c : cases) {
    // Invoke takes a pointer to a block it may change, so each const row is copied.
    DISPPARAMS p = c.params;
    // Id 3 is the Value property and id 1 is Add. The put row needs an existing property, since an
    // unknown id would give DISP_E_MEMBERNOTFOUND before the missing named argument is noticed.
    EXPECT_EQ(probe->Invoke(c.flags == DISPATCH_PROPERTYPUT ? 3 : 1, IID_NULL, 0, c.flags, &p, nullptr, nullptr,
                            nullptr),
              c.hr)
        << c.what;
  }
  EXPECT_EQ(probe->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
  // An empty block is well formed, so this call gets past the block checks and fails on the id
  // alone.
  DISPPARAMS none{};
  EXPECT_EQ(probe->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
}

TEST(ComDispatch, InterfacesErrorInfoAndAggregation) {
  auto probe = NewProbe();
  ComPtr<ISupportErrorInfo> sei;
  ASSERT_EQ(probe->QueryInterface(IID_ISupportErrorInfo, sei.receive_void()), S_OK);
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IProbe), S_OK);
  // Error information is claimed for the probe's own interface only, not for the IDispatch it
  // builds on.
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  ComPtr<IDispatch> d;
  ASSERT_EQ(probe->QueryInterface(IID_IDispatch, d.receive_void()), S_OK);
  EXPECT_EQ(static_cast<void*>(d.get()), static_cast<void*>(probe.get()));  // the same view
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(probe->QueryInterface(IID_NULL, unknown.receive_void()), E_NOINTERFACE);

  // An outer object that counts its own references gets the inner unknown;
  // the inner object's interfaces then count on the outer one.
  struct Outer final : IUnknown {
    // The outer object lives on the stack, so Release only counts and deletes nothing. It answers
    // no interfaces itself, so the view below can come only from the inner unknown.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
  } outer;
  void* bad = nullptr;
  // An aggregated object may be created only through IUnknown, because the outer object needs the
  // inner unknown that does not delegate. Any other interface is refused and the output is null.
  EXPECT_EQ(CProbe::Create(&outer, IID_IProbe, &bad), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(bad, nullptr);
  // Declared after `outer`, so it is released first, while the outer object still exists.
  ComPtr<IUnknown> inner;
  ASSERT_EQ(CProbe::Create(&outer, IID_IUnknown, inner.receive_void()), S_OK);
  // A raw pointer makes the moment of release explicit, so the outer count can be checked on both
  // sides of it: 1 becomes 2 with the view and 1 again after Release.
  IProbe* view = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_IProbe, reinterpret_cast<void**>(&view)), S_OK);
  EXPECT_EQ(outer.refs, 2u);
  view->Release();
  EXPECT_EQ(outer.refs, 1u);
}

}  // namespace
}  // namespace vd::com

namespace vd::com {
namespace {

// The type information comes from the table Invoke uses: the same members,
// kinds and types, and calls through it reach the same methods.
TEST(ComTypeInfo, DescribesAndCallsTheInterfaceFromItsTable) {
  auto probe = NewProbe();
  UINT count = 0;
  ASSERT_EQ(probe->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ComPtr<ITypeInfo> none;
  EXPECT_EQ(probe->GetTypeInfo(1, 0, none.receive()), DISP_E_BADINDEX);
  EXPECT_FALSE(none);
  // The count is compared with this starting value, not with zero, because other live objects may
  // hold the module as well. The probe already exists here, so the rise by one belongs to the type
  // information.
  const std::int32_t locks = ModuleLockCount().load();
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(probe->GetTypeInfo(0, 1033, info.receive()), S_OK);
  EXPECT_EQ(ModuleLockCount().load(), locks + 1) << "the type information holds the module";

  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, IID_IProbe);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_EQ(attr->cFuncs, 11);
  EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
  info->ReleaseTypeAttr(attr);

  constexpr VARTYPE kPtr = 26;
  // A row's index is its place in the table and differs from its id, because a get and a put take
  // two places but share one id: Value has id 3 at indexes 2 and 3. The rows are a sample of the
  // 11 functions. Handle's getter shows no parameter and a VT_VARIANT result, although the C++
  // method takes a pointer, while the plain method GetLastError keeps its pointer parameter.
  struct Func {
    UINT index;
    MEMBERID id;
    INVOKEKIND kind;
    std::vector<VARTYPE> params;  // a pointer parameter as kPtr | pointed type << 8
    VARTYPE result;
    const char* name;
  } const funcs[] = {
      {0, 1, INVOKE_FUNC, {VT_I4, VT_I2}, VT_I4, "Add"},
      {1, 2, INVOKE_FUNC, {VT_BSTR, VT_BSTR}, VT_BSTR, "Concat"},
      {2, 3, INVOKE_PROPERTYGET, {}, VT_I2, "Value"},
      {3, 3, INVOKE_PROPERTYPUT, {VT_I2}, VT_HRESULT, "Value"},
      {4, 4, INVOKE_FUNC, {kPtr | VT_I2 << 8}, VT_HRESULT, "GetLastError"},
      {6, 6, INVOKE_PROPERTYGET, {}, VT_VARIANT, "Handle"},
      {10, 9, INVOKE_FUNC, {VT_DISPATCH}, VT_DISPATCH, "Self"},
  };
  for (const Func& f : funcs) {
    SCOPED_TRACE(f.name);
    FUNCDESC* desc = nullptr;
    ASSERT_EQ(info->GetFuncDesc(f.index, &desc), S_OK);
    EXPECT_EQ(desc->memid, f.id);
    EXPECT_EQ(desc->invkind, f.kind);
    EXPECT_EQ(desc->funckind, FUNC_DISPATCH);
    // Seven inherited slots precede the table. With 8-byte pointers, index 10 is slot 17 at byte
    // offset 136.
    EXPECT_EQ(desc->oVft, static_cast<SHORT>((7 + f.index) * sizeof(void*)));
    // This check is fatal because the loop below reads as many descriptors as the row has
    // parameters.
    ASSERT_EQ(desc->cParams, static_cast<SHORT>(f.params.size()));
    for (std::size_t i = 0; i < f.params.size(); ++i) {
      const TYPEDESC& t = desc->lprgelemdescParam[i].tdesc;
      // The pointed-to type is read only for a pointer. With VT_I2 equal to 2, a pointer to a
      // short becomes 26 | 2 << 8, which is 538.
      EXPECT_EQ(t.vt == kPtr ? kPtr | t.lptdesc->vt << 8 : t.vt, f.params[i]);
    }
    EXPECT_EQ(desc->elemdescFunc.tdesc.vt, f.result);
    // The description goes back to the object that made it, while the name from GetNames is a BSTR
    // the caller frees.
    info->ReleaseFuncDesc(desc);
    BSTR name = nullptr;
    UINT names = 0;
    ASSERT_EQ(info->GetNames(f.id, &name, 1, &names), S_OK);
    EXPECT_EQ(names, 1u);
    EXPECT_EQ(BstrToUtf8(name), f.name);
    SysFreeString(name);
  }
  FUNCDESC* past = nullptr;
  // With 11 functions the valid indexes are 0 to 10, so 11 is the first one past the end.
  EXPECT_EQ(info->GetFuncDesc(11, &past), TYPE_E_ELEMENTNOTFOUND);
  BSTR name = nullptr;
  UINT names = 0;
  EXPECT_EQ(info->GetNames(77, &name, 1, &names), TYPE_E_ELEMENTNOTFOUND);

  BSTR doc = nullptr;
  // MEMBERID_NIL asks about the interface itself instead of one of its members. The two null
  // pointers leave out the help context and help file.
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(BstrToUtf8(name), "IProbe");
  EXPECT_EQ(BstrToUtf8(doc), "Probe interface");
  SysFreeString(name);
  SysFreeString(doc);

  // Names and calls through the type information, on the object's interface.
  OLECHAR* wanted[] = {const_cast<OLECHAR*>(u"add")};
  MEMBERID id = 0;
  ASSERT_EQ(info->GetIDsOfNames(wanted, 1, &id), S_OK);
  EXPECT_EQ(id, 1);
  VARIANT args[] = {VariantI4(2), VariantI4(40)};  // last first
  DISPPARAMS params{args, nullptr, 2, 0};
  ScopedVariant sum;
  // The calls go through the interface's own vtable, so the object is passed as an IProbe pointer.
  ASSERT_EQ(info->Invoke(static_cast<IProbe*>(probe.get()), id, DISPATCH_METHOD, &params, &sum, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(sum.lVal, 42);
  EXPECT_EQ(info->Invoke(nullptr, id, DISPATCH_METHOD, &params, &sum, nullptr, nullptr), E_INVALIDARG);

  // This drops the only reference to the type information, and its hold on the module must go with
  // it while the probe is still alive.
  info = nullptr;
  EXPECT_EQ(ModuleLockCount().load(), locks);
}

}  // namespace
}  // namespace vd::com
