/*
 * Spawns a program with a single argument and folds the outcome into one number. The launchers
 * share one spawn helper and differ in whether PATH is searched and whether the child's exit is
 * awaited.
 */
#include "helpers/helpshow/desktop_launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace vd::helpshow {

namespace {

constexpr int kSuccess = 33;

// A failure reason squeezed into the 1..32 range of failure codes.
int FailureCode(int reason) { return reason >= 1 && reason <= 32 ? reason : 32; }

int Spawn(const std::string& program, const std::string& argument, bool search_path,
          pid_t* pid) {
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()),
                  nullptr};
  // Both calls return the error number itself instead of setting errno, so the result can go
  // straight to FailureCode.
  return search_path ? posix_spawnp(pid, program.c_str(), nullptr, nullptr, argv, environ)
                     : posix_spawn(pid, program.c_str(), nullptr, nullptr, argv, environ);
}

}  // namespace

int OpenDocument(const std::string& document) {
  pid_t pid = 0;
  if (int error = Spawn("xdg-open", document, true, &pid)) return FailureCode(error);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return FailureCode(errno);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return kSuccess;
  // An exit status of 4 stays 4, while 127 or a death by signal becomes 32.
  return FailureCode(WIFEXITED(status) ? WEXITSTATUS(status) : 32);
}

void OpenDocumentDetached(const std::string& document) {
  pid_t pid = 0;
  Spawn("xdg-open", document, true, &pid);
}

int StartProgram(const std::string& program, const std::string& argument) {
  pid_t pid = 0;
  if (int error = Spawn(program, argument, false, &pid)) return FailureCode(error);
  return kSuccess;
}

}  // namespace vd::helpshow
