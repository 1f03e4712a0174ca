// Drawing the current page into one of the client's windows. The window
// belongs to the client's process, so the server cannot draw on it: it asks
// the client for the window's size, paints the page into a bitmap of that
// size in a sealed memory block, and sends it; the client's library hands
// the bitmap to the window's paint procedure.
#include <algorithm>
#include <optional>
#include <span>

#include "imagingkit/pixm_paint.h"
#include "platform/ipc/sealed_block.h"
#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/api/wire/vtapi_wire_limits.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"

namespace vorta3::api {
namespace {

// How grey and colour pages shrink without the smoothing option.
constexpr intptr_t kPlainShrinking = 4;

// Server parameter 107 is a Windows colour value (red in the low byte);
// the kit's background is 0x00RRGGBB.
intptr_t KitColour(int32_t colour) {
  const auto c = static_cast<uint32_t>(colour);
  return static_cast<intptr_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

}  // namespace

int64_t CVtAPI::DrawImageEx(const VtRequest& r) {
  WriteAppLog("CVtAPI::DrawImageEx");
  DrawImage(r.wParam, r.lParam);
  return 0;
}

int CVtAPI::DrawImage(int64_t window, int64_t option) {
  WriteAppLog("CVtAPI::DrawImage");
  if (IsRunZoneActive() || window == 0) return VTAPI_ERR_CANCELLED;
  const std::optional<int64_t> size = SendToClient(WM_VTAPI_WINDOW_SIZE, window, 0);
  // Not a window the client offers for painting.
  if (!size || *size <= 0) return VTAPI_ERR_CANCELLED;
  BitmapHeader header;
  header.width = static_cast<uint32_t>(static_cast<uint64_t>(*size) >> 32);
  header.height = static_cast<uint32_t>(*size & 0xFFFFFFFF);
  if (header.width == 0 || header.height == 0 || header.width > kMaxWindowSide || header.height > kMaxWindowSide ||
      uint64_t{header.width} * 4 * header.height > kMaxWindowBitmapBytes) {
    WriteAppLog("CVtAPI::DrawImage: the client's window is too large to paint");
    return VTAPI_ERR_CANCELLED;
  }
  header.bytesPerRow = header.width * 4;
  int status = VTAPI_ERR_CANCELLED;
  vd::platform::UniqueFd pixels =
      vd::platform::ipc::MakeSealedBlock(static_cast<std::size_t>(header.PixelBytes()), [&](std::span<uint8_t> bytes) {
        PixSurface surface{reinterpret_cast<uint32_t*>(bytes.data()), static_cast<int32_t>(header.width),
                           static_cast<int32_t>(header.height), static_cast<int32_t>(header.bytesPerRow)};
        status = PaintCurrentPage(surface, option);
        return true;
      });
  if (!pixels) return VTAPI_ERR_MEMORY;
  const std::optional<int64_t> painted =
      SendToClient(WM_VTAPI_PAINT_WINDOW, window, 0, EncodeBitmapHeader(header), std::move(pixels));
  if (!painted) return VTAPI_ERR_CANCELLED;
  // A bitmap the client could not put into its window is no success either.
  if (status >= 0 && *painted < 0) return static_cast<int>(*painted);
  return status;
}

int CVtAPI::PaintCurrentPage(PixSurface& surface, int64_t option) {
  const intptr_t background = KitColour(m_nBackground);
  for (int32_t y = 0; y < surface.height; ++y) {
    uint32_t* row = surface.pixels + static_cast<std::size_t>(y) * (static_cast<std::size_t>(surface.stride) / 4);
    std::fill(row, row + surface.width, static_cast<uint32_t>(background));
  }
  if (!m_CurrentPage) return VTAPI_ERR_CANCELLED;
  PIXM_SETTINGS settings = nullptr;
  if (VorPixmSettingsNew(&settings, 1) < 0 || !settings) return VTAPI_ERR_MEMORY;
  VorPixmSettingsSet(settings, TAG_SCALE_X, 0, 2, 0);
  VorPixmSettingsSet(settings, TAG_BACKGROUND, 0, background, 0);
  intptr_t samples = 0, bits = 0;
  VorPixmPageGet(m_CurrentPage, TAG_SAMPLESPERPIXEL, &samples);
  VorPixmPageGet(m_CurrentPage, TAG_BITSPERSAMPLE, &bits);
  if (samples * bits == 1)
    VorPixmSettingsSet(settings, TAG_RENDER_BILEVEL, 0, PIXM_RENDER_SCALE_TO_GREY, 0);
  else
    VorPixmSettingsSet(settings, TAG_RENDER_CONTONE, 0, option != 0 ? PIXM_RENDER_SMOOTH : kPlainShrinking, 0);
  const PixRect dest{0, 0, surface.width, surface.height};
  const pix_status status = VorPixmRectPaint(nullptr, &surface, m_CurrentPage, settings, 0, &dest, nullptr, nullptr, 0,
                                             PIXM_PAINT_WINDOW, 0, nullptr);
  VorPixmSettingsFree(settings);
  return status;
}

}  // namespace vorta3::api
