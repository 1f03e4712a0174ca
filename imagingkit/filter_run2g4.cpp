// "RUN2G4": the kit's run-length lines back into packed 1-bit lines for the
// file writer, which does the Group 4 coding itself (its coder is part of the
// file format it writes). The page leaves with compression 1.
#include <vector>

#include "imagingkit/kit_filters.h"
#include "imagingkit/kit_limits.h"
#include "imagingkit/run_lines.h"

namespace vd::pixkit {

namespace {

class Run2G4 final : public KitDriver {
 public:
  pix_status Handle(PixFilter& self, uint32_t message, intptr_t wParam, intptr_t lParam,
                    bool& pass_on) override {
    switch (MessageId(message)) {
      case PIXMSG_DRVSDATA: {
        pass_on = false;
        in_page_ = false;
        carry_.clear();
        lines_ = 0;
        PixPageInfo in{};
        in.length = -1;
        LoadPageInfo(self.Tags(), in);
        if (in.compression != PIX_COMPRESSION_RUNS || in.bits_per_sample != 1 ||
            in.samples_per_pixel != 1 || in.width <= 0 || in.width > kMaxImageDimension)
          return PIX_ERR_PARAM;
        out_ = Out(in);
        in_page_ = true;
        return PixSendNext(&self, PIXMSG_DRVSDATA, 0, reinterpret_cast<intptr_t>(&out_));
      }
      case PIXMSG_DRVDATA: {
        pass_on = false;
        if (!in_page_) return PIX_ERR_SEQUENCE;
        if (wParam < 0 || (wParam > 0 && lParam == 0)) return PIX_ERR_PARAM;
        const std::span<const uint8_t> block(reinterpret_cast<const uint8_t*>(lParam),
                                             static_cast<size_t>(wParam));
        // Whole lines are decoded straight from the block; only a line cut at
        // the block's end waits in carry_ for the next one.
        std::span<const uint8_t> in = block;
        if (!carry_.empty()) {
          carry_.insert(carry_.end(), block.begin(), block.end());
          in = carry_;
        }
        const size_t stride = static_cast<size_t>(out_.bytes_per_line);
        packed_.clear();
        size_t at = 0;
        for (;;) {
          packed_.resize(packed_.size() + stride);
          size_t used = 0;
          const pix_status s = DecodeRunLine(in.subspan(at), out_.width,
                                             std::span(packed_).last(stride), used);
          if (s < 0) return s;
          if (used == 0) {
            packed_.resize(packed_.size() - stride);
            break;
          }
          // Short run lines expand a lot: the page as a whole stays bounded.
          if ((lines_ + 1) * static_cast<int64_t>(stride) > kMaxPageBytes) return PIX_ERR_LIMIT;
          at += used;
          ++lines_;
        }
        if (in.data() == carry_.data()) {
          carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
          carry_.assign(block.begin() + static_cast<std::ptrdiff_t>(at), block.end());
        }
        if (carry_.size() > kStripBytes + 4 * (static_cast<size_t>(out_.width) + 2))
          return PIX_ERR_PARAM;  // a line that never completes
        if (packed_.empty()) return PIX_OK;
        return PixSendNext(&self, PIXMSG_DRVDATA, static_cast<intptr_t>(packed_.size()),
                           reinterpret_cast<intptr_t>(packed_.data()));
      }
      case PIXMSG_DRVEZONE: {
        pass_on = false;
        if (!in_page_) return PIX_ERR_SEQUENCE;
        in_page_ = false;
        PixPageInfo in = out_;
        LoadPageInfo(self.Tags(), in);
        out_ = Out(in);
        out_.length = static_cast<int32_t>(lines_);
        carry_.clear();
        return PixSendNext(&self, PIXMSG_DRVEZONE, 0, reinterpret_cast<intptr_t>(&out_));
      }
      default:
        return PIX_OK;
    }
  }

 private:
  static PixPageInfo Out(const PixPageInfo& in) {
    PixPageInfo out = in;
    out.compression = PIX_COMPRESSION_NONE;
    out.bytes_per_line = (in.width + 7) / 8;
    return out;
  }

  bool in_page_ = false;
  int64_t lines_ = 0;
  PixPageInfo out_{};
  std::vector<uint8_t> carry_;
  std::vector<uint8_t> packed_;  // the block's lines; kept so blocks do not allocate
};

}  // namespace

std::unique_ptr<KitDriver> MakeRun2G4(std::string_view parameter) {
  if (!parameter.empty()) return nullptr;
  return std::make_unique<Run2G4>();
}

}  // namespace vd::pixkit
