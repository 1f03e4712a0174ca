/*
 * Runs the small PostScript programs that PDF functions may contain. Machine reads the text token
 * by token, without compiling it: numbers and procedures are pushed, operators work on the stack
 * at once. A procedure is a view into the program text and is read again whenever it runs, so that
 * text must outlive each value made from it. One step counter spans all nested runs, while nesting
 * depth is passed along as an argument. EvalPostScriptFunction works on the caller's stack;
 * PdfFuncEvalPostScript adds clamping of inputs and outputs and a budget shared between calls.
 */
#include "folvex/cos/image/ps_calc.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>
#include <string>

#include "folvex/cos/image/image_limits.h"

namespace folvex {

namespace {

using Stack = std::vector<PdfPsValue>;

// A name's position plus one is its operator code, so this list and Op must keep the same order:
// "add" at 0 is kAdd, 1, and "roll" at 41 is kRoll, 42.
constexpr std::array<std::string_view, 42> kOperatorNames = {
    "add",   "div",   "idiv",  "mod",      "mul", "sub",     "abs",  "neg",  "ceiling", "floor", "round",
    "truncate", "sqrt", "atan", "cos",      "sin", "exp",     "ln",   "log",  "cvi",     "cvr",   "eq",
    "ne",    "ge",    "gt",    "le",       "lt",  "and",     "not",  "or",   "xor",     "true",  "false",
    "bitshift", "if", "ifelse", "pop",     "exch", "dup",    "copy", "index", "roll"};

// Starts at 1 because PdfPsOperatorCode returns 0 for a name that is no operator.
enum Op {
  kAdd = 1, kDiv, kIdiv, kMod, kMul, kSub, kAbs, kNeg, kCeiling, kFloor, kRound, kTruncate, kSqrt, kAtan, kCos,
  kSin, kExp, kLn, kLog, kCvi, kCvr, kEq, kNe, kGe, kGt, kLe, kLt, kAnd, kNot, kOr, kXor, kTrue, kFalse,
  kBitshift, kIf, kIfelse, kPop, kExch, kDup, kCopy, kIndex, kRoll
};

// Kept as doubles, which hold each 32-bit integer exactly, so results can be compared before they
// are converted.
constexpr double kIntMin = std::numeric_limits<int32_t>::min();
constexpr double kIntMax = std::numeric_limits<int32_t>::max();

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) {
  return IsWhite(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == '/' || c == '%';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The next token of text from pos: a procedure "{...}" with its braces, a
// number or a name. Empty at the end of the text. A "{" without its "}"
// runs to the end (and is then refused as a token).
std::string_view NextToken(std::string_view text, size_t* pos) {
  size_t i = *pos;
  // Loops because white space may follow a comment and another comment may follow that.
  for (;;) {
    while (i < text.size() && IsWhite(text[i])) ++i;
    if (i < text.size() && text[i] == '%') {  // a comment runs to the end of its line
      while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
      continue;
    }
    break;
  }
  const size_t start = i;
  if (i >= text.size()) {
    *pos = i;
    return {};
  }
  const char c = text[i];
  if (c == '{') {
    // Counts nested braces, so "{a {b} c}" is one token that ends where the depth returns to 0.
    size_t depth = 0;
    for (; i < text.size(); ++i) {
      if (text[i] == '{') ++depth;
      if (text[i] == '}' && --depth == 0) {
        ++i;
        break;
      }
    }
  } else if (c == '+' || c == '-' || c == '.' || IsDigit(c)) {
    // Takes the sign or first character unconditionally; a later sign starts a new token, so "1-2"
    // reads as 1 and -2.
    ++i;
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) ++i;
  } else if (IsDelimiter(c)) {
    ++i;  // a stray delimiter is a token of its own, refused below
  } else {
    while (i < text.size() && !IsDelimiter(text[i])) ++i;
  }
  *pos = i;
  // A view into text, not a copy; procedures keep such views on the stack.
  return text.substr(start, i - start);
}

// A number token: digits, ".", "+" and "-" only; real when it holds ".".
bool ParseNumber(std::string_view token, PdfPsValue* out) {
  if (token.empty()) return false;
  for (char c : token)
    if (!IsDigit(c) && c != '.' && c != '+' && c != '-') return false;
  std::string_view body = token;
  // from_chars does not accept a leading "+", so it is dropped; a "+" alone is no number.
  if (body.front() == '+') body.remove_prefix(1);
  if (body.empty() || body.front() == '+') return false;
  // "5." and ".5" are numbers; from_chars wants a digit next to the point.
  std::string text(body);
  if (text.back() == '.') text.push_back('0');
  const size_t point = text.find('.');
  // Handles a sign in front of the point as well: "-.5" becomes "-0.5".
  if (point != std::string::npos && (point == 0 || !IsDigit(text[point - 1]))) text.insert(point, "0");
  double v = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The test on end refuses tokens that were read only in part, such as "1.2.3".
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  // An integer outside 32 bits becomes a real: 2147483648 is one, 2147483647 is not.
  const bool isInt = token.find('.') == std::string_view::npos && v >= kIntMin && v <= kIntMax;
  *out = {v, isInt ? kPdfPsInt : kPdfPsReal, {}};
  return true;
}

// Keeps only the step count and its limit; the operand stack comes in with each call, so the same
// machine can run a body on a fresh stack or on the current one. Each method returns a status, and
// anything but kPdfPsOk must be passed up at once, since operands may already be gone.
class Machine {
 public:
  // The smallest of three limits applies: the fixed one, one that grows with the program's length,
  // and what the caller has left.
  explicit Machine(std::string_view program, uint64_t budget = limits::kPsMaxSteps)
      : maxSteps_(std::min({limits::kPsMaxSteps, program.size() + limits::kPsStepSlack, budget})) {}
  int Run(Stack& s, std::string_view text, int depth);
  uint64_t steps() const { return steps_; }

 private:
  // Pushes go through here to keep the stack within its limit; copy tests the limit itself.
  int Push(Stack& s, PdfPsValue v) {
    if (s.size() >= limits::kPsMaxOperandStack) return kPdfPsLimit;
    s.push_back(v);
    return kPdfPsOk;
  }
  int PushBool(Stack& s, bool b) { return Push(s, {b ? 1.0 : 0.0, kPdfPsBool, {}}); }
  int PushReal(Stack& s, double v) {
    // Turns overflow and invalid results into an error, so the callers need not test for them.
    if (!std::isfinite(v)) return kPdfPsUndefinedResult;
    return Push(s, {v, kPdfPsReal, {}});
  }
  // An integer when it fits 32 bits, else a real.
  int PushNumber(Stack& s, double v, bool wantInt) {
    if (!std::isfinite(v)) return kPdfPsUndefinedResult;
    // Two integers can leave the range: 2147483647 1 add gives the real 2147483648.
    const bool fits = wantInt && v >= kIntMin && v <= kIntMax;
    return Push(s, {v, fits ? kPdfPsInt : kPdfPsReal, {}});
  }
  // A procedure on top of the stack is run on a stack of its own and its
  // results take its place, before an operator takes its operand.
  int Resolve(Stack& s, int depth);
  int PopAny(Stack& s, PdfPsValue* v, int depth) {
    if (const int r = Resolve(s, depth); r != kPdfPsOk) return r;
    // Tested after Resolve, because an empty procedure leaves nothing in its place.
    if (s.empty()) return kPdfPsUnderflow;
    *v = s.back();
    s.pop_back();
    return kPdfPsOk;
  }
  int PopReal(Stack& s, PdfPsValue* v, int depth) {
    if (const int r = PopAny(s, v, depth); r != kPdfPsOk) return r;
    return v->kind == kPdfPsInt || v->kind == kPdfPsReal ? kPdfPsOk : kPdfPsTypeCheck;
  }
  int PopInt(Stack& s, PdfPsValue* v, int depth) {
    if (const int r = PopAny(s, v, depth); r != kPdfPsOk) return r;
    // Lets booleans through for and, or and xor. Callers that need a true integer test the kind
    // again.
    return v->kind == kPdfPsInt || v->kind == kPdfPsBool ? kPdfPsOk : kPdfPsTypeCheck;
  }
  // Takes the top as it is. if and ifelse need their bodies not yet run, and pop discards a
  // procedure without running it.
  int PopRaw(Stack& s, PdfPsValue* v) {
    if (s.empty()) return kPdfPsUnderflow;
    *v = s.back();
    s.pop_back();
    return kPdfPsOk;
  }
  // Runs a body chosen by if or ifelse on the same stack, as PostScript does.
  int RunBody(Stack& s, const PdfPsValue& body, int depth) {
    // A branch that is a plain value instead of a procedure is simply pushed.
    if (body.kind != kPdfPsProc) return Push(s, body);
    return Run(s, body.proc, depth + 1);
  }
  int Apply(Stack& s, int op, int depth);
  int Arithmetic(Stack& s, int op, int depth);
  int Unary(Stack& s, int op, int depth);
  int Logic(Stack& s, int op, int depth);
  int StackOp(Stack& s, int op, int depth);

  uint64_t maxSteps_;
  // Counted across nested runs, so a procedure that is duplicated and run again costs its steps
  // again.
  uint64_t steps_ = 0;
};

// For "{2 3 add} 4 mul", mul takes the 4, then finds the procedure, which is replaced by 5, and
// the result is 20. The body starts with an empty stack, so it cannot reach the values below it.
// The loop goes on because the results may end in another procedure.
int Machine::Resolve(Stack& s, int depth) {
  while (!s.empty() && s.back().kind == kPdfPsProc) {
    // Taken before the pop, which destroys the value; the view still points into the program text.
    const std::string_view body = s.back().proc;
    s.pop_back();
    Stack inner;
    if (const int r = Run(inner, body, depth + 1); r != kPdfPsOk) return r;
    for (const PdfPsValue& v : inner)
      if (const int r = Push(s, v); r != kPdfPsOk) return r;
  }
  return kPdfPsOk;
}

// Runs text to its end on s. Values pushed before an error stay on the stack.
int Machine::Run(Stack& s, std::string_view text, int depth) {
  if (depth > limits::kPsMaxNesting) return kPdfPsLimit;
  size_t pos = 0;
  for (;;) {
    const std::string_view token = NextToken(text, &pos);
    if (token.empty()) return kPdfPsOk;
    // Each token counts, and a procedure counts as one until its body is run.
    if (++steps_ > maxSteps_) return kPdfPsLimit;
    if (token.front() == '{') {
      if (token.size() < 2 || token.back() != '}') return kPdfPsUnknownToken;
      // The braces are left out of the view, and the value holds its length: "{2 add}" stores "2
      // add" and 5.
      if (const int r = Push(s, {static_cast<double>(token.size() - 2), kPdfPsProc, token.substr(1, token.size() - 2)});
          r != kPdfPsOk)
        return r;
      continue;
    }
    // Anything that is not an operator must be a number, or the program is refused.
    if (const int op = PdfPsOperatorCode(token); op != 0) {
      if (const int r = Apply(s, op, depth); r != kPdfPsOk) return r;
      continue;
    }
    PdfPsValue number;
    if (!ParseNumber(token, &number)) return kPdfPsUnknownToken;
    if (const int r = Push(s, number); r != kPdfPsOk) return r;
  }
}

// Sorts the operators by the operands they take; each group then handles its own pops and type
// checks.
int Machine::Apply(Stack& s, int op, int depth) {
  switch (op) {
    case kAdd: case kDiv: case kMul: case kSub: case kAtan: case kExp: case kGe: case kGt: case kLe: case kLt:
    case kIdiv: case kMod:
      return Arithmetic(s, op, depth);
    case kAbs: case kNeg: case kCeiling: case kFloor: case kRound: case kTruncate: case kSqrt: case kCos:
    case kSin: case kLn: case kLog: case kCvi: case kCvr:
      return Unary(s, op, depth);
    case kEq: case kNe: case kAnd: case kNot: case kOr: case kXor: case kTrue: case kFalse: case kBitshift:
    case kIf: case kIfelse:
      return Logic(s, op, depth);
    case kPop: case kExch: case kDup: case kCopy: case kIndex: case kRoll:
      return StackOp(s, op, depth);
    default:
      return kPdfPsBadOperator;
  }
}

// The second operand lies on top, so b is popped first: 7 2 sub computes 7 - 2.
int Machine::Arithmetic(Stack& s, int op, int depth) {
  PdfPsValue a, b;
  // These two accept integers only and are worked out in 64 bits.
  if (op == kIdiv || op == kMod) {
    if (int r = PopInt(s, &b, depth); r != kPdfPsOk) return r;
    if (int r = PopInt(s, &a, depth); r != kPdfPsOk) return r;
    if (a.kind != kPdfPsInt || b.kind != kPdfPsInt) return kPdfPsTypeCheck;
    const auto ai = static_cast<int64_t>(a.value), bi = static_cast<int64_t>(b.value);
    if (bi == 0) return kPdfPsUndefinedResult;
    if (op == kIdiv) {
      const int64_t q = ai / bi;  // truncated toward zero
      // Only -2147483648 divided by -1 gets here, as its result is one above the largest integer.
      if (q > INT32_MAX) return kPdfPsRangeCheck;
      return Push(s, {static_cast<double>(q), kPdfPsInt, {}});
    }
    // The remainder takes the sign of the dividend: -7 2 mod gives -1, matching -3 from idiv.
    return Push(s, {static_cast<double>(ai % bi), kPdfPsInt, {}});
  }
  if (int r = PopReal(s, &b, depth); r != kPdfPsOk) return r;
  if (int r = PopReal(s, &a, depth); r != kPdfPsOk) return r;
  const bool ints = a.kind == kPdfPsInt && b.kind == kPdfPsInt;
  switch (op) {
    case kAdd: return PushNumber(s, a.value + b.value, ints);
    case kSub: return PushNumber(s, a.value - b.value, ints);
    case kMul: return PushNumber(s, a.value * b.value, ints);
    case kDiv:
      if (b.value == 0.0) return kPdfPsUndefinedResult;
      // Division always gives a real, even 4 2 div.
      return PushReal(s, a.value / b.value);
    case kAtan: {
      if (a.value == 0.0 && b.value == 0.0) return kPdfPsUndefinedResult;
      // num den atan: the angle in degrees, 0 up to 360.
      double deg = std::atan2(a.value, b.value) * 180.0 / std::numbers::pi;
      // atan2 returns -180 to 180, so -1 0 atan comes out as -90 and becomes 270.
      if (deg < 0.0) deg += 360.0;
      // A tiny negative angle plus 360 can round to exactly 360, which must read as 0.
      if (deg >= 360.0) deg -= 360.0;
      return PushReal(s, deg);
    }
    case kExp:
      if (a.value < 0.0 && a.kind == kPdfPsReal) return kPdfPsUndefinedResult;
      // A negative integer base does reach pow: -2 3 exp gives -8, while -2 0.5 exp gives NaN,
      // which PushReal refuses.
      return PushReal(s, std::pow(a.value, b.value));
    case kGe: return PushBool(s, a.value >= b.value);
    case kGt: return PushBool(s, a.value > b.value);
    case kLe: return PushBool(s, a.value <= b.value);
    case kLt: return PushBool(s, a.value < b.value);
    default: return kPdfPsBadOperator;
  }
}

// Rounding operators return an integer operand unchanged, so it keeps its kind.
int Machine::Unary(Stack& s, int op, int depth) {
  PdfPsValue a;
  if (int r = PopReal(s, &a, depth); r != kPdfPsOk) return r;
  const bool isInt = a.kind == kPdfPsInt;
  switch (op) {
    case kAbs: return PushNumber(s, std::fabs(a.value), isInt);
    // Negating -2147483648 does not fit 32 bits, and PushNumber makes it a real.
    case kNeg: return PushNumber(s, -a.value, isInt);
    case kCeiling: return isInt ? Push(s, a) : PushReal(s, std::ceil(a.value));
    case kFloor: return isInt ? Push(s, a) : PushReal(s, std::floor(a.value));
    case kRound: return isInt ? Push(s, a) : PushReal(s, std::round(a.value));
    case kTruncate: return isInt ? Push(s, a) : PushReal(s, std::trunc(a.value));
    case kSqrt:
      if (a.value < 0.0) return kPdfPsRangeCheck;
      return PushReal(s, std::sqrt(a.value));
    case kCos: return PushReal(s, std::cos(a.value * 0.017453292519943295));
    case kSin: return PushReal(s, std::sin(a.value * 0.017453292519943295));
    case kLn:
      if (a.value <= 0.0) return kPdfPsRangeCheck;
      return PushReal(s, std::log(a.value));
    case kLog:
      if (a.value <= 0.0) return kPdfPsRangeCheck;
      return PushReal(s, std::log10(a.value));
    case kCvi: {
      const double t = std::trunc(a.value);
      // Written as a negated range test so that NaN fails it too. Truncation comes first: -3.7
      // gives -3.
      if (!(t >= kIntMin && t <= kIntMax)) return kPdfPsRangeCheck;
      return Push(s, {t, kPdfPsInt, {}});
    }
    case kCvr: return PushReal(s, a.value);
    default: return kPdfPsBadOperator;
  }
}

int Machine::Logic(Stack& s, int op, int depth) {
  PdfPsValue a, b;
  switch (op) {
    case kTrue: return PushBool(s, true);
    case kFalse: return PushBool(s, false);
    case kNot:
      if (int r = PopAny(s, &a, depth); r != kPdfPsOk) return r;
      if (a.kind == kPdfPsBool) return PushBool(s, a.value == 0.0);
      // For an integer all bits are turned round: 5 not gives -6.
      if (a.kind == kPdfPsInt) return Push(s, {static_cast<double>(~static_cast<int32_t>(a.value)), kPdfPsInt, {}});
      return kPdfPsTypeCheck;
    case kEq:
    case kNe: {
      if (int r = PopAny(s, &b, depth); r != kPdfPsOk) return r;
      if (int r = PopAny(s, &a, depth); r != kPdfPsOk) return r;
      // A boolean compares only with a boolean. Integers and reals mix freely, so 1 1.0 eq is
      // true.
      if ((a.kind == kPdfPsBool) != (b.kind == kPdfPsBool)) return kPdfPsTypeCheck;
      // One expression serves both operators: for ne, op == kEq is false, which turns the
      // comparison round.
      return PushBool(s, (a.value == b.value) == (op == kEq));
    }
    case kAnd:
    case kOr:
    case kXor: {
      if (int r = PopInt(s, &b, depth); r != kPdfPsOk) return r;
      if (int r = PopInt(s, &a, depth); r != kPdfPsOk) return r;
      if (a.kind != b.kind) return kPdfPsTypeCheck;
      const auto x = static_cast<int32_t>(a.value), y = static_cast<int32_t>(b.value);
      // Booleans are held as 0 and 1, so the bitwise forms serve them too, and the result takes
      // the operands' kind. 6 3 xor gives 5.
      const int32_t v = op == kAnd ? (x & y) : op == kOr ? (x | y) : (x ^ y);
      return Push(s, {static_cast<double>(v), a.kind, {}});
    }
    case kBitshift: {
      if (int r = PopInt(s, &b, depth); r != kPdfPsOk) return r;
      if (int r = PopInt(s, &a, depth); r != kPdfPsOk) return r;
      if (a.kind != kPdfPsInt || b.kind != kPdfPsInt) return kPdfPsTypeCheck;
      const auto x = static_cast<int32_t>(a.value);
      // Held in 64 bits so that negating the smallest 32-bit count cannot overflow.
      const auto shift = static_cast<int64_t>(b.value);
      int32_t v;
      if (shift >= 0) {
        // The remainder keeps the count below 32, as C++ requires, and the unsigned cast keeps a
        // shift of a negative number well defined.
        v = static_cast<int32_t>(static_cast<uint32_t>(x) << (shift % 32));
      } else {
        v = x >> ((-shift) % 32);
      }
      return Push(s, {static_cast<double>(v), kPdfPsInt, {}});
    }
    case kIf: {
      // The body is popped raw, or Resolve would run it before the condition is known. The
      // condition may itself be a procedure and is resolved by PopAny.
      if (int r = PopRaw(s, &b); r != kPdfPsOk) return r;
      if (int r = PopAny(s, &a, depth); r != kPdfPsOk) return r;
      if (a.kind != kPdfPsBool) return kPdfPsTypeCheck;
      return a.value == 1.0 ? RunBody(s, b, depth) : kPdfPsOk;
    }
    case kIfelse: {
      PdfPsValue cond;
      // The else body lies on top, so b is the else branch and a the one for true.
      if (int r = PopRaw(s, &b); r != kPdfPsOk) return r;
      if (int r = PopRaw(s, &a); r != kPdfPsOk) return r;
      if (int r = PopAny(s, &cond, depth); r != kPdfPsOk) return r;
      if (cond.kind != kPdfPsBool) return kPdfPsTypeCheck;
      return RunBody(s, cond.value == 1.0 ? a : b, depth);
    }
    default: return kPdfPsBadOperator;
  }
}

// exch, dup, copy, index and roll move procedures like other values, without running them; only
// the counts are resolved.
int Machine::StackOp(Stack& s, int op, int depth) {
  PdfPsValue a, b;
  switch (op) {
    case kPop: return PopRaw(s, &a);
    case kExch:
      if (s.size() < 2) return kPdfPsUnderflow;
      std::swap(s[s.size() - 1], s[s.size() - 2]);
      return kPdfPsOk;
    case kDup:
      if (s.empty()) return kPdfPsUnderflow;
      // Push takes its value by copy, so growing the stack cannot invalidate the top while it is
      // being added.
      return Push(s, s.back());
    case kCopy: {
      if (int r = PopInt(s, &a, depth); r != kPdfPsOk) return r;
      if (a.kind != kPdfPsInt) return kPdfPsTypeCheck;
      if (a.value < 0) return kPdfPsRangeCheck;
      const auto n = static_cast<size_t>(a.value);
      if (n > s.size()) return kPdfPsUnderflow;
      // Tested once for all n values, because the loop below bypasses Push.
      if (s.size() + n > limits::kPsMaxOperandStack) return kPdfPsLimit;
      const size_t first = s.size() - n;
      // Indexes from a fixed start, as iterators would not survive the growth: 1 2 3 2 copy gives
      // 1 2 3 2 3.
      for (size_t i = 0; i < n; ++i) s.push_back(s[first + i]);
      return kPdfPsOk;
    }
    case kIndex: {
      if (int r = PopInt(s, &a, depth); r != kPdfPsOk) return r;
      if (a.kind != kPdfPsInt) return kPdfPsTypeCheck;
      if (a.value < 0) return kPdfPsRangeCheck;
      const auto n = static_cast<size_t>(a.value);
      if (n >= s.size()) return kPdfPsUnderflow;
      // Counts from the top after the operand is gone, so 0 index repeats the top and 10 20 30 2
      // index pushes 10.
      return Push(s, s[s.size() - 1 - n]);
    }
    case kRoll: {
      if (int r = PopInt(s, &b, depth); r != kPdfPsOk) return r;
      if (int r = PopInt(s, &a, depth); r != kPdfPsOk) return r;
      if (a.kind != kPdfPsInt || b.kind != kPdfPsInt) return kPdfPsTypeCheck;
      if (a.value < 0) return kPdfPsRangeCheck;
      const auto n = static_cast<int64_t>(a.value);
      if (static_cast<size_t>(n) > s.size()) return kPdfPsUnderflow;
      // Also keeps a zero n from reaching the remainder below.
      if (n <= 1) return kPdfPsOk;
      // j > 0 moves the top value down: the last j values come to the front.
      const int64_t j = ((static_cast<int64_t>(b.value) % n) + n) % n;
      std::rotate(s.end() - n, s.end() - j, s.end());
      return kPdfPsOk;
    }
    default: return kPdfPsBadOperator;
  }
}

}  // namespace

// Matches the whole name exactly, including case.
int PdfPsOperatorCode(std::string_view name) {
  for (size_t i = 0; i < kOperatorNames.size(); ++i)
    if (kOperatorNames[i] == name) return static_cast<int>(i) + 1;
  return 0;
}

// Results and any remains of a failed run are left on the caller's stack. A procedure still on top
// at the end is not run here, and its view refers to program.
int EvalPostScriptFunction(std::vector<PdfPsValue>* stack, std::string_view program) {
  if (!stack) return kPdfPsNullArgument;
  if (program.size() > limits::kPsMaxProgramBytes) return kPdfPsLimit;
  // Relies on the kinds being numbered in one run from kPdfPsBool to kPdfPsProc.
  for (const PdfPsValue& v : *stack)
    if (v.kind < kPdfPsBool || v.kind > kPdfPsProc) return kPdfPsBadKind;
  try {
    Machine machine(program);
    return machine.Run(*stack, program, 0);
  } catch (const std::bad_alloc&) {
    return kPdfPsNoMemory;
  }
}

// Inputs beyond the domain's pairs are ignored. outputs is emptied first and filled only on
// success, so a failed call leaves it empty.
int PdfFuncEvalPostScript(const PdfFunction& function, std::span<const PdfPsValue> inputs,
                          std::vector<double>* outputs, std::string_view program, uint64_t* budget) {
  if (!outputs) return kPdfPsNullArgument;
  outputs->clear();
  const size_t inCount = function.domain.size() / 2;
  const size_t outCount = function.range.size() / 2;
  if (inputs.size() < inCount || outCount > limits::kPsMaxOperandStack || inCount > limits::kPsMaxOperandStack)
    return kPdfPsRangeCheck;
  if (program.size() > limits::kPsMaxProgramBytes) return kPdfPsLimit;
  try {
    Stack stack;
    for (size_t i = 0; i < inCount; ++i) {
      PdfPsValue v = inputs[i];
      if (v.kind != kPdfPsInt && v.kind != kPdfPsReal) return kPdfPsBadKind;
      const double lo = function.domain[2 * i], hi = function.domain[2 * i + 1];
      if (std::isnan(v.value)) v.value = lo;
      // The inner min and max put the bounds in order, so a domain written as 1 0 clamps like 0 1.
      v.value = std::min(std::max(v.value, std::min(lo, hi)), std::max(lo, hi));
      stack.push_back(v);
    }
    Machine machine(program, budget != nullptr ? *budget : limits::kPsMaxSteps);
    // The steps taken come off the shared budget whatever the outcome.
    struct Spend {
      const Machine& machine;
      uint64_t* budget;
      ~Spend() {
        // The failing step is counted too, so steps can be one above the budget; the min stops the
        // unsigned value from wrapping. The machine is declared before this guard and so is still
        // alive here.
        if (budget != nullptr) *budget -= std::min(*budget, machine.steps());
      }
    } spend{machine, budget};
    if (const int r = machine.Run(stack, program, 0); r != kPdfPsOk) return r;
    // A program is usually one procedure "{ ... }": it runs on the same stack.
    std::vector<double> results(outCount);
    for (size_t k = 0; k < outCount; ++k) {
      // Resolve would not do here, as it starts a body on an empty stack and the inputs would be
      // out of reach. For "{dup mul}" and input 3, the first run only pushes the procedure; this
      // loop then runs it and finds 9.
      while (!stack.empty() && stack.back().kind == kPdfPsProc) {
        const std::string_view body = stack.back().proc;
        stack.pop_back();
        if (const int r = machine.Run(stack, body, 1); r != kPdfPsOk) return r;
      }
      if (stack.empty()) return kPdfPsWrongResultCount;
      results[outCount - 1 - k] = stack.back().value;  // the top of the stack is the last output
      stack.pop_back();
    }
    // Values left over are an error, just as too few are.
    if (!stack.empty()) return kPdfPsWrongResultCount;
    for (size_t i = 0; i < outCount; ++i) {
      const double lo = function.range[2 * i], hi = function.range[2 * i + 1];
      // NaN would pass through min and max unpredictably, so it becomes the first bound before
      // clamping.
      double v = std::isnan(results[i]) ? lo : results[i];
      results[i] = std::min(std::max(v, std::min(lo, hi)), std::max(lo, hi));
    }
    *outputs = std::move(results);
    return kPdfPsOk;
  } catch (const std::bad_alloc&) {
    return kPdfPsNoMemory;
  }
}

}  // namespace folvex
