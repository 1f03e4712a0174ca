// The PostScript calculator of FunctionType 4: a tokenizer over the program
// text, a bounded value stack and the 42 operators.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "folvex/cos/image/image_records.h"

namespace folvex {

// Results. -3280 is success.
inline constexpr int kPdfPsOk = -3280;
inline constexpr int kPdfPsUnderflow = -3281;
inline constexpr int kPdfPsTypeCheck = -3283;
inline constexpr int kPdfPsUndefinedResult = -3284;
inline constexpr int kPdfPsRangeCheck = -3285;
// The operand stack is full, procedures nest too deep or the program runs
// too long.
inline constexpr int kPdfPsLimit = -3286;
inline constexpr int kPdfPsBadOperator = -3287;
inline constexpr int kPdfPsNoMemory = -3288;
inline constexpr int kPdfPsUnknownToken = -3289;
inline constexpr int kPdfPsNullArgument = -3290;
inline constexpr int kPdfPsWrongResultCount = -3291;
inline constexpr int kPdfPsBadKind = -3292;

enum PdfPsKind : int32_t {
  kPdfPsBool = 0,
  kPdfPsInt = 1,
  kPdfPsReal = 2,
  kPdfPsProc = 3,
};

// One stack value. Booleans hold 1 or 0; a procedure's text points into the
// program (between its braces), which outlives the evaluation.
struct PdfPsValue {
  double value = 0.0;
  int32_t kind = kPdfPsReal;
  std::string_view proc;
};

// The operator code of an exact operator name (1 add .. 42 roll), 0 for none.
int PdfPsOperatorCode(std::string_view name);

// Runs a program on a stack (input values already pushed). An empty program
// succeeds. kPdfPsOk or the first error.
int EvalPostScriptFunction(std::vector<PdfPsValue>* stack, std::string_view program);

// Evaluates a calculator function: inputs (one per Domain pair) clipped to
// the Domain, the program run, then one output per Range pair taken off the
// stack (the deepest of them is output 0) and clipped to the Range.
// budget, when given, is the steps left to the evaluations it is shared by:
// the run takes its steps from it and fails with kPdfPsLimit once it is spent.
int PdfFuncEvalPostScript(const PdfFunction& function, std::span<const PdfPsValue> inputs,
                          std::vector<double>* outputs, std::string_view program, uint64_t* budget = nullptr);

}  // namespace folvex
