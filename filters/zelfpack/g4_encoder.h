// CCITT T.6 (Group 4) coding of 1-bit lines, one line at a time, for the TIFF
// writer's compression 4. Input lines hold the first pixel in the most
// significant bit, 1 black and 0 white. The coded stream has its first code
// bit in the most significant bit of its first byte (TIFF fill order 1) and
// is emitted in whole 16-bit words: the bits of a partly filled word wait for
// the next line, and Finish() ends the page with EOFB and that last word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vd::zelfpack {

class G4Encoder {
 public:
  // The change lists are sized from the width, so a line with any number of
  // colour changes codes (a line can change colour at most once per pixel).
  explicit G4Encoder(std::uint32_t width);

  // False when the width is 0, above kMaxLineWidth, or the lists could not
  // be had.
  bool Ready() const { return ready_; }

  // Codes one line against the previous one and appends the finished bytes
  // to `out`. `line` must hold (width + 7) / 8 bytes. Returns 0, or -4500
  // when the coder is not ready or the line is short.
  int EncodeLine(std::span<const std::uint8_t> line, std::vector<std::uint8_t>& out);

  // Appends EOFB and the last partly filled word (if bits wait).
  void Finish(std::vector<std::uint8_t>& out);

 private:
  void FindChanges(std::span<const std::uint8_t> line, std::vector<std::uint32_t>& changes) const;
  void PutBits(std::uint32_t code, int length);
  void PutRun(std::uint32_t run, int colour);
  void Drain(std::vector<std::uint8_t>& out);
  void FlushStage();

  std::uint32_t width_ = 0;
  bool ready_ = false;
  std::vector<std::uint32_t> reference_;
  std::vector<std::uint32_t> current_;
  std::vector<std::uint8_t>* sink_ = nullptr;  // where finished words go
  std::uint64_t bits_ = 0;  // pending code bits, newest in the low end
  int bit_count_ = 0;
  std::array<std::uint8_t, 256> stage_{};  // finished bytes on their way to *sink_
  std::size_t staged_ = 0;
};

}  // namespace vd::zelfpack
