// A client session's first answers: the time from starting Vorta3 as a
// client's own server (VtApiSpawn) until the client's first request, naming
// its scanner, is answered, and until the session start that loads it is.
// The machine's SANE backends are in reach (no SANE_CONFIG_DIR), as a user
// has them; a client that names SimScanner must not wait for them to be
// probed. Runs off-screen in a home of its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vorta3/api/client/vtapi_client.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Home {
  Home() {
    root = fs::temp_directory_path() / ("vd-client-first-answer-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* sub : {"run", "config", "data", "xdg-config", "cache"}) {
      fs::create_directories(root / sub);
      fs::permissions(root / sub, fs::perms::owner_all, fs::perm_options::replace);
    }
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    ::setenv("VORTADESK_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "xdg-config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("SANE_CONFIG_DIR");
  }
  ~Home() { fs::remove_all(root); }
  fs::path root;
};

intptr_t Ignore(void*, uint32_t, intptr_t, intptr_t) { return 0; }

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// state.range(0): 0 until WM_VTAPI_SET_SCANNER is answered, 1 until
// WM_VTAPI_READY (which loads the scanner) is.
void BM_ClientFirstAnswer(benchmark::State& state) {
  Home home;
  for (auto _ : state) {
    const auto start = Clock::now();
    VtApiClient* client = VtApiSpawn(VD_VORTA3_PROGRAM, nullptr, &Ignore, nullptr);
    if (client == nullptr || VtSendText(client, WM_VTAPI_SET_SCANNER, "SimScanner") != 0) {
      state.SkipWithError("the program did not start or did not take SimScanner");
      if (client) VtApiClose(client);
      return;
    }
    if (state.range(0) == 1) {
      VtScanInfo info{};
      info.dwSize = VTAPI_SCANINFO_BYTES;
      if (VtSendScanInfo(client, &info) != 0) {
        state.SkipWithError("the session did not start");
        VtApiClose(client);
        return;
      }
    }
    state.SetIterationTime(Seconds(start));
    VtApiClose(client);
  }
}
BENCHMARK(BM_ClientFirstAnswer)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
