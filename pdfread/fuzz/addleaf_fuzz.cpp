// ADDLEAF over arbitrary target and source bytes (split at "\0SPLIT\0"):
// a refusal changes nothing, and a success keeps the target's bytes as the
// start of the result.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "pdfread/addleaf/addleaf.h"

namespace {

void Write(const std::string& path, std::string_view bytes) {
  // The stream is a temporary that closes at the end of the statement, so the bytes are written
  // out before ADDLEAF opens the file by name.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The length is given because the separator begins with a zero byte; taken as a C string it
  // would be empty and match at once.
  const std::size_t split = input.find(std::string_view("\0SPLIT\0", 7));
  const std::string_view target = input.substr(0, split);
  // Without a separator the whole input serves as both target and source.
  const std::string_view source = split == std::string_view::npos ? input : input.substr(split + 7);
  // The process number keeps fuzzers running side by side out of each other's files.
  const std::string base = "/tmp/addleaf_fuzz_" + std::to_string(getpid());
  Write(base + ".t.pdf", target);
  Write(base + ".s.pdf", source);
  const int result = ADDLEAF((base + ".t.pdf").c_str(), (base + ".s.pdf").c_str(), nullptr);
  const std::string after = Read(base + ".t.pdf");
  if (result != kAddleafOk ? after != target : after.compare(0, target.size(), target) != 0) std::abort();
  if (Read(base + ".s.pdf") != source) std::abort();
  std::remove((base + ".t.pdf").c_str());
  std::remove((base + ".s.pdf").c_str());
  return 0;
}
