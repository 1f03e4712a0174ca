// Repeatable damage to an input, shared by the fuzz replayer and by tests
// that check a reader against broken variants of a file they built: a few
// bytes replaced, bits flipped, the input cut short, a piece repeated.
// Headers and directories decide most paths, so the first bytes are hit more.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vd::test {

void Mutate(std::vector<uint8_t>& input, std::mt19937& random);
void Mutate(std::string& input, std::mt19937& random);

}  // namespace vd::test
