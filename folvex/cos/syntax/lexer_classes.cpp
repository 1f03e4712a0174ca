/*
 * Builds at compile time the class mask of each byte value, which PdfLexClass looks up so that a
 * scanner can test several classes with one AND; bytes not listed keep 0, the mark of an ordinary
 * token character.
 */
#include "folvex/cos/syntax/lexer.h"

#include <array>

namespace folvex {
namespace {

constexpr std::array<uint32_t, 256> MakeClassTable() {
  std::array<uint32_t, 256> t{};
  t['\t'] = t[' '] = 0x025;
  // Line ends are the white space mask 0x025 plus kLexLineEnd, 0x200.
  t['\n'] = t['\r'] = 0x225;
  t['('] = t['%'] = t['<'] = t['['] = 0x03C;
  t[')'] = t['/'] = 0x024;
  t[']'] = 0x02C;
  t['>'] = 0x034;
  t['{'] = t['}'] = 0x124;
  t['.'] = 0x002;
  for (int c = '0'; c <= '9'; ++c) t[c] = 0x040;
  t['+'] = t['-'] = 0x080;
  return t;
}

constexpr std::array<uint32_t, 256> kTable = MakeClassTable();

}  // namespace

const uint32_t PdfLexClassTable[256] = {
#define R(i) kTable[i], kTable[i + 1], kTable[i + 2], kTable[i + 3], kTable[i + 4], kTable[i + 5], kTable[i + 6], kTable[i + 7]
    R(0),   R(8),   R(16),  R(24),  R(32),  R(40),  R(48),  R(56),  R(64),  R(72),  R(80),
    R(88),  R(96),  R(104), R(112), R(120), R(128), R(136), R(144), R(152), R(160), R(168),
    R(176), R(184), R(192), R(200), R(208), R(216), R(224), R(232), R(240), R(248),
#undef R
};

}  // namespace folvex
