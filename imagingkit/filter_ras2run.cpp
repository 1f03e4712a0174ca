// "RAS2RUN": 1-bit lines into the kit's run-length lines (run_lines.h).
#include <algorithm>

#include "imagingkit/kit_filters.h"
#include "imagingkit/line_filter.h"
#include "imagingkit/run_lines.h"

namespace vd::pixkit {

namespace {

class Ras2Run final : public LineFilter {
  pix_status BeginPage(PixFilter& self, const PixPageInfo& in, int64_t) override {
    if (in.bits_per_sample != 1 || in.samples_per_pixel != 1) return PIX_ERR_PARAM;
    out_ = in;
    out_.compression = PIX_COMPRESSION_RUNS;
    out_.bytes_per_line = 0;
    return PixSendNext(&self, PIXMSG_DRVSDATA, 0, reinterpret_cast<intptr_t>(&out_));
  }
  pix_status Lines(PixFilter& self, std::span<uint8_t> lines, int64_t count) override {
    const size_t line = lines.size() / static_cast<size_t>(count);
    const size_t most = MaxRunLineWords(out_.width);
    // One buffer, sized once for the worst case of a batch of lines: nothing
    // is allocated per line or per block, and a block of many lines goes on
    // in batches.
    if (runs_.size() < std::max(most, kBatchWords)) runs_.resize(std::max(most, kBatchWords));
    size_t used = 0;
    for (int64_t y = 0; y < count; ++y) {
      if (runs_.size() - used < most) {
        if (const pix_status s = Send(self, used); s < 0) return s;
        used = 0;
      }
      used += EncodeRunLine(lines.subspan(static_cast<size_t>(y) * line, line), out_.width,
                            std::span(runs_).subspan(used));
    }
    return Send(self, used);
  }
  pix_status EndPage(PixFilter& self, const PixPageInfo& in, int64_t lines) override {
    out_ = in;
    out_.compression = PIX_COMPRESSION_RUNS;
    out_.bytes_per_line = 0;
    out_.length = static_cast<int32_t>(lines);
    return PixSendNext(&self, PIXMSG_DRVEZONE, 0, reinterpret_cast<intptr_t>(&out_));
  }
  pix_status Send(PixFilter& self, size_t words) {
    return SendData(self, std::span(reinterpret_cast<const uint8_t*>(runs_.data()), words * 4));
  }

  static constexpr size_t kBatchWords = 256 * 1024;
  PixPageInfo out_{};
  std::vector<uint32_t> runs_;
};

}  // namespace

std::unique_ptr<KitDriver> MakeRas2Run(std::string_view parameter) {
  if (!parameter.empty()) return nullptr;
  return std::make_unique<Ras2Run>();
}

}  // namespace vd::pixkit
