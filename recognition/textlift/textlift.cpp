// Textlift's exports: the page engine's OCR run on one image, its result
// turned into text.
#include "recognition/textlift/textlift.h"

#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "filters/pageengine/ocr_tesk.h"
#include "platform/paths.h"
#include "recognition/textlift/tesk_text.h"

namespace {

namespace ocr = vd::pageengine::ocr;

// The result buffer is a fixed size, and all of it goes on to TeskToText, since the engine calls
// here return only a status and no length.
constexpr std::size_t kResultBytes = 500'000;

// One value for the whole process with no lock; every Image2Text call resets it, so read it before
// the next call.
std::int32_t g_last_code = 0;

// Kind 1 has no test of its own: it gets 0x21 by falling through, as would 7.
std::int32_t PixelCode(std::int32_t kind) { return kind == 2 ? 8 : kind == 3 ? 0x88 : 0x21; }

int Run(const TextliftImage& image, std::int32_t mode, std::int32_t sub_mode, char* text, std::int32_t capacity) {
  const ocr::OcrImage record{image.pixels, image.bytes_per_row, image.width,     image.height, image.resolution,
                             image.resolution, PixelCode(image.kind), 0, 0};
  ocr::OcrEngine engine;
  // Our own trained data may lie in "Textlift" beside the program; else the
  // installed languages are read.
  if ((g_last_code = engine.ChangePath((vd::platform::ProgramFolder() / "Textlift").string() + "/")) != 0) return 0;
  if ((g_last_code = engine.ExModeSet(2, mode, sub_mode)) != 0) return 0;
  std::unique_ptr<std::uint8_t[]> result(new (std::nothrow) std::uint8_t[kResultBytes]);
  if (!result) return 0;
  if ((g_last_code = engine.ExOpen(0, 3, 0)) != 0) return 0;
  // The same buffer and mode pair go to TeskToText below, so the text is taken in the classes the
  // engine was set to.
  if ((g_last_code = engine.CreateTesk(record, 0, {result.get(), kResultBytes})) != 0) {
    // The status of this close is dropped so that g_last_code keeps the reason for the failure.
    engine.Close();
    return 0;
  }
  std::size_t written = 0;
  g_last_code = vd::textlift::TeskToText({result.get(), kResultBytes}, mode, sub_mode,
                                         {text, static_cast<std::size_t>(capacity)}, &written);
  if (g_last_code != 0) {
    engine.Close();
    return 0;
  }
  // The text is complete by now, so a failing close shows only in g_last_code and the call still
  // returns 1.
  g_last_code = engine.Close();
  return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int Image2Text(const TextliftImage* image, std::int32_t mode,
                                                                 std::int32_t sub_mode, char* text,
                                                                 std::int32_t capacity) {
  g_last_code = 0;
  // Run casts the capacity to size_t, where a negative one would become a huge span.
  if (!image || !text || capacity <= 0) {
    g_last_code = ocr::kOcrBadArgument;
    return 0;
  }
  try {
    return Run(*image, mode, sub_mode, text, capacity);
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (...) {
    g_last_code = ocr::kOcrFailed;
    return 0;
  }
}

extern "C" __attribute__((visibility("default"))) int GetErrorCode() { return g_last_code; }
