// Operand stack and path buffer of the content interpreter.
#include "folvex/render/render_operands.h"

#include <algorithm>

#include "folvex/cos/syntax/number_text.h"
#include "folvex/render/render_limits.h"

namespace folvex {

int PdfOperandStack::Push(std::string_view token) {
  if (token.size() > limits::kMaxRenderOperandBytes) return 0;
  // Full: the older half goes. An operator takes its operands from the top,
  // so the newest are the ones that can still matter.
  while (!spans_.empty() && (spans_.size() >= limits::kMaxRenderOperands ||
                             token.size() > limits::kMaxRenderOperandBytes - bytes_.size())) {
    const size_t keepFrom = spans_.size() / 2 == 0 ? spans_.size() : spans_.size() / 2;
    const uint32_t base = keepFrom < spans_.size() ? spans_[keepFrom].offset : static_cast<uint32_t>(bytes_.size());
    spans_.erase(spans_.begin(), spans_.begin() + static_cast<std::ptrdiff_t>(keepFrom));
    bytes_.erase(0, base);
    for (Span& s : spans_) s.offset -= base;
  }
  spans_.push_back(Span{static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(token.size())});
  bytes_.append(token);
  return 1;
}

std::string_view PdfOperandStack::Peek(size_t n) const {
  if (n >= spans_.size()) return {};
  const Span s = spans_[spans_.size() - 1 - n];
  return std::string_view(bytes_).substr(s.offset, s.length);
}

std::string_view PdfOperandStack::PopView() {
  if (spans_.empty()) return {};
  const Span s = spans_.back();
  spans_.pop_back();
  // The bytes stay until the next push or clear, so the view is good for
  // the operator that popped it.
  return std::string_view(bytes_).substr(s.offset, s.length);
}

int PdfOperandStack::Drop(int n) {
  if (n <= 0 || static_cast<size_t>(n) > spans_.size()) return -1;
  spans_.resize(spans_.size() - static_cast<size_t>(n));
  bytes_.resize(spans_.empty() ? 0 : spans_.back().offset + spans_.back().length);
  return 0;
}

void PdfOperandStack::Clear() {
  spans_.clear();
  bytes_.clear();
}

namespace {

// A number token of more than the longest number read gives 0.
std::string_view NumberToken(PdfOperandStack* stack) {
  const std::string_view t = stack->PopView();
  return t.size() > limits::kMaxNumberOperand ? std::string_view() : t;
}

}  // namespace

double PdfOperandPopReal(PdfOperandStack* stack) { return PdfParseRealPrefix(NumberToken(stack)); }

int32_t PdfOperandPopInt(PdfOperandStack* stack) { return PdfParseIntPrefix(NumberToken(stack)); }

int32_t PdfFixedFromToken(std::string_view token) {
  token = token.substr(0, limits::kMaxNumberOperand);
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  int64_t value = 0;
  const auto take = [&value](char c) {
    if (value < (int64_t{1} << 40)) value = value * 10 + (c - '0');
  };
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) take(token[i]);
  int digits = 0;
  if (i < token.size() && token[i] == '.') {
    for (++i; i < token.size() && token[i] >= '0' && token[i] <= '9' && digits < 4; ++i, ++digits) take(token[i]);
  }
  for (; digits < 4; ++digits) take('0');
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t PdfOperandPopFixed(PdfOperandStack* stack) { return PdfFixedFromToken(stack->PopView()); }

bool PdfOperandPopString(PdfOperandStack* stack, std::string* out) {
  if (stack->empty()) return false;
  out->assign(stack->PopView());
  return true;
}

bool PdfPathBuffer::Grow(size_t n) {
  if (n > limits::kMaxPathPoints - std::min(points.size(), limits::kMaxPathPoints)) return false;
  if (points.capacity() < points.size() + n) {
    // Doubling: a path of a million points is not copied a thousand times.
    const size_t want = std::max({points.size() + n, points.capacity() * 2, size_t{500}});
    points.reserve(std::min(want, limits::kMaxPathPoints));
    types.reserve(points.capacity());
  }
  return true;
}

void PdfPathBuffer::Append(PdfPoint p, uint8_t type) {
  points.push_back(p);
  types.push_back(type);
}

void PdfPathBuffer::Clear() {
  points.clear();
  types.clear();
}

}  // namespace folvex
