// Small read-outs around scanning: the page-number text of the page view,
// the three scanner status texts, the properties of a page image, the PDF
// JPEG setting of the scans, and the page files of a mail.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imagingkit/pixm.h"
#include "vorta3/settings/jobfile/pdf_setting_convert.h"  // LoadPdfScanSettings

namespace vorta3 {

class CPageManager;
class CVorta3App;

// "%d/%d": the number (from 1) of the page in the active page window and the
// number of pages in the list.
std::string GetPageNumberText(const CVorta3App& app, const CPageManager& pages);

// What the page view shows of the scanner's settings ("---" each while no
// scanner driver is loaded).
struct ScannerStatusTexts {
  std::string imageType = "---";
  std::string resolution = "---";
  std::string pageSize = "---";
};
// Reads the texts afresh from the loaded scanner, then calls `repaint`.
void RefreshScannerStatus(ScannerStatusTexts& texts, const std::function<void()>& repaint = {});

// What the image-properties dialog shows of a page.
struct ImageProperties {
  int samplesPerPixel = 0;
  int bitsPerSample = 0;
  int width = 0;
  int length = 0;
  int dpi = 0;
};
ImageProperties ReadImageProperties(PIXM_PAGE page);
// Dots per inch of a resolution held as one 32-bit fraction (numerator in the
// low 16 bits, denominator in the high 16); a denominator of 0 counts as 1.
int ResolutionDpi(std::uint32_t packed);

// General\PDF_Jpeg (default 1) is not 0.
bool IsPdfJpegEnabled();

// The distinct files of the page list in page order (each file once, names
// compared as file identity). 0.
int CollectPageFiles(const CPageManager& pages, std::vector<std::string>& list);

}  // namespace vorta3
