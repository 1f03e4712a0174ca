#include "platform/jpeg/libjpeg.h"

#include <jerror.h>

#include <new>
#include <type_traits>

namespace vd::platform {

static_assert(std::is_standard_layout_v<JpegErrors>, "libjpeg's error pointer must lead back to its JpegErrors");

JpegErrors::JpegErrors(JpegWarnings warnings) : mode_(warnings) {
  jpeg_std_error(&mgr_);
  mgr_.error_exit = Exit;
  mgr_.emit_message = Emit;
  mgr_.output_message = Silent;
}

void JpegErrors::Exit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump_, 1);
}

void JpegErrors::Emit(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  auto* self = reinterpret_cast<JpegErrors*>(info->err);
  ++self->mgr_.num_warnings;
  if (self->mode_ == JpegWarnings::kStop) std::longjmp(self->jump_, 1);
}

// Safe whether or not the object was created: libjpeg destroys only what it
// made, and everything else is still zero.
template <>
JpegObject<jpeg_decompress_struct>::~JpegObject() {
  jpeg_destroy_decompress(&info_);
}

template <>
JpegObject<jpeg_compress_struct>::~JpegObject() {
  jpeg_destroy_compress(&info_);
}

template <>
void JpegObject<jpeg_decompress_struct>::Create() {
  if (created_) return;
  jpeg_create_decompress(&info_);
  created_ = true;
}

template <>
void JpegObject<jpeg_compress_struct>::Create() {
  if (created_) return;
  jpeg_create_compress(&info_);
  created_ = true;
}

void JpegDecompressor::ReadFrom(std::span<const std::uint8_t> bytes) {
  jpeg_mem_src(&info(), bytes.data(), static_cast<unsigned long>(bytes.size()));
}

// The stream grows in a buffer this object owns, so a failure at any point
// leaves nothing for the caller to free.
void JpegCompressor::WriteToMemory() {
  info().client_data = this;
  destination_.init_destination = InitDestination;
  destination_.empty_output_buffer = EmptyOutputBuffer;
  destination_.term_destination = TermDestination;
  info().dest = &destination_;
}

std::vector<std::uint8_t> JpegCompressor::TakeOutput() {
  std::vector<std::uint8_t> out;
  out.swap(output_);
  return out;
}

// The allocation happens here, and the jump (which must not leave a catch
// block) after it.
bool JpegCompressor::Grow(std::size_t size) {
  try {
    output_.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void JpegCompressor::InitDestination(j_compress_ptr info) {
  auto* self = static_cast<JpegCompressor*>(info->client_data);
  constexpr std::size_t kFirstBytes = 64 * 1024;
  if (!self->Grow(kFirstBytes)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  self->destination_.next_output_byte = self->output_.data();
  self->destination_.free_in_buffer = self->output_.size();
}

// Called when the whole buffer is full.
boolean JpegCompressor::EmptyOutputBuffer(j_compress_ptr info) {
  auto* self = static_cast<JpegCompressor*>(info->client_data);
  const std::size_t used = self->output_.size();
  if (used > self->output_.max_size() / 2 || !self->Grow(2 * used)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  self->destination_.next_output_byte = self->output_.data() + used;
  self->destination_.free_in_buffer = self->output_.size() - used;
  return TRUE;
}

void JpegCompressor::TermDestination(j_compress_ptr info) {
  auto* self = static_cast<JpegCompressor*>(info->client_data);
  self->output_.resize(self->output_.size() - self->destination_.free_in_buffer);
}

}  // namespace vd::platform
