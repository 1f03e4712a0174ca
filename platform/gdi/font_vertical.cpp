/*
 * Finds the glyph a face substitutes for a character in vertical writing by shaping that single
 * character top to bottom with HarfBuzz. Both factories hand a blob to Open, which makes the face
 * and font and notes which feature to ask for; GlyphOf then shapes and remembers answers under
 * lock_.
 */
#include "platform/gdi/font_vertical.h"

#include <hb-ot.h>
#include <hb.h>

#include "platform/gdi/gdi_limits.h"

namespace vd::gdi {

std::unique_ptr<VerticalForms> VerticalForms::FromMemory(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                         int index) {
  if (!bytes || bytes->empty() || bytes->size() > kMaxFontProgramBytes) return nullptr;
  std::unique_ptr<VerticalForms> forms(new VerticalForms());
  forms->bytes_ = std::move(bytes);
  // The blob only points at the bytes, so bytes_ holds them for the life of the face; as a member
  // it is released after the destructor body has destroyed the face.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(forms->bytes_->data()),
                                   static_cast<unsigned>(forms->bytes_->size()), HB_MEMORY_MODE_READONLY, nullptr,
                                   nullptr);
  if (!forms->Open(blob, index)) return nullptr;
  return forms;
}

std::unique_ptr<VerticalForms> VerticalForms::FromFile(const std::string& path, int index) {
  std::unique_ptr<VerticalForms> forms(new VerticalForms());
  if (!forms->Open(hb_blob_create_from_file_or_fail(path.c_str()), index)) return nullptr;
  return forms;
}

bool VerticalForms::Open(hb_blob_t* blob, int index) {
  if (blob == nullptr) return false;
  face_ = hb_face_create(blob, index < 0 ? 0u : static_cast<unsigned>(index));
  // The face keeps its own reference. HarfBuzz answers unusable data with an empty face rather
  // than null, hence the glyph count.
  hb_blob_destroy(blob);
  if (face_ == nullptr || hb_face_get_glyph_count(face_) == 0) return false;
  font_ = hb_font_create(face_);
  if (font_ == nullptr) return false;
  // 'vrt2' holds every vertical form 'vert' does; a face has either.
  unsigned featureIndex = 0;
  vrt2_ = hb_ot_layout_language_find_feature(face_, HB_OT_TAG_GSUB, 0, HB_OT_LAYOUT_DEFAULT_LANGUAGE_INDEX,
                                             HB_TAG('v', 'r', 't', '2'), &featureIndex) != 0;
  return true;
}

VerticalForms::~VerticalForms() {
  if (font_ != nullptr) hb_font_destroy(font_);
  if (face_ != nullptr) hb_face_destroy(face_);
}

uint32_t VerticalForms::GlyphOf(uint32_t ch) const {
  std::lock_guard hold(lock_);
  if (const auto it = known_.find(ch); it != known_.end()) return it->second;
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, &ch, 1, 0, 1);
  hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
  // Punctuation and kana share the East Asian scripts' substitutions.
  hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), ch);
  if (script != HB_SCRIPT_HAN && script != HB_SCRIPT_HANGUL) script = HB_SCRIPT_KATAKANA;
  hb_buffer_set_script(buffer, script);
  hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
  // Exactly one of the two is switched on; the other is turned off explicitly.
  const hb_feature_t features[] = {
      {HB_TAG('v', 'r', 't', '2'), vrt2_ ? 1u : 0u, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('v', 'e', 'r', 't'), vrt2_ ? 0u : 1u, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
  };
  hb_shape(font_, buffer, features, 2);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  hb_codepoint_t horizontal = 0;
  hb_font_get_nominal_glyph(font_, ch, &horizontal);
  uint32_t glyph = 0;
  // Shaping yields the ordinary glyph when nothing is substituted, so a result equal to the
  // nominal glyph counts as no vertical form, as do a missing glyph and several glyphs.
  if (count == 1 && info[0].codepoint != 0 && info[0].codepoint != horizontal) glyph = info[0].codepoint;
  hb_buffer_destroy(buffer);
  // Zeros are remembered too; once the map is full, new characters are shaped at each call.
  if (known_.size() < kMaxVerticalFormsKept) known_.emplace(ch, glyph);
  return glyph;
}

}  // namespace vd::gdi
