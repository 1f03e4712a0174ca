// The program Vorta3 started by a client through the library: it serves the
// client over the socket pair, and ends when the client goes away.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile.h"
#include "testing/killed_child.h"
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
    vd::test::ToolRun run = vd::test::RunTool({client.string(), Program(), script.string(), transcript.string()});
    EXPECT_EQ(SanitizerErrors(run.err), "") << "the program or the test client";
    return run;
  }

  // The program started as a user starts it, with no client of its own.
  pid_t StartProgram() { return StartProgramWith(""); }

  // The program started on a socket pair as a client starts it, with the
  // pid at hand; `clientFd` gets the client's end.
  pid_t StartServing(int& clientFd) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    const pid_t pid = StartProgramWith("/VORTAAPI" + std::to_string(ends[1]), ends[1]);
    ::close(ends[1]);
    clientFd = ends[0];
    return pid;
  }

  // The program with `option` (none when empty), `inherited` left open for
  // it; what it writes to stderr goes to ProgramErrors().
  pid_t StartProgramWith(const std::string& option, int inherited = -1) {
    const std::string program = Program();
    const std::string errors = ProgramErrors().string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (inherited >= 0) ::fcntl(inherited, F_SETFD, 0);
      const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      if (err >= 0) ::dup2(err, 2);
      if (option.empty()) ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      else ::execl(program.c_str(), program.c_str(), option.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }
  fs::path ProgramErrors() const { return home_ / "program-stderr.txt"; }

  // The sanitizers' reports in what a program wrote to stderr, memory
  // errors and leaks alike (outside libraries' own leaks are suppressed): a
  // program that served a client must have none.
  static std::string SanitizerErrors(const std::string& err) {
    std::string found;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
      for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        if (line.find(report) != std::string::npos) found += line + "\n";
    return found;
  }
  void ExpectNoSanitizerErrors() {
    std::ifstream in(ProgramErrors());
    const std::string err((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(SanitizerErrors(err), "");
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

// A socket whose peer runs as the unprivileged user: the peer sends a frame
// and waits for its connection to close; it ends with 0 then, 4 when
// nothing came within a minute, 5 when an answer came. Root only (tests run
// as root in CI).
bool ConnectAsAnotherUser(int& accepted, pid_t& peer) {
  const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = "vtapi-program-peer-" + std::to_string(::getpid());
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // abstract: no file permissions
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 1) != 0) {
    ::close(listener);
    return false;
  }
  peer = ::fork();
  if (peer == 0) {
    if (::setgid(vd::test::kUnprivilegedGid) != 0 ||
        ::setuid(vd::test::kUnprivilegedUid) != 0)
      ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) ::_exit(3);
    // A request the server must never serve.
    const char frame[64] = {1};
    (void)::send(fd, frame, sizeof frame, MSG_NOSIGNAL);
    pollfd wait{fd, POLLIN, 0};
    char byte = 0;
    if (::poll(&wait, 1, 60000) != 1) ::_exit(4);
    // Closed unread: an end of file, or a reset for the frame left unread.
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    ::_exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 5);
  }
  accepted = peer > 0 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  ::close(listener);
  return accepted >= 0;
}

// The program is started with "/VORTAAPI<n>" where n is no socket of this
// user: it serves nobody through it, never crashes, and runs on as a
// program of its own (with no client to end with).
TEST_F(VtApiProgramTest, ADescriptorThatIsNoSocketOfThisUserServesNobody) {
  struct Case {
    const char* what;
    bool anotherUser;
  } cases[] = {{"a pipe", false}, {"a socket whose peer runs as another user", true}};
  for (const Case& c : cases) {
    int fd = -1, other = -1;
    pid_t peer = -1;
    if (c.anotherUser) {
      if (::geteuid() != 0) {
        std::printf("skipped %s: needs root to run a peer as another user\n", c.what);
        continue;
      }
      ASSERT_TRUE(ConnectAsAnotherUser(fd, peer)) << c.what;
    } else {
      int ends[2];
      ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
      fd = ends[0];
      other = ends[1];
    }
    const pid_t pid = StartProgramWith("/VORTAAPI" + std::to_string(fd), fd);
    ASSERT_GE(pid, 0);
    ::close(fd);
    if (c.anotherUser) {
      int status = 0;
      ASSERT_EQ(::waitpid(peer, &status, 0), peer);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << c.what << ": the peer's connection was not closed unanswered (status " << status << ")";
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << c.what << ": the program did not run on";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (other >= 0) ::close(other);
  }
  ExpectNoSanitizerErrors();
}

TEST_F(VtApiProgramTest, TestClientRunsAScriptAndKeepsATranscript) {
  const fs::path transcript = home_ / "frames.txt";
  const vd::test::ToolRun run = RunScript(
      "# a session without a scanner\n"
      "await 0x80C8 60000\n"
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

// A script names messages by their names in the protocol header; a word
// that is neither a number nor such a name stops the script with an error
// naming it, before anything is sent for its line (it was sent as message 0).
TEST_F(VtApiProgramTest, TestClientTakesMessageNamesAndRefusesOtherWords) {
  const struct {
    const char* line;
    int exit_code;
    const char* printed;  // what the line printed, or the error's word
  } cases[] = {
      {"send WM_VTAPI_IS_DIRURO_SCANNER", 0, "0x80C9 -> 0\n"},
      {"send WM_VTAPI_SET_WIDE_CHAR 0", 0, "0x8067 -> 0\n"},
      {"send WM_VTAPI_IS_DIRURO_SCANER", 2, "\"WM_VTAPI_IS_DIRURO_SCANER\""},
      {"tag 0x807A 6 2x", 2, "\"2x\""},
      {"answer WM_VTAPI_NOTIFY_IMAGE", 2, "\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const vd::test::ToolRun run =
        RunScript(std::string("await WM_VTAPI_SERVER_READY 60000\nmark line\n") + c.line + "\nmark after\n",
                  home_ / "frames.txt");
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.exit_code == 0) {
      EXPECT_NE(run.out.find("== line\n" + std::string(c.printed) + "== after\n"), std::string::npos) << run.out;
    } else {
      EXPECT_NE(run.err.find(std::string("not a number or message name: ") + c.printed), std::string::npos) << run.err;
      EXPECT_EQ(run.out.find("== after"), std::string::npos) << "the script stops at the bad line";
      EXPECT_EQ(run.out.find("0x0000 ->"), std::string::npos) << run.out;
    }
  }
}

// A client on a new profile that starts its session before it names its
// scanner: the session start loads none and succeeds, and its pages are
// named as on any later profile, one name each. The session's settings were
// left empty, so the second page took the first one's name and the question
// whether to replace it went to the program's user.
TEST_F(VtApiProgramTest, ASessionStartedBeforeItsScannerNamesItsPagesApart) {
  const fs::path out = home_ / "out";
  fs::create_directories(out);
  const vd::test::ToolRun run = RunScript(
      "await WM_VTAPI_SERVER_READY 60000\n"
      "box 3 -1\n"  // never overwrite: a question that comes ends the batch
      "ready\n"
      "text WM_VTAPI_SET_SCANNER SimScanner\n"
      "tag WM_VTAPI_SET_PARAM_STRING 1 0 " + (out / "img").string() + "\n"
      "tag WM_VTAPI_SET_PARAM_LONG 2 0\n"     // TIFF
      "tag WM_VTAPI_SET_PARAM_LONG 5 0\n"     // one file a page
      "tag WM_VTAPI_SET_PARAM_LONG 104 2\n"   // two pages
      "tag WM_VTAPI_SET_PARAM_LONG 96 0\n"    // existing files are not overwritten unasked
      "quiet WM_VTAPI_NOTIFY_BATCH_YIELD\n"
      "send WM_VTAPI_SCAN_MODE1\n",
      home_ / "frames.txt");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("notify 0x80CA w=0 l=0\n0x80CA -> 0\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("notify 0x8085"), std::string::npos) << "no question: " << run.out;
  EXPECT_NE(run.out.find("file " + (out / "img0001.tif").string() + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("file " + (out / "img0002.tif").string() + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("0x806E -> 0\n"), std::string::npos) << run.out;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) {
    names.push_back(e.path().filename().string());
    EXPECT_EQ(vd::test::RunTool({"tiffinfo", e.path().string()}).exit_code, 0) << e.path();
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"img0001.tif", "img0002.tif"}));
}

// The example client of the reference: five pages from SimScanner into one
// PDF file in the folder it was given, and the file named in its output.
TEST_F(VtApiProgramTest, TheExampleClientScansFivePagesIntoOnePdfFile) {
  const fs::path out = home_ / "example out";
  fs::create_directories(out);
  const fs::path example = fs::path(std::getenv("VD_BINARY_DIR")) / "bin" / "vtapi_example_client";
  const vd::test::ToolRun run = vd::test::RunTool({example.string(), Program(), out.string(), "letters"});
  EXPECT_EQ(SanitizerErrors(run.err), "");
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const fs::path pdf = out / "letters.pdf";
  EXPECT_NE(run.out.find("scanned 5 pages, result 0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("wrote " + pdf.string() + "\n"), std::string::npos) << run.out;
  const vd::test::ToolRun pages = vd::test::RunTool({"qpdf", "--show-npages", pdf.string()});
  EXPECT_EQ(pages.exit_code, 0) << pages.err;
  EXPECT_EQ(pages.out, "5\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"letters.pdf"}) << "nothing else is left in the folder";
}

// The running program paints the page it scanned into the client's window:
// after each page handed over (server parameter 105) and when asked.
TEST_F(VtApiProgramTest, TheProgramPaintsThePageIntoTheClientsWindow) {
  const vd::test::ToolRun run = RunScript(
      "await 0x80C8 60000\n"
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

// True when the program ends by itself in time; otherwise it is ended.
bool EndsByItself(pid_t pid) {
  if (EndsWithin(pid, kProgramEndSeconds)) return true;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return false;
}

// Waits up to two minutes for a child to write its one byte to `fd` (which
// is closed then): false when the child ended or said nothing.
bool ChildTold(int fd) {
  pollfd wait{fd, POLLIN, 0};
  char byte = 0;
  const bool told = ::poll(&wait, 1, 120000) == 1 && ::read(fd, &byte, 1) == 1;
  ::close(fd);
  return told;
}

// The program the user started, reached at its socket once it listens
// (up to a minute); null when it never does.
VtApiClient* ConnectToProgram(VtNotifyProc notify, void* user) {
  VtApiClient* client = nullptr;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!client && std::chrono::steady_clock::now() < deadline) {
    client = VtApiConnect(nullptr, notify, user);
    if (!client) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return client;
}

// A client that starts its own server while the program's window copy runs
// with the same runtime folder: every request fails, and the client's error
// output says why (the running copy holds the socket) and what to do. It
// used to fail in silence.
TEST_F(VtApiProgramTest, AClientsOwnServerBesideTheWindowCopySaysWhyItCannotServe) {
  const pid_t window = StartProgram();
  ASSERT_GT(window, 0);
  VtApiClient* probe = ConnectToProgram(nullptr, nullptr);
  ASSERT_NE(probe, nullptr) << "the window copy is up";
  VtApiClose(probe);
  const vd::test::ToolRun run = RunScript("send WM_VTAPI_SET_WIDE_CHAR 0\n", home_ / "frames.txt");
  EXPECT_NE(run.out.find("0x8067 -> -1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("another copy of the program runs with the runtime folder"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("VtApiConnect"), std::string::npos) << run.err;
  EXPECT_FALSE(EndsWithin(window, 1)) << "the window copy runs on";
  ::kill(window, SIGTERM);
  if (!EndsWithin(window, kProgramEndSeconds)) {
    ::kill(window, SIGKILL);
    ::waitpid(window, nullptr, 0);
  }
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
  VtApiClient* first = ConnectToProgram([](void* user, uint32_t message, intptr_t, intptr_t) -> intptr_t {
    auto& d = *static_cast<During*>(user);
    if (message != WM_VTAPI_NOTIFY_BATCH_YIELD || d.tried) return 0;
    d.tried = true;
    VtApiClient* second = VtApiConnect(nullptr, nullptr, nullptr);
    d.newcomer = second ? VtSendMessage(second, WM_VTAPI_IS_DIRURO_SCANNER, 0, 0) : 0;
    VtApiClose(second);
    return 0;
  }, &during);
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
  EXPECT_TRUE(EndsByItself(pid));
  ExpectNoSanitizerErrors();
}

// A program the user started takes a client that connects to its socket:
// requests reach the server before API mode is on, WM_VTAPI_SET_HWND turns
// it on, and only a client in API mode takes the program with it.
TEST_F(VtApiProgramTest, ARunningProgramTakesAClientAtItsSocket) {
  const pid_t pid = StartProgram();
  ASSERT_GE(pid, 0);
  Seen seen;
  VtApiClient* client = ConnectToProgram(&Record, &seen);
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
  EXPECT_TRUE(EndsByItself(pid));
  ExpectNoSanitizerErrors();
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
    // Never longer than two minutes: a question that does not come fails
    // the checks below, it does not hang the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!asked.exists && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The program's own question is up by now; the client hangs up.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::shutdown(fd, SHUT_RDWR);
  });
  EXPECT_EQ(VtSendMessage(client, WM_VTAPI_SCAN_MODE1, 0, 0), VTAPI_ERR_NO_CLIENT);
  leaving.join();
  EXPECT_TRUE(asked.exists) << "no file-exists question";
  EXPECT_TRUE(EndsByItself(pid)) << "the program still waits for the client's user";
  VtApiClose(client);
  for (const auto& e : fs::directory_iterator(out)) {
    EXPECT_EQ(e.path().filename().string().rfind("~~$", 0), std::string::npos) << "a half-written page: " << e.path();
    EXPECT_EQ(vd::test::RunTool({"tiffinfo", e.path().string()}).exit_code, 0) << e.path();
  }
  for (const fs::path& f : first) EXPECT_TRUE(fs::exists(f)) << f;
  ExpectNoSanitizerErrors();
}

// A client asks for the scanner's settings: the scanner's own dialog comes
// up for the program's user, and the request waits for it. A client that
// hangs up meanwhile takes the program with it, dialog and all.
TEST_F(VtApiProgramTest, ScannerSettingsShowTheScannersOwnDialogToTheUser) {
  vd::platform::WriteProfileInt("General", "APP_LOG", 1);
  int fd = -1;
  const pid_t pid = StartServing(fd);
  ASSERT_GT(pid, 0);
  VtApiClient* client = VtApiAdopt(fd, [](void*, uint32_t, intptr_t, intptr_t) -> intptr_t { return 0; }, nullptr);
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(VtSendText(client, WM_VTAPI_SET_SCANNER, "SimScanner"), 0);
  VtScanInfo info{};
  info.dwSize = VTAPI_SCANINFO_BYTES;
  ASSERT_EQ(VtSendScanInfo(client, &info), 0);  // the session starts with the scanner loaded
  const fs::path log = home_ / "run" / "vortadesk" / "Vorta3App.log";
  std::atomic<bool> shown{false};
  std::thread leaving([&] {
    // Never longer than two minutes: a dialog that does not come fails the
    // checks below, it does not hang the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!shown && std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(log);
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      shown = text.find("\tVorPixDrvSetDialog") != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::shutdown(fd, SHUT_RDWR);
  });
  EXPECT_EQ(VtSendMessage(client, WM_VTAPI_SCANNER_SETTINGS, 0, 0), VTAPI_ERR_NO_CLIENT)
      << "answered before the user closed the dialog";
  leaving.join();
  EXPECT_TRUE(shown) << "no settings dialog";
  EXPECT_TRUE(EndsByItself(pid)) << "the program still shows the dialog";
  VtApiClose(client);
  ExpectNoSanitizerErrors();
}

// A client that stops answering in the middle of a batch: the program's
// window stays responsive while it waits (a newcomer at its socket is turned
// away at once), and when the client is killed the program ends with it,
// every page written before whole on disk and no half-written one left.
TEST_F(VtApiProgramTest, AClientThatStopsAnsweringMidBatchAndIsKilled) {
  const pid_t program = StartProgram();
  ASSERT_GT(program, 0);
  const fs::path out = home_ / "out";
  fs::create_directories(out);
  int stalled[2];
  ASSERT_EQ(::pipe2(stalled, O_CLOEXEC), 0);
  const pid_t client = ::fork();
  ASSERT_GE(client, 0);
  if (client == 0) {
    ::close(stalled[0]);
    static int tell;
    tell = stalled[1];
    VtApiClient* c = ConnectToProgram([](void*, uint32_t message, intptr_t, intptr_t) -> intptr_t {
      static int pages = 0;
      // The third page is never answered.
      if (message == WM_VTAPI_NOTIFY_IMAGE && ++pages == 3) {
        (void)::write(tell, "s", 1);
        for (;;) ::pause();
      }
      return 0;
    }, nullptr);
    if (!c || VtSendMessage(c, WM_VTAPI_SET_HWND, 0, 0) != 0 || VtSendText(c, WM_VTAPI_SET_SCANNER, "SimScanner") != 0)
      ::_exit(2);
    VtScanInfo info{};
    info.dwSize = VTAPI_SCANINFO_BYTES;
    const std::string target = (out / "scan.tif").string();
    VtTagInfo path{VTAPI_TAGINFO_BYTES, 1, 0, 0, target.c_str(), 0, 0};
    if (VtSendScanInfo(c, &info) != 0 || VtSendTagInfo(c, WM_VTAPI_SET_PARAM_STRING, &path) != 0) ::_exit(3);
    VtSendMessage(c, WM_VTAPI_SCAN_MODE1, 0, 0);
    ::_exit(4);  // the batch must not end while its client keeps a page unanswered
  }
  ::close(stalled[1]);
  ASSERT_TRUE(ChildTold(stalled[0])) << "the client never got its third page";
  // The program waits for the client's answer and still serves its socket.
  const auto asked = std::chrono::steady_clock::now();
  VtApiClient* newcomer = VtApiConnect(nullptr, nullptr, nullptr);
  ASSERT_NE(newcomer, nullptr);
  EXPECT_EQ(VtSendMessage(newcomer, WM_VTAPI_IS_DIRURO_SCANNER, 0, 0), VTAPI_ERR_NO_CLIENT) << "turned away";
  VtApiClose(newcomer);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30)) << "the program did not answer";
  EXPECT_EQ(::waitpid(client, nullptr, WNOHANG), 0) << "the client's request ended without its answer";
  ::kill(client, SIGKILL);
  ::waitpid(client, nullptr, 0);
  EXPECT_TRUE(EndsByItself(program)) << "the program outlived its client";
  int whole = 0;
  for (const auto& e : fs::directory_iterator(out)) {
    EXPECT_EQ(e.path().filename().string().rfind("~~$", 0), std::string::npos) << "a half-written page: " << e.path();
    const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", e.path().string()});
    EXPECT_EQ(info.exit_code, 0) << e.path() << info.err;
    if (info.exit_code == 0) ++whole;
  }
  EXPECT_GE(whole, 2) << "the pages handed over before the client stopped";
  ExpectNoSanitizerErrors();
}

// The client's process ends while the program asks its user a question
// for it, and a child of the client keeps the client's end of the socket
// open: no hang-up comes, the watch on the client's process reports the end.
// The question ends, nothing more waits for the client, and the program
// closes.
TEST_F(VtApiProgramTest, AClientWhoseChildKeepsTheSocketEndsDuringTheProgramsQuestion) {
  const pid_t program = StartProgram();
  ASSERT_GT(program, 0);
  const fs::path out = home_ / "out";
  fs::create_directories(out);
  int asked[2], keep[2];
  ASSERT_EQ(::pipe2(asked, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(keep, O_CLOEXEC), 0);
  const pid_t client = ::fork();
  ASSERT_GE(client, 0);
  if (client == 0) {
    ::close(asked[0]);
    ::close(keep[1]);
    static int tell;
    tell = asked[1];
    VtApiClient* c = ConnectToProgram([](void*, uint32_t message, intptr_t wParam, intptr_t) -> intptr_t {
      if (message == WM_VTAPI_MESSAGE_BOX && wParam == 3) (void)::write(tell, "q", 1);
      return 0;  // every question is left to the program's user
    }, nullptr);
    if (!c) ::_exit(2);
    // The child holds every descriptor of the client, its socket too, until
    // the test lets it go.
    if (::fork() == 0) {
      char byte = 0;
      (void)::read(keep[0], &byte, 1);
      ::_exit(0);
    }
    const std::string target = (out / "scan.tif").string();
    VtTagInfo path{VTAPI_TAGINFO_BYTES, 1, 0, 0, target.c_str(), 0, 0};
    VtScanInfo info{};
    info.dwSize = VTAPI_SCANINFO_BYTES;
    if (VtSendMessage(c, WM_VTAPI_SET_HWND, 0, 0) != 0 || VtSendText(c, WM_VTAPI_SET_SCANNER, "SimScanner") != 0 ||
        VtSendScanInfo(c, &info) != 0 || VtSendTagInfo(c, WM_VTAPI_SET_PARAM_STRING, &path) != 0 ||
        VtSendMessage(c, WM_VTAPI_SCAN_MODE1, 0, 0) != 0)
      ::_exit(3);
    // A fresh feeder, the same names: the first file exists.
    if (VtSendMessage(c, WM_VTAPI_UNLOAD_SCANNER, 0, 0) != 0 || VtSendScanInfo(c, &info) != 0 ||
        VtSendTagInfo(c, WM_VTAPI_SET_PARAM_STRING, &path) != 0)
      ::_exit(4);
    VtSendMessage(c, WM_VTAPI_SCAN_MODE1, 0, 0);
    ::_exit(5);
  }
  ::close(asked[1]);
  ::close(keep[0]);
  ASSERT_TRUE(ChildTold(asked[0])) << "no file-exists question";
  // The program's own question is up by now; the client's process ends.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ::kill(client, SIGKILL);
  ::waitpid(client, nullptr, 0);
  EXPECT_TRUE(EndsByItself(program)) << "the program still serves a client that is gone";
  ::close(keep[1]);  // the client's child goes too
  for (const auto& e : fs::directory_iterator(out))
    EXPECT_EQ(e.path().filename().string().rfind("~~$", 0), std::string::npos) << "a half-written page: " << e.path();
  ExpectNoSanitizerErrors();
}

// Eight clients in turn at the running program's socket, each coming while
// the one before is still connected: the newcomer replaces it (its watch
// ends first), so the one replaced takes the program with it when it goes.
// Each scans the whole feeder into a folder of its own; the last one's end
// closes the program.
TEST_F(VtApiProgramTest, EightClientsInTurnEachReplacingTheOneBefore) {
  const pid_t pid = StartProgram();
  ASSERT_GT(pid, 0);
  constexpr int kClients = 8, kSheets = 9;  // the virtual scanner's feeder
  VtApiClient* before = nullptr;
  for (int n = 0; n < kClients; ++n) {
    int images = 0;
    VtApiClient* client = ConnectToProgram([](void* user, uint32_t message, intptr_t, intptr_t) -> intptr_t {
      if (message == WM_VTAPI_NOTIFY_IMAGE) ++*static_cast<int*>(user);
      return 0;
    }, &images);
    ASSERT_NE(client, nullptr) << "client " << n;
    const fs::path folder = home_ / ("client" + std::to_string(n));
    fs::create_directories(folder);
    const std::string target = (folder / "scan.tif").string();
    VtTagInfo path{VTAPI_TAGINFO_BYTES, 1, 0, 0, target.c_str(), 0, 0};
    VtScanInfo info{};
    info.dwSize = VTAPI_SCANINFO_BYTES;
    EXPECT_EQ(VtSendMessage(client, WM_VTAPI_SET_HWND, 0, 0), 0) << "client " << n;
    EXPECT_EQ(VtSendText(client, WM_VTAPI_SET_SCANNER, "SimScanner"), 0) << "client " << n;
    EXPECT_EQ(VtSendMessage(client, WM_VTAPI_UNLOAD_SCANNER, 0, 0), 0) << "a full feeder for client " << n;
    EXPECT_EQ(VtSendScanInfo(client, &info), 0) << "client " << n;
    EXPECT_EQ(VtSendTagInfo(client, WM_VTAPI_SET_PARAM_STRING, &path), 0) << "client " << n;
    EXPECT_EQ(VtSendMessage(client, WM_VTAPI_SCAN_MODE1, 0, 0), 0) << "client " << n;
    EXPECT_EQ(images, kSheets) << "client " << n;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), kSheets) << "client " << n;
    if (before) {
      EXPECT_FALSE(VtApiIsConnected(before) && VtSendMessage(before, WM_VTAPI_IS_DIRURO_SCANNER, 0, 0) == 0)
          << "client " << n - 1 << " is still served";
      VtApiClose(before);
      EXPECT_FALSE(EndsWithin(pid, 1)) << "the program went with client " << n - 1 << ", which was replaced";
    }
    before = client;
  }
  VtApiClose(before);
  EXPECT_TRUE(EndsByItself(pid)) << "the program outlived its last client";
  ExpectNoSanitizerErrors();
}

// ---- every request of the client's table, through the test client --------------------

// One row of the request table: script lines and exactly what the test
// client prints for them (results, answers and notifications in order).
struct RequestRow {
  std::string what;
  std::string lines;
  std::string printed;
};

// What the test client printed between "== <what>" and the next mark.
std::string Printed(const std::string& out, const std::string& what) {
  const std::string mark = "== " + what + "\n";
  const std::size_t at = out.find(mark);
  if (at == std::string::npos) return "(no mark)";
  const std::size_t from = at + mark.size();
  const std::size_t to = out.find("\n== ", from - 1);
  return out.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
}

class VtApiRequestTableTest : public VtApiProgramTest {
 public:
  void Run(const std::string& prologue, const std::vector<RequestRow>& rows) {
    std::string script = prologue;
    for (const RequestRow& row : rows) script += "mark " + row.what + "\n" + row.lines;
    const vd::test::ToolRun run = RunScript(script, home_ / "frames.txt");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const RequestRow& row : rows) EXPECT_EQ(Printed(run.out, row.what), row.printed) << row.what;
  }
  std::string Out() const { return (home_ / "out").string(); }
};

// The requests that need no scan, on a session with the virtual scanner.
TEST_F(VtApiRequestTableTest, RequestsOutsideAScan) {
  fs::create_directories(home_ / "out");
  const std::string out = Out();
  Run("await 0x80C8 60000\n",
      {
          {"0x80C7 binds the client, the ready notice follows", "send 0x80C7 5\nserve 500\n",
           "0x80C7 -> 0\nnotify 0x80C8 w=1 l=0\n"},
          {"0x8067 text mode, no answer", "send 0x8067 0\n", "0x8067 -> 0\n"},
          {"0x80C9 without a scanner", "send 0x80C9\n", "0x80C9 -> 0\n"},
          {"0x8066 a scanner of the catalogue, no answer", "text 0x8066 SimScanner\n", "0x8066 -> 0\n"},
          {"0x8066 a file is no scanner", "text 0x8066 /tmp/driver.so\n", "0x8066 -> -4014\n"},
          {"0x80CA session start", "ready\n", "notify 0x80CA w=0 l=0\n0x80CA -> 0\n"},
          {"0x80C9 a scanner not of that model line", "send 0x80C9\n", "0x80C9 -> 0\n"},
          {"0x8075 a mask of no page", "send 0x8075 0x10\n", "notify 0x8075 w=0 l=0\n0x8075 -> 0\n"},
          {"0x8078 a length the driver refuses is no success", "tag 0x8078 1 10\n", "0x8078 -> -4014\n"},
          {"0x8079 is answered as 0x807B", "tag 0x8079 6 0\n", "notify 0x807B value=1 text=\"\" l=0\n0x8079 -> 0\n"},
          {"0x8079 the client's answer is the result", "answer 0x807B 7\ntag 0x8079 6 0\nanswer 0x807B 0\n",
           "notify 0x807B value=1 text=\"\" l=0\n0x8079 -> 7\n"},
          {"0x807A a value in range", "tag 0x807A 6 3\n", "0x807A -> 0\n"},
          {"0x807A a value out of range", "tag 0x807A 6 1\n", "0x807A -> -4014\n"},
          {"0x807A a tag holding an address", "tag 0x807A 1299 4096\n", "0x807A -> -4014\n"},
          {"0x807B the value set", "tag 0x807B 6 0\n", "notify 0x807B value=3 text=\"\" l=0\n0x807B -> 0\n"},
          {"0x807B an unknown id", "tag 0x807B 118 0\n", "notify 0x807B value=0 text=\"\" l=-4014\n0x807B -> 0\n"},
          {"0x807C a text", "tag 0x807C 1 0 " + out + "/scan.tif\n", "0x807C -> 0\n"},
          {"0x807C a text for a number", "tag 0x807C 2 0 x\n", "0x807C -> -4014\n"},
          {"0x807D the text set", "tag 0x807D 1 0\n",
           "notify 0x807D value=0 text=\"" + out + "/scan.tif\" l=0\n0x807D -> 0\n"},
          {"0x807E a number", "send 0x807E 6\n", "0x807E -> 0\n"},
          {"0x807E a text", "send 0x807E 1\n", "0x807E -> 1\n"},
          {"0x807E a tag the scanner lacks", "send 0x807E 60000\n", "0x807E -> -4014\n"},
          {"0x807F a server id is no rational", "rational 0x807F 6 1 2\n", "0x807F -> -4014\n"},
          {"0x8080 answered with its status", "rational 0x8080 6 0 0\n",
           "notify 0x8080 value=0/1 text=\"\" l=-4014\n0x8080 -> 0\n"},
          {"0x8096 no answer", "send 0x8096 5\n", "0x8096 -> 0\n"},
          {"0x8072 a profile", "text 0x8072 " + out + "/p.ini\n", "0x8072 -> 0\n"},
          {"0x8072 a folder is no profile", "text 0x8072 " + out + "\n", "0x8072 -> -4015\n"},
          {"0x80CC the choices of a tag", "choice 0x80CC 282 0\n", "notify 0x80CC value=7 text=\"\" l=0\n0x80CC -> 0\n"},
          {"0x80CC a server id asks no driver", "choice 0x80CC 100 0\n",
           "notify 0x80CC value=0 text=\"\" l=-4014\n0x80CC -> 0\n"},
          {"0x80CD one choice", "choice 0x80CD 282 1\n", "notify 0x80CD value=150 text=\"\" l=0\n0x80CD -> 0\n"},
          {"0x80CE a choice that is no rational", "choice 0x80CE 282 0\n",
           "notify 0x80CE value=0/1 text=\"\" l=-4014\n0x80CE -> 0\n"},
          {"0x80CF a choice without a text", "choice 0x80CF 282 0\n",
           "notify 0x80CF value=0 text=\"\" l=-4014\n0x80CF -> 0\n"},
          {"0x80D0 its length", "choice 0x80D0 282 0\n", "notify 0x80D0 value=0 text=\"\" l=-4014\n0x80D0 -> 0\n"},
          {"0x80D1 the flags", "choice 0x80D1 282 0\n", "notify 0x80D1 value=262144 text=\"\" l=0\n0x80D1 -> 0\n"},
          {"0x80D2-0x80D8 the lists",
           "list 0x80D2 0\nlist 0x80D3 0\nlist 0x80D4 0\nlist 0x80D5 0\nlist 0x80D6 0\nlist 0x80D7 0\nlist 0x80D8 0\n",
           "notify 0x80D2 count=10 size=284 first=\"Black and White\" l=0\n0x80D2 -> 0\n"
           "notify 0x80D3 count=7 size=116 first=\"100\" l=0\n0x80D3 -> 0\n"
           "notify 0x80D4 count=1 size=36 first=\"Automatic page size\" l=0\n0x80D4 -> 0\n"
           "notify 0x80D5 count=1 size=33 first=\"Skip blank pages\" l=0\n0x80D5 -> 0\n"
           "notify 0x80D6 count=5 size=128 first=\"None\" l=0\n0x80D6 -> 0\n"
           "notify 0x80D7 count=3 size=74 first=\"Line art\" l=0\n0x80D7 -> 0\n"
           "notify 0x80D8 count=9 size=196 first=\"None\" l=0\n0x80D8 -> 0\n"},
          {"0x80D9-0x80DD what the scanner offers",
           "send 0x80D9\nsend 0x80DA\nsend 0x80DB\nsend 0x80DC\nsend 0x80DD\n",
           "notify 0x80D9 w=0 l=1\n0x80D9 -> 0\nnotify 0x80DA w=0 l=1\n0x80DA -> 0\nnotify 0x80DB w=0 l=1\n"
           "0x80DB -> 0\nnotify 0x80DC w=0 l=1\n0x80DC -> 0\nnotify 0x80DD w=0 l=1\n0x80DD -> 0\n"},
          {"0x80D9-0x80DD whose answers are results",
           "answer 0x80D9 5\nanswer 0x80DA 5\nanswer 0x80DB 5\nanswer 0x80DC 5\nanswer 0x80DD 5\n"
           "send 0x80D9\nsend 0x80DA\nsend 0x80DB\nsend 0x80DC\nsend 0x80DD\n"
           "answer 0x80D9 0\nanswer 0x80DA 0\nanswer 0x80DB 0\nanswer 0x80DC 0\nanswer 0x80DD 0\n",
           "notify 0x80D9 w=0 l=1\n0x80D9 -> 0\nnotify 0x80DA w=0 l=1\n0x80DA -> 0\nnotify 0x80DB w=0 l=1\n"
           "0x80DB -> 5\nnotify 0x80DC w=0 l=1\n0x80DC -> 5\nnotify 0x80DD w=0 l=1\n0x80DD -> 5\n"},
          {"0x80DE-0x80E2 the settings",
           "send 0x80DE 0x1800\nsend 0x80DF 300\ndropout 1 0 0\nsend 0x80E1 128\nsend 0x80E2 0\n",
           "notify 0x80DE w=0 l=0\n0x80DE -> 0\nnotify 0x80DF w=0 l=0\n0x80DF -> 0\nnotify 0x80E0 w=0 l=0\n"
           "0x80E0 -> 0\nnotify 0x80E1 w=0 l=0\n0x80E1 -> 0\nnotify 0x80E2 w=0 l=0\n0x80E2 -> 0\n"},
          {"0x80DF the client's answer is the result", "answer 0x80DF 9\nsend 0x80DF 200\nanswer 0x80DF 0\n",
           "notify 0x80DF w=0 l=0\n0x80DF -> 9\n"},
          {"0x80E4 a message of plain numbers", "tag 0x80E4 0x606 0 0\n", "0x80E4 -> 0\n"},
          {"0x80E4 a message that sets an address", "tag 0x80E4 0x328 1299 0\n", "0x80E4 -> -4014\n"},
          {"0x80E3 unloads, answered with its result", "send 0x80E3\n", "notify 0x80E3 w=0 l=0\n0x80E3 -> 0\n"},
      });
}

// The scan requests on the virtual scanner's feeder of nine sheets: their
// answers, the scan-result mapping, the busy rule for requests sent from
// inside the yield notice, and -4526 reported once per scan.
TEST_F(VtApiRequestTableTest, ScanRequestsAndTheirResults) {
  fs::create_directories(home_ / "out");
  const std::string out = Out();
  const std::string target = "tag 0x807C 1 0 " + out + "/scan.tif\n";
  // A session again: a full feeder, and the profile's settings with the
  // client's output file.
  const std::string again = "send 0x80E3\nready\n" + target;
  const std::string againPrinted = "notify 0x80E3 w=0 l=0\n0x80E3 -> 0\nnotify 0x80CA w=0 l=0\n0x80CA -> 0\n0x807C -> 0\n";
  const std::string start = "notify 0x80CB w=16777215 l=0\n";
  const std::string batch = start + "notify 0x8083 w=0 l=0\n";
  const std::string page = "notify 0x8082 w=block l=1092\n";
  // A page of a batch, and the file the test client was told it went into.
  const auto stored = [&](int first, int count) {
    std::string all;
    for (int n = first; n < first + count; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "/scan%04d.tif\n", n);
      all += page + "file " + out + name;
    }
    return all;
  };
  const auto result = [](const char* request, int code) {
    return "notify 0x8084 w=0 l=" + std::to_string(code) + "\n" + request + " -> " + std::to_string(code) + "\n";
  };
  // Until a row says otherwise, an existing file is not overwritten (a
  // question left open would go to the program's user).
  Run("await 0x80C8 60000\nquiet 0x8086\nbox 3 -1\ntext 0x8066 SimScanner\nready\n" + target,
      {
          {"0x806D one page", "send 0x806D\n", start + page + result("0x806D", 0)},
          {"requests from inside the yield notice",
           "yield send 0x8064\nyield text 0x8066 SimScanner\nyield send 0x806D\nyield send 0x806E\n"
           "yield send 0x806F\nyield send 0x8070\nyield send 0x8071\nyield ready\nyield tag 0x807B 109 0\n"
           "yield tag 0x807B 6 0\nsend 0x806D\n",
           start + "0x8064 -> -4004\n0x8066 -> -4004\n" + result("0x806D", -4004) + result("0x806E", -4004) +
               result("0x806F", -4004) + result("0x8070", -4004) + result("0x8071", -4004) +
               "0x80CA -> -4004\nnotify 0x807B value=-4004 text=\"\" l=-4004\n0x807B -> 0\n"
               "notify 0x807B value=2 text=\"\" l=0\n0x807B -> 0\n" +
               page + result("0x806D", 0)},
          {"0x806D cancelled at every yield: -4526 once", "answer 0x8086 1\nsend 0x806D\nanswer 0x8086 0\n",
           start + result("0x806D", -4526)},
          {"0x806E stopped after a page: -4526 though the page was scanned",
           "answer 0x8082 -1\nsend 0x806E\nanswer 0x8082 0\n", batch + stored(1, 1) + result("0x806E", -4526)},
          {"0x806F a mode BMP files cannot take", "tag 0x807A 2 1\nsend 0x806F\ntag 0x807A 2 0\n",
           "0x807A -> 0\n" + result("0x806F", -4027) + "0x807A -> 0\n"},
          {"0x806E a batch the client does not start", again + "answer 0x8083 -1\nsend 0x806E\nanswer 0x8083 0\n",
           againPrinted + batch + result("0x806E", -4526)},
          {"0x806E the whole feeder, overwriting all after the first question", "box 3 2\nsend 0x806E\n",
           batch + "notify 0x8085 w=3 text=\"" + out + "/scan0001.tif\"\n" + stored(1, 9) + result("0x806E", 0)},
          {"0x806E an existing file the client will not overwrite", again + "box 3 -1\nsend 0x806E\n",
           againPrinted + batch + "notify 0x8085 w=3 text=\"" + out + "/scan0001.tif\"\n" + result("0x806E", -4526)},
          {"0x806E into a folder that is not there",
           "tag 0x807C 1 0 " + (home_ / "none" / "scan.tif").string() + "\nsend 0x806E\n",
           "0x807C -> 0\n" + result("0x806E", -4026)},
      });
}

// Blocks a client could not have made: each is refused with the code of
// its request, no answer goes out for it, and the program serves on
// (without a sanitizer report, which RunScript checks).
TEST_F(VtApiRequestTableTest, BlocksNoClientMakesAreRefused) {
  // A TagInfo record: dwSize, dwTagID, lValue, nIndex, lpText, lNum, lDenom.
  const std::string pastFrame = "c8000000 06000000 03000000 00000000 00000000 00000000 00000000";
  const std::string textPastFrame = "1c000000 01000000 00000000 00000000 64000000 00000000 00000000";
  Run("await 0x80C8 60000\ntext 0x8066 SimScanner\nready\n",
      {
          {"0x807A a TagInfo shorter than its record", "raw 0x807A 0a00\n", "0x807A -> -4014\n"},
          {"0x807A dwSize past the frame", "raw 0x807A " + pastFrame + "\n", "0x807A -> -4014\n"},
          {"0x807C a text offset past the frame", "raw 0x807C " + textPastFrame + "\n", "0x807C -> -4014\n"},
          {"0x807B a short TagInfo has no answer", "raw 0x807B 0a00\n", "0x807B -> -4014\n"},
          {"0x80CC a short TagInfo has no answer", "raw 0x80CC 0a00\n", "0x80CC -> -4014\n"},
          {"0x80CA a scan info shorter than its record", "raw 0x80CA 0000000000000000000000000000000000000000\n",
           "notify 0x80CA w=0 l=-4014\n0x80CA -> -4014\n"},
          {"0x8072 a profile path without its end", "raw 0x8072 2f74\n", "0x8072 -> -4015\n"},
          {"0x8066 no text at all", "raw 0x8066\n", "0x8066 -> -4014\n"},
          {"0x80D3 a list request without its block", "raw 0x80D3\n", "0x80D3 -> -4014\n"},
          {"0x80E0 a drop-out block too short", "raw 0x80E0 0100\n", "0x80E0 -> -4014\n"},
          {"0x9000 no request of the table", "raw 0x9000\n", "0x9000 -> 0\n"},
          {"the session goes on", "tag 0x807B 6 0\n", "notify 0x807B value=2 text=\"\" l=0\n0x807B -> 0\n"},
      });
}

}  // namespace
