// A page delete rewrites the whole log: load, parse, rename the records of
// every later page, write it back. Measured on a log of 100,000 records.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "vorta3/services/common/page_reference.h"
#include "vorta3/settings/datalog/data_log_file.h"
#include "vorta3/settings/datalog/log_csv.h"

namespace vorta3 {
namespace {

constexpr int kRecords = 100000;

std::filesystem::path BenchFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::filesystem::path dir =
      std::filesystem::path(runtime ? runtime : std::filesystem::current_path().c_str()) /
      "vortadesk-datalog-bench";
  std::filesystem::create_directories(dir);
  return dir;
}

// `files` multi-page files sharing the records evenly, OCR-sized texts.
std::string MakeLog(int files) {
  const int pages = kRecords / files;
  std::string log;
  log.reserve(static_cast<std::size_t>(kRecords) * 120);
  for (int f = 0; f < files; ++f) {
    const std::string file = "/home/user/scans/batch" + std::to_string(f) + ".tif";
    for (int p = 1; p <= pages; ++p) {
      log += datalog::FormatRecordLine("2024/01/31 09:05:03", PageRef(file, p),
                                       "INV-" + std::to_string(f * pages + p) +
                                           "\r\nTotal, \"net\" 1,234.00");
    }
  }
  return log;
}

void DeleteFirstPage(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const int pages = kRecords / files;
  const std::string original = MakeLog(files);
  const auto path = BenchFolder() / "ocrlog.csv";
  CDataLogFile log;
  log.SetFilePath(path.string());
  log.SetEnable(1);
  log.SetPageCountSource([pages](const std::string&) { return pages - 1; });
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
    state.ResumeTiming();
    if (log.PageDelete("/home/user/scans/batch0.tif", 1) != 0) {
      state.SkipWithError("rewrite failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(original.size()));
  state.counters["records"] = kRecords;
  state.counters["pages_renamed"] = pages - 1;
  std::filesystem::remove(path);
}

// 50 files of 2,000 pages; and one file whose 100,000 pages all move.
BENCHMARK(DeleteFirstPage)->Arg(50)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorta3
