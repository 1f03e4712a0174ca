// Drives a fuzz entry point without libFuzzer: each seed of the corpus
// folder once, then `runs` mutations drawn from a fixed-seed generator
// (bytes replaced, bits flipped, cut short, a piece repeated), so every run
// sees the same inputs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
  for (const auto& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
  std::mt19937 random(20261217);
  for (long i = 0; i < runs; ++i) {
    std::vector<uint8_t> input = seeds[random() % seeds.size()];
    const int changes = 1 + static_cast<int>(random() % 6);
    for (int c = 0; c < changes && !input.empty(); ++c) {
      // Headers and directories decide everything: favour the first bytes.
      const size_t limit = random() % 2 ? std::min<size_t>(input.size(), 64) : input.size();
      const size_t at = random() % limit;
      switch (random() % 4) {
        case 0: input[at] = static_cast<uint8_t>(random()); break;
        case 1: input[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
        case 2: input.resize(at + 1); break;
        default: {
          const std::vector<uint8_t> piece(input.begin() + static_cast<long>(at),
                                           input.begin() + static_cast<long>(std::min(input.size(), at + 8)));
          input.insert(input.begin() + static_cast<long>(at), piece.begin(), piece.end());
        }
      }
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%zu seeds, %ld mutations\n", seeds.size(), runs);
  return 0;
}
