// Saving the embedded TrueType fonts of a page as font files: each rebuilt
// under its BaseFont as family name, checked to load, and put in place as
// "<folder>/<prefix>-<n>.ttf" without ever replacing a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folvex {

struct PdfFile;
struct PdfPageContent;

inline constexpr int kPdfFontSaveNoPage = -1911;
inline constexpr int kPdfFontSaveNoResources = -1912;
inline constexpr int kPdfFontSaveNoFont = -1913;
inline constexpr int kPdfFontSaveExists = -1914;
inline constexpr int kPdfFontSaveCannotCreate = -1915;
inline constexpr int kPdfFontSaveNoFolder = -1916;
inline constexpr int kPdfFontSaveNoPrefix = -1917;

// One counted font and what became of it.
struct PdfFontSaved {
  int32_t number = 0;
  std::string baseFont;
  std::filesystem::path path;
  int status = 0;  // 0 written; else why not (decoding, rebuild, file)
};

// Saves the page's fonts with embedded TrueType programs (file charges the
// decoding). The number of fonts saved (0 for none); or the codes above,
// -108, or a file error code (PdfErrnoToCode). A font that cannot be
// decoded or rebuilt stops the walk with kPdfFontSaveCannotCreate and
// leaves no file of its own; files written before it stay, except on
// kPdfFontSaveExists, which removes every file this call wrote. saved,
// when given, lists every counted font.
int PdfFontSaveEmbedded(const PdfPageContent* page, PdfFile* file, const std::string& folder,
                        const std::string& prefix, std::vector<PdfFontSaved>* saved = nullptr);

}  // namespace folvex
