// Drives a fuzz entry point where the compiler has no libFuzzer: each seed of
// the corpus folder once, then `runs` mutations drawn from a fixed-seed
// generator (bytes replaced, bits flipped, cut short, a piece repeated), so
// every run sees the same inputs and a CI run is bounded.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "testing/mutate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// An exact-size heap copy, so the sanitizer catches any read past the end
// (a vector's spare capacity would hide it).
void Run(const std::vector<uint8_t>& input) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[std::max<size_t>(input.size(), 1)]);
  std::copy(input.begin(), input.end(), copy.get());
  LLVMFuzzerTestOneInput(copy.get(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s runs corpus-folder\n", argv[0]);
    return 2;
  }
  const long runs = std::strtol(argv[1], nullptr, 10);
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(argv[2])) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "no seeds in %s\n", argv[2]);
    return 2;
  }
  // Directory order is not fixed: sort so the mutations are the same everywhere.
  std::sort(seeds.begin(), seeds.end());
  for (const auto& seed : seeds) Run(seed);
  std::mt19937 random(20261217);
  for (long i = 0; i < runs; ++i) {
    std::vector<uint8_t> input = seeds[random() % seeds.size()];
    vd::test::Mutate(input, random);
    Run(input);
  }
  std::printf("%zu seeds and %ld mutations ran\n", seeds.size(), runs);
  return 0;
}
