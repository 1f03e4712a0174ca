// The drawing context's one wrapper of HarfBuzz: the vertical forms of a
// face's characters, as its OpenType substitutions for vertical writing
// give them ('vrt2' where the face has it, else 'vert').
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct hb_face_t;
struct hb_font_t;
struct hb_blob_t;

namespace vd::gdi {

class VerticalForms {
 public:
  // Null when HarfBuzz takes no face from the bytes or the file.
  static std::unique_ptr<VerticalForms> FromMemory(std::shared_ptr<const std::vector<uint8_t>> bytes, int index);
  static std::unique_ptr<VerticalForms> FromFile(const std::string& path, int index);
  ~VerticalForms();
  VerticalForms(const VerticalForms&) = delete;
  VerticalForms& operator=(const VerticalForms&) = delete;

  // The glyph of the character's vertical form; 0 when the face
  // substitutes none for it.
  uint32_t GlyphOf(uint32_t ch) const;

 private:
  VerticalForms() = default;
  bool Open(hb_blob_t* blob, int index);

  std::shared_ptr<const std::vector<uint8_t>> bytes_;  // what a memory face reads
  hb_face_t* face_ = nullptr;
  hb_font_t* font_ = nullptr;
  bool vrt2_ = false;
  mutable std::mutex lock_;
  mutable std::map<uint32_t, uint32_t> known_;  // characters asked before
};

}  // namespace vd::gdi
