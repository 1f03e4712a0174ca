// The filters' crash reporter. A hardware fault in the process (bad memory
// access, illegal instruction, divide by zero, bus error, trap) is caught on
// an alternate stack and written as a fault report, "Faultlog.txt", into a
// private folder (mode 0700; the report 0600, as its stack dump may hold
// what the program was working on), keeping 21 older reports
// "Faultlog0.txt" (newest) to "Faultlog20.txt". Then the process ends: a
// faulting process never carries on, as its heap may be damaged.
//
// Everything the handler needs (file names, the program name, the time zone)
// is prepared when the reporter is installed; the handler itself only calls
// async-signal-safe functions and writes with write(2).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vd::crashreport {

// Installs the handlers with the report folder (created with mode 0700 when
// missing; a folder that is not private is refused). Installing again moves
// the report to the new folder. False when the folder cannot be used or the
// handlers not installed.
bool InstallCrashReporter(const std::filesystem::path& folder);

// The default folder: the user's data folder of the program.
std::filesystem::path DefaultReportFolder();

// Also tell the user on the standard error stream where the report is (the
// message box of the desktop); returns the old setting. Off at start.
bool SetCrashMessage(bool on);

// The exception code a signal stands for (SIGSEGV 0xC0000005, SIGFPE with an
// integer divide 0xC0000094, SIGILL 0xC000001D, SIGBUS 0x80000002, SIGTRAP
// 0x80000003, ...).
std::uint32_t ExceptionCodeOf(int signal_number, int signal_code);

// The name of an exception code, empty for a code not in the table.
std::string_view ExceptionName(std::uint32_t code);

// The flag mnemonics of a flags register, " nv up ei pl nz na po nc" style.
std::string FlagMnemonics(std::uint64_t flags);

// Name of the report and of generation n (0-20) in a folder.
std::filesystem::path ReportPath(const std::filesystem::path& folder);
std::filesystem::path GenerationPath(const std::filesystem::path& folder, int n);

}  // namespace vd::crashreport
