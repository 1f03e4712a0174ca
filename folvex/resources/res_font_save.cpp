// Font files of a page: rebuilt in memory, checked, written under a
// temporary name and linked to their own name, which fails rather than
// replace a file that appeared meanwhile.
#include "folvex/resources/res_font_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "folvex/cos/file/file_input.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/status.h"
#include "folvex/resources/res_freetype.h"
#include "folvex/resources/res_truetype.h"
#include "platform/file_io.h"
#include "platform/temp_file.h"

namespace folvex {
namespace {

namespace fs = std::filesystem;

// Writes bytes to path: a temporary file in the same folder, flushed,
// then linked to path. 0; kPdfFontSaveExists when path exists;
// kPdfFontSaveCannotCreate when no file can be made; the errno code of a
// failed write. No file of either name stays on failure.
int WriteNew(const fs::path& path, std::span<const uint8_t> bytes) {
  auto temp = vd::platform::CreateTempFile(path.parent_path(), ".~vd", ".part", vd::platform::kNewFileMode);
  if (!temp) return kPdfFontSaveCannotCreate;
  int status = kPdfOk;
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!vd::platform::WriteAll(temp->fd.Get(), data) || ::fsync(temp->fd.Get()) != 0) {
    status = PdfErrnoToCode(errno);
  } else if (::link(temp->path.c_str(), path.c_str()) != 0) {
    status = errno == EEXIST ? kPdfFontSaveExists : PdfErrnoToCode(errno);
  }
  ::unlink(temp->path.c_str());
  return status;
}

bool Exists(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

int PdfFontSaveEmbedded(const PdfPageContent* page, PdfFile* file, const std::string& folder,
                        const std::string& prefix, std::vector<PdfFontSaved>* saved) {
  if (page == nullptr) return kPdfFontSaveNoPage;
  if (!page->resources) return kPdfFontSaveNoResources;
  if (folder.empty()) return kPdfFontSaveNoFolder;
  if (prefix.empty()) return kPdfFontSaveNoPrefix;
  if (saved != nullptr) saved->clear();
  const auto& table = page->resources->tables[kPdfResFont];
  if (!table) return 0;
  std::vector<fs::path> written;
  auto removeWritten = [&] {
    for (const fs::path& p : written) ::unlink(p.c_str());
  };
  int32_t number = 0;
  for (const PdfResourceEntry& row : *table) {
    // Given by reference or in place in its table.
    const auto* record = dynamic_cast<const PdfResFontRecord*>(row.record());
    if (row.shared == nullptr && record == nullptr) return kPdfFontSaveNoFont;
    if (record == nullptr || PdfFontTrueTypeProgram(record->font) == nullptr) continue;
    const PdfFont& font = record->font;
    PdfFontSaved entry;
    entry.number = ++number;
    entry.baseFont = font.baseFont;
    entry.path = fs::path(folder) / (prefix + "-" + std::to_string(number) + ".ttf");
    if (Exists(entry.path)) {
      removeWritten();
      return kPdfFontSaveExists;
    }
    std::vector<uint8_t> program, rebuilt;
    PdfTrueTypeSource source;
    entry.status = PdfFontTrueTypeInput(font, file, &program, &source);
    if (entry.status == kPdfOk) entry.status = PdfTrueTypeRebuild(program, PdfFontFamilyName(font.baseFont), source, &rebuilt);
    // What is saved must load as a font.
    if (entry.status == kPdfOk && !PdfFtFace::FromMemory(rebuilt)) entry.status = kPdfTrueTypeDamaged;
    // A program that cannot be decoded or rebuilt gives no file.
    int result = entry.status == kPdfNoMemory ? kPdfNoMemory : kPdfFontSaveCannotCreate;
    if (entry.status == kPdfOk) result = entry.status = WriteNew(entry.path, rebuilt);
    if (saved != nullptr) saved->push_back(entry);
    if (result == kPdfFontSaveExists) removeWritten();
    if (result != kPdfOk) return result;
    written.push_back(entry.path);
  }
  return number;
}

}  // namespace folvex
