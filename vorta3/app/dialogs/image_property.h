// The shown page's properties: its kind, size and resolution, and its
// file's size and times. A PDF page is measured in millimetres from its
// pixels and resolution; a resolution that cannot be divided by shows "---",
// and so does a time the file system does not keep (a birth time on many
// Linux file systems).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "imagingkit/pixm.h"

namespace vorta3 {

class CImagePropertyDialog {
 public:
  static constexpr int kTypeValue = 1231, kWidthValue = 1405, kHeightValue = 1406, kResolutionValue = 1229,
                       kSizeValue = 1304, kCreatedValue = 1305, kModifiedValue = 1306, kAccessedValue = 1307;
  static constexpr int kWidthUnit = 1419, kHeightUnit = 1420, kResolutionUnit = 1468, kSizeUnit = 1469;
  static constexpr int kWidthLabel = 1459, kHeightLabel = 1460, kResolutionLabel = 1461, kSizeLabel = 1415,
                       kCreatedLabel = 1416, kModifiedLabel = 1417, kAccessedLabel = 1418;
  static constexpr int kCaptionText = 342, kWidthText = 344, kHeightText = 345, kResolutionText = 348,
                       kSizeText = 626, kCreatedText = 627, kModifiedText = 628, kAccessedText = 629,
                       kPixelsText = 783, kDpiText = 781, kBytesText = 782;
  static constexpr int kBlackWhiteText = 221, kGreyText = 222, kColourText = 223;

  using Clock = std::chrono::system_clock;
  // A time as the dialog shows it: date, two blanks, time.
  using TimeFormat = std::function<std::string(Clock::time_point)>;

  // `resolution` is the page's x resolution as the kit packs it: the
  // numerator in the low 16 bits, the denominator in the high 16 bits.
  void SetImageInfo(int samplesPerPixel, int bitsPerSample, int height, int width, uint32_t resolution,
                    const std::string& reference);
  // The file of `reference` (its page suffix removed); every value stays
  // empty when the file cannot be read.
  void SetFileInfo(const std::string& reference, const TimeFormat& format = PlainTime);

  // Both from the shown page's kit tags (277, 258, 256, 257, 282) and the
  // reference of the page (with its page suffix).
  void SetPageInfo(PIXM_PAGE page, const std::string& reference, const TimeFormat& format = PlainTime);

  // "yyyy/MM/dd  HH:mm:ss" in local time.
  static std::string PlainTime(Clock::time_point time);

  int m_nTypeText = 0;      // the kind's text number, 0 for none
  bool m_bMillimetres = false;  // the unit labels read "mm"
  std::string m_szWidth, m_szHeight, m_szResolution;
  std::string m_szSize, m_szCreated, m_szModified, m_szAccessed;
};

}  // namespace vorta3
