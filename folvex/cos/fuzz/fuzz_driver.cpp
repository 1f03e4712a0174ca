// Stand-in for libFuzzer where the compiler has none: feeds every file of the
// seed folders, then a fixed number of deterministic mutations of them
// (byte flips, inserts, deletes, splices), to LLVMFuzzerTestOneInput.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// The fuzz target linked with this driver defines it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

struct Rng {
  // The state must not be zero, because the shifts and XORs would then give zero forever.
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint64_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // Gives 0 to n - 1, and 0 for n = 0 so that there is no division by zero.
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
};

void Run(const std::vector<uint8_t>& input) {
  // An exact-size heap copy, so that any read past the end is caught.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[input.size() + (input.empty() ? 1 : 0)]);
  std::copy(input.begin(), input.end(), copy.get());
  LLVMFuzzerTestOneInput(copy.get(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s iterations corpus-folder...\n", argv[0]);
    return 2;
  }
  const long iterations = std::strtol(argv[1], nullptr, 10);
  std::vector<std::vector<uint8_t>> seeds;
  for (int i = 2; i < argc; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  // The empty input is a case of its own, and it also keeps seeds from being empty, which the
  // indexing in the mutation loop relies on.
  seeds.emplace_back();
  for (const auto& seed : seeds) Run(seed);
  Rng rng;
  static const char kDelims[] = "()<>[]{}/%\\#\n\r \t0123456789.-+Rz~";
  for (long n = 0; n < iterations; ++n) {
    std::vector<uint8_t> input = seeds[rng.Below(seeds.size())];
    const size_t edits = 1 + rng.Below(8);
    for (size_t e = 0; e < edits; ++e) {
      // pos may equal the size, which is a valid place to insert at the end; the delete case has
      // to rule it out.
      const size_t pos = rng.Below(input.size() + 1);
      switch (rng.Below(5)) {
        case 0:
          if (!input.empty()) input[rng.Below(input.size())] ^= static_cast<uint8_t>(1u << rng.Below(8));
          break;
        case 1:
          // The - 1 leaves out the terminating zero of the literal.
          input.insert(input.begin() + static_cast<std::ptrdiff_t>(pos),
                       static_cast<uint8_t>(kDelims[rng.Below(sizeof kDelims - 1)]));
          break;
        case 2:
          if (pos < input.size()) input.erase(input.begin() + static_cast<std::ptrdiff_t>(pos));
          break;
        case 3:
          input.resize(rng.Below(input.size() + 1));
          break;
        default: {
          // The piece comes from a seed and not from input, so inserting can't invalidate the
          // range being copied. from + len never passes the end of other.
          const auto& other = seeds[rng.Below(seeds.size())];
          if (!other.empty()) {
            const size_t from = rng.Below(other.size());
            const size_t len = 1 + rng.Below(other.size() - from);
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(pos), other.begin() + static_cast<std::ptrdiff_t>(from),
                         other.begin() + static_cast<std::ptrdiff_t>(from + len));
          }
          break;
        }
      }
    }
    // Splices can make an input much longer, so it is cut to bound the time of one run.
    if (input.size() > 8192) input.resize(8192);
    Run(input);
  }
  // Reached only when no run has ended the process, since a finding shows itself as a crash or
  // abort.
  std::printf("%zu seeds, %ld mutations: no finding\n", seeds.size(), iterations);
  return 0;
}
