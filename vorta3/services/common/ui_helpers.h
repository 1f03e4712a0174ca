// Shared helpers of the user interface and of output file names: the message
// box that respects client-API mode, error-code messages, output file types,
// file-name checks, dropped-file lists and the stored JPEG quality.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vorta3/services/common/ui_port.h"

namespace vorta3 {

// Outside client-API mode: an OK box with the text. In client-API mode only
// when `show_in_client_mode` is set, owned by `owner` or else by the client's
// window. 0.
int AppMessageBox(WindowRef owner, std::string_view text, bool show_in_client_mode);

// The localised text of a program error code in an OK box; nothing in
// client-API mode or for codes without a text.
void ShowErrorCodeMessage(int code);
// The text number ShowErrorCodeMessage shows for a code; 0 for none.
int ErrorCodeTextId(int code);

// The name, a line feed and the localised text, also in client-API mode. 1.
int ShowFileNameError(const std::string& name, int text_id);

// A folder chosen by the user; empty when cancelled.
std::string BrowseForFolder(WindowRef owner, std::string_view root, std::string_view title,
                            std::string_view preselect);

// "TIFF", "BMP", "PDF" and (unless `without_jpeg`) "JPG"; the index is the type code.
void GetFileTypeList(bool without_jpeg, std::vector<std::string>& list);
// 1 "bmp", 2 "pdf", 3 "jpg", any other code "tif".
std::string GetExtensionByType(int type);
std::string GetTypeExtension(int type);
bool IsJpegNonBinary(int compression, int samples_per_pixel, int bits_per_sample);

// Longer than 200 characters.
bool IsPathTooLong(std::string_view path);
bool IsDirectory(std::string_view path);
// A folder that can hold output: an existing directory.
bool IsValidDrive(std::string_view root);
// How many of "\\\\" and \ / : , ; * ? " < > | occur (each once however often).
int CountInvalidFileNameChars(std::string_view name);
// 2 -> 90, 3 -> 180, 4 -> 270, else 0.
int OrientationToAngle(int orientation);

// Names shorter than 260 characters are appended; the first longer one shows
// text 777 once. 0.
int GetDroppedFiles(const std::vector<std::string>& dropped, std::vector<std::string>& list);

// General\JPEG_Value (default 75) into `quality` and as the result.
int LoadJpegQuality(int& quality);
// Writes General\JPEG_QType and General\JPEG_Value.
void SaveJpegQuality(int quality);

}  // namespace vorta3
