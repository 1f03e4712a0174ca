// Every bound the image, colour and function layer puts on hostile input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex::limits {

// ---- images ------------------------------------------------------------------

// Largest decoded image block (rows at the output stride) we allocate: 1 GiB.
inline constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30;

// Largest image width or height in samples.
inline constexpr int32_t kMaxImageSide = 1 << 20;

// ---- the PostScript calculator -------------------------------------------------

// Operand stack (the PDF implementation limit).
inline constexpr size_t kPsMaxOperandStack = 100;

// Procedures running inside one another in one evaluation.
inline constexpr int kPsMaxNesting = 64;

// Operators one evaluation may apply; the calculator has no loops, but
// procedures copied on the stack can still be run over and over.
inline constexpr uint64_t kPsMaxSteps = 1000000;

// Without loops a program applies each of its tokens at most once, so one
// evaluation may take no more steps than its text has bytes, plus this.
inline constexpr uint64_t kPsStepSlack = 64;

// Steps all evaluations for one palette or image may take together: a
// function that runs out of them gives no more results there.
inline constexpr uint64_t kPsStepsPerTable = uint64_t{1} << 18;

// Longest program we evaluate.
inline constexpr size_t kPsMaxProgramBytes = size_t{1} << 20;

// ---- functions -------------------------------------------------------------------

// Sample points of a sampled function (the Size product), and its outputs.
inline constexpr uint64_t kMaxFunctionSamples = uint64_t{1} << 24;
inline constexpr size_t kMaxFunctionOutputs = 32;

// Inputs of a sampled function (each doubles the corners blended).
inline constexpr size_t kMaxFunctionInputs = 8;

// Stitching functions inside one another.
inline constexpr int kMaxFunctionNesting = 16;

// ---- colour spaces -----------------------------------------------------------------

// Colorants of a DeviceN colour space we convert.
inline constexpr int kMaxDeviceNColorants = 32;

// Colour spaces followed through one another (Indexed base, alternates).
inline constexpr int kMaxColorSpaceNesting = 8;

}  // namespace folvex::limits
