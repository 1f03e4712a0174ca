/*
 * Walks the content of a run of pages and writes the images drawn there into a folder, stopping at
 * the first page or XObject image that reports a status. PdfDocGetImages checks the call once,
 * then gives each page a fresh PageExport, which follows the saves, restores and matrix changes so
 * that it knows the matrix in force at each image. Images drawn with an area go through
 * PdfImageExport, which picks TIFF, JPEG or BMP output from the last filter, the orientation and
 * the colour space family. File names combine the page's place in the run with a counter that
 * restarts on each page.
 */
#include "folvex/com/image_export.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "folvex/com/bmp_export.h"
#include "folvex/com/content_scan.h"
#include "folvex/com/com_limits.h"
#include "folvex/com/doc_security.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/image/image_tiff.h"
#include "folvex/cos/security/sec_permissions.h"
#include "folvex/render/render_image_bitmap.h"
#include "folvex/resources/res_inline_image.h"
#include "folvex/resources/res_records.h"

namespace folvex {
namespace {

// A matrix that squeezes the image to a line or a point, such as 0 0 0 0 0 0, shows nothing. Such
// a draw is skipped before it takes a file number.
bool DrawnWithArea(const PdfMatrix& ctm) {
  float sx = 0, sy = 0, angle = 0;
  PdfMatrixDecompose(ctm, &sx, &sy, &angle);
  return sx != 0 && sy != 0;
}

int32_t FamilyOf(const PdfImage& image) { return image.colorSpace ? image.colorSpace->family : kPdfCsNone; }

// An image the export decodes itself: its bitmap written as a BMP file.
int ExportAsBmp(const PdfImage& image, const PdfMatrix& matrix, int32_t rotation, const std::string& path,
                bool jpeg) {
  PdfImageBitmap bitmap;
  switch (PdfImageMakeBitmap(image, &bitmap)) {
    case PdfImageStatus::kOk: break;
    // Samples no bitmap can hold (colour spaces of other component counts,
    // 16-bit indexes) are passed over like any image the export leaves out.
    case PdfImageStatus::kBadImage: return 0;
    case PdfImageStatus::kTooLarge: return 1;
    default: return jpeg ? kPdfExportJpegUndecodable : kPdfExportUndecodable;
  }
  // Very large JPEG data is decoded reduced for drawing; an export must be
  // whole or not at all.
  if (bitmap.dib.width != image.width || std::abs(int64_t{bitmap.dib.height}) != image.height)
    return jpeg ? kPdfExportJpegNoRows : kPdfExportUndecodable;
  return PdfImageWriteBmp(bitmap, path, matrix, rotation);
}

// The image scan of one page's content, numbering the images it exports.
class PageExport {
 public:
  PageExport(const PdfPage& page, const PdfPageContent& content, const std::string& folder,
             const std::string& prefix, int32_t runIndex)
      : page_(page), content_(content), folder_(folder), prefix_(prefix), runIndex_(runIndex) {}

  int Run() {
    std::string text;
    if (const int status = com::PageContentText(content_, &text); status != 0) return status;
    com::ContentScan scan(text);
    PdfOp op{};
    while (scan.Next(&op)) {
      switch (op) {
        case PdfOp::kSave:
          // Saves past the depth limit are only counted, so nested saves without end cannot grow
          // the stack, while each restore still finds its own save.
          if (saved_.size() >= com::limits::kMaxScanStateDepth) {
            ++unsaved_;
          } else {
            saved_.push_back(ctm_);
          }
          break;
        case PdfOp::kRestore:
          // The counted saves are the innermost ones, so they are closed first; popping here
          // instead would bring back an outer matrix too early.
          if (unsaved_ > 0) {
            --unsaved_;
          } else if (!saved_.empty()) {
            ctm_ = saved_.back();
            saved_.pop_back();
          }
          break;
        case PdfOp::kConcatMatrix:
          if (scan.operands().size() >= 6) {
            const auto n = [&](size_t i) { return static_cast<float>(scan.Number(i)); };
            // Operand 0 is the last one written, so the six are read backwards: for "120 0 0 104
            // 50 60 cm", n(5) is 120 and n(0) is 60.
            const PdfMatrix m{n(5), n(4), n(3), n(2), n(1), n(0)};
            PdfMatrix next;
            PdfMatrixConcat(&next, m, ctm_);
            ctm_ = next;
          }
          break;
        case PdfOp::kPaintXObject:
          if (const int status = PaintXObject(scan.Operand(0)); status != 0) return status;
          break;
        case PdfOp::kBeginImage: {
          PdfImage image;
          const size_t taken = PdfImageReadInline(scan.Rest(), content_.resources.get(), nullptr, &image);
          if (taken == 0) return 0;  // no end: the rest is image data
          scan.Skip(taken);
          // An inline image's export may fail without ending the scan.
          if (image.stream && image.stream->length > 0 && DrawnWithArea(ctm_)) {
            PdfImageExport(image, ctm_, page_.rotate, NextBase());
          }
          break;
        }
        default: break;
      }
    }
    return 0;
  }

 private:
  int PaintXObject(std::string_view name) {
    if (!DrawnWithArea(ctm_)) return 0;
    // Only image XObjects of the page itself: images inside forms stay.
    const PdfResourceEntry* entry = com::FindResource(content_.resources.get(), kPdfResImage, name);
    const auto* record = entry ? dynamic_cast<const PdfResImageRecord*>(entry->record()) : nullptr;
    if (record == nullptr) return 0;
    return PdfImageExport(record->image, ctm_, page_.rotate, NextBase());
  }

  // The number is used up even when PdfImageExport then passes the image over, so names can have
  // gaps: a small image drawn second leaves 000 followed by 002.
  std::string NextBase() { return PdfExportFileBase(folder_, prefix_, runIndex_, imageNumber_++); }

  // The reference members belong to the caller and must outlive the scan; PdfDocGetImages runs it
  // while the HeldPage is still in scope.
  const PdfPage& page_;
  const PdfPageContent& content_;
  const std::string& folder_;
  const std::string& prefix_;
  const int32_t runIndex_;
  int32_t imageNumber_ = 0;
  PdfMatrix ctm_;
  std::vector<PdfMatrix> saved_;
  size_t unsaved_ = 0;
};

}  // namespace

std::string PdfExportFileBase(const std::string& folder, const std::string& prefix, int32_t page, int32_t image) {
  char numbers[32];
  // The widths are minimums: page 1, image 3 gives 0001003, and larger numbers just take more
  // digits. Two 32-bit values need at most 22 characters, so the buffer holds them.
  std::snprintf(numbers, sizeof numbers, "%04d%03d", page, image);
  std::string base = folder;
  if (base.empty() || base.back() != '/') base.push_back('/');
  return base + prefix + numbers;
}

int PdfImageExport(const PdfImage& image, const PdfMatrix& matrix, int32_t rotation, const std::string& base) {
  if (image.width <= 100 || image.height <= 100 || !image.stream) return 0;
  std::vector<int32_t> codes;
  if (!PdfFilterParseCodes(image.stream->filterCodes, &codes)) return 0;  // a filter nobody knows
  if (std::find(codes.begin(), codes.end(), kPdfFilterLzwCode) != codes.end()) return 0;
  const int32_t last = codes.empty() ? 0 : codes.back();
  // With one of these filters last, at most one other may come before it, so the JPEG branch below
  // meets one or two codes.
  if ((last == kPdfFilterRunLength || last == kPdfFilterFlate || last == kPdfFilterDct) && codes.size() > 2) return 0;
  const int32_t orientation = PdfImageOrientation(matrix, rotation);
  const int32_t family = FamilyOf(image);
  try {
    // Data written as stored cannot be turned, so any other orientation falls through to the BMP
    // path, as Indexed images do.
    if (last == kPdfFilterCcitt && orientation == kPdfOrientAsStored && family != kPdfCsIndexed) {
      const float m[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
      return PdfImageWriteTiff(&image, base + ".tif", m);
    }
    if (last == kPdfFilterDct && orientation == kPdfOrientAsStored && family != kPdfCsLab &&
        family != kPdfCsIndexed) {
      std::vector<uint8_t> decoded;
      std::span<const uint8_t> data = PdfStreamBytes(*image.stream);
      // With one code the stored bytes are the JPEG itself; with two, the outer filter is undone
      // first. The buffer is declared outside this block because data still views it during the
      // write.
      if (codes.size() == 2) {
        if (const int status = PdfImageDecodeForExport(image, &decoded); status != 0) return status;
        data = decoded;
      }
      return PdfExportWriteFile(base + ".jpg",
                                std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    return ExportAsBmp(image, matrix, rotation, base + ".bmp", last == kPdfFilterDct);
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

int PdfDocGetImages(PdfDocument* doc, PdfPageCache* pages, const std::string& folder, const std::string& prefix,
                    int32_t first, int32_t count) {
  if (doc == nullptr || pages == nullptr) return -112;
  if (com::PermissionDenied(doc, ENCRYPTION_40_DENY_COPY, ENCRYPTION_128_DENY_COPY)) return kPdfExportNoCopying;
  // Adjusts first and count in place, so a count of -1 has become a real number of pages before
  // the loop.
  if (const int range = com::PageRange(*doc, &first, &count); range != 0) return range;
  if (folder.empty()) return 5;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kPdfExportFolderMissing;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = first + i;
    com::HeldPage held(pages, index);
    if (held.status() != 0) return held.status();
    const PdfPage* page = doc->catalog->pages.items[static_cast<size_t>(index)].get();
    if (page == nullptr || held.content() == nullptr) return -113;
    // Passes i, not index: the sixth page exported alone is still named 0000.
    if (const int status = PageExport(*page, *held.content(), folder, prefix, i).Run(); status != 0) return status;
  }
  return 0;
}

}  // namespace folvex
