/*
 * Turns a page's messages into calls on the converter: one when the page starts, one for each run
 * of whole lines, one when it ends. Bytes past the last whole line wait in a carry buffer for the
 * next block. Data or an end message outside a started page gets PIX_ERR_SEQUENCE.
 */
#include "imagingkit/line_filter.h"

#include "imagingkit/kit_limits.h"

namespace vd::pixkit {

pix_status SendData(PixFilter& self, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return PIX_OK;
  return PixSendNext(&self, PIXMSG_DRVDATA, static_cast<intptr_t>(bytes.size()),
                     reinterpret_cast<intptr_t>(bytes.data()));
}

pix_status LineFilter::Handle(PixFilter& self, uint32_t message, intptr_t wParam, intptr_t lParam,
                              bool& pass_on) {
  switch (MessageId(message)) {
    case PIXMSG_DEFINETAGS:
      DefineTags(self.Tags());
      return PIX_OK;
    case PIXMSG_DRVSDATA: {
      pass_on = false;
      in_page_ = false;
      carry_.clear();
      lines_ = 0;
      page_ = PixPageInfo{};
      page_.length = -1;
      LoadPageInfo(self.Tags(), page_);
      if (page_.compression != PIX_COMPRESSION_NONE && page_.compression != PIX_COMPRESSION_RAW)
        return PIX_ERR_PARAM;
      line_bytes_ = LineBytes(page_);
      // The data case divides by the line size, so zero must not get through; an unset length
      // stays -1 and passes.
      if (line_bytes_ <= 0 || page_.length > kMaxImageDimension) return PIX_ERR_PARAM;
      if (const pix_status s = BeginPage(self, page_, line_bytes_); s < 0) return s;
      // Set only after the converter accepts the page, so data after a refused start is refused
      // too.
      in_page_ = true;
      return PIX_OK;
    }
    case PIXMSG_DRVDATA: {
      pass_on = false;
      if (!in_page_) return PIX_ERR_SEQUENCE;
      if (wParam < 0 || (wParam > 0 && lParam == 0)) return PIX_ERR_PARAM;
      const std::span<const uint8_t> block(reinterpret_cast<const uint8_t*>(lParam),
                                           static_cast<size_t>(wParam));
      if ((lines_ + 1) * line_bytes_ + static_cast<int64_t>(carry_.size() + block.size()) >
          kMaxPageBytes + line_bytes_)
        return PIX_ERR_LIMIT;
      carry_.insert(carry_.end(), block.begin(), block.end());
      // With 90-byte lines, two 100-byte blocks give one line each and leave 10, then 20 bytes.
      const int64_t whole = static_cast<int64_t>(carry_.size()) / line_bytes_;
      if (whole == 0) return PIX_OK;
      const size_t used = static_cast<size_t>(whole * line_bytes_);
      const pix_status s = Lines(self, std::span(carry_).first(used), whole);
      lines_ += whole;
      // Lines handed over are spent even if the converter answered an error.
      carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(used));
      return s;
    }
    case PIXMSG_DRVEZONE: {
      pass_on = false;
      if (!in_page_) return PIX_ERR_SEQUENCE;
      in_page_ = false;
      LoadPageInfo(self.Tags(), page_);
      // A cut last line is not part of the image.
      carry_.clear();
      return EndPage(self, page_, lines_);
    }
    default:
      return PIX_OK;
  }
}

}  // namespace vd::pixkit
