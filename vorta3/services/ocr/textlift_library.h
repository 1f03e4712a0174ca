// The recognition library: Textlift's two exports, loaded once from the
// program's own library folder by absolute path (never through the search
// path). Without it the program runs and OCR fails where it is used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/library_loader.h"
#include "recognition/textlift/textlift.h"

namespace vorta3 {

// The page description handed to the library.
using OcrImageDesc = TextliftImage;

class COcrLibrary {
 public:
  // Loads "Textlift.dll" (Textlift.so) from the program's library folder,
  // or from `folder` when one is given. False with `error` set when the
  // library is missing or has no Image2Text.
  bool Load(const std::filesystem::path& folder = {});
  // The same at the program's start: when the library cannot be had, the
  // reason is shown in a box (as its text and its caption), or only logged
  // while the program serves a client, and the program goes on without it.
  bool LoadOrSay(const std::filesystem::path& folder = {});
  void Unload();
  bool IsLoaded() const { return image2text_ != nullptr; }
  const std::string& LoadError() const { return error_; }

  // 1 with the text in `text` (NUL-terminated), 0 on failure; `code`
  // receives the library's error code on failure (or -1 when the library
  // cannot say).
  int Image2Text(const OcrImageDesc& image, int32_t mode, int32_t option, char* text, int32_t size,
                 int32_t& code) const;

 private:
  using Image2TextProc = int (*)(const TextliftImage*, int32_t, int32_t, char*, int32_t);
  using ErrorCodeProc = int (*)();
  std::optional<vd::platform::Library> library_;
  Image2TextProc image2text_ = nullptr;
  ErrorCodeProc errorCode_ = nullptr;
  std::string error_;
};

// The program's one recognition library (the application's OCR handle).
COcrLibrary& OcrLibrary();

}  // namespace vorta3
