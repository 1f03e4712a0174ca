// "PIXINV": complements every byte of a page and flips 0 (white is zero) and
// 1 (black is zero), so the image looks the same with inverted samples.
#include "imagingkit/kit_filters.h"
#include "imagingkit/line_filter.h"

namespace vd::pixkit {

namespace {

class PixInv final : public LineFilter {
  pix_status BeginPage(PixFilter& self, const PixPageInfo& in, int64_t) override {
    out_ = in;
    out_.photometric = Flip(in.photometric);
    return PixSendNext(&self, PIXMSG_DRVSDATA, 0, reinterpret_cast<intptr_t>(&out_));
  }
  pix_status Lines(PixFilter& self, std::span<uint8_t> lines, int64_t) override {
    for (uint8_t& b : lines) b = static_cast<uint8_t>(~b);
    return SendData(self, lines);
  }
  pix_status EndPage(PixFilter& self, const PixPageInfo& in, int64_t lines) override {
    out_ = in;
    out_.photometric = Flip(in.photometric);
    out_.length = static_cast<int32_t>(lines);
    return PixSendNext(&self, PIXMSG_DRVEZONE, 0, reinterpret_cast<intptr_t>(&out_));
  }
  static int32_t Flip(int32_t photometric) {
    if (photometric == PIX_PHOTOMETRIC_WHITE_IS_ZERO) return PIX_PHOTOMETRIC_BLACK_IS_ZERO;
    if (photometric == PIX_PHOTOMETRIC_BLACK_IS_ZERO) return PIX_PHOTOMETRIC_WHITE_IS_ZERO;
    return photometric;
  }
  PixPageInfo out_{};
};

}  // namespace

std::unique_ptr<KitDriver> MakePixInv(std::string_view parameter) {
  if (!parameter.empty()) return nullptr;
  return std::make_unique<PixInv>();
}

}  // namespace vd::pixkit
