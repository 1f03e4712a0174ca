// The interpreter's working record, shared by the files of its operator
// groups (text and state, paths and rectangle runs, colours).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "folvex/cos/syntax/operators.h"
#include "folvex/render/render_interp.h"
#include "folvex/render/render_paint.h"

namespace folvex::render_detail {

// A run of filled rectangles 0.12 high whose repeated rectangles are
// painted once the run ends.
struct RectRun {
  bool active = false, pending = false, filled = false, repeat = false;
  PdfRect rect;
  std::vector<PdfRect> region;  // the union of the run's rectangles
  std::string deferred;
  size_t segmentStart = 0;
  std::optional<size_t> resume;  // text position after the last recorded fill
};

class Interpreter {
 public:
  Interpreter(const PdfRenderContentArgs& args, PdfRenderVariant variant, bool runsEnabled);
  int Run();

  // Per group; each returns false when interpretation continues elsewhere
  // (pos_ then set).
  void TextOp(PdfOp op);
  void StateOp(PdfOp op);
  bool PathOp(PdfOp op, size_t after);
  void ColorOp(PdfOp op);
  void ObjectOp(PdfOp op, size_t after);

  bool display() const { return variant_ == PdfRenderVariant::kDisplay; }
  void CallerMapping();
  void UnitMapping();
  // Back to the mapping the content goes on under after an operator that
  // drew under the caller's: the caller's inside a text object, where the
  // text is drawn under it, the unit mapping elsewhere.
  void ContentMapping();
  // Ends an active run; true when interpretation resumes at its resume
  // point (pos_ set).
  bool EndRun(size_t current, bool mayResume = true);
  void Restore(bool refresh);

  const PdfRenderContentArgs& a_;
  PdfRenderVariant variant_;
  PdfRenderRequest& request_;
  PdfGState& state_;
  PdfGStateStack& stack_;
  PdfRenderContext& ctx_;
  PdfPathBuffer& path_;
  PdfOperandStack& operands_;
  std::string_view text_;
  size_t pos_ = 0;
  int status_ = 0;       // a text-showing failure: ends the interpretation
  int shadeStatus_ = 0;  // the last shading's blit
  int qCounter_ = 0;
  size_t unsavedQ_ = 0;  // q past the depth bound, each matched by a Q that restores nothing
  PdfPoint last_;
  RectRun run_;
  bool runsEnabled_;
  size_t rereadBudget_;   // bytes resumes may read again, so the work stays linear
  size_t lastResume_ = 0;
  bool inTextObject_ = false;  // between BT and ET

 private:
  void Perform(PdfOp op, size_t after);
  void Save();
  void ReleaseBrushAndPen();
  void ShowText(PdfOp op);
  void Shade();
};

bool KeepsRun(PdfOp op);
void AppendPoint(PdfRenderContext& ctx, PdfPathBuffer& path, PdfPoint p, uint8_t type);

}  // namespace folvex::render_detail
