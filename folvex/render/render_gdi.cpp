// Output-layer calls of the spine, with the old mode's kept transforms.
#include "folvex/render/render_gdi.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>


namespace folvex {
namespace {

// The old mode's transforms, by drawing context, for every drawing of the
// process.
struct KeptTransforms {
  // Guards byDc, because looking up one entry while another thread inserts or erases is a data
  // race on the map.
  std::mutex lock;
  std::unordered_map<const PdfRenderDc*, PdfMatrix> byDc;
};

KeptTransforms& Kept() {
  static KeptTransforms kept;
  return kept;
}

}  // namespace

bool PdfGdiSetWorldTransform(PdfRenderDc* dc, const PdfMatrix& m) {
  if (dc == nullptr) return false;
  // Mode 1 hands the matrix to the context itself. Otherwise it is only recorded here, and the
  // drawing calls have to apply it themselves.
  if (PdfTransformMode() == 1) return dc->SetWorldTransform(m);
  std::lock_guard<std::mutex> hold(Kept().lock);
  Kept().byDc[dc] = m;
  return true;
}

bool PdfGdiOwnTransform(PdfRenderDc* dc, PdfMatrix* out) {
  if (PdfTransformMode() == 1) return false;
  std::lock_guard<std::mutex> hold(Kept().lock);
  const auto it = Kept().byDc.find(dc);
  if (it == Kept().byDc.end()) return false;
  *out = it->second;
  return true;
}

bool PdfGdiGetWorldTransform(PdfRenderDc* dc, PdfMatrix* out) {
  if (dc == nullptr) return false;
  if (PdfTransformMode() == 1) return dc->GetWorldTransform(out);
  // PdfGdiOwnTransform takes the lock itself and std::mutex is not recursive, so the lock must not
  // be held at this point.
  if (!PdfGdiOwnTransform(dc, out)) *out = PdfMatrix{};
  return true;
}

// Entries are keyed by address and leave the map only here. A context destroyed without this call
// would pass its matrix on to a later context at the same address.
void PdfGdiForgetXform(PdfRenderDc* dc) {
  std::lock_guard<std::mutex> hold(Kept().lock);
  Kept().byDc.erase(dc);
}

bool PdfGdiSetMapping(PdfRenderDc* dc, const PdfMapping& m, PdfMapping* old) {
  PdfMapping was;
  bool ok = dc->SetWindowOrgEx(m.windowOrg.x, m.windowOrg.y, &was.windowOrg);
  // The setter stands before && ok so that it runs even after an earlier one failed. The other way
  // round, was would miss old values that a later restore needs.
  ok = dc->SetViewportOrgEx(m.viewportOrg.x, m.viewportOrg.y, &was.viewportOrg) && ok;
  ok = dc->SetWindowExtEx(m.windowExt.cx, m.windowExt.cy, &was.windowExt) && ok;
  ok = dc->SetViewportExtEx(m.viewportExt.cx, m.viewportExt.cy, &was.viewportExt) && ok;
  if (old != nullptr) {
    // The mode is not read or changed here, so the caller's own value is carried over the
    // assignment below.
    was.mode = old->mode;
    *old = was;
  }
  return ok;
}

bool PdfGdiSetUnitMapping(PdfRenderDc* dc) {
  dc->SetMapMode(kPdfMmText);
  return PdfGdiSetMapping(dc, PdfMapping{}, nullptr);
}

bool PdfGdiSetCallerMapping(PdfRenderDc* dc, const PdfMapping& mapping) {
  // The mode goes first: in GDI a fixed mode brings its own extents and ignores ones set under it.
  dc->SetMapMode(mapping.mode);
  return PdfGdiSetMapping(dc, mapping, nullptr);
}

PdfMapping PdfGdiDrawingMapping(PdfRenderDc* dc, const PdfMapping& callerMapping) {
  PdfMapping drawing = callerMapping;
  if (dc->GetMapMode() != kPdfMmText) {
    drawing.mode = dc->GetMapMode();
    dc->GetWindowOrgEx(&drawing.windowOrg);
    dc->GetViewportOrgEx(&drawing.viewportOrg);
    dc->GetWindowExtEx(&drawing.windowExt);
    dc->GetViewportExtEx(&drawing.viewportExt);
  }
  return drawing;
}

bool PdfGdiSetWindowExt(PdfRenderDc* dc, int32_t cx, int32_t cy, PdfSize* old) {
  return dc->SetWindowExtEx(cx * 20, cy * 20, old);
}

int PdfGdiIntersectClipRect(PdfRenderDc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Edges are points too: an edge at 72 becomes 1440 logical units.
  return dc->IntersectClipRect(left * 20, top * 20, right * 20, bottom * 20);
}

int PdfGdiDeviceClipBox(PdfRenderDc* dc, PdfRect* out) {
  PdfMapping old;
  PdfGdiSetMapping(dc, PdfMapping{}, &old);
  PdfMatrix saved;
  const bool haveTransform = dc->GetWorldTransform(&saved);
  // Set on the context directly, so the matrix recorded for the old mode stays as it was.
  dc->SetWorldTransform(PdfMatrix{});
  const int kind = dc->GetClipBox(out);
  if (haveTransform) dc->SetWorldTransform(saved);
  PdfGdiSetMapping(dc, old, nullptr);
  return kind;
}

bool PdfGdiDeviceBoundsInClip(PdfRenderDc* dc, std::span<PdfPoint> corners, PdfRect* out) {
  // The corners are converted in place, so the caller's array holds device points afterwards.
  if (corners.empty() || !dc->LPtoDP(corners)) return false;
  PdfRect box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const PdfPoint& p : corners) {
    box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
    box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
  }
  // Corners spanning 10 to 20 give 9 to 21.
  box = PdfRect{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
  PdfRect clip;
  PdfGdiDeviceClipBox(dc, &clip);
  return PdfRectIntersect(out, box, clip) == 0;
}

std::unique_ptr<PdfRenderDc> PdfGdiCreateMemoryDC(PdfRenderDc* dc) {
  std::unique_ptr<PdfRenderDc> memory = dc->CreateCompatibleDC();
  if (!memory) return nullptr;
  // Must precede the extents, which GDI ignores in fixed modes. The result is 20 logical units to
  // a pixel.
  memory->SetMapMode(kPdfMmAnisotropic);
  // 100 points on 100 pixels: one pixel is a point.
  if (!PdfGdiSetWindowExt(memory.get(), 100, 100, nullptr) || !memory->SetViewportExtEx(100, 100, nullptr)) {
    return nullptr;
  }
  memory->SetGraphicsMode(kPdfGmAdvanced);
  memory->SetBkMode(kPdfBkTransparent);
  return memory;
}

}  // namespace folvex
