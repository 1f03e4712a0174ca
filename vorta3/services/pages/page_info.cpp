/*
 * Builds, resets and releases the records that the page list stores. A new record is filled in a
 * local object and moved into the caller's only when every text has been copied, with log lines
 * along the way. Absent texts stay distinct from empty ones throughout.
 */
#include "vorta3/services/pages/page_info.h"

#include <new>
#include <string_view>

#include "vorta3/services/common/app_log.h"

namespace vorta3 {

namespace {

// Passing a null pointer to a %s format is undefined, so the log gets a visible placeholder.
const char* OrNull(const char* text) { return text ? text : "(null)"; }

// Logs the length and text of one copied field.
void LogCopied(const char* field, const char* text) {
  if (text == nullptr) return;
  const std::string length = std::string("PageManager: ") + field + " Length=%d";
  const std::string value = std::string("PageManager: ") + field + " Text=%s ";
  WriteAppLogD(length.c_str(), static_cast<long>(std::string_view(text).size()));
  WriteAppLogS(value.c_str(), text);
}

}  // namespace

// An empty string gives a present text of length 0; only null gives an absent one.
std::optional<std::string> CopyText(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

int InitPageInfo(PageInfo& record, const char* file, const char* barText, const char* ocrText) {
  WriteAppLogSSS("PageManager:InitPageInfo Start File=%s, BarText=%s, OcrText=%s", OrNull(file), OrNull(barText),
                 OrNull(ocrText));
  // Moved on before each copy, so the handler can log which field ran out of memory.
  const char* failing = "szFileName";
  try {
    PageInfo fresh;
    fresh.szFileName = CopyText(file);
    LogCopied("szFileName", file);
    failing = "szBarString";
    fresh.szBarString = CopyText(barText);
    LogCopied("szBarString", barText);
    failing = "szOcrString";
    fresh.szOcrString = CopyText(ocrText);
    LogCopied("szOcrString", ocrText);
    fresh.nZoom = kInitialZoom;
    fresh.nOrientation = kInitialOrientation;
    fresh.nBrightness = kNeutralBrightness;
    fresh.nContrast = kNeutralContrast;
    // The move replaces the whole record, so any security block it held before becomes a blank
    // one.
    record = std::move(fresh);
  } catch (const std::bad_alloc&) {
    WriteAppLogS("PageManager: %s new error", failing);
    return kPageErrNoMemory;
  }
  WriteAppLog("PageManager:InitPageInfo End");
  return 0;
}

int InitPDFInfo(PDFInfo& info) {
  WriteAppLog("PageManager:InitPDFInfo Start");
  info = PDFInfo{};
  WriteAppLog("PageManager:InitPDFInfo End");
  return 0;
}

// View state and encryption flags keep their values; InitPageInfo or InitPDFInfo resets those.
void FreePageInfo(PageInfo& record) {
  record.szFileName.reset();
  record.szBarString.reset();
  record.szOcrString.reset();
  record.PDFinfo.szUserPassward.reset();
  record.PDFinfo.szOwnerPassward.reset();
}

}  // namespace vorta3
