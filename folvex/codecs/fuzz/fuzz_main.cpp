// Runs a fuzz target without libFuzzer: every seed of the corpus folder, then
// a fixed number of deterministic mutations of them (bytes changed, cut,
// duplicated), so a CI run is bounded and repeatable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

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
  for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
  std::mt19937 rng(12345);
  for (long i = 0; i < runs; ++i) {
    std::vector<uint8_t> v = seeds[rng() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits && !v.empty(); ++e) {
      const size_t at = rng() % v.size();
      switch (rng() % 4) {
        case 0: v[at] = static_cast<uint8_t>(rng()); break;
        case 1: v[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 2: v.resize(at + 1); break;
        default: v.insert(v.begin() + static_cast<long>(at), v.begin(), v.begin() + static_cast<long>(std::min<size_t>(at, 16))); break;
      }
    }
    LLVMFuzzerTestOneInput(v.data(), v.size());
  }
  std::printf("%zu seeds, %ld mutations\n", seeds.size(), runs);
  return 0;
}
