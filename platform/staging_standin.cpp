// A run that reserves staging names in a folder as a batch does and then
// either is killed ("die") or goes on until told to end ("wait": until the
// file "end" appears in the folder), leaving its staging files behind.
// "ready" appears in the folder once its files are there.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/replacement_file.h"
#include "platform/staging_files.h"
#include "platform/temp_file.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 3) return 2;
  const fs::path folder = argv[1];
  const std::string mode = argv[2];
  auto reserved = vd::platform::CreateTempFile(folder, "~~$", ".tmp", 0644);
  if (!reserved) return 3;
  vd::platform::RecordStagingName(reserved->path);
  // The writer's working file is the reserved name with the output's extension.
  std::ofstream(reserved->path.string() + ".tif") << "part of a page";
  vd::platform::ReplacementFile replacement;
  if (replacement.Open(folder / "out.tif") != vd::platform::ReplaceStatus::kOk) return 4;
  replacement.Write(std::string_view("half a file"));
  std::ofstream(folder / (mode + ".ready")) << ::getpid();
  if (mode == "die") ::raise(SIGKILL);
  while (!fs::exists(folder / "end")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Ends without tidying up, as a crash would.
  ::_exit(0);
}
