/*
 * Converts text between UTF-8, UTF-16 and iconv charsets, and cuts, checks and compares byte
 * strings. The forward UTF-8 walks share one strict decoder, which reports malformed input as
 * length 0; each caller then decides whether to stop, step over one byte or substitute U+FFFD.
 * Conversions to and from UTF-16 therefore accept any input, while those through iconv give a
 * whole result or none. Case folding touches ASCII letters only, so it leaves the bytes of
 * multi-byte UTF-8 characters alone.
 */
#include "platform/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "platform/limits.h"

namespace vd::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one well-formed code point at `i`; returns its length, or 0 when
// the bytes there are not a well-formed sequence (overlong forms, surrogates
// and values past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  // The caller must pass an index inside the text, and may use cp only when the result is not 0,
  // since a failed decode can leave it unset or half built.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t min;
  // The lead byte gives the length, its own payload bits and the smallest value that needs that
  // length. E3 81 82 starts with cp = 3, then becomes 0xC1 and finally 0x3042.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Subtracting from the size avoids the overflow that i + len could meet, and keeps the loop
  // below inside the text.
  if (s.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte form must
  // reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One iconv conversion of a whole text; nullopt on any conversion error.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in) {
  // Checked before the output size is worked out from the input size and allocated.
  if (in.size() > kMaxConvertBytes) return std::nullopt;
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  out.resize(in.size() * 2 + 16);  // CP932 <-> UTF-8 at most doubles
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  bool ok = true;
  while (src_left > 0) {
    if (::iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
      // A full buffer is not a failure: iconv has advanced src and dst past what it converted, so
      // the loop goes on from there. Resizing may move the storage, so dst is rebuilt from the
      // bytes used.
      if (errno == E2BIG) {
        const std::size_t used = out.size() - dst_left;
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dst_left = out.size() - used;
        continue;
      }
      // Bytes that are invalid, cut short at the end or without a counterpart in the target
      // charset fail the whole text; no partial result is returned.
      ok = false;
      break;
    }
  }
  // A call without input writes whatever closing sequence a stateful charset needs to return to
  // its initial state.
  if (ok && ::iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1))
    ok = false;
  ::iconv_close(cd);
  if (!ok) return std::nullopt;
  // Drops the unused end of the buffer, which was sized by estimate.
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace

std::size_t Utf8Next(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size();
  char32_t cp;
  const std::size_t len = DecodeUtf8(s, i, cp);
  // A malformed byte counts as one step, so a loop over any text moves forward and ends.
  return i + (len == 0 ? 1 : len);
}

bool Utf8IsValid(std::string_view s) {
  char32_t cp;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = DecodeUtf8(s, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// The result is a view into the caller's text. With a three-byte character after "a" and a limit
// of 3, the ends are 1 and 4, so only "a" is kept.
std::string_view Utf8CutToFit(std::string_view s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  std::size_t end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t next = Utf8Next(s, i);
    if (next > max_bytes) break;
    end = i = next;
  }
  return s.substr(0, end);
}

bool Utf8DropIncompleteTail(std::string& s) {
  // A sequence is at most four bytes: look back that far for its lead byte.
  const std::size_t n = s.size();
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    const unsigned char b = static_cast<unsigned char>(s[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: keep looking
    if (b < 0x80) return false;
    // A byte that cannot lead a sequence gets 1, which is never more than back, so it stays in
    // place. Only a sequence that is cut short is dropped: "a" E3 81 finds E3 at back 2, wants 3
    // and shrinks to "a".
    std::size_t want = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    if (back < want) {
      s.resize(n - back);
      return true;
    }
    return false;
  }
  return false;
}

std::string Utf8Sanitize(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  char32_t cp;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = DecodeUtf8(s, i, cp);
    if (len == 0) {
      AppendUtf8(out, kReplacement);
      // Moving on by one byte finds the next good character again, at the price of one U+FFFD for
      // each bad byte: a lone E3 81 gives two.
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Each surrogate carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A high surrogate without its partner, or a low one on its own, has no UTF-8 form.
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  // The division drops an odd last byte, which is half a unit.
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t k = 0; k < units.size(); ++k) {
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into the
    // other half of the unit.
    units[k] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                     (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
  }
  return Utf16ToUtf8(units);
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  char32_t cp;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) {
      cp = kReplacement;
      len = 1;
    }
    i += len;
    if (cp >= 0x10000) {
      // The 20 bits left after the subtraction are split in two: 0x1F600 leaves 0xF600, giving
      // D800 + 3D and DC00 + 200.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf8ToUtf16Le(std::string_view text) {
  const std::u16string units = Utf8ToUtf16(text);
  std::string out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    // The low byte goes first whatever the byte order of the machine; no byte order mark is added.
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

std::optional<std::string> Cp932ToUtf8(std::string_view bytes) {
  return Convert("UTF-8", "CP932", bytes);
}

std::optional<std::string> Utf8ToCp932(std::string_view text) {
  return Convert("CP932", "UTF-8", text);
}

std::optional<std::string> Utf8ToCharset(const char* charset, std::string_view text) {
  return Convert(charset, "UTF-8", text);
}

std::optional<std::string> CharsetToUtf8(const char* charset, std::string_view bytes) {
  return Convert("UTF-8", charset, bytes);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareIgnoreCase(a, b) == 0;
}

int CompareIgnoreCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Comparing as unsigned puts bytes from 0x80 up after ASCII, even where char is signed.
    const unsigned char x = static_cast<unsigned char>(AsciiLower(a[i]));
    const unsigned char y = static_cast<unsigned char>(AsciiLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text comes first: "ab" sorts before "ABC".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EndsWithIgnoreCase(std::string_view s, std::string_view suffix) {
  // The size test must come first, or the subtraction would wrap around for a suffix longer than
  // the text.
  return s.size() >= suffix.size() && EqualsIgnoreCase(s.substr(s.size() - suffix.size()), suffix);
}

}  // namespace vd::platform
