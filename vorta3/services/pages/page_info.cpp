#include "vorta3/services/pages/page_info.h"

#include <new>

std::optional<std::string> CopyText(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

int InitPageInfo(PageInfo& record, const char* file, const char* barText, const char* ocrText) {
  try {
    PageInfo fresh;
    fresh.szFileName = CopyText(file);
    fresh.szBarString = CopyText(barText);
    fresh.szOcrString = CopyText(ocrText);
    fresh.nZoom = kInitialZoom;
    fresh.nOrientation = kInitialOrientation;
    fresh.nBrightness = kNeutralBrightness;
    fresh.nContrast = kNeutralContrast;
    record = std::move(fresh);
  } catch (const std::bad_alloc&) {
    return kPageErrNoMemory;
  }
  return 0;
}

int InitPDFInfo(PDFInfo& info) {
  info = PDFInfo{};
  return 0;
}

void FreePageInfo(PageInfo& record) {
  record.szFileName.reset();
  record.szBarString.reset();
  record.szOcrString.reset();
  record.PDFinfo.szUserPassward.reset();
  record.PDFinfo.szOwnerPassward.reset();
}
