// Arbitrary bytes as the vertex or patch data of a mesh shading (types 4 to
// 7), its field widths, Decode ranges, row length and matrix taken from the
// first bytes, painted onto the recording back end directly and through an
// offscreen context: bounded time and memory, no crash.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "folvex/render/render_shade.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/resources/res_records.h"

using namespace folvex;

namespace {

constexpr size_t kHeader = 12;
// A small page and a mesh of a few points at the ordinary scales: a triangle
// is cut into pieces until they are small on the page, a thin one into 4^n
// pieces for an edge 2^n times too long, and meshes of a hundred points on a
// page of hundreds spent a second an input on pieces that explore nothing
// new. A mesh whose Decode ranges and matrix make it larger on the page
// than kMostMeshExtent points either way is left out: the renderer's own
// limits stop far larger ones, after a second's work. The extreme values
// still come, with scales that bring them back to the page.
constexpr float kPageSide = 16;
constexpr float kMeshSide = 8;
constexpr double kMostMeshExtent = 64;

float Scale(uint8_t b) {
  // Zero, tiny, ordinary and huge scales, with either sign.
  constexpr std::array<float, 8> kScales = {0.0f, 1e-6f, 0.5f, 1.0f, 3.0f, 1e6f, -1.0f, 1e30f};
  return kScales[b % kScales.size()];
}

// Whether the mesh (x in 0..rangeX, y in 0..rangeY) is at most
// kMostMeshExtent points wide and high on the page; never for NaN or
// infinite sizes.
bool WithinBudget(float rangeX, float rangeY, const PdfMatrix& ctm) {
  const double width = std::fabs(double{rangeX} * ctm.a) + std::fabs(double{rangeY} * ctm.c);
  const double height = std::fabs(double{rangeX} * ctm.b) + std::fabs(double{rangeY} * ctm.d);
  return width <= kMostMeshExtent && height <= kMostMeshExtent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  constexpr std::array<int32_t, 9> kWidths = {0, 1, 2, 4, 8, 12, 16, 24, 32};
  PdfShading s;
  s.type = 4 + data[0] % 4;
  s.bitsPerCoordinate = kWidths[data[1] % kWidths.size()];
  s.bitsPerComponent = kWidths[data[2] % kWidths.size()];
  s.bitsPerFlag = kWidths[data[3] % kWidths.size()];
  s.verticesPerRow = static_cast<int32_t>(data[4]) - 8;
  s.colorSpace = std::make_shared<PdfColorSpace>();
  s.colorSpace->family = data[5] % 2 ? kPdfCsDeviceRGB : kPdfCsDeviceGray;
  const size_t comps = s.colorSpace->family == kPdfCsDeviceRGB ? 3 : 1;
  const float range = Scale(data[6]) * kMeshSide;
  const PdfMatrix ctm{Scale(data[9]), 0, Scale(data[10]) * 0.1f, Scale(data[11]), 10, 20};
  if (!WithinBudget(range, range * Scale(data[7]), ctm)) return 0;
  s.decode = {0, range, 0, range * Scale(data[7])};
  for (size_t i = 0; i < comps; ++i) s.decode.insert(s.decode.end(), {0, 1});
  if (data[8] % 5 == 0) s.decode.resize(2);  // too short
  s.stream = std::make_unique<PdfStream>();
  s.stream->length = static_cast<int32_t>(size - kHeader);
  s.stream->data = std::make_unique<uint8_t[]>(size - kHeader);
  std::memcpy(s.stream->data.get(), data + kHeader, size - kHeader);

  auto log = std::make_shared<testing::RenderLog>();
  log->on = false;
  testing::RecordingDc page(log), offscreen(log);
  PdfRenderContext ctx;
  ctx.dc = &page;
  PdfShadeDraw(&page, &page, ctm, 0, kPageSide, kPageSide, s, &ctx);
  PdfShadeDraw(&page, &offscreen, ctm, 90, kPageSide, kPageSide, s, &ctx);
  return 0;
}
