// Evaluating PDF functions: sampled (FunctionType 0), exponential (2) and
// stitching (3). The PostScript calculator (4) is in ps_calc.h.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "folvex/cos/image/image_records.h"

namespace folvex {

// ymin + (x - xmin)(ymax - ymin)/(xmax - xmin); ymin when the x range is empty.
float PdfFuncInterpolate(float x, float xmin, float xmax, float ymin, float ymax);
// A sample value of n bits mapped onto min .. max.
float PdfFuncDecodeSample(float value, float min, float max, int32_t bits);
// Bilinear blend of four corners: P00 at (0,0), P01 at (0,1), P11, P10.
float PdfBilinear(float p00, float p01, float p11, float p10, float tx, float ty);

// Exponential: one output per entry of C0 (else C1, else one). Neither the
// input nor the outputs are clipped. False for a malformed record.
bool PdfFuncEvalExponential(float x, std::vector<float>* out, const PdfFunction& function);

// Sampled with any number of inputs (one per Size entry): multilinear
// interpolation between sample points, /Encode and /Decode honoured (their
// defaults are 0 .. Size-1 and the Range). samples are the decoded sample
// stream. False, with out cleared, for a malformed record or a sample point
// outside the data.
bool PdfFuncEvalSampledN(std::span<const float> x, std::vector<float>* out, const PdfFunction& function,
                         std::span<const uint8_t> samples);
bool PdfFuncEvalSampled(float x, std::vector<float>* out, const PdfFunction& function,
                        std::span<const uint8_t> samples);
bool PdfFuncEvalSampled2(float x0, float x1, std::vector<float>* out, const PdfFunction& function,
                         std::span<const uint8_t> samples);

// Any function of kinds 1 to 4 on the given inputs: sample and program
// streams are decoded here, a stitching function's parts are evaluated
// within a depth bound. False, with out cleared, when no result comes.
// budget: the calculator steps left to the evaluations sharing it (ps_calc.h).
bool PdfFuncEval(const PdfFunction& function, std::span<const float> in, std::vector<float>* out,
                 uint64_t* budget = nullptr);

// The number of outputs a function gives (Range pairs; for an exponential
// function the length of C0, else C1, else 1; for stitching its first part's).
size_t PdfFuncOutputCount(const PdfFunction& function);

}  // namespace folvex
