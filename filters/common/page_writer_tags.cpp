/*
 * Sets up the process for a page writer and carries a page's format between the kit's tags and
 * PageFormat. DefinePageTags puts defaults in place; ReadPageFormat later copies the values found
 * there without checking them, and the PageFormat methods cope with odd ones, giving 0 line bytes
 * for a page of no supported type or width. StatusOfWriterResult turns a writer's result into a
 * kit status.
 */
#include "filters/common/page_writer_tags.h"

#include <mutex>

#include "filters/crashreport/crash_report.h"
#include "platform/replacement_file.h"

namespace vd::filters {

void PreparePageWriterProcess() {
  // A file-size limit then fails the write (EFBIG), which the writers
  // report and clean up after, instead of killing the host mid-page.
  platform::IgnoreFileSizeSignal();
  crashreport::SetCrashMessage(false);
  // Later loads skip the install even if the first one returned false; the message setting above
  // is applied at each load.
  static std::once_flag once;
  std::call_once(once, [] { crashreport::InstallCrashReporter(crashreport::DefaultReportFolder()); });
}

void DefinePageTags(const FilterTags& tags) {
  tags.DefineText(TAG_OUTPUTNAME, "");
  tags.DefineLong(TAG_PHOTOMETRICINTERPRETATION, PIX_TYPE_SHORT, 1);
  tags.DefineLong(TAG_SAMPLESPERPIXEL, PIX_TYPE_SHORT, 1);
  tags.DefineLong(TAG_BITSPERSAMPLE, PIX_TYPE_SHORT, 1);
  tags.DefineRational(TAG_XRESOLUTION, {300, 1});
  tags.DefineRational(TAG_YRESOLUTION, {300, 1});
  tags.DefineLong(TAG_IMAGEWIDTH, PIX_TYPE_LONG, 2544);
  tags.DefineLong(TAG_IMAGELENGTH, PIX_TYPE_LONG, 3300);
  tags.DefineLong(TAG_PLANARCONFIGURATION, PIX_TYPE_SHORT, 1);
}

std::size_t PageFormat::LineBytes() const {
  if (width <= 0) return 0;
  const auto w = static_cast<std::size_t>(width);
  switch (BitsPerPixel()) {
    // A started byte counts whole: 1001 pixels take (1001 + 7) / 8 = 126 bytes.
    case 1: return (w + 7) / 8;
    case 8: return w;
    case 24: return 3 * w;
    default: return 0;
  }
}

// A 24-bit page has 0xFF as white whatever its photometric tag says.
std::uint8_t PageFormat::WhiteByte() const { return (BitsPerPixel() != 24 && photometric == 0) ? 0x00 : 0xFF; }

intptr_t PageFormat::Dpi() const {
  // In 64 bits: the smallest numerator over -1 would overflow 32.
  const std::int64_t n = resolution.numerator;
  // The division drops the fraction, so 601/2 gives 300.
  return static_cast<intptr_t>(resolution.denominator == 0 ? n : n / resolution.denominator);
}

pix_status StatusOfWriterResult(int rc) {
  switch (rc) {
    case 0: return 0;
    case kSystemNoMemory: return PIX_ERR_NOMEM;
    case kSystemBadParameter: return PIX_ERR_PARAM;
    default: return PIX_ERR_SOFTWARE;
  }
}

PageFormat ReadPageFormat(const FilterTags& tags) {
  PageFormat f;
  f.width = tags.Long(TAG_IMAGEWIDTH);
  f.length = tags.Long(TAG_IMAGELENGTH);
  f.samples = tags.Long(TAG_SAMPLESPERPIXEL);
  f.photometric = tags.Long(TAG_PHOTOMETRICINTERPRETATION);
  f.bits = tags.Long(TAG_BITSPERSAMPLE);
  f.resolution = tags.Rational(TAG_XRESOLUTION, {300, 1});
  return f;
}

}  // namespace vd::filters
