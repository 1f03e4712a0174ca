// "BGR2RGB": exchanges the first and third byte of every pixel of 24-bit
// lines and turns the kit's colour order (120) into RGB (2) and back.
#include "imagingkit/kit_filters.h"
#include "imagingkit/line_filter.h"

namespace vd::pixkit {

namespace {

// BeginPage decides once per page whether to swap; Lines and EndPage rely on that choice. Pages of
// other formats pass through with bytes and colour order unchanged.
class Bgr2Rgb final : public LineFilter {
  pix_status BeginPage(PixFilter& self, const PixPageInfo& in, int64_t) override {
    swap_ = in.samples_per_pixel == 3 && in.bits_per_sample == 8;
    out_ = in;
    if (swap_) out_.photometric = Flip(in.photometric);
    return PixSendNext(&self, PIXMSG_DRVSDATA, 0, reinterpret_cast<intptr_t>(&out_));
  }
  pix_status Lines(PixFilter& self, std::span<uint8_t> lines, int64_t) override {
    // Swaps in place over the whole block, which therefore must hold 3 bytes per pixel with no
    // padding between lines. Six bytes give swaps at 0 and 3.
    if (swap_)
      for (size_t i = 0; i + 2 < lines.size(); i += 3) std::swap(lines[i], lines[i + 2]);
    return SendData(self, lines);
  }
  pix_status EndPage(PixFilter& self, const PixPageInfo& in, int64_t lines) override {
    // Keeps the order announced in BeginPage, since copying the incoming page info overwrites it.
    const int32_t photometric = out_.photometric;
    out_ = in;
    out_.photometric = photometric;
    out_.length = static_cast<int32_t>(lines);
    return PixSendNext(&self, PIXMSG_DRVEZONE, 0, reinterpret_cast<intptr_t>(&out_));
  }
  static int32_t Flip(int32_t photometric) {
    if (photometric == PIX_PHOTOMETRIC_BGR) return PIX_PHOTOMETRIC_RGB;
    if (photometric == PIX_PHOTOMETRIC_RGB) return PIX_PHOTOMETRIC_BGR;
    return photometric;
  }
  bool swap_ = false;
  PixPageInfo out_{};
};

}  // namespace

// Takes no parameter; the null result becomes PIX_ERR_PARAM in MakeFilterByName.
std::unique_ptr<KitDriver> MakeBgr2Rgb(std::string_view parameter) {
  if (!parameter.empty()) return nullptr;
  return std::make_unique<Bgr2Rgb>();
}

}  // namespace vd::pixkit
