/*
 * Binds a recognition module's exports at run time and forwards page images to them. Load stores
 * the pointers only after Image2Text has been found, so a non-null image2text_ stands for a usable
 * library in both IsLoaded and Image2Text. LoadOrSay adds the reporting of a failure, and
 * OcrLibrary supplies the shared instance.
 */
#include "vorta3/services/ocr/textlift_library.h"

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/ui_port.h"

namespace vorta3 {

namespace {
constexpr const char* kTextliftName = "Textlift.dll";
}  // namespace

bool COcrLibrary::Load(const std::filesystem::path& folder) {
  // Dropping the old library first means that a failed reload leaves nothing loaded, not the
  // previous module.
  Unload();
  auto library = folder.empty() ? vd::platform::Library::Load(kTextliftName, &error_)
                                : vd::platform::Library::LoadFrom(folder, kTextliftName, &error_);
  if (!library) return false;
  const auto image2text = library->Function<Image2TextProc>("Image2Text");
  if (image2text == nullptr) {
    error_ = "Image2Text is not exported";
    return false;
  }
  // This export is optional: without it loading still succeeds, and a failed recognition reports
  // -1.
  errorCode_ = library->Function<ErrorCodeProc>("GetErrorCode");
  image2text_ = image2text;
  library_ = std::move(library);
  error_.clear();
  return true;
}

bool COcrLibrary::LoadOrSay(const std::filesystem::path& folder) {
  if (Load(folder)) return true;
  WriteAppLogS("Textlift: %s", error_.c_str());
  // A client's server asks nobody: a box would hold the client's first
  // request for ever. The reason stays in the log.
  if (!IsAPIMode()) GetMessageBoxPort().Show(nullptr, error_, error_, MB_OK);
  return false;
}

void COcrLibrary::Unload() {
  // The pointers lead into the module's code, so they must not outlive library_.
  image2text_ = nullptr;
  errorCode_ = nullptr;
  library_.reset();
}

int COcrLibrary::Image2Text(const OcrImageDesc& image, int32_t mode, int32_t option, char* text, int32_t size,
                            int32_t& code) const {
  code = 0;
  if (image2text_ == nullptr) {
    WriteAppLog("\tNULL == lpfnImage2Text ");
    code = -1;
    return 0;
  }
  // The export returns nonzero for success, and code then stays 0.
  if (image2text_(&image, mode, option, text, size) != 0) return 1;
  if (errorCode_ != nullptr) {
    code = errorCode_();
    WriteAppLogD("\tImage2Text failed :error code = %d", code);
  } else {
    code = -1;
    WriteAppLogD("\tGetProcAddress failed :error code = %d", code);
  }
  return 0;
}

COcrLibrary& OcrLibrary() {
  static COcrLibrary library;
  return library;
}

}  // namespace vorta3
