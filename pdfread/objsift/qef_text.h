// The mapped file seen as text: byte searches, line steps and the few
// token readings the suite's files need. Every search stays inside the file
// and inside the range it is given; nothing is read past the mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vd::objsift {

inline constexpr std::size_t kNone = std::string_view::npos;

class QefText {
 public:
  explicit QefText(std::string_view bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  std::string_view bytes() const { return bytes_; }
  const std::uint8_t* At(std::size_t pos) const {
    return reinterpret_cast<const std::uint8_t*>(bytes_.data()) + pos;
  }

  // The first match wholly inside [from, to), or kNone.
  std::size_t Find(std::string_view token, std::size_t from, std::size_t to = kNone) const;
  // The last match wholly inside [from, to), or kNone.
  std::size_t FindLast(std::string_view token, std::size_t from, std::size_t to) const;
  // As Find, but the match must stand as a word of its own: no regular PDF
  // character right before or after it ("/Page" does not match "/Pages",
  // "2 0 obj" does not match inside "12 0 obj").
  std::size_t FindWord(std::string_view token, std::size_t from, std::size_t to = kNone) const;

  // The position past the next line end (LF, CR or CR LF); the file's end
  // when there is none.
  std::size_t NextLine(std::size_t pos) const;
  // The first byte of the line before the one `pos` lies in (only LF ends
  // a line here); kNone when there is no such line.
  std::size_t PrevLineStart(std::size_t pos) const;
  // The bytes from `pos` up to the end of its line, line end excluded.
  std::string_view Line(std::size_t pos) const;

 private:
  bool IsWordAt(std::size_t pos, std::size_t length) const;
  std::string_view bytes_;
};

// The blank-separated tokens of a line.
std::vector<std::string_view> Tokens(std::string_view line);
// The integer a token begins with ("1234>>" -> 1234), as C's %d reads it;
// nullopt when it begins with none or it does not fit 32 bits.
std::optional<std::int32_t> LeadingInt(std::string_view token);
// The number a token begins with, 0 when none (as C's atof reads it).
double LeadingNumber(std::string_view token);
// The integer after `key` at the start of `line` ("/Width 2480").
std::optional<std::int32_t> IntAfterKey(std::string_view line, std::string_view key);

}  // namespace vd::objsift
