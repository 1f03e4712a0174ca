// "PIXMISIS": the page sink. Stores every page that passes into the kit page
// bound with PixDrvInitialize, and passes the page on down the chain.
#include <algorithm>

#include "imagingkit/kit_filters.h"
#include "imagingkit/pixm.h"

namespace vd::pixkit {

namespace {

// The sink borrows the page: it keeps a bare pointer, does not free it, and checks that the page
// is still live before each message uses it.
class PageSink final : public KitDriver {
 public:
  pix_status Initialize(PixFilter&, const char*, void* page) override {
    // Null is accepted and unbinds the sink, after which Handle answers PIX_OK and stores nothing.
    if (page && !IsLivePage(static_cast<const PixmPage*>(page))) return PIX_ERR_PARAM;
    page_ = static_cast<PIXM_PAGE>(page);
    return PIX_OK;
  }

  pix_status Handle(PixFilter& self, uint32_t message, intptr_t wParam, intptr_t lParam,
                    bool&) override {
    if (!page_) return PIX_OK;
    if (!IsLivePage(page_)) {
      page_ = nullptr;  // freed by its owner meanwhile
      return PIX_OK;
    }
    switch (MessageId(message)) {
      case PIXMSG_DRVSDATA: {
        PixPageInfo p{};
        // Preset to -1 for a length not known yet; PIXMSG_DRVEZONE sets the tag again before it
        // ends the page.
        p.length = -1;
        LoadPageInfo(self.Tags(), p);
        return Attributes(p);
      }
      case PIXMSG_DRVDATA:
        // Zero bytes with a null pointer pass. A negative count is refused because the cast to
        // size_t would make it huge.
        if (wParam < 0 || (wParam > 0 && lParam == 0)) return PIX_ERR_PARAM;
        return PixmPageStoreHuge(page_, reinterpret_cast<const void*>(lParam), static_cast<size_t>(wParam));
      case PIXMSG_DRVEZONE: {
        intptr_t length = -1;
        self.Tags().GetLong(TAG_IMAGELENGTH, 0, length);
        PixmPageSet(page_, TAG_IMAGELENGTH, length);
        return PixmPageEnd(page_);
      }
      default:
        return PIX_OK;
    }
  }

 private:
  // Stops at the first tag the page refuses, so after a failure the tags before it in the table
  // are already set.
  pix_status Attributes(const PixPageInfo& p) {
    const std::pair<uint32_t, intptr_t> values[] = {
        {TAG_IMAGEWIDTH, p.width},
        {TAG_IMAGELENGTH, p.length},
        {TAG_BITSPERSAMPLE, p.bits_per_sample},
        {TAG_SAMPLESPERPIXEL, p.samples_per_pixel},
        {TAG_COMPRESSION, p.compression},
        {TAG_PHOTOMETRICINTERPRETATION, p.photometric},
        {TAG_ORIENTATION, p.orientation ? p.orientation : 1},
        {TAG_PLANARCONFIGURATION, p.planar ? p.planar : 1},
        {TAG_XRESOLUTION, Packed(p.x_resolution)},
        {TAG_YRESOLUTION, Packed(p.y_resolution)},
    };
    // Starting a page clears what an earlier fill left.
    PixmPageStore(page_, nullptr, 0);
    for (const auto& [tag, value] : values)
      if (const pix_status s = PixmPageSet(page_, tag, value); s < 0) return s;
    return PixmPageStore(page_, nullptr, 0);
  }
  // A pair that fits 16 bits on both sides is packed unchanged, so 300/1 stays 300/1. Otherwise
  // the fraction is lost: 720000/1000 becomes 720/1, and 200000/1 is held at 65535/1.
  static intptr_t Packed(PixRational r) {
    if (r.numerator >= 0 && r.numerator <= 0xFFFF && r.denominator >= 0 && r.denominator <= 0xFFFF)
      return PixmPackRational(static_cast<uint16_t>(r.numerator), static_cast<uint16_t>(r.denominator));
    // With a denominator of zero or less there is no usable division, so the numerator stands for
    // the whole value.
    const int32_t whole = r.denominator > 0 ? r.numerator / r.denominator : r.numerator;
    return PixmPackRational(static_cast<uint16_t>(std::clamp(whole, 0, 0xFFFF)), 1);
  }

  PIXM_PAGE page_ = nullptr;
};

}  // namespace

std::unique_ptr<KitDriver> MakePageSink(std::string_view parameter) {
  if (!parameter.empty()) return nullptr;
  return std::make_unique<PageSink>();
}

}  // namespace vd::pixkit
