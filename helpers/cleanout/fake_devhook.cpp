// A stand-in Devhook for the tests: each call appends the name it was given
// to the file named by VD_FAKE_DEVHOOK_LOG.
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int StiUnregisterLaunchApplication(
    const char* name) {
  const char* log = std::getenv("VD_FAKE_DEVHOOK_LOG");
  if (!log) return -1;
  if (std::FILE* f = std::fopen(log, "a")) {
    std::fprintf(f, "%s\n", name);
    std::fclose(f);
  }
  return 5;  // a nonzero answer Cleanout must not pass on
}
