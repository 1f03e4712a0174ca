// The PostScript calculator over arbitrary program text, as a bare run and
// as a function of two inputs and three outputs, and the same text as the
// tint transform of a Separation and a DeviceN colour.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "folvex/cos/image/color_convert.h"
#include "folvex/cos/image/ps_calc.h"

using namespace folvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view program(reinterpret_cast<const char*>(data), size);
  std::vector<PdfPsValue> stack{{0.25, kPdfPsReal, {}}, {3, kPdfPsInt, {}}};
  EvalPostScriptFunction(&stack, program);

  PdfFunction f;
  f.kind = kPdfFuncPostScript;
  f.domain = {0, 1, 0, 1};
  f.range = {0, 1, 0, 1, 0, 1};
  const PdfPsValue inputs[2] = {{0.5, kPdfPsReal, {}}, {0.75, kPdfPsReal, {}}};
  std::vector<double> outputs;
  PdfFuncEvalPostScript(f, inputs, &outputs, program);

  f.stream = std::make_unique<PdfStream>();
  f.stream->length = static_cast<int32_t>(size);
  f.stream->data.reset(new uint8_t[size + 1]);
  if (size) std::memcpy(f.stream->data.get(), data, size);
  auto rgb = std::make_shared<PdfColorSpace>();
  rgb->family = kPdfCsDeviceRGB;
  PdfColorSpace dn;
  dn.family = kPdfCsDeviceN;
  dn.deviceN = std::make_unique<PdfDeviceN>();
  dn.deviceN->names = "/A /B";
  dn.deviceN->alternate = rgb;
  dn.deviceN->function = std::move(f);
  std::vector<vd::dib::RGBQUAD> palette(4);
  const uint8_t lookup[8] = {0, 255, 128, 7, 9, 64, 200, 1};
  PdfColorDeviceNPalette(dn, lookup, 3, palette);
  return 0;
}
