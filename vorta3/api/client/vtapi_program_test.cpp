// The program Vorta3 started by a client through the library: it serves the
// client over the socket pair, and ends when the client goes away.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/program_home.h"
#include "testing/tool_run.h"
#include "vorta3/api/client/vtapi_client.h"

namespace fs = std::filesystem;

namespace {

std::string Program() { return (fs::path(std::getenv("VD_BINARY_DIR")) / "bin" / "Vorta3").string(); }

struct Seen {
  std::vector<uint32_t> messages;
  std::vector<intptr_t> values;
};

intptr_t Record(void* user, uint32_t message, intptr_t wParam, intptr_t lParam) {
  auto& seen = *static_cast<Seen*>(user);
  seen.messages.push_back(message);
  seen.values.push_back(message == WM_VTAPI_GET_PARAM_LONG ? reinterpret_cast<const VtTagInfo*>(wParam)->lValue : lParam);
  return 0;
}

class VtApiProgramTest : public ::testing::Test {
 protected:
  // The test client started on the program with this script.
  vd::test::ToolRun RunScript(const std::string& lines, const fs::path& transcript) {
    const fs::path script = home_ / "script.txt";
    std::ofstream(script) << lines;
    const fs::path client = fs::path(std::getenv("VD_BINARY_DIR")) / "bin" / "vtapi_test_client";
    return vd::test::RunTool({client.string(), Program(), script.string(), transcript.string()});
  }

  // The program started as a user starts it, with no client of its own.
  static pid_t StartProgram() {
    const std::string program = Program();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

  // The program started on a socket pair as a client starts it, with the
  // pid at hand; `clientFd` gets the client's end.
  static pid_t StartServing(int& clientFd) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    const std::string program = Program();
    const std::string sw = "/VORTAAPI" + std::to_string(ends[1]);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::fcntl(ends[1], F_SETFD, 0);
      ::execl(program.c_str(), program.c_str(), sw.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ends[1]);
    clientFd = ends[0];
    return pid;
  }

  vd::test::ProgramHome program_;
  const fs::path& home_ = program_.home();
};

TEST_F(VtApiProgramTest, StartedProgramServesItsClientAndEndsWithIt) {
  Seen seen;
  VtApiClient* client = VtApiSpawn(Program().c_str(), nullptr, &Record, &seen);
  ASSERT_NE(client, nullptr);
  const std::string transcript = (home_ / "transcript.txt").string();
  ASSERT_EQ(VtApiSetTranscript(client, transcript.c_str()), 0);
  // The ready notice comes once start-up is done.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (seen.messages.empty() && std::chrono::steady_clock::now() < deadline) ASSERT_EQ(VtApiServe(client, 200), 0);
  ASSERT_EQ(seen.messages, std::vector<uint32_t>{WM_VTAPI_SERVER_READY});
  VtTagInfo get{VTAPI_TAGINFO_BYTES, 107, 0, 0, nullptr, 0, 0};
  EXPECT_EQ(VtSendTagInfo(client, WM_VTAPI_GET_PARAM_LONG, &get), 0);
  EXPECT_EQ(seen.values.back(), 0xFFFFFF) << "the background colour";
  // Every frame in and out is in the transcript.
  std::ifstream in(transcript);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(all.find("in  kind=3 seq=0 msg=0x80C8"), std::string::npos) << all;
  EXPECT_NE(all.find("out kind=1 seq=1 msg=0x807B"), std::string::npos) << all;
  // The client goes: the program closes by itself.
  VtApiClose(client);  // waits for the program to end
  SUCCEED();
}

TEST_F(VtApiProgramTest, ANumberThatIsNoSocketServesNobody) {
  // The program is started with a descriptor number that is a pipe.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string sw = "/VORTAAPI" + std::to_string(ends[0]);
  const std::string program = Program();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(sw.c_str()), nullptr};
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  // It runs as a program of its own (no client to end with): still alive.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the program did not crash on the pipe";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  ::close(ends[0]);
}

TEST_F(VtApiProgramTest, TestClientRunsAScriptAndKeepsATranscript) {
  const fs::path transcript = home_ / "frames.txt";
  const vd::test::ToolRun run = RunScript(
      "# a session without a scanner\n"
      "serve 5000\n"
      "send 0x80C7 5\n"
      "tag 0x807A 6 1\n"
      "tag 0x807A 6 2\n"
      "tag 0x807B 6 0\n"
      "tag 0x807A 1299 4096\n"
      "answer 0x80DB 7\n"
      "send 0x80DB\n",
      transcript);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("0x807A -> -4014\n0x807A -> 0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("notify 0x807B value=2 text=\"\" l=0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("0x807A -> -4014\nnotify 0x80DB"), std::string::npos) << "the yield callback's tag" << run.out;
  EXPECT_NE(run.out.find("0x80DB -> 7"), std::string::npos) << "the client's answer is the result" << run.out;
  std::ifstream in(transcript);
  const std::string frames((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(frames.find("in  kind=3 seq=0 msg=0x80C8"), std::string::npos) << frames;
}

// The running program paints the page it scanned into the client's window:
// after each page handed over (server parameter 105) and when asked.
TEST_F(VtApiProgramTest, TheProgramPaintsThePageIntoTheClientsWindow) {
  const vd::test::ToolRun run = RunScript(
      "serve 5000\n"
      "send 0x80C7 5\n"
      "text 0x8066 SimScanner\n"
      "ready\n"
      "window 5 200 150\n"
      "send 0x8096 5\n"
      "tag 0x807A 105 5\n"
      "send 0x806D\n"
      "send 0x8096 5\n"
      "send 0x8096 9\n",
      home_ / "frames.txt");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("0x80CA -> 0\n"), std::string::npos) << "the session is ready" << run.out;
  EXPECT_NE(run.out.find("0x806D -> 0\n"), std::string::npos) << "a page was scanned" << run.out;
  // Before the scan: the background alone; after it, twice the page.
  std::vector<long> darks;
  for (std::size_t at = run.out.find("paint 5 200x150 dark="); at != std::string::npos;
       at = run.out.find("paint 5 200x150 dark=", at + 1))
    darks.push_back(std::strtol(run.out.c_str() + at + 21, nullptr, 10));
  ASSERT_EQ(darks.size(), 3u) << run.out;
  EXPECT_EQ(darks[0], 0) << "a white background";
  EXPECT_GT(darks[1], 0) << "the page";
  EXPECT_EQ(darks[2], darks[1]) << "the same page again";
  EXPECT_EQ(run.out.find("paint 9"), std::string::npos) << "a window the client did not offer";
}

// How long a program that ends by itself may take to be gone. The sanitizer
// build checks the whole heap for leaks at exit: about 4 s for a program that
// has scanned, and many times that on a loaded machine.
constexpr int kProgramEndSeconds = 120;

// Waits up to `seconds` for the child to end; true when it did.
bool EndsWithin(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A client that connects while the program serves another client's request
// is turned away; the client being served goes on undisturbed.
TEST_F(VtApiProgramTest, AClientConnectingDuringARequestIsTurnedAway) {
  const pid_t pid = StartProgram();
  ASSERT_GE(pid, 0);
  struct During {
    intptr_t newcomer = 1;  // the second client's result, from inside the scan
    bool tried = false;
  } during;
  VtApiClient* first = nullptr;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!first && std::chrono::steady_clock::now() < deadline) {
    first = VtApiConnect(nullptr, [](void* user, uint32_t message, intptr_t, intptr_t) -> intptr_t {
      auto& d = *static_cast<During*>(user);
      if (message != WM_VTAPI_NOTIFY_BATCH_YIELD || d.tried) return 0;
      d.tried = true;
      VtApiClient* second = VtApiConnect(nullptr, nullptr, nullptr);
      d.newcomer = second ? VtSendMessage(second, WM_VTAPI_IS_DIRURO_SCANNER, 0, 0) : 0;
      VtApiClose(second);
      return 0;
    }, &during);
    if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(VtSendMessage(first, WM_VTAPI_SET_HWND, 0, 0), 0);
  EXPECT_EQ(VtSendText(first, WM_VTAPI_SET_SCANNER, "SimScanner"), 0);
  VtScanInfo info{};
  info.dwSize = VTAPI_SCANINFO_BYTES;
  EXPECT_EQ(VtSendScanInfo(first, &info), 0);
  EXPECT_EQ(VtSendMessage(first, WM_VTAPI_START_PAGE, 0, 0), 0);
  EXPECT_TRUE(during.tried);
  EXPECT_EQ(during.newcomer, VTAPI_ERR_NO_CLIENT) << "the newcomer's connection was closed";
  EXPECT_TRUE(VtApiIsConnected(first));
  VtTagInfo get{VTAPI_TAGINFO_BYTES, 107, 0, 0, nullptr, 0, 0};
  EXPECT_EQ(VtSendTagInfo(first, WM_VTAPI_GET_PARAM_LONG, &get), 0) << "the first client is still served";
  VtApiClose(first);
  EXPECT_TRUE(EndsWithin(pid, kProgramEndSeconds));
  if (::waitpid(pid, nullptr, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// A program the user started takes a client that connects to its socket:
// requests reach the server before API mode is on, WM_VTAPI_SET_HWND turns
// it on, and only a client in API mode takes the program with it.
TEST_F(VtApiProgramTest, ARunningProgramTakesAClientAtItsSocket) {
  const pid_t pid = StartProgram();
  ASSERT_GE(pid, 0);
  Seen seen;
  VtApiClient* client = nullptr;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!client && std::chrono::steady_clock::now() < deadline) {
    client = VtApiConnect(nullptr, &Record, &seen);
    if (!client) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(client, nullptr) << "no socket at $XDG_RUNTIME_DIR/vortadesk/" VTAPI_SOCKET_NAME;
  // Not in API mode yet: the request still reaches the server.
  VtTagInfo set{VTAPI_TAGINFO_BYTES, 107, 0x123456, 0, nullptr, 0, 0};
  EXPECT_EQ(VtSendTagInfo(client, WM_VTAPI_SET_PARAM_LONG, &set), 0);
  EXPECT_EQ(VtSendMessage(client, WM_VTAPI_IS_DIRURO_SCANNER, 0, 0), 0) << "no scanner loaded";
  // A client that leaves without API mode leaves the program running.
  VtApiClose(client);
  EXPECT_FALSE(EndsWithin(pid, 2));

  client = VtApiConnect(nullptr, &Record, &seen);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(VtSendMessage(client, WM_VTAPI_SET_HWND, 0, 0), 0);
  const auto ready = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.messages.empty() && std::chrono::steady_clock::now() < ready) ASSERT_EQ(VtApiServe(client, 100), 0);
  ASSERT_EQ(seen.messages, std::vector<uint32_t>{WM_VTAPI_SERVER_READY});
  VtTagInfo get{VTAPI_TAGINFO_BYTES, 107, 0, 0, nullptr, 0, 0};
  EXPECT_EQ(VtSendTagInfo(client, WM_VTAPI_GET_PARAM_LONG, &get), 0);
  EXPECT_EQ(seen.values.back(), 0x123456) << "what the first client set";
  // This client goes: the program closes by itself.
  VtApiClose(client);
  EXPECT_TRUE(EndsWithin(pid, kProgramEndSeconds));
  if (::waitpid(pid, nullptr, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// A client that leaves the file-exists question to the program's user and
// then goes away: the question waits for nobody, so it ends, the batch runs
// out and the program closes. The pages of the batch before stay whole and
// no half-written page is left behind.
TEST_F(VtApiProgramTest, AClientThatGoesWhileTheProgramAsksItsUserTakesTheProgramWithIt) {
  int fd = -1;
  const pid_t pid = StartServing(fd);
  ASSERT_GT(pid, 0);
  struct Asked {
    std::atomic<bool> exists{false};
  } asked;
  VtApiClient* client = VtApiAdopt(fd, [](void* user, uint32_t message, intptr_t wParam, intptr_t) -> intptr_t {
    if (message == WM_VTAPI_MESSAGE_BOX && wParam == 3) static_cast<Asked*>(user)->exists = true;
    return 0;  // every question is left to the program's user
  }, &asked);
  ASSERT_NE(client, nullptr);
  const fs::path out = home_ / "out";
  fs::create_directories(out);
  const auto session = [&] {
    EXPECT_EQ(VtSendText(client, WM_VTAPI_SET_SCANNER, "SimScanner"), 0);
    VtScanInfo info{};
    info.dwSize = VTAPI_SCANINFO_BYTES;
    EXPECT_EQ(VtSendScanInfo(client, &info), 0);
    const std::string target = (out / "scan.tif").string();
    VtTagInfo path{VTAPI_TAGINFO_BYTES, 1, 0, 0, target.c_str(), 0, 0};
    EXPECT_EQ(VtSendTagInfo(client, WM_VTAPI_SET_PARAM_STRING, &path), 0);
  };
  session();
  ASSERT_EQ(VtSendMessage(client, WM_VTAPI_SCAN_MODE1, 0, 0), 0);
  std::vector<fs::path> first;
  for (const auto& e : fs::directory_iterator(out)) first.push_back(e.path());
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(asked.exists);
  // A fresh feeder, the same names: the first page's file exists.
  EXPECT_EQ(VtSendMessage(client, WM_VTAPI_UNLOAD_SCANNER, 0, 0), 0);
  session();
  std::thread leaving([&] {
    while (!asked.exists) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The program's own question is up by now; the client hangs up.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::shutdown(fd, SHUT_RDWR);
  });
  EXPECT_EQ(VtSendMessage(client, WM_VTAPI_SCAN_MODE1, 0, 0), VTAPI_ERR_NO_CLIENT);
  leaving.join();
  const bool ended = EndsWithin(pid, kProgramEndSeconds);
  EXPECT_TRUE(ended) << "the program still waits for the client's user";
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  VtApiClose(client);
  for (const auto& e : fs::directory_iterator(out)) {
    EXPECT_EQ(e.path().filename().string().rfind("~~$", 0), std::string::npos) << "a half-written page: " << e.path();
    EXPECT_EQ(vd::test::RunTool({"tiffinfo", e.path().string()}).exit_code, 0) << e.path();
  }
  for (const fs::path& f : first) EXPECT_TRUE(fs::exists(f)) << f;
}

}  // namespace
