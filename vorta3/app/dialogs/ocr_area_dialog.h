// The OCR area: the rectangle of the page that OCR reads, drawn over a
// preview of the page or typed in pixels, inches or millimetres, and read
// by OCR after every change so the user sees what it yields. The profile
// form stores the area (in 1/1200 inch) and the unit in General; the client
// form hands them back to the OCR settings.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "imagingkit/pixm.h"
#include "imagingkit/pixm_paint.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

// The page the area is on: its size in pixels and its resolution (0 when
// unknown).
struct OcrAreaGeometry {
  int width = 0, height = 0, dpi = 0;
};
// The loaded scanner's page size and resolution (loading it when needed).
OcrAreaGeometry LoadedScannerGeometry();

class COCRAreaSettingDialog {
 public:
  static constexpr int kTemplate = 185;
  static constexpr int kGroup = 1372, kBeginXLabel = 1364, kBeginX = 1365, kBeginYLabel = 1367, kBeginY = 1370,
                       kWidthLabel = 1366, kWidth = 1369, kLengthLabel = 1368, kLength = 1371, kBeginXUnit = 1411,
                       kBeginYUnit = 1413, kWidthUnit = 1412, kLengthUnit = 1414, kUnitLabel = 1458, kUnitList = 1000,
                       kOcrText = 1375, kPreview = 1349, kVScroll = 1378, kHScroll = 1379, kPreviewButton = 1362,
                       kFitButton = 1466, kZoomInButton = 1376, kZoomOutButton = 1377;
  static constexpr int kCaptionText = 756, kGroupText = 558, kBeginXText = 734, kBeginYText = 735, kWidthText = 736,
                       kLengthText = 737, kUnitText = 738, kMillimetreText = 620, kPreviewText = 557, kFitText = 776,
                       kZoomInText = 18, kZoomOutText = 19;
  static constexpr std::array<int, 3> kUnitTexts{742, 743, 744};
  static constexpr int kTextEmptyEdit = 752, kTextNoResolution = 862;
  static constexpr int kPixels = 0, kInches = 1, kMillimetres = 2;
  static constexpr int kMinExtent = 30, kMinZoom = 10, kMaxZoom = 150, kZoomStep = 10;
  static constexpr int kLineStep = 25, kPageStep = 100;
  // The edit boxes, in the order of Texts().
  enum Field { kFieldBeginX, kFieldBeginY, kFieldWidth, kFieldLength };

  // Reads the area's text by OCR; empty when it cannot.
  using AreaReader = std::function<std::string(const PixRect& area)>;

  explicit COCRAreaSettingDialog(OcrAreaGeometry scanner = LoadedScannerGeometry());

  void SetClientParam(const OCRSettings* settings);
  // The unit and the area (1/1200 inch) into the record; with no known
  // resolution the area is left as it was.
  void GetClientParam(OCRSettings* settings) const;
  bool ClientMode() const { return clientMode_; }

  // The profile form reads the unit and the stored area.
  void OnInitDialog();
  void SetAreaReader(AreaReader reader) { reader_ = std::move(reader); }

  // A page to show and read: its size and resolution (a resolution of 0
  // keeps the scanner's). An area off the page becomes the whole page; the
  // preview is fitted into a frame of `frameWidth` x `frameHeight`.
  void SetPage(OcrAreaGeometry page, int frameWidth, int frameHeight);
  bool HasPage() const { return page_; }

  // ---- the area and its texts -------------------------------------------------
  const PixRect& Area() const { return area_; }
  int Unit() const { return unit_; }
  bool UnitsUsable() const { return geometry_.dpi > 0; }
  const std::array<std::string, 4>& Texts() const { return texts_; }
  // The unit shown beside the four values.
  std::string UnitSuffix() const;
  const std::string& OcrText() const { return ocrText_; }
  void OnUnitChanged(int unit);
  // The text of an edit box as typed.
  void OnEdit(Field field, std::string text) { texts_[field] = std::move(text); }
  // An edit box lost the focus after a change: the value is taken into the
  // area (begin kept on the page and at least 30 pixels wide and long).
  void OnEditApplied(Field field);
  // A typed number as read: digits and one '.', at most five places before
  // it and six after; a minus sign ends it.
  static double ParseTyped(std::string_view text);

  // ---- the preview --------------------------------------------------------------
  int ZoomPercent() const { return zoom_; }
  bool Fitted() const { return fitted_; }
  bool ZoomInEnabled() const { return zoomIn_; }
  bool ZoomOutEnabled() const { return zoomOut_; }
  bool FitEnabled() const { return !fitted_; }
  void ZoomIn();
  void ZoomOut();
  void Fit();
  // The page's size in the preview at the zoom.
  std::pair<int, int> ScaledSize() const;
  // The scroll bars: their maximum, and the positions (kept in range).
  std::pair<int, int> ScrollLimit() const;
  int ScrollX() const { return scrollX_; }
  int ScrollY() const { return scrollY_; }
  void SetScroll(int x, int y);
  // A page pixel in the preview, and a preview point (cut to the shown
  // page) on the page.
  std::pair<int, int> PageToPreview(int x, int y) const;
  std::pair<int, int> PreviewToPage(int x, int y) const;

  // ---- the rubber band, in preview coordinates ----------------------------------
  // False (nothing started) without a page or outside the frame.
  bool OnButtonDown(int x, int y);
  void OnMouseMove(int x, int y);
  void OnButtonUp(int x, int y);
  bool Dragging() const { return dragging_; }
  // The band in page pixels (start and end, not ordered).
  const PixRect& Band() const { return band_; }

  // Message 752 for an empty edit box; an area off the page keeps the
  // dialog open. The profile form stores the unit and the area.
  bool OnOK();

 private:
  std::string Format(int pixels) const;
  std::string Shown(int pixels) const;
  void ShowArea();
  void ReadArea();
  double FitPercent() const;
  void SetZoomAfterStep(int percent);
  int ToPixels(double typed) const;

  OcrAreaGeometry geometry_;
  PixRect area_{0, 0, 0, 0};
  PixRect band_{0, 0, 0, 0};
  int unit_ = kPixels;
  std::array<std::string, 4> texts_;
  std::string ocrText_;
  bool clientMode_ = false;
  bool page_ = false;
  int frameW_ = 0, frameH_ = 0;
  int zoom_ = 100;
  bool fitted_ = true, zoomIn_ = false, zoomOut_ = false;
  int scrollX_ = 0, scrollY_ = 0;
  bool dragging_ = false;
  AreaReader reader_;
};

// Reads an area of `page` (which stays the caller's) with the recognition
// library.
COCRAreaSettingDialog::AreaReader OcrReaderOf(PIXM_PAGE page);

}  // namespace vorta3
