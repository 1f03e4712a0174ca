// The drawing context's one wrapper of FreeType: a scalable face loaded from
// memory or from a system file, its metrics, its character map and its
// glyph outlines handed over as device paths. Each face keeps a FreeType
// library of its own and a lock, so faces are used from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/affine.h"
#include "platform/gdi/device_path.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace vd::gdi {

class VerticalForms;
class GlyphCache;
struct FtRequest;

// Font units (the face's em is unitsPerEm); descender is negative.
struct FaceMetrics {
  int unitsPerEm = 1000;
  int ascender = 800;
  int descender = -200;
  int lineGap = 0;
  int avgCharWidth = 500;  // OS/2 xAvgCharWidth when the face has one
  int maxAdvance = 1000;
  int weight = 400;
  bool italic = false;
  bool fixedPitch = false;
  bool trueType = false;  // glyf outlines (else CFF or Type 1)
  bool symbol = false;    // only a (3,0) symbol character map
  std::string family;
};

// A glyph rendered one bit a pixel: its black box, rows top first (1: ink,
// the leftmost pixel in a byte's top bit, rows padded to four bytes), and
// the box's top-left corner from the glyph origin (x right, y up).
struct MonoGlyph {
  int width = 0, height = 0, stride = 0;
  int left = 0, top = 0;
  std::vector<uint8_t> bits;
};

// How a glyph is rasterised for text output: one bit a pixel (hinted where
// the face carries hints, with dropout control so that a stroke thinner
// than a pixel keeps a pixel), or grey levels (hinted the same way).
enum class GlyphSmoothing { kMono, kGrey };

// A glyph rasterised for text output: its black box as 8-bit coverage
// (0 none, 255 full; one bit a pixel gives 0 or 255), rows top first, and
// the box's top-left corner from the glyph origin (x right, y up). What a
// glyph cache keeps: it depends only on the face, the glyph and the
// request (GlyphRequest).
struct GlyphCoverage {
  int width = 0, height = 0;
  int left = 0, top = 0;
  std::vector<uint8_t> alpha;
};

// The whole key of a rasterised glyph: the em in pixels, the 2 × 2 matrix
// of RenderMono, the synthetic bold, the smoothing, and whether the face's
// hints are applied (only where the matrix keeps the axes).
struct GlyphRequest {
  double pixelsPerEm = 0;
  double m[4] = {1, 0, 0, 1};
  double emboldenEms = 0;
  GlyphSmoothing smoothing = GlyphSmoothing::kMono;
  bool hinted = true;
};

class FontFace {
 public:
  // Null when FreeType takes no scalable face from the bytes or the file.
  static std::shared_ptr<FontFace> FromMemory(std::shared_ptr<const std::vector<uint8_t>> bytes, int index = 0);
  static std::shared_ptr<FontFace> FromFile(const std::string& path, int index);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const FaceMetrics& Metrics() const { return metrics_; }
  // Names this face, and no other, for as long as the process runs.
  uint64_t Serial() const { return serial_; }
  // Whether the face was read from memory from exactly these bytes.
  bool ReadFrom(const std::vector<uint8_t>& program) const { return bytes_ && *bytes_ == program; }
  // Bytes of the program a face read from memory holds (0 for a file's).
  size_t ProgramBytes() const { return bytes_ ? bytes_->size() : 0; }
  uint32_t GlyphCount() const { return glyphCount_; }
  // The glyph of a character through the Unicode map; a symbol face is
  // asked for 0xF000 + the low byte as well (0: none).
  uint32_t GlyphOfChar(uint32_t ch) const;
  // The glyph of the character's vertical form (an "@" face draws it); 0
  // when the face has none for it.
  uint32_t VerticalGlyphOfChar(uint32_t ch) const;
  // Horizontal advance in font units (0 for a glyph that does not load).
  double Advance(uint32_t glyph) const;
  // Appends the glyph's outline, mapped from font units by toDevice, each
  // contour a closed figure; emboldenUnits > 0 thickens it (synthetic
  // bold). False when the glyph does not load (nothing appended).
  bool AppendOutline(uint32_t glyph, const Affine& toDevice, double emboldenUnits, DevicePath* out) const;
  // The glyph rendered in one bit a pixel at pixelsPerEm, its outline first
  // mapped by the 2 × 2 matrix (x' = m[0] x + m[2] y, y' = m[1] x + m[3] y,
  // y up); emboldenEms > 0 thickens it by that part of the em (synthetic
  // bold). False when it does not load, or its size or bitmap passes the
  // bounds; a glyph without ink (a space) gives an empty box.
  bool RenderMono(uint32_t glyph, double pixelsPerEm, const double (&m)[4], double emboldenEms, MonoGlyph* out) const;
  // The glyph rasterised for text output as the request says. The face's
  // own hints only (no automatic hinter): a face without hints is drawn
  // from its plain outline. False when the glyph does not load or its size
  // or bitmap passes the bounds; a glyph without ink gives an empty box.
  bool RenderCoverage(uint32_t glyph, const GlyphRequest& request, GlyphCoverage* out) const;
  // RenderCoverage's glyph, kept in cache (the shared one unless told):
  // null where RenderCoverage gives false.
  std::shared_ptr<const GlyphCoverage> Coverage(uint32_t glyph, const GlyphRequest& request) const;
  std::shared_ptr<const GlyphCoverage> Coverage(uint32_t glyph, const GlyphRequest& request, GlyphCache& cache) const;

 private:
  FontFace() = default;
  static uint64_t NextSerial();
  bool Rasterise(uint32_t glyph, const FtRequest& request, GlyphCoverage* out) const;
  bool Open(const void* data, long size, const char* path, int index);

  mutable std::mutex lock_;
  const uint64_t serial_ = NextSerial();
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  std::string path_;  // a system face's file
  int index_ = 0;
  mutable std::once_flag verticalOnce_;
  mutable std::unique_ptr<VerticalForms> vertical_;  // read when first asked
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
  FaceMetrics metrics_;
  uint32_t glyphCount_ = 0;
  // Advances in font units by glyph, made when first asked (under lock_;
  // kUnknownAdvance where not yet loaded).
  mutable std::vector<int32_t> advances_;
};

}  // namespace vd::gdi
