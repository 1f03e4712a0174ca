/*
 * Checks the crash reporter from outside. The lookups of codes, names and flags are called
 * directly, while the two faulting cases run in a forked child, so the parent survives to read the
 * exit status and the report folder. Those cases map an unreadable page before the fork, which
 * gives parent and child the same faulting address. Each test that touches the disk has a folder
 * name of its own.
 */
#include "filters/crashreport/crash_report.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vd::crashreport {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing report shows up as failed
// searches in the tests.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Removes what an earlier run left but does not create the folder: a test makes it itself or
// leaves that to InstallCrashReporter.
fs::path FreshFolder(const char* name) {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  fs::path dir = fs::path(run ? run : "/tmp") / name;
  fs::remove_all(dir);
  return dir;
}

// The two SIGFPE rows differ only in the signal code, so the signal number alone cannot choose the
// exception.
TEST(CrashReportTest, SignalsMapToExceptionCodesAndNames) {
  struct Case {
    int signal, code;
    std::uint32_t exception;
    const char* name;
  } cases[] = {
      {SIGSEGV, SEGV_MAPERR, 0xC0000005, "Access Violation"},
      {SIGFPE, FPE_INTDIV, 0xC0000094, "Integer Divide By Zero"},
      {SIGFPE, FPE_FLTDIV, 0xC000008E, "Float Divide By Zero"},
      {SIGILL, ILL_ILLOPC, 0xC000001D, "Illegal Instruction"},
      {SIGBUS, BUS_ADRALN, 0x80000002, "DataType Misalignment"},
      {SIGTRAP, TRAP_BRKPT, 0x80000003, "Break Point"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExceptionCodeOf(c.signal, c.code), c.exception);
    EXPECT_EQ(ExceptionName(c.exception), c.name);
  }
  EXPECT_TRUE(ExceptionName(0x12345678).empty()) << "a code not in the table has no name";
}

// 0x246 has bits 9, 6 and 2 set, giving ei, zr and pe. 0xED5 sets all eight reported flags and 0
// clears them, so each mnemonic is seen in both states.
TEST(CrashReportTest, FlagMnemonicsFollowTheFlagsRegister) {
  EXPECT_EQ(FlagMnemonics(0x246), " nv up ei pl zr na pe nc");
  EXPECT_EQ(FlagMnemonics(0xED5), " ov dn ei ng zr ac pe cy");
  EXPECT_EQ(FlagMnemonics(0), " nv up di pl nz na po nc");
}

// A child process faults on purpose; the report is in the private folder,
// older reports moved up one generation, and the child ended.
TEST(CrashReportTest, FaultInChildIsReportedAndEndsTheProcess) {
  const fs::path dir = FreshFolder("faultlogs");
  fs::create_directories(dir);
  // The mode of a newly created folder depends on the umask, and a folder that is not private
  // would be refused.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  // Every generation is filled, so moving the reports up has to drop one: the text "generation 20"
  // is lost.
  for (int g = 0; g <= 20; ++g) std::ofstream(GenerationPath(dir, g)) << "generation " << g;
  std::ofstream(ReportPath(dir)) << "previous report";

  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child leaves by _exit so that it never runs the parent's test code or exit handlers. 99
    // means the installation failed; 97 or 98 would mean the read did not fault.
    if (!InstallCrashReporter(dir)) ::_exit(99);
    // The read is volatile so that the compiler must keep it. The offset of 16 lets the address
    // check below tell the exact faulting address from the start of the page.
    volatile const char* p = static_cast<volatile const char*>(page) + 16;
    const char c = *p;  // faults
    ::_exit(c == 0 ? 98 : 97);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the process ended by itself after reporting";
  // An exit status keeps only eight bits: 0xC0000005 & 0xFF is 5.
  EXPECT_EQ(WEXITSTATUS(status), 0x05) << "exit code: low byte of 0xC0000005";

  const std::string report = ReadText(ReportPath(dir));
  EXPECT_NE(report.find(std::string(70, '*') + "\nApplication exception occurred:\n"), std::string::npos);
  EXPECT_NE(report.find("        App: zelfpack_crash_test (pid="), std::string::npos) << report;
  EXPECT_NE(report.find("        Exception number: c0000005 (Access Violation)\n"), std::string::npos);
  std::ostringstream address;
  address << std::hex << reinterpret_cast<std::uintptr_t>(page) + 16;
  EXPECT_NE(report.find("        Address: " + address.str()), std::string::npos);
  EXPECT_NE(report.find("*----> Task List <----*"), std::string::npos);
  EXPECT_NE(report.find("*----> Module List <----*"), std::string::npos);
  EXPECT_NE(report.find("zelfpack_crash_test\n"), std::string::npos) << "the program among the modules";
  EXPECT_NE(report.find("State Dump of Thread ID 0x"), std::string::npos);
  EXPECT_NE(report.find("rip="), std::string::npos);
  EXPECT_NE(report.find("Bytes at cs:eip\n"), std::string::npos);
  EXPECT_NE(report.find("** FAULT **"), std::string::npos);
  EXPECT_NE(report.find("*----> Stack Back Trace <----*"), std::string::npos);
  EXPECT_NE(report.find("*----> Raw Stack Dump <----*"), std::string::npos);

  EXPECT_EQ(ReadText(GenerationPath(dir, 0)), "previous report");
  EXPECT_EQ(ReadText(GenerationPath(dir, 1)), "generation 0");
  EXPECT_EQ(ReadText(GenerationPath(dir, 20)), "generation 19") << "the oldest report was dropped";
  EXPECT_EQ(fs::status(ReportPath(dir)).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  ::munmap(page, 4096);
  fs::remove_all(dir);
}

// With no report possible (its folder gone), the fault takes its normal
// course: the process dies of the signal, and nothing is written elsewhere.
TEST(CrashReportTest, WithoutItsFolderTheFaultEndsTheProcessUnreported) {
  const fs::path dir = FreshFolder("faultlogs-gone");
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!InstallCrashReporter(dir)) ::_exit(99);
    // Removed only after the installation succeeded, so it is the writing of the report that
    // fails.
    fs::remove_all(dir);
    volatile const char* p = static_cast<volatile const char*>(page);
    const char c = *p;
    ::_exit(c == 0 ? 98 : 97);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_FALSE(fs::exists(dir));
  ::munmap(page, 4096);
}

TEST(CrashReportTest, RefusesAFolderOthersCanReach) {
  const fs::path dir = FreshFolder("faultlogs-open");
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::all, fs::perm_options::replace);
  EXPECT_TRUE(InstallCrashReporter(dir) == false || (fs::status(dir).permissions() & fs::perms::others_all) == fs::perms::none)
      << "either refused, or made private";
  // An empty path names no folder.
  EXPECT_FALSE(InstallCrashReporter(""));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vd::crashreport
