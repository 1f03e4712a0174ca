/*
 * Damages a byte container in place with one to six random edits, drawing every choice from the
 * caller's generator, so the same input and generator state give the same damage.
 */
#include "testing/mutate.h"

#include <algorithm>

namespace vd::test {

namespace {

template <typename Bytes>
void MutateBytes(Bytes& input, std::mt19937& random) {
  using Byte = typename Bytes::value_type;
  const int changes = 1 + static_cast<int>(random() % 6);
  for (int c = 0; c < changes && !input.empty(); ++c) {
    // About half the edits stay within the first 64 bytes. The loop stops on empty input, so the
    // modulo below never divides by zero.
    const size_t limit = random() % 2 ? std::min<size_t>(input.size(), 64) : input.size();
    const size_t at = random() % limit;
    switch (random() % 4) {
      case 0: input[at] = static_cast<Byte>(random()); break;
      case 1: input[at] = static_cast<Byte>(static_cast<uint8_t>(input[at]) ^ (1u << (random() % 8))); break;
      case 2: input.resize(at + 1); break;
      default: {
        // Copied out first, because insert must not be given iterators into its own container.
        // With size 10 and at 7, three bytes are repeated.
        const Bytes piece(input.begin() + static_cast<long>(at),
                          input.begin() + static_cast<long>(std::min(input.size(), at + 8)));
        input.insert(input.begin() + static_cast<long>(at), piece.begin(), piece.end());
      }
    }
  }
}

}  // namespace

void Mutate(std::vector<uint8_t>& input, std::mt19937& random) { MutateBytes(input, random); }
void Mutate(std::string& input, std::mt19937& random) { MutateBytes(input, random); }

}  // namespace vd::test
