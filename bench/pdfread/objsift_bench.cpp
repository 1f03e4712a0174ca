// Objsift reading every page of a file of many revisions (one page each,
// as the compact-PDF engine writes them), oldest first: the time a page
// takes should not grow with the number of revisions before it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pdfread/objsift/qef_file.h"
#include "pdfread/objsift/qef_test_files.h"

namespace {

namespace qt = vd::objsift::test;

std::string WriteFile(int pages) {
  const std::string path = "/dev/shm/vd-objsift-bench-" + std::to_string(::getpid()) + "-" + std::to_string(pages) + ".pdf";
  const std::string bytes = qt::MakeFile(std::vector<qt::Page>(static_cast<size_t>(pages)));
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

void BM_ObjsiftEveryPage(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::string path = WriteFile(pages);
  for (auto _ : state) {
    const auto file = vd::objsift::QefFile::Open(path);
    int counted = 0;
    const int count = file->CountRevisions(&counted);
    for (int page = 1; page <= count; ++page) benchmark::DoNotOptimize(file->PageInfo(page, count));
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_ObjsiftEveryPage)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
