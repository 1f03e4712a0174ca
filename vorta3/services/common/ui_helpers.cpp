/*
 * Implements the small decisions behind the user interface: whether a message box appears and who
 * owns it, which text belongs to an error code, and how output types, paths and dropped files are
 * judged. Boxes and the folder chooser go through the port from GetMessageBoxPort, and IsAPIMode
 * decides what is suppressed. Length limits count UTF-8 characters rather than bytes.
 */
#include "vorta3/services/common/ui_helpers.h"

#include <sys/stat.h>

#include <string>

#include "platform/profile.h"
#include "platform/text_codec.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/temp_files.h"

namespace vorta3 {

namespace {

// Steps from the start of one character to the next, so a three-byte character counts once.
std::size_t CharCount(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i = vd::platform::Utf8Next(s, i)) ++n;
  return n;
}

}  // namespace

int AppMessageBox(WindowRef owner, std::string_view text, bool show_in_client_mode) {
  if (!IsAPIMode()) {
    // The given owner is not used outside client-API mode; the box is shown without one.
    GetMessageBoxPort().Show(nullptr, text, {}, MB_OK);
  } else if (show_in_client_mode) {
    GetMessageBoxPort().Show(owner != nullptr ? owner : GetApiClientWindow(), text, {}, MB_OK);
  }
  return 0;
}

int ErrorCodeTextId(int code) {
  if (code == -8001 || (code >= -1009 && code <= -1001)) return 41;
  switch (code) {
    case -8002: return 356;
    case -8007: return 730;
    case -8008: return 815;
    case -8009: return 816;
    case -8011: return 833;
    default: return 0;
  }
}

void ShowErrorCodeMessage(int code) {
  if (IsAPIMode()) return;
  if (const int id = ErrorCodeTextId(code); id != 0)
    GetMessageBoxPort().Show(nullptr, GetLocalize().GetMessageText(id), {}, MB_OK);
}

int ShowFileNameError(const std::string& name, int text_id) {
  AppMessageBox(nullptr, name + "\n" + GetLocalize().GetMessageText(text_id), true);
  return 1;
}

std::string BrowseForFolder(WindowRef owner, std::string_view root, std::string_view title,
                            std::string_view preselect) {
  return GetMessageBoxPort().BrowseForFolder(owner, root, title, preselect);
}

void GetFileTypeList(bool without_jpeg, std::vector<std::string>& list) {
  // Assigning replaces whatever the list held. JPG comes last, so leaving it out does not shift
  // the type codes 0 to 2.
  list = {"TIFF", "BMP", "PDF"};
  if (!without_jpeg) list.emplace_back("JPG");
}

std::string GetExtensionByType(int type) {
  switch (type) {
    case 1: return "bmp";
    case 2: return "pdf";
    case 3: return "jpg";
    default: return "tif";
  }
}

std::string GetTypeExtension(int type) { return GetExtensionByType(type); }

bool IsJpegNonBinary(int compression, int samples_per_pixel, int bits_per_sample) {
  // Three samples of 8 bits give 24 and qualify; one sample of 1 bit gives 1 and does not. The
  // product is widened first so that it cannot overflow an int.
  return compression == 6 && static_cast<long long>(samples_per_pixel) * bits_per_sample != 1;
}

bool IsPathTooLong(std::string_view path) { return CharCount(path) > 200; }

bool IsDirectory(std::string_view path) {
  if (path.empty()) return false;
  struct stat st {};
  // stat follows symbolic links, so a link to a directory counts as one; a path that cannot be
  // read counts as none.
  return ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsValidDrive(std::string_view root) { return IsDirectory(root); }

int CountInvalidFileNameChars(std::string_view name) {
  // A doubled backslash scores here and again as a single one below: a\\b:c gives 1 + 1 + 1 = 3.
  int count = name.find("\\\\") != std::string_view::npos ? 1 : 0;
  for (char c : std::string_view("\\/:,;*?\"<>|")) {
    if (name.find(c) != std::string_view::npos) ++count;
  }
  return count;
}

int OrientationToAngle(int orientation) {
  switch (orientation) {
    case 2: return 90;
    case 3: return 180;
    case 4: return 270;
    default: return 0;
  }
}

// Appends to the list without clearing it. A name that is too long is skipped and the loop goes
// on; the warning flag lasts for one call only.
int GetDroppedFiles(const std::vector<std::string>& dropped, std::vector<std::string>& list) {
  bool warned = false;
  for (const std::string& name : dropped) {
    if (CharCount(name) < 260) {
      list.push_back(name);
    } else if (!warned) {
      GetMessageBoxPort().Show(nullptr, GetLocalize().GetMessageText(777), {}, MB_OK);
      warned = true;
    }
  }
  return 0;
}

int LoadJpegQuality(int& quality) {
  quality = vd::platform::GetProfileInt("General", "JPEG_Value", 75);
  return quality;
}

void SaveJpegQuality(int quality) {
  // The type is derived from the quality, for example 75 is stored with type 1. LoadJpegQuality
  // reads only JPEG_Value, so both must be written together.
  vd::platform::WriteProfileInt("General", "JPEG_QType", JpegQualityToQType(quality));
  vd::platform::WriteProfileInt("General", "JPEG_Value", quality);
}

}  // namespace vorta3
