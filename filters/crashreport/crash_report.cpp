/*
 * Installs handlers for fault signals that write a text log and then end the process.
 * InstallCrashReporter prepares paths, program name and UTC offset in g_prepared and sets g_ready
 * last. OnFault works from those buffers with a fixed-buffer writer: it moves older logs up one
 * number, then writes the header, task list, module list and thread dumps, flushing after each,
 * and exits with the low byte of the exception code. A fault before g_ready is set, a second one
 * during a report, or a log that cannot be opened goes to DieOf, which lets the signal kill the
 * process.
 */
#include "filters/crashreport/crash_report.h"

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <ctime>

#include "platform/paths.h"

namespace vd::crashreport {
namespace {

// Older logs kept beside the current one, numbered from 0 (the newest) to 20 (the oldest).
constexpr int kGenerations = 21;
constexpr std::size_t kPathMax = 4096;
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
// The report writers put several path-sized buffers on this stack at once (WriteModuleList alone
// takes over 9 KiB, besides the 4 KiB in Out), so weigh any new local buffer against it.
constexpr std::size_t kAltStackBytes = 64 * 1024;
constexpr int kMaxFrames = 64;
constexpr int kStackDumpLines = 20;
// Bounds on what the report lists, so a report always ends.
constexpr int kMaxProcesses = 4096;
constexpr int kMaxThreads = 4096;
constexpr std::size_t kMaxMapsBytes = 1 << 20;

struct Exception {
  std::uint32_t code;
  const char* name;
};

// Each code that ExceptionCodeOf returns has a row here; for a code without one the report leaves
// out the name.
constexpr Exception kExceptions[] = {
    {0xC0000005, "Access Violation"},        {0x80000002, "DataType Misalignment"},
    {0x80000003, "Break Point"},             {0x80000004, "Single Step"},
    {0xC000008C, "Array Bounds Exceeded"},   {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Float Divide By Zero"},    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Oparation"}, {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},       {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide By Zero"},  {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Priv Instruction"},        {0xC0000006, "In Page Error"},
    {0xC000001D, "Illegal Instruction"},     {0xC0000025, "Noncontinuable Exception"},
    {0xC00000FD, "Stack Overflow"},          {0xC0000026, "Invalid Disposition"},
    {0x80000001, "Guard Page"},              {0xC0000008, "Invalid Handle"},
    {0xC000013A, "Control C Exit"},
};

// One bit of the flags register and its text for either state. The texts begin with a space, so
// they can be joined without a separator.
struct Flag {
  std::uint64_t bit;
  const char* clear;
  const char* set;
};
// The order is that of the output: flags of 0x246 give " nv up ei pl zr na pe nc".
constexpr Flag kFlags[] = {
    {0x800, " nv", " ov"}, {0x400, " up", " dn"}, {0x200, " di", " ei"}, {0x80, " pl", " ng"},
    {0x40, " nz", " zr"},  {0x10, " na", " ac"},  {0x4, " po", " pe"},   {0x1, " nc", " cy"},
};

// What the handler uses, prepared at install time.
struct Prepared {
  char report[kPathMax];
  char generations[kGenerations][kPathMax];
  char program[kPathMax];
  long utc_offset_seconds;
};
// Static storage, so that the handler needs no heap for it. It is filled while g_ready is false,
// and the handler checks g_ready before reading it.
Prepared g_prepared;
std::atomic<bool> g_ready{false};
std::atomic<bool> g_message{false};
// Never cleared, because the process ends after the first report. A fault inside the reporter
// finds it already true and does not start a second report.
std::atomic<bool> g_in_report{false};
alignas(16) char g_alt_stack[kAltStackBytes];

bool CopyPath(char* out, const std::string& s) {
  // The closing zero must fit too, so 4095 characters is the longest path taken. A longer one is
  // refused, not cut, as a cut path would name another file.
  if (s.size() + 1 > kPathMax) return false;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

// A small formatter over write(2) with a fixed buffer.
class Out {
 public:
  explicit Out(int fd) : fd_(fd) {}
  // The descriptor stays open; its owner closes it. OnFault leaves through _exit, which runs no
  // destructors, so it flushes the report's Out itself; the one for stderr is flushed here at the
  // end of its block.
  ~Out() { Flush(); }
  void Char(char c) {
    if (used_ == sizeof buf_) Flush();
    buf_[used_++] = c;
  }
  void Str(const char* s) {
    while (s != nullptr && *s != '\0') Char(*s++);
  }
  void Repeat(char c, int n) {
    for (int i = 0; i < n; ++i) Char(c);
  }
  // The width is a minimum and cuts nothing: 0x1a with width 4 gives 001a, and 0x12345 gives all
  // five digits. The do loop makes sure that 0 still yields one digit.
  void Hex(std::uint64_t v, int width) {
    char digits[16];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v & 0xF];
      v >>= 4;
    } while (v != 0 && n < 16);
    for (int i = n; i < width; ++i) Char('0');
    while (n > 0) Char(digits[--n]);
  }
  // Decimal, padded on the left to `width` with `pad`.
  void Dec(std::uint64_t v, int width, char pad = '0') {
    // The largest 64-bit value has 20 decimal digits.
    char digits[20];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0 && n < 20);
    for (int i = n; i < width; ++i) Char(pad);
    while (n > 0) Char(digits[--n]);
  }
  void Flush() {
    std::size_t done = 0;
    while (done < used_) {
      const ssize_t n = ::write(fd_, buf_ + done, used_ - done);
      // On an error the rest of the buffer is dropped, so a full disk cannot keep the handler in
      // this loop.
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    used_ = 0;
  }

 private:
  int fd_;
  char buf_[4096];
  std::size_t used_ = 0;
};

// Reads memory of this process without faulting on an unmapped byte.
bool ReadSelf(std::uint64_t address, void* out, std::size_t size) {
  // For an unmapped address the system call returns an error, where a plain load would raise a
  // second fault. A partial read counts as failure too.
  iovec local{out, size};
  iovec remote{reinterpret_cast<void*>(address), size};
  return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long z, long& y, unsigned& m, unsigned& d) {
  // Moves day 0 to 1 March of year 0, which puts the leap day at the end of a counted year. Day 0
  // of 1970 becomes 719468: era 4, year 369 of that era and day 306 of the year, which counts from
  // March.
  z += 719468;
  // Division truncates towards zero, so negative days are shifted first to round down to the era
  // they belong to. An era is 400 years, or 146097 days.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so January is 10 and February 11. Both belong to the next civil
  // year, hence the increment below: day 306 gives month 10, which is 1 January 1970.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

void WriteWhen(Out& out) {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  // The offset was taken at install time, so the handler need not read time zone data.
  const long local = ts.tv_sec + g_prepared.utc_offset_seconds;
  long days = local / 86400;
  long secs = local % 86400;
  // A remainder takes the sign of its dividend: a local time of -1 gives 0 days and -1 seconds,
  // corrected here to day -1 and second 86399.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  long year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  out.Str("        When: ");
  out.Dec(month, 2);
  out.Char('/');
  // A day below 10 gets a leading space, while the month gets a leading zero.
  out.Dec(day, 2, ' ');
  out.Char('/');
  out.Dec(static_cast<std::uint64_t>(year), 4);
  out.Str(" @ ");
  out.Dec(static_cast<std::uint64_t>(secs / 3600), 2);
  out.Char(':');
  out.Dec(static_cast<std::uint64_t>(secs / 60 % 60), 2);
  out.Char(':');
  out.Dec(static_cast<std::uint64_t>(secs % 60), 2);
  out.Char('.');
  out.Dec(static_cast<std::uint64_t>(ts.tv_nsec / 1000000), 3);
  out.Char('\n');
}

// Must match the record layout that the kernel writes for getdents64, because the raw buffer is
// read through it. The name ends with a zero, and d_reclen is the distance to the next record.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// Calls fn(name) for every entry of a folder, through getdents64.
template <typename Fn>
void ForEachEntry(const char* folder, int limit, Fn fn) {
  // The raw system call fills a buffer on the stack, whereas opendir would allocate, which is not
  // allowed for in a process that has just faulted.
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  alignas(8) char buf[4096];
  int seen = 0;
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
    if (n <= 0) break;
    for (long off = 0; off < n;) {
      auto* e = reinterpret_cast<LinuxDirent64*>(buf + off);
      // A zero length would leave the offset where it is and repeat this record for ever.
      if (e->d_reclen == 0) break;
      off += e->d_reclen;
      if (e->d_name[0] == '.') continue;
      // Entries that the callback ignores count as well, so names in /proc that are not processes
      // use up part of the limit.
      if (++seen > limit) {
        ::close(fd);
        return;
      }
      fn(e->d_name);
    }
  }
  ::close(fd);
}

std::uint64_t ParseDec(const char* s) {
  std::uint64_t v = 0;
  // Stops at the first character that is not a digit; a name without leading digits gives 0.
  for (; *s >= '0' && *s <= '9'; ++s) v = v * 10 + static_cast<unsigned>(*s - '0');
  return v;
}

void WriteTaskList(Out& out) {
  out.Str("\n*----> Task List <----*\n");
  ForEachEntry("/proc", kMaxProcesses, [&](const char* name) {
    // Process folders in /proc are named by their number; other entries are passed over.
    if (name[0] < '0' || name[0] > '9') return;
    char link[64] = "/proc/";
    std::size_t len = std::strlen(link);
    // Keeps 5 bytes free for "/exe" and its closing zero.
    for (const char* p = name; *p != '\0' && len + 5 < sizeof link; ++p) link[len++] = *p;
    std::memcpy(link + len, "/exe", 5);
    char exe[kPathMax];
    const ssize_t n = ::readlink(link, exe, sizeof exe - 1);
    // readlink writes no closing zero, and it fails for kernel threads and for processes this user
    // may not inspect; those are listed with a number and no path.
    exe[n > 0 ? n : 0] = '\0';
    const std::uint64_t pid = ParseDec(name);
    // The process number is printed in hex, right-aligned to 8 places: 4660 appears as 1234 after
    // four spaces.
    char digits[16];
    int k = 0;
    std::uint64_t v = pid;
    do {
      digits[k++] = "0123456789abcdef"[v & 0xF];
      v >>= 4;
    } while (v != 0 && k < 16);
    out.Repeat(' ', 8 - k);
    while (k > 0) out.Char(digits[--k]);
    out.Char(' ');
    out.Str(exe);
    out.Char('\n');
  });
}

// Modules from /proc/self/maps: the first mapping of each file, at offset 0.
void WriteModuleList(Out& out) {
  out.Str("\n*----> Module List <----*\n");
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char line[kPathMax + 256];
  std::size_t used = 0;
  std::size_t total = 0;
  char last[kPathMax] = "";
  // A line can run over the end of a chunk, so the line buffer and its fill count live outside the
  // read loop.
  char chunk[1024];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0 || total > kMaxMapsBytes) break;
    total += static_cast<std::size_t>(n);
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[i] != '\n') {
        // The excess of an overlong line is skipped up to its newline, which keeps the next line
        // intact.
        if (used + 1 < sizeof line) line[used++] = chunk[i];
        continue;
      }
      line[used] = '\0';
      used = 0;
      // "start-end perms offset dev inode   path"
      const char* path = std::strchr(line, '/');
      // Lines without a slash are mappings with no file path, such as the heap or stack. The
      // comparison is with the last path printed only, which folds together the adjacent mappings
      // of one file.
      if (path == nullptr || std::strcmp(path, last) == 0) continue;
      std::uint64_t start = 0;
      const char* p = line;
      // The start address is lower-case hex up to the dash: "1a-" gives 1 * 16 + 10 = 26.
      for (; *p != '-' && *p != '\0'; ++p) {
        const char c = *p;
        start = start * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
      }
      // The buffer began as all zeros and its last byte is never written, so the copy ends with a
      // zero even if the path fills it.
      std::strncpy(last, path, sizeof last - 1);
      out.Char('(');
      out.Hex(start, 8);
      out.Str(") ");
      out.Str(path);
      out.Char('\n');
    }
  }
  ::close(fd);
}

void WriteRegisters(Out& out, const ucontext_t* uc) {
#if defined(__x86_64__)
  const greg_t* r = uc->uc_mcontext.gregs;
  const auto reg = [&](const char* name, int index, const char* after) {
    out.Str(name);
    out.Char('=');
    out.Hex(static_cast<std::uint64_t>(r[index]), 16);
    out.Str(after);
  };
  out.Char('\n');
  reg("rax", REG_RAX, " ");
  reg("rbx", REG_RBX, " ");
  reg("rcx", REG_RCX, "\n");
  reg("rdx", REG_RDX, " ");
  reg("rsi", REG_RSI, " ");
  reg("rdi", REG_RDI, "\n");
  reg("r8 ", REG_R8, " ");
  reg("r9 ", REG_R9, " ");
  reg("r10", REG_R10, "\n");
  reg("r11", REG_R11, " ");
  reg("r12", REG_R12, " ");
  reg("r13", REG_R13, "\n");
  reg("r14", REG_R14, " ");
  reg("r15", REG_R15, "\n");
  reg("rip", REG_RIP, " ");
  reg("rsp", REG_RSP, " ");
  reg("rbp", REG_RBP, " ");
  const auto flags = static_cast<std::uint64_t>(r[REG_EFL]);
  out.Str("iopl=");
  out.Dec((flags >> 12) & 3, 1);
  out.Str("        ");
  for (const auto& f : kFlags) out.Str((flags & f.bit) ? f.set : f.clear);
  // On x86-64 Linux this one slot packs the selectors in 16-bit fields: cs lowest, then gs, then
  // fs.
  const auto segs = static_cast<std::uint64_t>(r[REG_CSGSFS]);
  out.Str("\ncs=");
  out.Hex(segs & 0xFFFF, 4);
  out.Str("  gs=");
  out.Hex((segs >> 16) & 0xFFFF, 4);
  out.Str("  fs=");
  out.Hex((segs >> 32) & 0xFFFF, 4);
  out.Str("             efl=");
  out.Hex(flags, 8);
  out.Char('\n');
#else
  (void)uc;
  out.Str("\n(registers of this processor are not reported)\n");
#endif
}

// On other processors this and StackPointer give 0, an address that is normally unmapped, so the
// dumps made from them show question marks.
std::uint64_t InstructionPointer(const ucontext_t* uc) {
#if defined(__x86_64__)
  return static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#else
  (void)uc;
  return 0;
#endif
}

std::uint64_t StackPointer(const ucontext_t* uc) {
#if defined(__x86_64__)
  return static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
#else
  (void)uc;
  return 0;
#endif
}

void WriteBytes(Out& out, std::uint64_t address, int count) {
  for (int i = 0; i < count; ++i) {
    unsigned char b;
    // Reading single bytes means that a range running off the end of a mapping still shows its
    // readable part.
    if (ReadSelf(address + static_cast<std::uint64_t>(i), &b, 1)) {
      out.Hex(b, 2);
      out.Char(' ');
    } else {
      out.Str("?? ");
    }
  }
}

void WriteBackTrace(Out& out) {
  out.Str("\n*----> Stack Back Trace <----*\n\nReturnAd         Function Name\n");
  void* frames[kMaxFrames];
  // The walk starts inside the reporter, so its own frames come first and the faulting code
  // further down.
  const int n = ::backtrace(frames, kMaxFrames);
  for (int i = 0; i < n; ++i) {
    const auto at = reinterpret_cast<std::uint64_t>(frames[i]);
    out.Hex(at, 16);
    // Zeroed, so that after a failed dladdr the file name is null and the last branch is taken.
    Dl_info info{};
    if (::dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr) {
      out.Char(' ');
      out.Str(info.dli_sname);
      const auto displacement = at - reinterpret_cast<std::uint64_t>(info.dli_saddr);
      out.Str("()");
      if (displacement != 0) {
        out.Str("+0x");
        out.Hex(displacement, 1);
      }
    } else if (info.dli_fname != nullptr) {
      out.Str(" <nosymbols> ");
      out.Str(info.dli_fname);
      out.Str("+0x");
      // Without a symbol, the distance from the module's load address is what can still be looked
      // up later, as the load address itself changes between runs.
      out.Hex(at - reinterpret_cast<std::uint64_t>(info.dli_fbase), 1);
    } else {
      out.Str(" <nosymbols>");
    }
    out.Char('\n');
  }
}

void WriteRawStack(Out& out, std::uint64_t sp) {
  out.Str("\n*----> Raw Stack Dump <----*\n");
  for (int line = 0; line < kStackDumpLines; ++line) {
    // Goes up from the stack pointer, towards the callers: 20 lines of 16 bytes cover 320 bytes.
    const std::uint64_t at = sp + static_cast<std::uint64_t>(line) * 16;
    out.Hex(at, 16);
    out.Str("  ");
    unsigned char bytes[16];
    // Remembered for the text column, since a byte whose read failed has no value to print.
    bool readable[16];
    for (int i = 0; i < 16; ++i) {
      readable[i] = ReadSelf(at + static_cast<std::uint64_t>(i), &bytes[i], 1);
      if (readable[i]) {
        out.Hex(bytes[i], 2);
        out.Char(' ');
      } else {
        out.Str("?? ");
      }
      if (i == 7) out.Str("- ");
    }
    out.Char(' ');
    for (int i = 0; i < 16; ++i) out.Char(readable[i] && bytes[i] >= 32 && bytes[i] <= 126 ? static_cast<char>(bytes[i]) : '.');
    out.Char('\n');
  }
}

void WriteThreads(Out& out, const ucontext_t* uc) {
  // The kernel delivers a fault signal to the thread that caused it, so the thread running the
  // handler is the faulting one.
  const auto faulting = static_cast<std::uint64_t>(::syscall(SYS_gettid));
  // The faulting thread first, with its registers, code and stack.
  out.Str("\nState Dump of Thread ID 0x");
  out.Hex(faulting, 1);
  out.Char('\n');
  WriteRegisters(out, uc);
  out.Str("\nBytes at cs:eip\n");
  WriteBytes(out, InstructionPointer(uc), 16);
  out.Str("\n** FAULT **\n");
  WriteBackTrace(out);
  WriteRawStack(out, StackPointer(uc));
  // Other threads: their ids and names; their registers are not read.
  ForEachEntry("/proc/self/task", kMaxThreads, [&](const char* name) {
    const std::uint64_t tid = ParseDec(name);
    if (tid == faulting) return;
    out.Str("\nState Dump of Thread ID 0x");
    out.Hex(tid, 1);
    char path[64] = "/proc/self/task/";
    std::size_t len = std::strlen(path);
    for (const char* p = name; *p != '\0' && len + 6 < sizeof path; ++p) path[len++] = *p;
    std::memcpy(path + len, "/comm", 6);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char comm[32];
      const ssize_t n = ::read(fd, comm, sizeof comm - 1);
      ::close(fd);
      // A thread may have ended since the folder was listed; its line then holds just the number.
      if (n > 0) {
        comm[n] = '\0';
        // The kernel ends the name with a newline, which would split the line before the closing
        // bracket.
        if (char* nl = std::strchr(comm, '\n')) *nl = '\0';
        out.Str(" (");
        out.Str(comm);
        out.Char(')');
      }
    }
    out.Char('\n');
  });
}

// The fault's own default action: the process dies of the signal.
[[noreturn]] void DieOf(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  // A signal is blocked while its handler runs, so without unblocking it the raise would only
  // leave it pending. The _exit covers the case where raise returns after all.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

int OpenNewReport() {
  ::unlink(g_prepared.generations[kGenerations - 1]);
  // Works from the oldest down (19 to 20, then 18 to 19, until 0 to 1), so no log is overwritten
  // before it has moved. Renames of logs that do not exist yet fail without harm.
  for (int g = kGenerations - 2; g >= 0; --g) ::rename(g_prepared.generations[g], g_prepared.generations[g + 1]);
  ::rename(g_prepared.report, g_prepared.generations[0]);
  // Only the owner can read the log, and O_NOFOLLOW makes the open fail if the name is a symbolic
  // link.
  return ::open(g_prepared.report, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Must not return: the faulting instruction would run again and fault again. Each path ends in
// _exit or DieOf.
void OnFault(int signal_number, siginfo_t* info, void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
  const std::uint32_t code = ExceptionCodeOf(signal_number, info->si_code);
  // A fault while reporting, or before the reporter is ready: the default
  // action ends the process.
  if (!g_ready.load() || g_in_report.exchange(true)) DieOf(signal_number);
  const int fd = OpenNewReport();
  if (fd >= 0) {
    Out out(fd);
    out.Char('\n');
    out.Repeat('*', 70);
    out.Str("\nApplication exception occurred:\n");
    out.Str("        App: ");
    out.Str(g_prepared.program);
    out.Str(" (pid=");
    out.Hex(static_cast<std::uint64_t>(::getpid()), 1);
    out.Str(")\n");
    WriteWhen(out);
    out.Str("        Exception number: ");
    out.Hex(code, 8);
    const std::string_view name = ExceptionName(code);
    if (!name.empty()) {
      out.Str(" (");
      // Str needs a closing zero, which a string_view does not promise; it is there because the
      // names in kExceptions are string literals.
      out.Str(name.data());
      out.Char(')');
    }
    out.Str("\n        Address: ");
    // For SIGSEGV and SIGBUS this is the address being accessed, for SIGILL and SIGFPE that of the
    // instruction.
    out.Hex(reinterpret_cast<std::uint64_t>(info->si_addr), 8);
    out.Char('\n');
    // What is flushed is in the file already, should a later section fault and end the process.
    out.Flush();
    WriteTaskList(out);
    out.Flush();
    WriteModuleList(out);
    out.Flush();
    WriteThreads(out, uc);
    out.Flush();
    ::fsync(fd);
    ::close(fd);
    if (g_message.load()) {
      Out err(STDERR_FILENO);
      err.Str("Application exception occurred.\n\nException number: 0x");
      err.Hex(code, 8);
      err.Str("\nAddress: 0x");
      err.Hex(reinterpret_cast<std::uint64_t>(info->si_addr), 8);
      err.Str("\n\nPlease see ");
      err.Str(g_prepared.report);
      err.Str(" for detail.\n");
    }
    ::_exit(static_cast<int>(code & 0xFF));
  }
  // No report could be written: the fault takes its normal course.
  DieOf(signal_number);
}

}  // namespace

// The signal picks the group and si_code the exact case: an integer division by zero comes as
// SIGFPE with FPE_INTDIV and gives 0xC0000094, so the process exits with 0x94, or 148.
std::uint32_t ExceptionCodeOf(int signal_number, int signal_code) {
  switch (signal_number) {
    case SIGSEGV: return 0xC0000005;
    case SIGBUS: return 0x80000002;
    case SIGILL: return signal_code == ILL_PRVOPC || signal_code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP: return signal_code == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGFPE:
      switch (signal_code) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        case FPE_FLTSUB: return 0xC000008C;
        default: return 0xC0000090;
      }
    default: return 0xC0000025;
  }
}

std::string_view ExceptionName(std::uint32_t code) {
  for (const auto& e : kExceptions) {
    if (e.code == code) return e.name;
  }
  return {};
}

// The same text that WriteRegisters puts in the report; the handler loops over kFlags itself
// because building a string may allocate.
std::string FlagMnemonics(std::uint64_t flags) {
  std::string s;
  for (const auto& f : kFlags) s += (flags & f.bit) ? f.set : f.clear;
  return s;
}

std::filesystem::path ReportPath(const std::filesystem::path& folder) { return folder / "Faultlog.txt"; }

std::filesystem::path GenerationPath(const std::filesystem::path& folder, int n) {
  return folder / ("Faultlog" + std::to_string(n) + ".txt");
}

std::filesystem::path DefaultReportFolder() {
  const auto data = platform::UserDataFolder();
  // InstallCrashReporter refuses an empty path, so without a user data folder no handler is
  // installed.
  return data ? *data : std::filesystem::path();
}

// Returns the previous setting. The handler reads the flag at the time of the fault, so this may
// be called before or after the install.
bool SetCrashMessage(bool on) { return g_message.exchange(on); }

bool InstallCrashReporter(const std::filesystem::path& folder) {
  // A refusal here leaves an earlier install working. A failure further down leaves g_ready false,
  // and handlers already in place then let the process die of its signal.
  if (folder.empty() || !platform::EnsurePrivateFolder(folder)) return false;
  // Cleared while the buffers are rewritten, so that a fault in between does not use half-copied
  // paths.
  g_ready.store(false);
  if (!CopyPath(g_prepared.report, ReportPath(folder).string())) return false;
  for (int g = 0; g < kGenerations; ++g) {
    if (!CopyPath(g_prepared.generations[g], GenerationPath(folder, g).string())) return false;
  }
  const std::string program = platform::ProgramPath().filename().string();
  if (!CopyPath(g_prepared.program, program)) return false;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  g_prepared.utc_offset_seconds = local.tm_gmtoff;
  // backtrace() loads its unwinder on first use; do that now, not in the handler.
  void* warm[2];
  ::backtrace(warm, 2);

  // With a stack of its own the handler can run even when the normal one is used up. sigaltstack
  // applies to the calling thread only.
  stack_t ss{};
  ss.ss_sp = g_alt_stack;
  ss.ss_size = sizeof g_alt_stack;
  if (::sigaltstack(&ss, nullptr) != 0) return false;
  struct sigaction sa {};
  sa.sa_sigaction = OnFault;
  // SA_SIGINFO supplies the fault address and registers that the report prints. The empty mask
  // below lets a different fault signal interrupt the handler, where g_in_report sends it to
  // DieOf.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int s : kFaultSignals) {
    if (::sigaction(s, &sa, nullptr) != 0) return false;
  }
  g_ready.store(true);
  return true;
}

}  // namespace vd::crashreport
