/*
 * Tests the PostScript calculator from the bare evaluator up to the complete function call. A
 * table of small programs runs on an empty stack and is compared by status, final values and
 * kinds. Programs that grow, nest or repeat without end, and damaged variants of one program, must
 * come back with a result code. The function tests then build a PdfFunction with a Domain and a
 * Range and follow inputs through clipping, the run and the collection of outputs. A step budget
 * passed by pointer is the one state carried from one evaluation to the next.
 */
#include "folvex/cos/image/ps_calc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folvex {
namespace {

// One program with its expected outcome. The two lists matter when status is kPdfPsOk; kinds may
// stay empty to leave the kinds unchecked.
struct RunCase {
  const char* name;
  const char* program;
  int status;
  std::vector<double> stack;  // bottom first, when the run succeeds
  std::vector<int32_t> kinds;  // kinds of the stack values, when checked
};

class PsRun : public ::testing::TestWithParam<RunCase> {};

// The stack starts empty, so a program must push its own operands, and underflow cases such as
// "pop" need no setup.
TEST_P(PsRun, LeavesTheExpectedStack) {
  const RunCase& c = GetParam();
  std::vector<PdfPsValue> stack;
  ASSERT_EQ(EvalPostScriptFunction(&stack, c.program), c.status) << c.program;
  // A failed run may stop with operands still pushed, so its stack is not compared.
  if (c.status != kPdfPsOk) return;
  ASSERT_EQ(stack.size(), c.stack.size()) << c.program;
  for (size_t i = 0; i < stack.size(); ++i) EXPECT_NEAR(stack[i].value, c.stack[i], 1e-9) << c.program << " #" << i;
  // The bound on c.kinds.size() makes an empty kinds list skip this check, and the bound on
  // stack.size() keeps the index valid if a row lists too many kinds.
  for (size_t i = 0; i < c.kinds.size() && i < stack.size(); ++i)
    EXPECT_EQ(stack[i].kind, c.kinds[i]) << c.program << " #" << i;
}

// Several rows pin down edge rules. Integer results that leave 32 bits become reals (2147483647 +
// 1), but idiv must yield an integer, so -2147483648 / -1 is a range check while the same mod
// gives 0. Shift counts wrap at 32: 33 acts as 1, so 1 becomes 2. In "1 2 3 3 1 roll" the last two
// numbers are the count and the distance, so the top of the three values moves to the bottom: 3 1
// 2. A procedure used as a number is run first: {1 2 add} gives 3, times 3 is 9.
const RunCase kRunCases[] = {
    {"empty", "", kPdfPsOk, {}, {}},
    {"sub_int", "2 3 sub", kPdfPsOk, {-1}, {kPdfPsInt}},
    {"div_real", "2 3 div", kPdfPsOk, {2.0 / 3.0}, {kPdfPsReal}},
    {"add_overflow_real", "2147483647 1 add", kPdfPsOk, {2147483648.0}, {kPdfPsReal}},
    {"mul_mixed", "2 1.5 mul", kPdfPsOk, {3.0}, {kPdfPsReal}},
    {"div_zero", "1 0 div", kPdfPsUndefinedResult, {}, {}},
    {"idiv_zero", "1 0 idiv", kPdfPsUndefinedResult, {}, {}},
    {"idiv_trunc", "-7 2 idiv", kPdfPsOk, {-3}, {kPdfPsInt}},
    {"mod_sign", "-7 2 mod", kPdfPsOk, {-1}, {kPdfPsInt}},
    {"idiv_real", "7.0 2 idiv", kPdfPsTypeCheck, {}, {}},
    {"idiv_min", "-2147483648 -1 idiv", kPdfPsRangeCheck, {}, {}},
    {"mod_min", "-2147483648 -1 mod", kPdfPsOk, {0}, {kPdfPsInt}},
    {"not_bool", "true not false not", kPdfPsOk, {0, 1}, {kPdfPsBool, kPdfPsBool}},
    {"not_int", "5 not", kPdfPsOk, {-6}, {kPdfPsInt}},
    {"not_real", "5.5 not", kPdfPsTypeCheck, {}, {}},
    {"ne_is_not_neg", "1 2 ne 3 3 ne", kPdfPsOk, {1, 0}, {kPdfPsBool, kPdfPsBool}},
    {"neg", "3 neg", kPdfPsOk, {-3}, {kPdfPsInt}},
    {"neg_min", "-2147483648 neg", kPdfPsOk, {2147483648.0}, {kPdfPsReal}},
    {"eq_bool_int", "true 1 eq", kPdfPsTypeCheck, {}, {}},
    {"eq_int_real", "1 1.0 eq", kPdfPsOk, {1}, {kPdfPsBool}},
    {"atan_first", "1 1 atan", kPdfPsOk, {45}, {kPdfPsReal}},
    {"atan_second", "1 -1 atan", kPdfPsOk, {135}, {}},
    {"atan_third", "-1 -1 atan", kPdfPsOk, {225}, {}},
    {"atan_fourth", "-1 1 atan", kPdfPsOk, {315}, {}},
    {"atan_down", "-1 0 atan", kPdfPsOk, {270}, {}},
    {"atan_zero", "0 1 atan", kPdfPsOk, {0}, {}},
    {"atan_undefined", "0 0 atan", kPdfPsUndefinedResult, {}, {}},
    {"cos_sin_degrees", "90 sin 180 cos", kPdfPsOk, {1, -1}, {}},
    {"exp", "2 10 exp", kPdfPsOk, {1024}, {kPdfPsReal}},
    {"exp_negative_real", "-2.0 2 exp", kPdfPsUndefinedResult, {}, {}},
    {"exp_negative_int_fraction", "-2 0.5 exp", kPdfPsUndefinedResult, {}, {}},
    {"sqrt_negative", "-1 sqrt", kPdfPsRangeCheck, {}, {}},
    {"ln_log", "1 ln 100 log", kPdfPsOk, {0, 2}, {}},
    {"ln_zero", "0 ln", kPdfPsRangeCheck, {}, {}},
    {"cvi", "-3.7 cvi", kPdfPsOk, {-3}, {kPdfPsInt}},
    {"cvi_overflow", "3000000000.0 cvi", kPdfPsRangeCheck, {}, {}},
    {"cvr", "3 cvr", kPdfPsOk, {3}, {kPdfPsReal}},
    {"rounding", "2.5 round -2.5 round 2.7 floor -2.2 ceiling -2.7 truncate 4 round", kPdfPsOk,
     {3, -3, 2, -2, -2, 4}, {kPdfPsReal, kPdfPsReal, kPdfPsReal, kPdfPsReal, kPdfPsReal, kPdfPsInt}},
    {"bitshift", "1 4 bitshift -16 -2 bitshift 1 33 bitshift", kPdfPsOk, {16, -4, 2}, {}},
    {"bitshift_real", "1.0 4 bitshift", kPdfPsTypeCheck, {}, {}},
    {"and_or_xor", "12 10 and 12 10 or 12 10 xor true false or", kPdfPsOk, {8, 14, 6, 1},
     {kPdfPsInt, kPdfPsInt, kPdfPsInt, kPdfPsBool}},
    {"and_mixed", "true 1 and", kPdfPsTypeCheck, {}, {}},
    {"roll_up", "1 2 3 3 1 roll", kPdfPsOk, {3, 1, 2}, {}},
    {"roll_down", "1 2 3 3 -1 roll", kPdfPsOk, {2, 3, 1}, {}},
    {"roll_one", "1 2 3 1 5 roll", kPdfPsOk, {1, 2, 3}, {}},
    {"roll_short", "1 2 3 roll", kPdfPsUnderflow, {}, {}},
    {"roll_negative", "1 2 -1 1 roll", kPdfPsRangeCheck, {}, {}},
    {"copy", "1 2 2 copy", kPdfPsOk, {1, 2, 1, 2}, {}},
    {"copy_short", "1 2 copy", kPdfPsUnderflow, {}, {}},
    {"copy_negative", "1 -1 copy", kPdfPsRangeCheck, {}, {}},
    {"index", "1 2 3 2 index", kPdfPsOk, {1, 2, 3, 1}, {}},
    {"index_deep", "1 2 index", kPdfPsUnderflow, {}, {}},
    {"pop_empty", "pop", kPdfPsUnderflow, {}, {}},
    {"exch", "1 2 exch", kPdfPsOk, {2, 1}, {}},
    {"exch_short", "1 exch", kPdfPsUnderflow, {}, {}},
    {"dup_empty", "dup", kPdfPsUnderflow, {}, {}},
    {"add_bool", "true 1 add", kPdfPsTypeCheck, {}, {}},
    {"proc_operand", "{1 2 add} 3 mul", kPdfPsOk, {9}, {}},
    {"if_true", "2 true {3 mul} if", kPdfPsOk, {6}, {}},
    {"if_false", "2 false {3 mul} if", kPdfPsOk, {2}, {}},
    {"if_not_bool", "2 1 {3 mul} if", kPdfPsTypeCheck, {}, {}},
    {"ifelse_same_stack", "0.7 dup 0.5 gt {pop 1} {2 mul} ifelse", kPdfPsOk, {1}, {}},
    {"ifelse_else", "0.2 dup 0.5 gt {pop 1} {2 mul} ifelse", kPdfPsOk, {0.4}, {}},
    {"nested_procs", "1 true {true {10 add} if} if", kPdfPsOk, {11}, {}},
    {"numbers", ".5 5. +3 -2 0.25", kPdfPsOk, {0.5, 5, 3, -2, 0.25},
     {kPdfPsReal, kPdfPsReal, kPdfPsInt, kPdfPsInt, kPdfPsReal}},
    {"comment", "1 % a comment\n2 add", kPdfPsOk, {3}, {}},
    {"unknown_name", "1 2 foo", kPdfPsUnknownToken, {}, {}},
    {"prefix_is_not_a_name", "1 2 ceil", kPdfPsUnknownToken, {}, {}},
    {"bad_number", "1.2.3", kPdfPsUnknownToken, {}, {}},
    {"sign_only", "-", kPdfPsUnknownToken, {}, {}},
    {"stray_delimiter", "1 ) 2", kPdfPsUnknownToken, {}, {}},
    {"unclosed_brace", "{ 1 2 add", kPdfPsUnknownToken, {}, {}},
};

// The name field becomes part of the gtest name, so it must be unique in the table and use just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, PsRun, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Programs built to exhaust memory or time end with the limit code.
TEST(PsLimits, HostileProgramsAreBounded) {
  // One value and 200 dups would leave 201 values, well past the 100 allowed below.
  std::string doubling = "1";
  for (int i = 0; i < 200; ++i) doubling += " dup";
  // The braces are balanced, so the expected failure comes from the depth of 1000 procedures and
  // not from an unclosed brace.
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "true {";
  deep += "1";
  for (int i = 0; i < 1000; ++i) deep += "} if";
  // Ten "2 copy" steps grow two values to 22, then 20 copy gives 42 and 40 copy gives 82. The
  // final 80 copy would need 162, so one operator must be stopped before it pushes its whole
  // block.
  std::string copies = "1 2";
  for (int i = 0; i < 10; ++i) copies += " 2 copy";
  copies += " 20 copy 40 copy 80 copy";
  // In the self-running case, call the procedure P: dup true exch leaves P true P, and if runs P
  // with another P still on the stack, which repeats the same steps without end. The doubling case
  // starts two such runs per body.
  const struct {
    const char* name;
    std::string program;
    int status;
  } cases[] = {
      {"dup_past_the_stack", doubling, kPdfPsLimit},
      {"copy_past_the_stack", copies, kPdfPsLimit},
      {"nesting", deep, kPdfPsLimit},
      {"self_running_procedure", "{dup true exch if} dup true exch if", kPdfPsLimit},
      {"doubling_procedure", "{dup dup true exch if true exch if} dup true exch if", kPdfPsLimit},
  };
  for (const auto& c : cases) {
    std::vector<PdfPsValue> stack;
    EXPECT_EQ(EvalPostScriptFunction(&stack, c.program), c.status) << c.name;
    // The bound must hold after a failure too, since the caller still owns the stack.
    EXPECT_LE(stack.size(), 100u) << c.name;
  }
  EXPECT_EQ(EvalPostScriptFunction(nullptr, "1"), kPdfPsNullArgument);
  // Kind 7 is outside PdfPsKind. The program never uses this value, so the error shows that the
  // incoming stack is checked too.
  std::vector<PdfPsValue> badKind{{1.0, 7, {}}};
  EXPECT_EQ(EvalPostScriptFunction(&badKind, "1"), kPdfPsBadKind);
}

// Every cut of a valid program, and every byte changed in it, either runs or
// fails with a code; nothing crashes (the sanitizers watch the reads).
TEST(PsLimits, MutatedProgramsFailCleanly) {
  const std::string program = "{ dup 0.5 gt { pop 1 exch sub } { 2 mul 3 1 roll } ifelse 360 atan }";
  const std::string alphabet = "{}()%/ .-+0123456789abcdefghijklmnopqrstuvwxyz\n";
  // The range includes both ends: cut 0 is the empty program, which succeeds, and the last cut is
  // the whole text.
  for (size_t cut = 0; cut <= program.size(); ++cut) {
    std::vector<PdfPsValue> stack{{0.3, kPdfPsReal, {}}};
    const int r = EvalPostScriptFunction(&stack, std::string_view(program).substr(0, cut));
    EXPECT_TRUE(r == kPdfPsOk || (r <= -3281 && r >= -3292)) << cut;
  }
  for (size_t i = 0; i < program.size(); ++i)
    for (char c : alphabet) {
      std::string mutated = program;
      mutated[i] = c;
      // A run changes its stack, so each one gets a fresh value. Here 0.7 exceeds the 0.5 in the
      // program and selects the first branch, where the 0.3 used for the cuts selects the second.
      std::vector<PdfPsValue> stack{{0.7, kPdfPsReal, {}}};
      const int r = EvalPostScriptFunction(&stack, mutated);
      EXPECT_TRUE(r == kPdfPsOk || (r <= -3281 && r >= -3292)) << mutated;
    }
}

// Domain and range are flat low, high pairs, so {0, 1, 0, 1} describes two values. The program
// text is not stored here; callers pass it beside the function.
PdfFunction Calculator(std::vector<float> domain, std::vector<float> range) {
  PdfFunction f;
  f.kind = kPdfFuncPostScript;
  f.domain = std::move(domain);
  f.range = std::move(range);
  return f;
}

TEST(PsFunction, InputsClippedOutputsInStackOrderAndClipped) {
  struct Case {
    const char* program;
    std::vector<double> in;
    std::vector<float> domain, range;
    int status;
    std::vector<double> out;
  };
  // In the two-output row, input 1 becomes 1 1, then 1 0.5, then 0.5 1 after exch, and finally 0.5
  // 0.25; the deeper 0.5 is output 0. The result count must match the Range exactly: dup leaves
  // two values for one pair and pop leaves none, and both fail.
  const Case cases[] = {
      {"{ 1 add }", {0.5}, {0, 1}, {0, 2}, kPdfPsOk, {1.5}},
      {"{ 1 add }", {4.0}, {0, 1}, {0, 2}, kPdfPsOk, {2.0}},      // input clipped to 1
      {"{ 1 add }", {-4.0}, {0, 1}, {0, 10}, kPdfPsOk, {1.0}},    // input clipped to 0
      {"{ 10 mul }", {0.5}, {0, 1}, {0, 2}, kPdfPsOk, {2.0}},     // output clipped
      {"{ pop 1 0 0 }", {0.5}, {0, 1}, {0, 1, 0, 1, 0, 1}, kPdfPsOk, {1, 0, 0}},
      {"{ dup 0.5 mul exch 0.25 mul }", {1}, {0, 1}, {0, 1, 0, 1}, kPdfPsOk, {0.5, 0.25}},
      {"{ add }", {0.25, 0.5}, {0, 1, 0, 1}, {0, 1}, kPdfPsOk, {0.75}},
      {"{ dup }", {0.5}, {0, 1}, {0, 1}, kPdfPsWrongResultCount, {}},
      {"{ pop }", {0.5}, {0, 1}, {0, 1}, kPdfPsWrongResultCount, {}},
      {"{ 1 0 div }", {0.5}, {0, 1}, {0, 1}, kPdfPsUndefinedResult, {}},
      {"{ 0 }", {}, {0, 1}, {0, 1}, kPdfPsRangeCheck, {}},  // fewer inputs than the Domain asks
  };
  for (const Case& c : cases) {
    std::vector<PdfPsValue> inputs;
    for (double v : c.in) inputs.push_back({v, kPdfPsReal, {}});
    std::vector<double> out;
    ASSERT_EQ(PdfFuncEvalPostScript(Calculator(c.domain, c.range), inputs, &out, c.program), c.status) << c.program;
    // Failing rows list no outputs, so this also requires that an error leaves out empty.
    ASSERT_EQ(out.size(), c.out.size()) << c.program;
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-6) << c.program << " #" << i;
  }
}

// A program that runs copies of itself stops within the steps its text
// allows, and a shared budget ends every evaluation once it is spent, so a
// hostile function costs a palette little time.
TEST(PsFunction, WorkIsBoundByTheProgramAndTheSharedBudget) {
  const PdfFunction f = Calculator({0, 1}, {0, 1});
  const PdfPsValue in[1] = {{0.5, kPdfPsReal, {}}};
  std::vector<double> out;
  const std::string padded = "{ dup } dup" + std::string(4000, ' ');
  for (const std::string& program : {std::string("{ dup } dup"), padded, std::string("{dup true exch if} dup true exch if")}) {
    // The budget is far larger than the run can use, so the limit must come from the allowance
    // tied to the program's length.
    uint64_t budget = uint64_t{1} << 40;
    EXPECT_EQ(PdfFuncEvalPostScript(f, in, &out, program, &budget), kPdfPsLimit) << program;
    // The difference is the number of steps taken. For the 11 characters of "{ dup } dup" it may
    // be at most 76; the 4000 spaces raise that ceiling by 4000.
    EXPECT_LE((uint64_t{1} << 40) - budget, program.size() + 65) << program;
  }
  // A well-formed program fits its own text however it branches.
  const std::string branching = "{ dup 0.5 gt { pop 1 } { dup 0.25 gt { 2 mul } { 4 mul } ifelse } ifelse }";
  // The three inputs reach the three branches: 0.1 takes 4 mul, 0.3 takes 2 mul and 0.9 takes pop
  // 1. Without repetition a token runs at most once, so a budget of one step per character is
  // enough.
  for (const double x : {0.1, 0.3, 0.9}) {
    uint64_t budget = branching.size();
    const PdfPsValue v[1] = {{x, kPdfPsReal, {}}};
    EXPECT_EQ(PdfFuncEvalPostScript(f, v, &out, branching, &budget), kPdfPsOk) << x;
  }
  // Evaluations sharing one budget: once it is spent, none runs.
  uint64_t shared = 600;
  int ran = 0;
  // The loop goes on after the first failure, so later calls also meet the spent budget.
  for (int i = 0; i < 256; ++i)
    if (PdfFuncEvalPostScript(f, in, &out, "{ 0.5 mul }", &shared) == kPdfPsOk) ++ran;
  // The budget is unsigned, so it must stop at exactly zero; going below would wrap to a huge
  // allowance.
  EXPECT_EQ(shared, 0u);
  EXPECT_LT(ran, 256);
  // More than 100 successes out of 600 steps means that one evaluation costs fewer than six on
  // average.
  EXPECT_GT(ran, 100);
  EXPECT_EQ(PdfFuncEvalPostScript(f, in, &out, "{ 0.5 mul }", &shared), kPdfPsLimit);
}

TEST(PsFunction, NullOutputsAndOperatorNames) {
  // No input is given for the one Domain pair either, so this also fixes the order of checks: the
  // null outputs pointer is reported before the missing input.
  EXPECT_EQ(PdfFuncEvalPostScript(Calculator({0, 1}, {0, 1}), {}, nullptr, "{}"), kPdfPsNullArgument);
  EXPECT_EQ(PdfPsOperatorCode("add"), 1);
  EXPECT_EQ(PdfPsOperatorCode("neg"), 8);
  // "ne" is a prefix of "neg" yet has its own code, so names must match in full; "e" and "rolls"
  // below give 0 for the same reason.
  EXPECT_EQ(PdfPsOperatorCode("ne"), 23);
  EXPECT_EQ(PdfPsOperatorCode("roll"), 42);
  EXPECT_EQ(PdfPsOperatorCode("e"), 0);
  EXPECT_EQ(PdfPsOperatorCode("rolls"), 0);
}

}  // namespace
}  // namespace folvex
