// Fixtures of the PDF access tests: Folvex registered under a private
// profile home, the suite's own PDF files made by its page engine, foreign
// files, files encrypted by qpdf, and what pdfinfo reports.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "filters/pageengine/page_engine.h"
#include "platform/com/com_interfaces.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/tool_run.h"

namespace vorta3::pdftest {

namespace fs = std::filesystem;

// Registers libFolvex.so into the class store of `home` (made the profile
// home). The module stays loaded for the process.
inline bool RegisterFolvex(const fs::path& home) {
  fs::create_directories(home);
  ::setenv("VORTADESK_HOME", home.c_str(), 1);
  void* module = ::dlopen(VD_FOLVEX_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return false;
  auto reg = reinterpret_cast<vd::com::DllRegisterServerFn>(::dlsym(module, "DllRegisterServer"));
  return reg != nullptr && reg() == vd::com::S_OK;
}

// A bilevel page of `width` x `length` pixels, packed rows (1 black), with
// a pattern that differs by `seed`.
inline std::vector<std::uint8_t> BilevelPattern(std::int32_t width, std::int32_t length, int seed) {
  const std::int32_t line = (width + 7) / 8;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(line) * length, 0);
  for (std::int32_t y = 0; y < length; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      if (((x / (8 + seed)) + (y / (5 + 2 * seed))) % 3 == 0)
        rows[static_cast<std::size_t>(y) * line + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  return rows;
}

// The suite's own PDF: `pages` bilevel pages of width x length at `dpi`.
inline bool MakeOwnPdf(const fs::path& path, int pages, std::int32_t width = 1700, std::int32_t length = 2200,
                       std::int32_t dpi = 200) {
  vd::pageengine::PageEngine engine;
  engine.SetMode(2, static_cast<std::int32_t>(0x80000002u));
  if (engine.Open(path.string()) != 0) return false;
  for (int p = 0; p < pages; ++p) {
    const auto rows = BilevelPattern(width, length, p);
    const vd::pageengine::QefcPageRecord page{rows.data(), (width + 7) / 8, width, length, dpi, 1, rows.size()};
    if (engine.AddPage(page) != 0) return false;
  }
  return engine.Close() == 0;
}

// A one-page file with the given Info entries (empty: left out).
inline void MakeInfoPdf(const fs::path& path, const std::string& creator, const std::string& producer) {
  std::string info = "<<";
  if (!creator.empty()) info += " /Creator (" + creator + ")";
  if (!producer.empty()) info += " /Producer (" + producer + ")";
  info += " >>";
  vd::test::WriteFile(path, vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", info},
                                                  " /Info 4 0 R"));
}

// qpdf --encrypt with the user and owner passwords at 40 or 128 bits.
inline bool QpdfEncrypt(const fs::path& in, const fs::path& out, const std::string& user, const std::string& owner,
                        int bits, bool aes = false) {
  // RC4 at 40 and 128 bits, as the program's security settings write it;
  // with `aes` AES at 128 or 256 bits, which the program does not read.
  std::vector<std::string> args{"qpdf", "--allow-weak-crypto"};
  for (const std::string& a : {std::string("--encrypt"), user, owner, std::to_string(bits)}) args.push_back(a);
  if (aes && bits == 128) args.push_back("--use-aes=y");
  args.push_back("--");
  args.push_back(in.string());
  args.push_back(out.string());
  return vd::test::RunToolChecked(args);
}

// The page count pdfinfo reports (-1 when it cannot read the file).
inline int PdfinfoPages(const fs::path& pdf, const std::string& password = "") {
  std::vector<std::string> args{"pdfinfo"};
  if (!password.empty()) {
    args.push_back("-upw");
    args.push_back(password);
  }
  args.push_back(pdf.string());
  const vd::test::ToolRun run = vd::test::RunTool(args);
  if (!run.ok()) return -1;
  const std::size_t at = run.out.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(run.out.substr(at + 6));
}

inline bool QpdfCheck(const fs::path& pdf, const std::string& password = "") {
  const vd::test::ToolRun run = vd::test::RunTool({"qpdf", "--check", "--password=" + password, pdf.string()});
  return run.exit_code == 0 || run.exit_code == 3;  // 3: warnings only
}

}  // namespace vorta3::pdftest
