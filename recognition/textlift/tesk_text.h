// The text of an OCR result: every character of the blocks in the language
// classes asked for, in the multi-byte code of its language, one line of
// text per recognised line.
#pragma once

#include <cstdint>
#include <span>

namespace vd::textlift {

inline constexpr std::int32_t kTextDoesNotFit = -1;

// Writes the text of the TESK result `tesk` into `out` (NUL-terminated);
// kTextDoesNotFit when it does not fit (`out` then holds what was written,
// without a NUL), else 0. *written is the length including the NUL.
std::int32_t TeskToText(std::span<const std::uint8_t> tesk, std::int32_t mode, std::int32_t sub_mode,
                        std::span<char> out, std::size_t* written);

// The converters of the double-byte classes: one code to its written form
// (above 255: two bytes, high first).
std::uint32_t ConvertJis(std::uint32_t code);
std::uint32_t ConvertGb2312(std::uint32_t code);
std::uint32_t ConvertBig5(std::uint32_t code);

}  // namespace vd::textlift
