// libFolvex.so driven as a client drives it: registered under a private
// profile home, every class created by ProgID through the class store, the
// methods called through Invoke by name, and the vtable checked to agree.
#include "folvex/com/cpdf_avdoc.h"
#include "folvex/com/cpdf_doc.h"
#include "folvex/com/cpdf_encryption.h"
#include "folvex/com/cpdf_form.h"
#include "folvex/com/cpdf_geometry.h"
#include "folvex/com/cpdf_page.h"
#include "folvex/com/folvex_com_test_support.h"
#include "folvex/cos/security/sec_test_support.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <sstream>

#include "testing/killed_child.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;
namespace fs = std::filesystem;

// Invoke finds a member through the class's table, while a direct caller goes by its slot in the
// vtable, so a member added to one must stand at the same place in the other. An answer of -1
// means that no member is out of order.
TEST_F(FolvexCom, TablesAgreeWithTheVtables) {
  EXPECT_EQ(FirstMemberOutOfVtableOrder(CPDFDoc::Interface()), -1);
  EXPECT_EQ(FirstMemberOutOfVtableOrder(CPDFPoint::Interface()), -1);
  EXPECT_EQ(FirstMemberOutOfVtableOrder(CPDFRect::Interface()), -1);
  EXPECT_EQ(FirstMemberOutOfVtableOrder(CPDFFloatRect::Interface()), -1);
  EXPECT_EQ(FirstMemberOutOfVtableOrder(CPDFEncryption::Interface()), -1);
  EXPECT_EQ(FirstMemberOutOfVtableOrder(CPDFPage::Interface()), -1);
  EXPECT_EQ(FirstMemberOutOfVtableOrder(CPDFAcroForm::Interface()), -1);
  EXPECT_EQ(FirstMemberOutOfVtableOrder(CPDFAcroField::Interface()), -1);
  EXPECT_EQ(FirstMemberOutOfVtableOrder(CPDFAVDoc::Interface()), -1);
}

// Every class's type information names its interface and members, help
// strings included.
TEST_F(FolvexCom, TypeInformationComesFromTheInterfaceTables) {
  // The member numbers are dispatch ids, so renumbering a member in an interface table breaks its
  // row here. An empty help text stands for a member that has no help string.
  struct Case {
    const char16_t* progid;
    IID iid;
    const char* interfaceName;
    MEMBERID member;
    const char* memberName;
    const char* help;
  } const cases[] = {
      {u"Folvex.CPDFDoc", IID_ICPDFDoc, "ICPDFDoc", 22, "UnRegisterFonts",
       "This will unregister the fonts registered during printing"},
      {u"Folvex.CPDFPage", IID_ICPDFPage, "ICPDFPage", 15, "DrawEx2", "method DrawEx with Smoothing"},
      {u"Folvex.CPDFAVDoc", IID_ICPDFAVDoc, "ICPDFAVDoc", 3, "PrintPages", ""},
      {u"Folvex.CPDFFloatRect", IID_ICPDFFloatRect, "ICPDFFloatRect", 2, "fLeft", ""},
  };
  for (const Case& c : cases) {
    auto object = CreateByProgId(c.progid);
    ASSERT_TRUE(object) << c.interfaceName;
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(object->GetTypeInfo(0, 0, info.receive()), S_OK) << c.interfaceName;
    // The attributes belong to the type information and go back through ReleaseTypeAttr, so the
    // guid has to be compared before that call.
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, c.iid) << c.interfaceName;
    info->ReleaseTypeAttr(attr);
    // GetDocumentation hands out strings that the caller frees. The first name is freed before the
    // variable is passed in again, because the second call overwrites the pointer.
    BSTR name = nullptr, doc = nullptr;
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(BstrToUtf8(name), c.interfaceName);
    SysFreeString(name);
    ASSERT_EQ(info->GetDocumentation(c.member, &name, &doc, nullptr, nullptr), S_OK) << c.interfaceName;
    EXPECT_EQ(BstrToUtf8(name), c.memberName);
    // A member without help may leave doc null, which is compared as an empty text; SysFreeString
    // accepts the null below.
    EXPECT_EQ(doc ? BstrToUtf8(doc) : "", c.help) << c.interfaceName;
    SysFreeString(name);
    SysFreeString(doc);
  }
}

TEST_F(FolvexCom, DocumentOpenInfoSizesSaveAndClose) {
  auto doc = NewDoc();
  const std::string plain = "s:" + plain_.string();
  const fs::path saved = vd::test::TestPath("saved.pdf");
  // The rows are one session on one object, so their order matters: each starts from the state the
  // row before it left. SetInfo has to come before Save for the reopened copy to show the Author,
  // and opening the plain file afterwards must lose it again, since the change went only to the
  // copy. The title is stored as UTF-16 behind the mark FEFF: 0054 0069 0074 0065 gives "Tite",
  // and 0301 becomes the UTF-8 bytes CC 81.
  RunRows(doc.get(), {
      {"close before open", "Close", {}, "0", 0},
      {"pages before open", "GetNumPages", {}, "0", -400},
      {"open without a path", "Open", {"n"}, "0", -603},
      {"open a missing file", "Open", {"s:/nonexistent/x.pdf"}, "0", -97},
      {"open", "Open", {plain}, "1", 0},
      {"page count", "GetNumPages", {}, "3", 0},
      {"key without regard to case", "GetInfo", {"s:producer"}, "s:Vortadesk Test", 0},
      {"UTF-16 value", "GetInfo", {"s:Title"}, "s:Tite\xCC\x81", 0},
      {"key outside the list", "GetInfo", {"s:Company"}, "null", -700},
      {"absent entry", "GetInfo", {"s:Author"}, "null", -700},
      {"set an entry", "SetInfo", {"s:Author", "s:Grüße"}, "1", 0},
      {"read it back", "GetInfo", {"s:author"}, "s:Grüße", 0},
      {"set without a key", "SetInfo", {"n", "s:x"}, "0", -700},
      {"size of the first page, truncated", "GetPageSize", {"i:0"}, "object", 0},
      {"size past the last page", "GetPageSize", {"i:3"}, "null", -406},
      {"size of a negative index", "GetMediaBox", {"i:-1"}, "null", -406},
      {"media box", "GetMediaBox", {"i:2"}, "object", 0},
      {"save in full", "Save", {"i:1", "s:" + saved.string()}, "1", 0},
      {"close", "Close", {}, "1", 0},
      {"close again", "Close", {}, "0", 0},
      {"pages after close", "GetNumPages", {}, "0", -400},
      {"sizes after close", "GetPageSize", {"i:0"}, "null", -113},
      {"info after close", "GetInfo", {"s:Producer"}, "null", -700},
      {"save after close", "Save", {"i:1", "s:" + saved.string()}, "0", -600},
      {"open again after close", "Open", {"s:" + saved.string()}, "1", 0},
      {"the save kept the pages", "GetNumPages", {}, "3", 0},
      {"and the new entry", "GetInfo", {"s:Author"}, "s:Grüße", 0},
      {"open on an open object lets the first go", "Open", {plain}, "1", 0},
      {"the second is the one open", "GetInfo", {"s:Author"}, "null", -700},
      {"a thumbnail for the first page", "CreateThumbs", {"i:0", "i:0"}, "1", 0},
      {"no encryption is no failure", "GetEncryption", {}, "null", 0},
  });
  // The saved copy is judged by other programs too, so that an error shared by the library's own
  // writer and reader can't hide. The object has the plain file open by now, not this copy.
  EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", saved.string()}));
  const auto info = vd::test::RunTool({"pdfinfo", saved.string()});
  EXPECT_EQ(PdfinfoValue(info.out, "Pages"), "3");
  EXPECT_EQ(PdfinfoValue(info.out, "Producer"), "Vortadesk Test");
  EXPECT_EQ(PdfinfoValue(info.out, "Author"), "Grüße");
}

TEST_F(FolvexCom, PageSizesAndBoxesThroughTheGeometryObjects) {
  auto doc = NewDoc();
  ScopedBstr path(BstrFromUtf8(plain_.string()));
  // The same object is held twice: doc goes through Invoke, direct through the vtable, and a
  // document opened by one is open for the other.
  ComPtr<ICPDFDoc> direct;
  ASSERT_EQ(doc->QueryInterface(IID_ICPDFDoc, direct.receive_void()), S_OK);
  ASSERT_EQ(direct->Open(path.get()), 1);  // 1, never -1
  // The sizes show three rules. Page 0 is 595.9 wide and comes out as 595, truncated and not
  // rounded to 596. Page 1 is 612 x 792 turned by 90 degrees, so its sides change places. Page 2
  // is measured by its crop box: 300 - 10 = 290 and 400 - 20 = 380.
  const struct {
    LONG page;
    SHORT x, y;
  } sizes[] = {{0, 595, 842}, {1, 792, 612}, {2, 290, 380}};
  for (const auto& c : sizes) {
    ScopedVariant point;
    ASSERT_EQ(InvokeByName(doc.get(), "GetPageSize", DISPATCH_METHOD, {VariantI4(c.page)}, &point), S_OK);
    // The type is asserted first because pdispVal shares its storage with the VARIANT's other
    // values and is a pointer only under VT_DISPATCH.
    ASSERT_EQ(point.vt, VT_DISPATCH);
    ScopedVariant x, y;
    ASSERT_EQ(InvokeByName(point.pdispVal, "x", DISPATCH_PROPERTYGET, {}, &x), S_OK);
    ASSERT_EQ(InvokeByName(point.pdispVal, "Y", DISPATCH_PROPERTYGET, {}, &y), S_OK);
    EXPECT_EQ(x.iVal, c.x) << c.page;
    EXPECT_EQ(y.iVal, c.y) << c.page;
  }
  // Declared outside the block so that it outlives media: the box has to go on working on the
  // reference QueryInterface gave it.
  ComPtr<ICPDFFloatRect> box = ComPtr<ICPDFFloatRect>::Adopt(nullptr);
  {
    // The returned pointer already carries a reference for the caller; Adopt takes that one over
    // without adding another.
    ComPtr<IDispatch> media = ComPtr<IDispatch>::Adopt(direct->GetMediaBox(0));
    ASSERT_TRUE(media);
    ASSERT_EQ(media->QueryInterface(IID_ICPDFFloatRect, box.receive_void()), S_OK);
  }
  // The expected left and bottom are 0, so the variables start at -1; a getter that wrote nothing
  // would otherwise pass.
  float left = -1, bottom = -1, right = -1, top = -1;
  box->get_fLeft(&left);
  box->get_fBottom(&bottom);
  box->get_fRight(&right);
  box->get_fTop(&top);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(bottom, 0);
  // The box keeps the fraction that GetPageSize cuts off. 595.9 has no exact float value, hence
  // the comparison with a tolerance.
  EXPECT_FLOAT_EQ(right, 595.9f);
  EXPECT_EQ(top, 842);
  // Starts at 5 so that the 0 below must have been written by the call.
  SHORT last = 5;
  EXPECT_EQ(box->GetLastError(&last), S_OK);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(direct->Close(), 1);
}

TEST_F(FolvexCom, EncryptedDocumentsOpenWithTheirPasswords) {
  // Both files are RC4 encrypted, with a short and a long key. The --use-aes switch goes only with
  // 128 bits because qpdf does not take it for 40.
  for (const char* bits : {"40", "128"}) {
    const fs::path locked = vd::test::TestPath(std::string("locked") + bits + ".pdf");
    ASSERT_TRUE(folvex::sec_testing::QpdfEncrypt(plain_, std::string("user owner ") + bits +
                                                             (std::string(bits) == "128" ? " --use-aes=n" : ""),
                                                 locked));
    auto doc = NewDoc();
    const std::string path = "s:" + locked.string();
    // One object goes through all the attempts, so a refused one must leave nothing open and must
    // not spoil the next. A missing password (-9006) and a wrong one (-9005) are told apart. The
    // owner password is tried while the document is still open from the user password, so
    // OpenSecure also has to replace an open document.
    RunRows(doc.get(), {
        {"open needs a password", "Open", {path}, "0", -9006},
        {"wrong password", "OpenSecure", {path, "s:nope"}, "0", -9005},
        {"not open after a wrong password", "GetNumPages", {}, "0", -400},
        {"user password", "OpenSecure", {path, "s:user"}, "1", 0},
        {"pages", "GetNumPages", {}, "3", 0},
        {"strings decrypted", "GetInfo", {"s:Producer"}, "s:Vortadesk Test", 0},
        {"owner password", "OpenSecure", {path, "s:owner"}, "1", 0},
        {"without a path", "OpenSecure", {"n", "s:owner"}, "0", -603},
    });
  }
}

TEST_F(FolvexCom, DocumentHandOverIsSharedAndChecked) {
  auto first = NewDoc();
  auto second = NewDoc();
  ScopedBstr path(BstrFromUtf8(plain_.string()));
  ScopedVariant result;
  ASSERT_EQ(InvokeByName(first.get(), "Open", DISPATCH_METHOD, {VariantBstr(path.get())}, &result), S_OK);
  ScopedVariant handle;
  ASSERT_EQ(InvokeByName(first.get(), "DocumentObject", DISPATCH_PROPERTYGET, {}, &handle), S_OK);
  // The handle is a bare address: VT_BYREF with no element type beside it. The refused values
  // below include the same address marked as a reference to a long.
  ASSERT_EQ(handle.vt, VT_BYREF);
  // A plain copy of the VARIANT, which holds no share in the document: once both objects have
  // closed, this same value is refused.
  const VARIANT handed = handle;

  // A real address in this process, but not that of a document.
  int not_a_document = 0;
  RunRows(second.get(), {{"nothing handed over yet", "GetNumPages", {}, "0", -400}});
  const struct {
    const char* what;
    VARIANT value;
  } refused[] = {
      {"an address of no live record", VariantByref(VT_BYREF, &not_a_document)},
      {"a null address", VariantByref(VT_BYREF, nullptr)},
      {"the right address under another type", VariantI4(12345)},
      {"by reference to a long", VariantByref(VT_BYREF | VT_I4, handed.byref)},
  };
  // A refusal does not show in the HRESULT: the put still returns S_OK and gives 1 as its result,
  // where 0 means the document was taken. The GetNumPages row then proves that the object still
  // has nothing open.
  for (const auto& r : refused) {
    ScopedVariant put;
    ASSERT_EQ(InvokeByName(second.get(), "DocumentObject", DISPATCH_PROPERTYPUT, {r.value}, &put), S_OK) << r.what;
    EXPECT_EQ(put.lVal, 1) << r.what;
    RunRows(second.get(), {{r.what, "GetNumPages", {}, "0", -400}});
  }
  ScopedVariant put;
  ASSERT_EQ(InvokeByName(second.get(), "DocumentObject", DISPATCH_PROPERTYPUT, {handed}, &put), S_OK);
  EXPECT_EQ(put.lVal, 0);
  // Closing the first lets go of its share; the second still reads the document.
  RunRows(first.get(), {{"first closes", "Close", {}, "1", 0}});
  RunRows(second.get(), {{"second still open", "GetNumPages", {}, "3", 0}, {"second closes", "Close", {}, "1", 0}});
  // Now no one holds it: the old address is refused.
  auto third = NewDoc();
  // The address in handed has not changed since it was accepted; only the closing of both holders
  // makes it invalid.
  ScopedVariant stale;
  ASSERT_EQ(InvokeByName(third.get(), "DocumentObject", DISPATCH_PROPERTYPUT, {handed}, &stale), S_OK);
  EXPECT_EQ(stale.lVal, 1);
  RunRows(third.get(), {{"stale address refused", "GetNumPages", {}, "0", -400}});
}

// A client that loaded the module is not ended by a file-size limit: a
// full save past it fails with a status and leaves no staged file.
TEST_F(FolvexCom, AFullSavePastAFileSizeLimitFailsWithoutEndingTheClient) {
  const fs::path saved = vd::test::TestPath("limited.pdf");
  // A file-size limit holds for the whole process, so it is lowered in a child and the test
  // program keeps its own. The exit codes tell the step that failed: 1 creating the object, 2
  // opening, 3 setting the limit, 4 the save; 0 is success.
  const vd::test::ChildEnd end = vd::test::RunInChild([&] {
    auto doc = NewDoc();
    if (!doc) return 1;
    std::vector<VARIANT> open{VariantBstr(BstrFromUtf8(plain_.string()))};
    ScopedVariant opened;
    const HRESULT o = InvokeByName(doc.get(), "Open", DISPATCH_METHOD, open, &opened);
    // The argument strings stay with the caller, so they are cleared after the call whatever its
    // result.
    VariantClear(&open[0]);
    if (o != S_OK || Text(opened) != "1") return 2;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit changes; the hard one stays as getrlimit read it. 64 bytes is less than
    // the three-page file needs, and the limit comes after Open so that the save is the step that
    // meets it.
    limit.rlim_cur = 64;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    std::vector<VARIANT> save{VariantI4(1), VariantBstr(BstrFromUtf8(saved.string()))};
    ScopedVariant result;
    const HRESULT s = InvokeByName(doc.get(), "Save", DISPATCH_METHOD, save, &result);
    VariantClear(&save[1]);
    return s == S_OK && Text(result) == "0" ? 0 : 4;
  });
  // By default the system ends a process that writes past the limit with SIGXFSZ; a signal of 0
  // shows that this did not happen.
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_FALSE(fs::exists(saved));
  // The target's folder is searched for names starting with ".~vd": rfind from position 0 can
  // match only at the start of the name.
  for (const auto& e : fs::directory_iterator(saved.parent_path()))
    EXPECT_EQ(e.path().filename().string().rfind(".~vd", 0), std::string::npos) << e.path();
}

TEST_F(FolvexCom, ModuleLifetimeErrorInfoAndUnknownClasses) {
  auto can_unload = Export<DllCanUnloadNowFn>("DllCanUnloadNow");
  ASSERT_NE(can_unload, nullptr);
  {
    auto doc = NewDoc();
    // A living object keeps the module in use. The block ends before the next question so that doc
    // and sei are released by then; one reference left over would turn the later S_OK into
    // S_FALSE.
    EXPECT_EQ(can_unload(), S_FALSE);
    ComPtr<ISupportErrorInfo> sei;
    ASSERT_EQ(doc->QueryInterface(IID_ISupportErrorInfo, sei.receive_void()), S_OK);
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_ICPDFDoc), S_OK);
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    for (const char16_t* progid : {u"Folvex.CPDFPoint", u"Folvex.CPDFRect.1", u"Folvex.CPDFFloatRect"})
      EXPECT_TRUE(CreateByProgId(progid)) << BstrToUtf8(ScopedBstr(std::u16string_view(progid)).get());
  }
  EXPECT_EQ(can_unload(), S_OK);
  // Only the four entry points leave the module.
  EXPECT_EQ(::dlsym(module_, "_ZN2vd3com16ModuleLockCountEv"), nullptr);
  EXPECT_EQ(::dlsym(module_, "PdfDocClose"), nullptr);
  // Registering twice leaves one key per class; unregistering keeps CLSID.
  ASSERT_EQ(Export<DllRegisterServerFn>("DllRegisterServer")(), S_OK);
  const KeyTree tree = KeyTree::ClassesRoot();
  // SetUp has registered the classes once already, so the call above is the second, and the count
  // must still be 10.
  EXPECT_EQ(tree.Subkeys("CLSID").size(), 10u);
  EXPECT_EQ(tree.GetString("Folvex.CPDFDoc\\CurVer"), "Folvex.CPDFDoc.1");
  EXPECT_EQ(tree.GetString("CLSID\\{3ceb2b5f-7c82-4809-acdc-6c4d8c3bdf3d}\\InprocServer32"),
            fs::canonical(VD_FOLVEX_MODULE).string());
  // Both entry points take no arguments and return an HRESULT, so one function type serves for the
  // two. This comes last because no class can be created by its ProgID afterwards; SetUp registers
  // again for the next test.
  ASSERT_EQ(Export<DllRegisterServerFn>("DllUnregisterServer")(), S_OK);
  EXPECT_TRUE(tree.Subkeys("CLSID").empty());
  EXPECT_FALSE(CreateByProgId(u"Folvex.CPDFDoc"));
}

// A program that only opens, edits and saves files loads no window system:
// the library needs no Qt library at all (what readelf lists as needed, and
// so what the loader maps with it); its window module, found beside it by
// the library's own name, needs Qt Widgets and exports only its one entry.
TEST(FolvexModule, TheWindowSystemIsInTheWindowModuleBesideTheLibraryAlone) {
  const auto needed = [](const fs::path& file) {
    const vd::test::ToolRun run = vd::test::RunTool({"readelf", "--dynamic", "--wide", file.string()});
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(run.ok()) << run.err;
    std::vector<std::string> names;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find("(NEEDED)");
      // A needed library is listed as "(NEEDED) Shared library: [libc.so.6]", from which the text
      // between the brackets is kept. On other lines at is npos, the two searches starting there
      // find nothing either, and the line is skipped.
      const size_t open = line.find('[', at), close = line.find(']', open);
      if (at != std::string::npos && open != std::string::npos && close != std::string::npos) {
        names.push_back(line.substr(open + 1, close - open - 1));
      }
    }
    return names;
  };
  const fs::path library = VD_FOLVEX_MODULE;
  // The stem drops ".so", so libFolvex.so leads to libFolvexViewer.so in the same folder.
  const fs::path window = library.parent_path() / (library.stem().string() + "Viewer.so");
  const std::vector<std::string> libraryNeeds = needed(library), windowNeeds = needed(window);
  // With an empty list the loop below would check nothing and pass.
  ASSERT_FALSE(libraryNeeds.empty());
  for (const std::string& name : libraryNeeds) {
    for (const char* system : {"Qt6", "X11", "xcb", "EGL", "GLX", "OpenGL", "dbus"}) {
      EXPECT_EQ(name.find(system), std::string::npos) << name;
    }
  }
  EXPECT_TRUE(std::ranges::any_of(windowNeeds, [](const std::string& n) { return n.find("Qt6Widgets") == 0 ||
                                                                          n.find("libQt6Widgets") == 0; }));
  const vd::test::ToolRun symbols = vd::test::RunTool({"readelf", "--dyn-syms", "--wide", window.string()});
  ASSERT_TRUE(symbols.ok()) << symbols.err;
  EXPECT_NE(symbols.out.find(" FolvexWindowParts"), std::string::npos);
  EXPECT_EQ(symbols.out.find("ViewerSession"), std::string::npos) << "the libraries inside stay hidden";
}

}  // namespace
}  // namespace folvex::com
