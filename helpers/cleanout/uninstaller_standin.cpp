// An uninstaller of another folder: loads the hook named on its command line
// by path, calls UninstInitialize and prints its result.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* hook = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (hook == nullptr) {
    std::fprintf(stderr, "%s\n", ::dlerror());
    return 2;
  }
  using Initialize = int (*)();
  const auto initialize = reinterpret_cast<Initialize>(::dlsym(hook, "UninstInitialize"));
  if (initialize == nullptr) return 2;
  std::printf("%d\n", initialize());
  ::dlclose(hook);
  return 0;
}
