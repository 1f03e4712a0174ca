// The one wrapper of FreeType: a face made from bytes in memory (the bytes
// and a library of its own kept with it, so that faces of different fonts
// can be used from different threads), nothing written anywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace folvex {

class PdfFtFace {
 public:
  // A face of the first font in bytes; null (the FreeType error in
  // *error when given) when FreeType cannot load it.
  static std::unique_ptr<PdfFtFace> FromMemory(std::vector<uint8_t> bytes, int* error = nullptr);
  ~PdfFtFace();
  PdfFtFace(const PdfFtFace&) = delete;
  PdfFtFace& operator=(const PdfFtFace&) = delete;

  // Borrowed; valid while this object lives. One thread at a time.
  FT_FaceRec_* face() const { return face_; }
  int32_t GlyphCount() const;
  std::string FamilyName() const;
  // The glyph of a Unicode value through the face's character map (0: none).
  uint32_t GlyphOfUnicode(uint32_t unicode) const;
  // The glyph of a code through the character map (platform, encoding)
  // (0: none, or no such map).
  uint32_t GlyphOfCode(uint32_t code, int platformId, int encodingId) const;
  bool HasCharMap(int platformId, int encodingId) const;
  // The glyph of a code through the program's own encoding (a Type 1 or
  // CFF font's built-in map; 0: none).
  uint32_t GlyphOfBuiltinCode(uint32_t code) const;
  // The glyph of a PostScript glyph name (0: none, or no names).
  uint32_t GlyphOfName(const std::string& name) const;
  // The program's bytes, as loaded.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // The contour ends and points of a glyph's outline in font units;
  // nullopt when the glyph does not load.
  struct Outline {
    std::vector<int16_t> contourEnds;
    std::vector<std::pair<long, long>> points;
    bool operator==(const Outline&) const = default;
  };
  std::optional<Outline> GlyphOutline(uint32_t glyph) const;

 private:
  PdfFtFace() = default;
  std::vector<uint8_t> bytes_;
  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
};

}  // namespace folvex
