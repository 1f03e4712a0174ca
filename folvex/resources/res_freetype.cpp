// FreeType faces made from memory.
#include "folvex/resources/res_freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace folvex {

// The bytes are moved in before the face is opened because FreeType reads from the buffer without
// copying it, so it must live as long as the face. Index 0 opens the first face of a collection.
// error, when given, receives FreeType's code, 0 on success.
std::unique_ptr<PdfFtFace> PdfFtFace::FromMemory(std::vector<uint8_t> bytes, int* error) {
  std::unique_ptr<PdfFtFace> out(new PdfFtFace());
  out->bytes_ = std::move(bytes);
  int e = FT_Init_FreeType(&out->library_);
  if (e == 0) {
    e = FT_New_Memory_Face(out->library_, out->bytes_.data(), static_cast<FT_Long>(out->bytes_.size()), 0,
                           &out->face_);
  }
  if (error != nullptr) *error = e;
  if (e != 0) return nullptr;
  return out;
}

// The face goes before the library that owns it. Either may be null when FromMemory failed
// halfway.
PdfFtFace::~PdfFtFace() {
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

int32_t PdfFtFace::GlyphCount() const { return static_cast<int32_t>(face_->num_glyphs); }

std::string PdfFtFace::FamilyName() const { return face_->family_name != nullptr ? face_->family_name : ""; }

// Returns 0, the missing glyph, when there is no Unicode map. Lookups change the face's current
// charmap despite being const, so each one selects its own first.
uint32_t PdfFtFace::GlyphOfUnicode(uint32_t unicode) const {
  if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0) return 0;
  return FT_Get_Char_Index(face_, unicode);
}

// Only the first map with this platform and encoding is asked; a miss there is final.
uint32_t PdfFtFace::GlyphOfCode(uint32_t code, int platformId, int encodingId) const {
  for (int i = 0; i < face_->num_charmaps; ++i) {
    const FT_CharMap map = face_->charmaps[i];
    if (map->platform_id != platformId || map->encoding_id != encodingId) continue;
    if (FT_Set_Charmap(face_, map) != 0) return 0;
    return FT_Get_Char_Index(face_, code);
  }
  return 0;
}

bool PdfFtFace::HasCharMap(int platformId, int encodingId) const {
  for (int i = 0; i < face_->num_charmaps; ++i) {
    if (face_->charmaps[i]->platform_id == platformId && face_->charmaps[i]->encoding_id == encodingId) return true;
  }
  return false;
}

// Uses the first Adobe map in the font's order, skipping Unicode and other maps.
uint32_t PdfFtFace::GlyphOfBuiltinCode(uint32_t code) const {
  for (int i = 0; i < face_->num_charmaps; ++i) {
    const FT_CharMap map = face_->charmaps[i];
    const FT_Encoding e = map->encoding;
    if (e != FT_ENCODING_ADOBE_CUSTOM && e != FT_ENCODING_ADOBE_STANDARD && e != FT_ENCODING_ADOBE_EXPERT &&
        e != FT_ENCODING_ADOBE_LATIN_1) {
      continue;
    }
    if (FT_Set_Charmap(face_, map) != 0) return 0;
    return FT_Get_Char_Index(face_, code);
  }
  return 0;
}

uint32_t PdfFtFace::GlyphOfName(const std::string& name) const {
  if (name.empty() || !FT_HAS_GLYPH_NAMES(face_)) return 0;
  return FT_Get_Name_Index(face_, name.c_str());
}

// Coordinates are in font units, so no size need be set. They are copied because the next load
// overwrites the glyph slot.
std::optional<PdfFtFace::Outline> PdfFtFace::GlyphOutline(uint32_t glyph) const {
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return std::nullopt;
  const FT_Outline& o = face_->glyph->outline;
  Outline out;
  // Each entry is the index of a contour's last point: ends 3 and 7 mean points 0 to 3 and 4 to 7.
  out.contourEnds.assign(o.contours, o.contours + o.n_contours);
  for (int i = 0; i < o.n_points; ++i) out.points.emplace_back(o.points[i].x, o.points[i].y);
  return out;
}

}  // namespace folvex
