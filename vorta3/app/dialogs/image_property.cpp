/*
 * Works out the texts of the image properties. SetPageInfo reads the page's tags from the kit,
 * then lets SetImageInfo derive kind, size and resolution, and SetFileInfo add the size and times
 * of the file. The results stay in the public members for a view to read. Times pass through a
 * formatter that the caller may replace; PlainTime is the default.
 */
#include "vorta3/app/dialogs/image_property.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/common/string_helpers.h"

namespace vorta3 {

namespace {

constexpr const char* kNoValue = "---";

CImagePropertyDialog::Clock::time_point TimeOf(const struct statx_timestamp& t) {
  using namespace std::chrono;
  // The cast drops whatever is finer than the tick of the clock.
  return CImagePropertyDialog::Clock::time_point(
      duration_cast<CImagePropertyDialog::Clock::duration>(seconds(t.tv_sec) + nanoseconds(t.tv_nsec)));
}

}  // namespace

void CImagePropertyDialog::SetImageInfo(int samplesPerPixel, int bitsPerSample, int height, int width,
                                        uint32_t resolution, const std::string& reference) {
  const std::string file = FileOfReference(reference);
  // 0x000100C8 holds 200 in the low half and 1 in the high half, so dpi becomes 200.
  const int64_t numerator = resolution & 0xFFFF, denominator = resolution >> 16;
  const int64_t dpi = denominator != 0 ? numerator / denominator : 0;
  if (IsPdfFile(file)) {
    m_nTypeText = 0;
    m_bMillimetres = true;
    // Millimetres truncated at each step, as the page sizes are listed.
    const auto mm = [dpi](int64_t pixels) { return std::to_string(pixels * 254 / dpi / 10); };
    // 1654 pixels at 200 dpi: 1654 * 254 / 200 = 2100, and / 10 gives 210 mm. The test is on dpi,
    // not the denominator, because a fraction below 1 also truncates to 0 and mm divides by it.
    m_szWidth = dpi != 0 ? mm(width) : kNoValue;
    m_szHeight = dpi != 0 ? mm(height) : kNoValue;
    m_szResolution = kNoValue;
    return;
  }
  m_bMillimetres = false;
  // Other combinations, such as four samples of 8 bits, get 0 and so no kind text.
  m_nTypeText = samplesPerPixel == 1 && bitsPerSample == 1   ? kBlackWhiteText
                : samplesPerPixel == 1 && bitsPerSample == 8 ? kGreyText
                : samplesPerPixel == 3 && bitsPerSample == 8 ? kColourText
                                                             : 0;
  m_szWidth = std::to_string(width);
  m_szHeight = std::to_string(height);
  m_szResolution = denominator != 0 ? std::to_string(dpi) : kNoValue;
}

void CImagePropertyDialog::SetFileInfo(const std::string& reference, const TimeFormat& format) {
  const std::string file = FileOfReference(reference);
  struct statx status {};
  // On failure the members keep what they held. The birth time is not among the basic fields and
  // is asked for separately.
  if (::statx(AT_FDCWD, file.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) return;
  m_szSize = std::to_string(status.stx_size);
  // The mask tells which times were really delivered. Without this test a missing one would be
  // formatted from a zero timestamp.
  m_szCreated = (status.stx_mask & STATX_BTIME) != 0 ? format(TimeOf(status.stx_btime)) : kNoValue;
  m_szModified = (status.stx_mask & STATX_MTIME) != 0 ? format(TimeOf(status.stx_mtime)) : kNoValue;
  m_szAccessed = (status.stx_mask & STATX_ATIME) != 0 ? format(TimeOf(status.stx_atime)) : kNoValue;
}

void CImagePropertyDialog::SetPageInfo(PIXM_PAGE page, const std::string& reference, const TimeFormat& format) {
  // Without a page all of these stay 0, which gives "---" for the resolution.
  intptr_t samples = 0, bits = 0, width = 0, height = 0, resolution = 0;
  if (page) {
    VorPixmPageGet(page, 277, &samples);
    VorPixmPageGet(page, 258, &bits);
    VorPixmPageGet(page, 256, &width);
    VorPixmPageGet(page, 257, &height);
    VorPixmPageGet(page, 282, &resolution);
  }
  SetImageInfo(static_cast<int>(samples), static_cast<int>(bits), static_cast<int>(height), static_cast<int>(width),
               static_cast<uint32_t>(resolution), reference);
  SetFileInfo(reference, format);
}

std::string CImagePropertyDialog::PlainTime(Clock::time_point time) {
  const std::time_t seconds = Clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The text takes 20 characters for a four-digit year, plus the terminator.
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y/%m/%d  %H:%M:%S", &local);
  return text;
}

}  // namespace vorta3
