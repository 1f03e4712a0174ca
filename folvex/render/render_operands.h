// The operands of the content interpreter and the path under construction.
// Operands are copied out of the decoded content as they are pushed, so an
// operand outlives the buffer it came from (content streams of a page may
// split one operator's operands between them); the interpreter clears the
// stack at every operator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/render/render_math.h"

namespace folvex {

class PdfOperandStack {
 public:
  // Appends a copy of the token; when the stack is full its older half is
  // dropped first. 0 for a token longer than the stack holds (dropped), else 1.
  int Push(std::string_view token);
  size_t count() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  // The token n places below the top (0 the top); empty when absent.
  std::string_view Peek(size_t n) const;
  // Pops the top token (empty when none).
  std::string_view PopView();
  // Removes the top n entries: -1 when n <= 0 or fewer are held (nothing
  // removed), else 0.
  int Drop(int n);
  void Clear();

 private:
  struct Span {
    uint32_t offset, length;
  };
  std::string bytes_;
  std::vector<Span> spans_;
};

// Each pops the top entry; an empty stack gives 0 (or an empty string).
double PdfOperandPopReal(PdfOperandStack* stack);
int32_t PdfOperandPopInt(PdfOperandStack* stack);
// Value × 10000, the fraction cut after four digits (1.5 gives 15000,
// -.25 gives -2500, 0.123456 gives 1234); saturated to int32.
int32_t PdfOperandPopFixed(PdfOperandStack* stack);
// A copy of the token as it stands (a name with its slash, a string with
// its delimiters, an array with its brackets); false when the stack is empty.
bool PdfOperandPopString(PdfOperandStack* stack, std::string* out);
// The fixed form of one number token.
int32_t PdfFixedFromToken(std::string_view token);

// The path being built: user-space points in fixed form with their types.
struct PdfPathBuffer {
  std::vector<PdfPoint> points;
  std::vector<uint8_t> types;
  size_t count() const { return points.size(); }
  // Room for n more points: false when the path would pass its bound.
  bool Grow(size_t n);
  void Append(PdfPoint p, uint8_t type);
  void Clear();
};

}  // namespace folvex
