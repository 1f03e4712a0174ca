// Open + GetNumPages + Close of a 5,000-page file through Invoke, as a whole
// process, against `qpdf --show-npages` on the same file.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"
#include "platform/com/com_interfaces.h"
#include "testing/pdf_builder.h"

namespace {

namespace fs = std::filesystem;

// A private profile home with libFolvex.so registered in it; the tool
// processes inherit it.
const fs::path& Home() {
  static const fs::path home = [] {
    char name[] = "/tmp/vd-folvex-bench-XXXXXX";
    const fs::path dir = ::mkdtemp(name) ? fs::path(name) : fs::temp_directory_path();
    ::setenv("VORTADESK_HOME", dir.c_str(), 1);
    // The home and its 5,000-page file go when the benchmark ends.
    static const std::string made = dir.string();
    std::atexit([] {
      std::error_code ec;
      if (made.rfind("/tmp/vd-folvex-bench-", 0) == 0) fs::remove_all(made, ec);
    });
    if (void* module = ::dlopen(VD_FOLVEX_MODULE, RTLD_NOW | RTLD_LOCAL)) {
      if (auto reg = reinterpret_cast<vd::com::DllRegisterServerFn>(::dlsym(module, "DllRegisterServer"))) reg();
    }
    return dir;
  }();
  return home;
}

std::string LargeFile(int pages) {
  const fs::path path = Home() / "pages.pdf";
  std::string kids;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  for (int i = 0; i < pages; ++i) {
    kids += std::to_string(i + 3) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  std::ofstream(path, std::ios::binary) << vd::test::MakePdfFile(objects);
  return path.string();
}

void BM_FolvexOpenCountCloseVsQpdf(benchmark::State& state) {
  const std::string pdf = LargeFile(5000);
  const std::string tool = std::string(VD_BENCH_BIN) + "/folvex_npages_tool";
  const std::string version = vd::bench::FirstLine({"qpdf", "--version"});
  for (auto _ : state) {
    auto result = vd::bench::RunPairs(
        7, [&] { return vd::bench::RunProcess({tool, pdf}); },
        [&] { return vd::bench::RunProcess({"qpdf", "--show-npages", pdf}); });
    vd::bench::Report(state, "Folvex Open+GetNumPages+Close (5000 pages, Invoke) vs qpdf --show-npages", version,
                      result);
  }
}
BENCHMARK(BM_FolvexOpenCountCloseVsQpdf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
