// The fixture of the libFolvex.so tests: the module registered under a
// private profile home, a three-page test document, and calls by name from
// a table of rows (member, arguments, result, last error).
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/com/com_client.h"
#include "platform/com/com_runtime.h"
#include "platform/decimal_text.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex::com::testing {

using namespace vd::com;
namespace fs = std::filesystem;


// Three pages: a plain one of 595.9 x 842, one turned by 90 degrees, one with
// a crop box.
inline std::string ThreePagePdf() {
  return vd::test::MakePdfFile(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.9 842] >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [10 20 300 400] >>",
       "<< /Producer (Vortadesk Test) /Title <FEFF00540069007400650301> >>"},
      " /Info 6 0 R");
}

class FolvexCom : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path home = vd::test::TestFolder() / "home";
    fs::create_directories(home);
    ::setenv("VORTADESK_HOME", home.c_str(), 1);
    module_ = ::dlopen(VD_FOLVEX_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << ::dlerror();
    ASSERT_EQ(Export<DllRegisterServerFn>("DllRegisterServer")(), S_OK);
    plain_ = vd::test::TestPath("plain.pdf");
    vd::test::WriteFile(plain_, ThreePagePdf());
  }
  void TearDown() override {
    if (module_) ::dlclose(module_);
  }
  template <typename Fn>
  Fn Export(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(module_, name));
  }
  ComPtr<IDispatch> NewDoc() {
    auto doc = CreateByProgId(u"Folvex.CPDFDoc");
    EXPECT_TRUE(doc);
    return doc;
  }

  void* module_ = nullptr;
  fs::path plain_;
};

// One call and what it must give: the result as text ("" for none/null) and
// the last error after it.
struct Row {
  const char* what;
  const char* member;
  std::vector<std::string> args;  // "i:5" long, "s:text" string, "n" null string, "e" empty
  std::string result;
  int lastError;
};

inline std::string Text(const vd::com::VARIANT& v) {
  switch (v.vt) {
    case VT_I2: return std::to_string(v.iVal);
    case VT_I4: return std::to_string(v.lVal);
    case VT_BOOL: return std::to_string(v.boolVal);
    case VT_R4: return vd::platform::FormatFixed(v.fltVal, 6);
    case VT_BSTR: return v.bstrVal ? "s:" + BstrToUtf8(v.bstrVal) : "null";
    case VT_DISPATCH: return v.pdispVal ? "object" : "null";
    default: return "";
  }
}

// The value of one "Key:   value" line of pdfinfo's report.
inline std::string PdfinfoValue(const std::string& report, const std::string& key) {
  const std::size_t at = report.find(key + ":");
  if (at == std::string::npos) return {};
  std::size_t start = at + key.size() + 1;
  while (start < report.size() && report[start] == ' ') ++start;
  return report.substr(start, report.find('\n', start) - start);
}

inline void RunRows(IDispatch* object, std::initializer_list<Row> rows) {
  for (const Row& row : rows) {
    std::vector<VARIANT> args;
    for (const std::string& a : row.args) {
      if (a.rfind("i:", 0) == 0) args.push_back(VariantI4(std::stoi(a.substr(2))));
      else if (a.rfind("s:", 0) == 0) args.push_back(VariantBstr(BstrFromUtf8(a.substr(2))));
      else if (a == "e") args.push_back(VARIANT{});
      else args.push_back(VariantBstr(nullptr));
    }
    ScopedVariant result;
    EXPECT_EQ(InvokeByName(object, row.member, DISPATCH_METHOD, args, &result), S_OK) << row.what;
    for (VARIANT& a : args) VariantClear(&a);
    EXPECT_EQ(Text(result), row.result) << row.what;
    SHORT last = 0;
    ScopedVariant ignored;
    ASSERT_EQ(InvokeByName(object, "GetLastError", DISPATCH_METHOD, {VariantByref(VT_BYREF | VT_I2, &last)},
                           &ignored),
              S_OK);
    EXPECT_EQ(last, row.lastError) << row.what;
  }
}

// The object a method returns, called through Invoke.
inline ComPtr<IDispatch> CallForObject(IDispatch* object, const char* member, std::vector<VARIANT> args) {
  ScopedVariant result;
  EXPECT_EQ(InvokeByName(object, member, DISPATCH_METHOD, args, &result), S_OK) << member;
  if (result.vt != VT_DISPATCH || !result.pdispVal) return nullptr;
  result.pdispVal->AddRef();
  return ComPtr<IDispatch>::Adopt(result.pdispVal);
}

}  // namespace folvex::com::testing
