#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_save.h"

#include <cstring>
#include <string>

#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pagefiles/pagefiles_limits.h"
#include "vorta3/services/pages/safe_file_replace.h"
#include "vorta3/services/scanner/driver_tags.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

using vorta3::services::OutputPipeHandle;
using vorta3::services::PageSourceHandle;
using vorta3::services::TagSetLong;

namespace {

// A record's name field as text: never read past the field.
std::string Field(const char (&text)[260]) { return std::string(text, strnlen(text, sizeof text)); }

pix_status SaveStep(const PageSaveRecord& record, int selector, bool names_on_source, const PixDrvHandle& out) {
  PixDrvHandle& source = PageSourceHandle();
  if (record.nFileType == kFileTypePdf) {
    TagSetLong(out, TAG_QEF_TYPE, record.nPdfType);
    TagSetLong(out, TAG_QEF_OCRLANGUAGE, record.nPdfOcrLanguage);
    TagSetLong(out, TAG_QEF_JPEG, record.bJpeg);
  }
  int compression = PIX_COMPRESSION_NONE;
  if (IsJpegNonBinary(record.nCompression, record.nSamplesPerPixel, record.nBitsPerSample))
    compression = PIX_COMPRESSION_JPEG;
  else if (record.nFileType == kFileTypeBmp)
    compression = PIX_COMPRESSION_RAW;
  TagSetLong(source, TAG_COMPRESSION, compression);
  SetJpegQuality(source, record.nJpegQuality);
  const PixDrvHandle& named = names_on_source ? source : out;
  // The page source hands the name and file type it holds to the writer
  // behind it: names left there by an earlier page for another writer would
  // send this page into that page's file.
  if (!names_on_source) {
    vorta3::services::TagSetText(source, TAG_OUTPUTNAME, "");
    TagSetLong(source, TAG_FILETYPE, 0);
  }
  const std::string name = Field(record.szFileName);
  if (const pix_status s = SetOutputFileName(named, name.c_str(), selector); s < 0) return s;
  TagSetLong(named, TAG_FILETYPE, record.nFileType);
  TagSetLong(source, TAG_BITSPERSAMPLE, record.nBitsPerSample);
  TagSetLong(source, TAG_ORIENTATION, record.nOrientation);
  TagSetLong(source, TAG_PHOTOMETRICINTERPRETATION, record.nPhotometric);
  TagSetLong(source, TAG_SAMPLESPERPIXEL, record.nSamplesPerPixel);
  return VorPixRunZone(&source, nullptr, vorta3::pagefiles::kZoneBufferBytes);
}

}  // namespace

pix_status FromPixmToFile2(const PageSaveRecord& record, int selector) {
  return SaveStep(record, selector, false, OutputPipeHandle());
}

pix_status SavePageThroughZelFPack2(const PageSaveRecord& record, int selector) {
  return SaveStep(record, selector, true, OutputPipeHandle());
}

pix_status FromPixmToFile2(const PageSaveRecord& record, int selector, const PixDrvHandle& output) {
  return SaveStep(record, selector, false, output);
}

pix_status SavePageThroughZelFPack2(const PageSaveRecord& record, int selector, const PixDrvHandle& output) {
  return SaveStep(record, selector, true, output);
}

pix_status SetOutputFileName(const PixDrvHandle& handle, const char* name, int selector) {
  const CSafeFileReplace& replace = selector == 0 ? g_SafeFileReplace1 : g_SafeFileReplace2;
  std::string written = replace.IsActive() ? replace.GetTempName() : std::string(name ? name : "");
  // A name the writer cannot hold whole is refused rather than cut: a cut
  // name would write some other file.
  if (written.size() > vorta3::pagefiles::kMaxFileNameChars) return PIX_ERR_PARAM;
  return vorta3::services::TagSetText(handle, TAG_OUTPUTNAME, written);
}

}  // namespace vorta3
