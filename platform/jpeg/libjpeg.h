// The one wrapper around libjpeg(-turbo): owners of a compress and a
// decompress object that carry the suite's error manager. libjpeg reports a
// fatal error through error_exit, which must not return; ours jumps back to
// the Run that made the call, which then gives false, and the owner destroys
// the object on every path.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <span>
#include <vector>

#include <jpeglib.h>

namespace vd::platform {

enum class JpegWarnings {
  kCount,  // libjpeg fills in damaged data and goes on; warnings() counts it
  kStop,   // the first warning fails the Run: a damaged stream is not decoded to its end
};

// The error manager of one libjpeg object. Messages are never printed.
class JpegErrors {
 public:
  explicit JpegErrors(JpegWarnings warnings);
  JpegErrors(const JpegErrors&) = delete;
  JpegErrors& operator=(const JpegErrors&) = delete;

  jpeg_error_mgr* manager() { return &mgr_; }
  std::jmp_buf& jump() { return jump_; }
  long warnings() const { return mgr_.num_warnings; }

 private:
  static void Exit(j_common_ptr info);
  static void Emit(j_common_ptr info, int level);
  static void Silent(j_common_ptr) {}

  // libjpeg hands back the address of mgr_, which is where the object starts.
  jpeg_error_mgr mgr_{};
  std::jmp_buf jump_;
  JpegWarnings mode_;
};

// Runs `step` with `errors` catching libjpeg's fatal errors; false when
// libjpeg gave up. libjpeg leaves `step` by longjmp, so `step` may hold
// nothing with a destructor and may write only into memory sized before the
// libjpeg call that fills it.
template <typename Step>
bool RunJpegStep(JpegErrors& errors, Step&& step) {
  if (setjmp(errors.jump()) != 0) return false;
  step();
  return true;
}

// Owner of one libjpeg object (`Info` is jpeg_decompress_struct or
// jpeg_compress_struct) with its error manager; destroyed on every path.
template <typename Info>
class JpegObject {
 public:
  JpegObject(const JpegObject&) = delete;
  JpegObject& operator=(const JpegObject&) = delete;

  // Runs `step(info())` as RunJpegStep does; the first Run creates the
  // libjpeg object.
  template <typename Step>
  bool Run(Step&& step) {
    return RunJpegStep(errors_, [&] {
      Create();
      step(info_);
    });
  }

  Info& info() { return info_; }
  long warnings() const { return errors_.warnings(); }

 protected:
  explicit JpegObject(JpegWarnings warnings) : errors_(warnings) { info_.err = errors_.manager(); }
  ~JpegObject();

 private:
  void Create();

  JpegErrors errors_;
  Info info_{};
  bool created_ = false;
};

// Defined in libjpeg.cpp for the two kinds of object.
template <> JpegObject<jpeg_decompress_struct>::~JpegObject();
template <> JpegObject<jpeg_compress_struct>::~JpegObject();
template <> void JpegObject<jpeg_decompress_struct>::Create();
template <> void JpegObject<jpeg_compress_struct>::Create();

class JpegDecompressor : public JpegObject<jpeg_decompress_struct> {
 public:
  explicit JpegDecompressor(JpegWarnings warnings = JpegWarnings::kCount) : JpegObject(warnings) {}

  // Decodes `bytes`, which must outlive the decoding; called inside Run.
  void ReadFrom(std::span<const std::uint8_t> bytes);
};

class JpegCompressor : public JpegObject<jpeg_compress_struct> {
 public:
  JpegCompressor() : JpegObject(JpegWarnings::kCount) {}

  // Codes into memory this object owns; called inside Run, before
  // jpeg_start_compress. After jpeg_finish_compress, TakeOutput gives the
  // stream.
  void WriteToMemory();
  std::vector<std::uint8_t> TakeOutput();

 private:
  static void InitDestination(j_compress_ptr info);
  static boolean EmptyOutputBuffer(j_compress_ptr info);
  static void TermDestination(j_compress_ptr info);
  bool Grow(std::size_t size);

  jpeg_destination_mgr destination_{};
  std::vector<std::uint8_t> output_;
};

}  // namespace vd::platform
