// What a batch tells its output: the compression of the saved images, the
// append/insert mode and page number of each page, the rotation code, and
// whether the pages must pass through the kit's page source.
#include "platform/profile.h"
#include "platform/text_codec.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/settings/jobfile/job_file.h"
#include "vorta3/settings/jobfile/pdf_setting_convert.h"

namespace vorta3 {

using vd::platform::EqualsIgnoreCase;

namespace {

// Insert modes of TAG_INSERTMODE.
constexpr int kInsertNone = 0;
// For a later page of the same multi-page file; it goes on at the end, so no page number is sent
// with it.
constexpr int kInsertAppendPage = 1;
// This mode and the next need TAG_PAGENUMBER to say which page is meant.
constexpr int kInsertAtPage = 2;
constexpr int kReplaceAtPage = 3;

}  // namespace

// Called for each page with the number of pages already put out. Returns 0, or -1 when the output
// handle is missing or has no driver entry, in which case no tag is written.
int CScanRun::SetScanBatchTags(PixDrvHandle* output, int pageCounter, PixDrvHandle* /*unused*/) {
  WriteAppLogDD("CVorta3App::SetScanBatchTags(PixDrvHandle=%d, nPageCounter=%d) start",
                output != nullptr ? static_cast<long>(output->reserved) : 0L, pageCounter);
  if (output == nullptr || output->entry == nullptr) {
    WriteAppLog("CVorta3App::SetScanBatchTags() end error");
    return -1;
  }
  int mode = kInsertNone;
  bool withPage = false;
  // Scanning into an existing file comes before the multi-page rule: even the first page, with
  // counter 0, needs a position there.
  if (m_nScanState == kScanAppendPages || m_nScanState == kScanReplacePages) {
    mode = m_nScanState == kScanAppendPages ? kInsertAtPage : kReplaceAtPage;
    withPage = true;
  } else if (pageCounter != 0 && m_nMultiPage != 0) {
    // The first page of a batch starts the file and keeps kInsertNone, as does every page when
    // each one gets its own file.
    mode = kInsertAppendPage;
  }
  VorPixTagSetLong(output, TAG_APPEND, 0, 0);
  VorPixTagSetLong(output, TAG_INSERTMODE, 0, mode);
  // The first inserted page, where the index equals the base, gets number 2. With base 2, index 4
  // gives 4 - 2 + 2 = 4.
  if (withPage) VorPixTagSetLong(output, TAG_PAGENUMBER, 0, static_cast<intptr_t>(m_nCurrentPage) - m_nInsertBase + 2);
  WriteAppLog("CVorta3App::SetScanBatchTags() end");
  return 0;
}

// The extension decides first; the image format matters only for PDF and TIFF. Any extension other
// than jpg, bmp and pdf is treated as TIFF. A result of 0 means no rule fits the format, for
// example 4-bit grey, and GetCompression deals with it.
int ChooseCompression(const CompressionChoice& c) {
  if (EqualsIgnoreCase(c.extension, "jpg")) return kCompressionJpeg;
  if (EqualsIgnoreCase(c.extension, "bmp")) return kCompressionBmp;
  const bool oneBit = c.samplesPerPixel == 1 && c.bitsPerSample == 1;
  // JPEG in a PDF needs all three: the setting on, an image that isn't 1-bit, and a scanner
  // offering it.
  if (IsPdfFile(c.extension)) return c.pdfJpeg && !oneBit && c.jpegAvailable ? kCompressionJpeg : kCompressionNone;
  if (oneBit) return c.tiffBinary;
  if (c.samplesPerPixel == 1 && c.bitsPerSample == 8) return c.tiffGrey;
  if (c.samplesPerPixel == 3 && c.bitsPerSample == 8) return c.tiffColour;
  return 0;
}

// A client's settings win over a running stored job's, and those over the profile's. A job file
// alone isn't enough: m_nJobRun must be non-zero too.
CScanRun::TiffCompressions CScanRun::ReadTiffCompressions() {
  if (m_pClientTiff != nullptr) return {m_pClientTiff->Binary, m_pClientTiff->Gray, m_pClientTiff->Color};
  if (m_nJobRun != 0 && m_pJobFile != nullptr) {
    TiffSetting job;
    m_pJobFile->ReadTiff(job);
    return {job.Binary, job.Gray, job.Color};
  }
  const TiffSetting standing = ReadProfileTiffSetting();
  return {standing.Binary, standing.Gray, standing.Color};
}

int CScanRun::GetCompression() {
  WriteAppLog("GetCompression in");
  // A failed tag read leaves these at 0, which for a TIFF ends in the unknown format case below.
  intptr_t samples = 0;
  intptr_t bits = 0;
  VorPixTagGetLong(m_pScanner, TAG_SAMPLESPERPIXEL, 0, &samples);
  VorPixTagGetLong(m_pScanner, TAG_BITSPERSAMPLE, 0, &bits);
  CompressionChoice choice;
  choice.extension = m_csExt;
  choice.samplesPerPixel = static_cast<int>(samples);
  choice.bitsPerSample = static_cast<int>(bits);
  choice.pdfJpeg = m_nPdfJpeg != 0;
  if (IsPdfFile(m_csExt)) {
    choice.jpegAvailable = IsJpegCompressionAvailable();
  } else if (!EqualsIgnoreCase(m_csExt, "jpg") && !EqualsIgnoreCase(m_csExt, "bmp")) {
    // Settings are read only for a TIFF, since the other extensions never look at them.
    const TiffCompressions tiff = ReadTiffCompressions();
    choice.tiffBinary = tiff.binary;
    choice.tiffGrey = tiff.grey;
    choice.tiffColour = tiff.colour;
  }
  int compression = ChooseCompression(choice);
  if (compression == 0) {
    // A client-driven scan must never wait on a box its client cannot see.
    AppMessageBox(nullptr, " What's spp and bps ?", false);
    // The batch goes on uncompressed, so callers never receive 0 from the unknown format case.
    compression = kCompressionNone;
  }
  WriteAppLog("GetCompression out");
  return compression;
}

// Only the product counts: 8 samples of 1 bit are treated as grey, like 1 sample of 8. Any other
// depth returns the sample count, so 3 x 16 = 48 gives 3. The wide type keeps the product from
// overflowing.
int CScanRun::GetTiffCompressionForDepth(int samplesPerPixel, int bitsPerSample) {
  const long long depth = static_cast<long long>(samplesPerPixel) * bitsPerSample;
  if (depth != 1 && depth != 8 && depth != 24) return samplesPerPixel;
  const TiffCompressions tiff = ReadTiffCompressions();
  return depth == 1 ? tiff.binary : depth == 8 ? tiff.grey : tiff.colour;
}

// Any non-zero rotate value, negative ones included, means rotation is on. An unknown type then
// falls back to no rotation.
int MapRotationMode(int rotate, int rotationType) {
  if (rotate == 0) return kRotationNone;
  switch (rotationType) {
    case 0: return 4;
    case 1: return 2;
    case 2: return 3;
    default: return kRotationNone;
  }
}

// Returns 1 as soon as one rule asks for the page source, otherwise 0. Only "tif" and "tmp" count
// as TIFF here.
int NeedsPageSourcePipeline(const PipelineChoice& c) {
  const bool tiff = EqualsIgnoreCase(c.extension, "tif") || EqualsIgnoreCase(c.extension, "tmp");
  if (c.rotation != kRotationNone || c.splitMode != 0) return 1;
  if (EqualsIgnoreCase(c.extension, "bmp")) return 1;
  if (tiff && (c.compression == kCompressionNone || c.compression == kCompressionJpegVariant)) return 1;
  if (c.separationDetection != 0) return 1;
  if (IsPdfFile(c.extension) && c.binaryImage && !c.makersScannerLoaded) return 1;
  return 0;
}

int CScanRun::NeedsPageSourcePipeline(int compression, int rotation, int splitMode, std::string extension) const {
  PipelineChoice choice;
  choice.compression = compression;
  choice.rotation = rotation;
  choice.splitMode = splitMode;
  choice.separationDetection = m_nSepDetection;
  // The scanner is asked only where the answer matters.
  if (IsPdfFile(extension)) {
    // For other extensions both fields keep their defaults, and the rules read them only for a
    // PDF.
    choice.binaryImage = IsBinaryImage();
    choice.makersScannerLoaded = IsDiruroScannerLoaded();
  }
  // Moved last because the PDF test above still needs the string.
  choice.extension = std::move(extension);
  // The namespace is spelled out because this member hides the free function of the same name.
  return vorta3::NeedsPageSourcePipeline(choice);
}

}  // namespace vorta3
