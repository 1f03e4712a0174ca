// The client API's own cost, against what it stands on.
//  - The yield notice a scan sends between strips (WM_VTAPI_NOTIFY_BATCH_YIELD,
//    a send and its reply through both endpoints) against a bare
//    SOCK_SEQPACKET ping-pong of the same frame size between two threads.
//  - A 100-sheet bilevel SimScanner batch into one G4 TIFF per page through
//    the client library with every page's pixels handed over, against the
//    same batch through the program's own batch command, and against
//    tiffcp -c g4 packing the same sheets from raw TIFF files (the ratio is
//    per added page: ours makes a file a page, tiffcp one file of all).
//  - A station serving one client for thousands of batches (its profile,
//    then 6 pages into a new file, round after round): the resident memory
//    and open descriptors sampled along the way must stay flat.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_folder.h"
#include "bench/common/paired_runs.h"
#include "bench/common/raw_tiff_pages.h"
#include "imagingkit/scanner/scanner_catalogue.h"
#include "platform/ipc/ipc_call.h"
#include "platform/profile.h"
#include "vorta3/api/client/vtapi_client.h"
#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/app/scan/commands/scan_commands.h"
#include "vorta3/app/scan/pipeline/batch_pipeline.h"
#include "vorta3/app/shell/kit_startup.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/safe_file_replace.h"
#include "vorta3/services/scanner/pxn_scanner.h"
#include "vorta3/services/scanner/scan_load.h"

namespace {

namespace fs = std::filesystem;
using namespace vorta3;
using vd::platform::UniqueFd;

constexpr int kRoundTrips = 20000;
constexpr int kSheets = 100;

fs::path Root() { return vd::bench::BenchFolder("vd-vtapi-bench"); }

intptr_t Answer(void*, uint32_t, intptr_t, intptr_t) { return 0; }

// A client on a thread of its own, serving what the server sends it.
struct ClientThread {
  VtApiClient* client = nullptr;
  std::thread thread;
  explicit ClientThread(UniqueFd fd) {
    client = VtApiAdopt(fd.Release(), &Answer, nullptr);
    thread = std::thread([c = client] {
      while (VtApiServe(c, 100) == 0) {
      }
    });
  }
  ~ClientThread() {
    api::GetVtAPI().DetachClient();  // the client sees the hang-up and stops
    thread.join();
    VtApiClose(client);
  }
};

bool YieldRoundTrips() {
  UniqueFd serverEnd, clientEnd;
  if (!vd::platform::ipc::MakeCallSocketPair(serverEnd, clientEnd)) return false;
  if (api::GetVtAPI().AttachClient(std::move(serverEnd)) != api::AttachResult::kAttached) return false;
  api::GetVtAPI().SetAPIMode(true, 1);
  ClientThread client(std::move(clientEnd));
  for (int i = 0; i < kRoundTrips; ++i)
    if (api::GetVtAPI().Yield() != 0) return false;
  return true;
}

bool BarePingPong() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  UniqueFd mine(ends[0]), theirs(ends[1]);
  std::thread echo([fd = theirs.Get()] {
    char frame[64];
    for (;;) {
      const ssize_t n = ::recv(fd, frame, sizeof frame, 0);
      if (n <= 0 || ::send(fd, frame, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return;
    }
  });
  char frame[40] = {};
  bool ok = true;
  for (int i = 0; i < kRoundTrips && ok; ++i)
    ok = ::send(mine.Get(), frame, sizeof frame, MSG_NOSIGNAL) == sizeof frame && ::recv(mine.Get(), frame, sizeof frame, 0) == sizeof frame;
  ::shutdown(mine.Get(), SHUT_RDWR);
  echo.join();
  return ok;
}


// The yields as a scan sends them: from inside the client's scan request,
// while the client waits for that request's result.
constexpr uint32_t kYieldsRequest = 0x80FE;

bool YieldsInsideARequest() {
  UniqueFd serverEnd, clientEnd;
  if (!vd::platform::ipc::MakeCallSocketPair(serverEnd, clientEnd)) return false;
  api::CVtAPI& server = api::GetVtAPI();
  if (server.AttachClient(std::move(serverEnd)) != api::AttachResult::kAttached) return false;
  server.SetAPIMode(true, 1);
  bool ok = true;
  server.SetRequestEntry([&](const api::VtRequest& r) -> int64_t {
    if (r.message != kYieldsRequest) return server.DispatchRequest(r);
    for (int i = 0; i < kRoundTrips && ok; ++i) ok = server.Yield() == 0;
    return 0;
  });
  VtApiClient* client = VtApiAdopt(clientEnd.Release(), &Answer, nullptr);
  std::atomic<bool> done{false};
  intptr_t result = -1;
  std::thread requests([&] {
    result = VtSendMessage(client, kYieldsRequest, 0, 0);
    done = true;
  });
  while (!done && server.ServeClient(20)) {
  }
  requests.join();
  ok = ok && result == 0;
  server.SetRequestEntry({});
  server.DetachClient();
  VtApiClose(client);
  return ok;
}

// Each way of yielding against the bare ping-pong.
void BM_Yield(benchmark::State& state, bool (*yields)(), const char* what) {
  for (auto _ : state) {
    const auto r = vd::bench::RunPairs(static_cast<int>(state.range(0)), yields, BarePingPong);
    vd::bench::Report(state, what, "SOCK_SEQPACKET ping-pong", r);
    if (r.ok) state.counters["us_per_yield"] = r.ours * 1e6 / kRoundTrips;
  }
}
BENCHMARK_CAPTURE(BM_Yield, RoundTrip, YieldRoundTrips, "NOTIFY_BATCH_YIELD round trip")
    ->Arg(7)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Yield, InsideScanRequest, YieldsInsideARequest, "NOTIFY_BATCH_YIELD inside a scan request")
    ->Arg(7)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- 100 sheets through the client API against the program's command ----------------

struct Program {
  KitAppObjects kit;
  std::unique_ptr<CVorta3App> app;
  std::unique_ptr<CScanRun> run;
  std::unique_ptr<CScanSession> session;
  std::unique_ptr<CScanCommands> commands;
  bool ok = false;

  Program() {
    Root();
    StartImagingKit(kit, {});
    vd::scanner::RegisterScannerDrivers();
    GetPxnScanner().SetEnumerator([] { return std::vector<PxnEntry>{{"DIRURO Bench S-1", "SIMBENCH"}}; });
    app = std::make_unique<CVorta3App>();
    run = std::make_unique<CScanRun>();
    session = std::make_unique<CScanSession>(*app, *run);
    commands = std::make_unique<CScanCommands>(*app, *run, *session);
    api::GetVtAPI().UseApplication(*app);
    vd::platform::WriteProfileInt("General", "TIFFCOMP_B", 4);
    ok = true;
  }
  ~Program() {
    api::GetVtAPI().ForgetApplication();
    api::GetVtAPI().ReleaseCurrentPage();
    commands.reset();
    session.reset();
    run.reset();
    app.reset();
    g_PageManager.RemoveAll();
    ScanMaybeUnload();
    StopImagingKit(kit, {}, false);
  }

  bool Feed(const std::string& sheets) {
    if (vd::scanner::RegisterSimScannerScript("SIMBENCH", "name \"DIRURO Bench S-1\"\n" + sheets) < 0) return false;
    ScanMaybeUnload();
    if (GetPxnScanner().SetReqPxn("SIMBENCH") != 1 || ScanMaybeLoad() != 0) return false;
    VorPixTagSetLong(&g_ScannerDriver, TAG_PAGESIZE, 0, 1);  // A4
    VorPixTagSetLong(&g_ScannerDriver, TAG_XRESOLUTION, 0, 300);
    VorPixTagSetLong(&g_ScannerDriver, TAG_SAMPLESPERPIXEL, 0, 1);
    VorPixTagSetLong(&g_ScannerDriver, TAG_BITSPERSAMPLE, 0, 1);
    return true;
  }

  // The program's own batch, as its command runs it.
  bool OwnCommand(const fs::path& out) {
    fs::remove_all(out);
    fs::create_directories(out);
    if (!Feed()) return false;
    run->m_csOutputFolder = out.string();
    run->m_csFileTitle = "page";
    run->m_csExt = "tif";
    run->m_nMultiPage = 0;
    run->m_NamingSchema.Load(0);
    run->m_NamingSchema.SetOptions(0, 0, 0);
    if (commands->BeginScanBatch(kScanBatchToFiles) != 1) return false;
    g_SafeFileReplace1.Reset();
    run->m_nPageCounterAtStart = run->m_nPageCounter;
    ScanBatch(*session);
    ReleaseScanChain();
    commands->EndScanBatch();
    DeleteTempFiles();
    g_PageManager.RemoveAll();
    return run->m_nLastScanError == 0 && run->m_nDocPageCount == kSheets;
  }

  bool Feed() { return Feed("sheets " + std::to_string(kSheets) + " kind=bw\n"); }

  // A client attached for `requests` (run on a thread of their own while
  // this one serves them), counting the pages handed to it; false when it
  // could not be attached or the requests failed.
  bool AsClient(const std::function<bool(VtApiClient*, const int& pages)>& requests) {
    UniqueFd serverEnd, clientEnd;
    if (!vd::platform::ipc::MakeCallSocketPair(serverEnd, clientEnd)) return false;
    if (api::GetVtAPI().AttachClient(std::move(serverEnd)) != api::AttachResult::kAttached) return false;
    int pages = 0;
    VtApiClient* client = VtApiAdopt(clientEnd.Release(), [](void* user, uint32_t message, intptr_t, intptr_t) -> intptr_t {
      if (message == WM_VTAPI_NOTIFY_IMAGE) ++*static_cast<int*>(user);
      return 0;
    }, &pages);
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread thread([&] {
      ok = requests(client, pages);
      done = true;
    });
    while (!done) api::GetVtAPI().ServeClient(20);
    thread.join();
    api::GetVtAPI().DetachClient();
    VtApiClose(client);
    DeleteTempFiles();
    return ok;
  }

  // The client's session: the scanner, overwriting, a page limit (0: none),
  // TIFF G4 output in one file per page or per batch.
  static void StartSession(VtApiClient* client, int maxPages, int multiPage) {
    VtSendMessage(client, WM_VTAPI_SET_HWND, 1, 0);
    VtSendText(client, WM_VTAPI_SET_SCANNER, "SIMBENCH");
    VtScanInfo info{};
    info.dwSize = VTAPI_SCANINFO_BYTES;
    info.bOverWrite = 1;
    info.lMaxScanPages = maxPages;
    VtSendScanInfo(client, &info);
    for (auto [id, value] : {std::pair{2u, 0}, std::pair{5u, multiPage}, std::pair{67u, 4}}) {
      VtTagInfo tag{VTAPI_TAGINFO_BYTES, id, value, 0, nullptr, 0, 0};
      VtSendTagInfo(client, WM_VTAPI_SET_PARAM_LONG, &tag);
    }
  }

  static bool OutputFile(VtApiClient* client, const std::string& name) {
    VtTagInfo text{VTAPI_TAGINFO_BYTES, 1, 0, 0, name.c_str(), 0, 0};
    return VtSendTagInfo(client, WM_VTAPI_SET_PARAM_STRING, &text) == 0;
  }

  // The same batch for a client: session, output settings and the scan as
  // requests, every page's pixels handed over.
  bool ThroughClient(const fs::path& out) {
    fs::remove_all(out);
    fs::create_directories(out);
    if (!Feed()) return false;
    return AsClient([&](VtApiClient* client, const int& pages) {
      StartSession(client, 0, 0);
      return OutputFile(client, (out / "page.tif").string()) &&
             VtSendMessage(client, WM_VTAPI_SCAN_MODE1, 0, 0) == 0 && pages == kSheets;
    });
  }

  // What the process used after a batch.
  struct Sample {
    int batch = 0;
    long rssKb = 0;
    int fds = 0;
  };
  // The process's resident memory and open descriptors now.
  static Sample Usage(int batch) {
    Sample sample{batch, 0, 0};
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    sample.rssKb = resident * (::sysconf(_SC_PAGESIZE) / 1024);
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++sample.fds;
    return sample;
  }
  // A station's day: one client, `batches` rounds of its profile and a batch
  // of 6 pages into a new multi-page file, the usage sampled every
  // `every` batches. False when a round failed.
  bool Station(const fs::path& out, int batches, int every, std::vector<Sample>& samples) {
    constexpr int kPagesPerBatch = 6;
    fs::remove_all(out);
    fs::create_directories(out);
    if (!Feed("sheets " + std::to_string(static_cast<long long>(batches) * kPagesPerBatch) + " kind=bw\n")) return false;
    return AsClient([&](VtApiClient* client, const int& pages) {
      StartSession(client, kPagesPerBatch, 1);
      const std::string profile = (out / "station.ini").string();
      for (int batch = 1; batch <= batches; ++batch) {
        // Ten files in turn: the folder stays small, each batch a new file.
        const std::string name = (out / ("batch" + std::to_string(batch % 10) + ".tif")).string();
        fs::remove(name);
        if (!OutputFile(client, name) || VtSendText(client, WM_VTAPI_MAKE_PROFILE, profile.c_str()) != 0 ||
            VtSendMessage(client, WM_VTAPI_SCAN_MODE1, 0, 0) != 0 || pages != batch * kPagesPerBatch)
          return false;
        if (batch % every == 0 || batch == 1) samples.push_back(Usage(batch));
      }
      return true;
    });
  }
};

Program& TheProgram() {
  static Program program;
  return program;
}

void BM_ClientBatch100(benchmark::State& state) {
  Program& program = TheProgram();
  if (!program.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  for (auto _ : state) {
    const auto r = vd::bench::RunPairs(static_cast<int>(state.range(0)), [&] { return program.ThroughClient(Root() / "api"); },
                                       [&] { return program.OwnCommand(Root() / "own"); });
    vd::bench::Report(state, "100 sheets A4 1-bit G4 TIFF via client API", "the program's own batch command", r);
  }
}
BENCHMARK(BM_ClientBatch100)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ClientBatch100AgainstTiffcp(benchmark::State& state) {
  Program& program = TheProgram();
  constexpr int32_t kA4Width = 2480, kA4Length = 3508;
  static const std::vector<std::string> raw = vd::bench::WriteRawTiffPages(
      vd::bench::SimBilevelSheets(kSheets, kA4Width, kA4Length), kA4Width, kA4Length, Root() / "raw");
  if (!program.ok || raw.size() != static_cast<size_t>(kSheets)) {
    state.SkipWithError("set-up failed");
    return;
  }
  const fs::path packed = Root() / "peer.tif";
  std::vector<std::string> tiffcp = {"tiffcp", "-c", "g4"};
  tiffcp.insert(tiffcp.end(), raw.begin(), raw.end());
  tiffcp.push_back(packed.string());
  for (auto _ : state) {
    const auto r = vd::bench::RunPairs(static_cast<int>(state.range(0)), [&] { return program.ThroughClient(Root() / "api"); },
                                       [&] {
                                         fs::remove(packed);
                                         return vd::bench::RunProcess(tiffcp);
                                       });
    vd::bench::Report(state, "100 sheets A4 1-bit G4 TIFF via client API", "tiffcp -c g4", r);
    if (r.ok) state.counters["ours_ms_per_page"] = r.ours * 1000 / kSheets;
  }
}
BENCHMARK(BM_ClientBatch100AgainstTiffcp)->Arg(7)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Memory and descriptors over a station's run: after a warm-up (the first
// tenth of the batches) the resident memory must not climb with the
// batches. Reported: the growth per batch after the warm-up, the first and
// last samples, and the descriptors at the first and last sample.
void BM_StationSoak(benchmark::State& state) {
  Program& program = TheProgram();
  if (!program.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  const int batches = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<Program::Sample> samples;
    const auto started = std::chrono::steady_clock::now();
    const bool ok = program.Station(Root() / "station", batches, std::max(batches / 50, 1), samples);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    if (!ok || samples.size() < 3) {
      state.SkipWithError("a round of the station failed");
      return;
    }
    const auto warm = std::find_if(samples.begin(), samples.end(), [&](const auto& s) { return s.batch >= batches / 10; });
    const Program::Sample& first = warm == samples.end() ? samples.front() : *warm;
    const Program::Sample& last = samples.back();
    state.counters["batches"] = batches;
    state.counters["rss_first_kB"] = static_cast<double>(first.rssKb);
    state.counters["rss_last_kB"] = static_cast<double>(last.rssKb);
    state.counters["kB_per_batch"] =
        last.batch > first.batch ? static_cast<double>(last.rssKb - first.rssKb) / (last.batch - first.batch) : 0.0;
    state.counters["fds_first"] = samples.front().fds;
    state.counters["fds_last"] = last.fds;
    state.counters["pages_listed"] = api::GetVtAPI().ClientPages() ? api::GetVtAPI().ClientPages()->GetCount() : -1;
    for (const auto& s : samples) std::fprintf(stderr, "batch %6d  rss %8ld kB  fds %4d\n", s.batch, s.rssKb, s.fds);
  }
}
BENCHMARK(BM_StationSoak)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
