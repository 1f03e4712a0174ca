// The suite's two file-writing filter plug-ins, loaded by their entry point so
// the kit can run them as drivers: ZelFPack (page files) into the output-pipe
// handle and Lumbra (compact PDF) into the PDF writer handle or a caller's.
// Modules come from the program's library folder only.
#pragma once

#include "imagingkit/pixkit.h"

namespace vorta3 {

// The modules are missing, unreadable or of another plug-in version.
inline constexpr pix_status kErrFilterModuleMissing = -4594;

// Tags of the file writer: file compression of 1-bit, grey and colour pages,
// per-page results.
enum : uint16_t {
  TAG_ZELFPACK_BILEVEL_COMPRESSION = 1792,
  TAG_ZELFPACK_GRAY_COMPRESSION = 1793,
  TAG_ZELFPACK_COLOR_COMPRESSION = 1794,
  TAG_ZELFPACK_RESULT = 1797,
  TAG_ZELFPACK_PAGESTATUS = 1798,
};
// Tags of the PDF writer.
enum : uint16_t {
  TAG_QEF_TYPE = 1792,
  TAG_QEF_OCRLANGUAGE = 1793,
  TAG_QEF_RESULT = 1794,
  TAG_QEF_ERROR = 1795,
  TAG_QEF_JPEG = 1796,
};

pix_status LoadZelFPackModule();
void UnloadZelFPackModule();
pix_status ZelFPackDrvLoad();
pix_status ZelFPackDrvUnload();
// The writer's status of the last page (tag 1798 of the output pipe); the
// failure of the reading when it cannot be read, never 0.
intptr_t GetZelFPackTag1798();
// The same of the file writer at the end of `output`.
intptr_t GetZelFPackTag1798(const PixDrvHandle& output);

// Tells the file writer at `writer` (or at the end of the pipe it heads) the
// TIFF compression chosen for pages of this depth: it codes 1-bit pages
// itself, and keeps JPEG pages in the form chosen (6, or the JPEG page form
// 7). Other depths and compressions leave the writer to the page's own.
void SetWriterTiffCompression(PixDrvHandle& writer, intptr_t samples, intptr_t bits, int compression);

pix_status LoadLumbraModule();
void UnloadLumbraModule();
// Whether the PDF writer's module is loaded (for tests).
bool IsLumbraModuleLoaded();
pix_status LumbraDrvLoad();
// The end status of the PDF writer: a failure when its file could not be
// completed.
pix_status LumbraDrvUnload();
pix_status LumbraDrvLoadInto(PixDrvHandle& handle);
pix_status LumbraDrvAppend(PixDrvHandle& head, PixDrvHandle& handle);

// Unloads a filter when one is loaded; nothing to report otherwise.
pix_status FilterDrvUnload(PixDrvHandle& handle);
// Unlinks the last driver of the chain and, when that worked, unloads `handle`.
void FilterDrvTailChop(PixDrvHandle& head, PixDrvHandle& handle);
// Called after a filter was appended to the scanner's chain.
int PipeAppendedHook();

}  // namespace vorta3
