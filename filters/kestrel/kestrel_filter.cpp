/*
 * Collects the results of one page and delivers them when the page ends. KestrelMain keeps one
 * Kestrel object per filter in the kit's user pointer and lets RunMessage pick the handler from
 * kTable. StartPage empties the state of the page, Data feeds the image to the raster, and Barcode
 * and Text fill the collector. EndPage searches the raster if the scanner reported no barcode,
 * then hands over both blocks and records one status.
 */
#include "filters/kestrel/kestrel_filter.h"

#include <array>
#include <memory>
#include <new>
#include <span>

#include "filters/common/filter_entry.h"
#include "filters/kestrel/kestrel_limits.h"
#include "filters/kestrel/page_barcodes.h"
#include "filters/kestrel/result_collector.h"

namespace kestrel {
namespace {

using vd::filters::FilterTags;

// Holds the state of a filter between messages. The collector, the raster and scannerBarcodes_
// belong to the current page and are reset by StartPage.
class Kestrel final : public vd::filters::FilterObject {
 public:
  explicit Kestrel(const KestrelKit& kit) : kit_(kit) {}

  pix_status DefineTags(const FilterTags& tags, intptr_t, intptr_t) {
    tags.DefineLong(TAG_BARDATA_TYPE, PIX_TYPE_SHORT, 0);
    tags.DefineText(TAG_BARDATA_TEXT, "");
    tags.DefineLong(TAG_BARDATA_XPOSITION, PIX_TYPE_LONG, 0);
    tags.DefineLong(TAG_BARDATA_YPOSITION, PIX_TYPE_LONG, 0);
    // Callbacks are addresses: defined as such, they can only be set as such.
    kit_.kit->define(tags.handle(), 0, TAG_KESTREL_BARCODE_CALLBACK, PIX_TYPE_POINTER);
    kit_.kit->define(tags.handle(), 0, TAG_KESTREL_TEXT_CALLBACK, PIX_TYPE_POINTER);
    tags.DefineText(TAG_KESTREL_TEXT, "");
    tags.DefineLong(TAG_KESTREL_STATUS, PIX_TYPE_LONG, 0);
    tags.DefineLong(TAG_KESTREL_IMAGE_SEARCH, PIX_TYPE_LONG, 1);
    return PIX_OK;
  }

  // lParam is the address of the page description. When it is 0 or the search is switched off,
  // Begin is not called and the raster stays reset.
  pix_status StartPage(const FilterTags& tags, intptr_t, intptr_t lParam) {
    collector_.Clear();
    // The text tag is read once more at the page end; what an earlier page
    // left there must not become this page's text.
    tags.SetText(TAG_KESTREL_TEXT, "");
    scannerBarcodes_ = false;
    raster_.Reset();
    if (lParam != 0 && tags.Long(TAG_KESTREL_IMAGE_SEARCH, 1) != 0) {
      raster_.Begin(*reinterpret_cast<const PixPageInfo*>(lParam));
    }
    return PIX_OK;
  }

  // wParam is the byte count and lParam the address of the data. Empty data is not added to the
  // raster, but the message still goes to the kit.
  pix_status Data(const FilterTags& tags, intptr_t wParam, intptr_t lParam) {
    if (lParam != 0 && wParam > 0) {
      raster_.Add(std::span(reinterpret_cast<const uint8_t*>(lParam), static_cast<std::size_t>(wParam)));
    }
    return kit_.kit->data_call(tags.handle(), PIXMSG_DRVDATA, wParam, lParam);
  }

  // The flag is set before the limit is checked, so even a barcode that is dropped keeps the image
  // from being searched.
  pix_status Barcode(const FilterTags& tags, intptr_t, intptr_t) {
    scannerBarcodes_ = true;
    if (collector_.BarcodeCount() >= kMaxBarcodesPerPage) return PIX_OK;
    std::array<char, kResultTextBuffer> text{};
    tags.Text(TAG_BARDATA_TEXT, text.data(), text.size());
    const auto x = static_cast<int32_t>(tags.Long(TAG_BARDATA_XPOSITION));
    const auto y = static_cast<int32_t>(tags.Long(TAG_BARDATA_YPOSITION));
    return collector_.AddBarcode(x, y, text.data()) ? PIX_OK : PIX_ERR_NOMEM;
  }

  pix_status Text(const FilterTags& tags, intptr_t, intptr_t) { return CollectText(tags); }

  // The page end goes on whatever happens here; the status of the delivery
  // is kept for the program to read.
  pix_status EndPage(const FilterTags& tags, intptr_t, intptr_t) {
    pix_status search = PIX_OK;
    // The search is costly, so it is skipped when no callback could receive its results.
    if (!scannerBarcodes_ && raster_.Usable() && Callback(tags, TAG_KESTREL_BARCODE_CALLBACK) != nullptr) {
      // Exceptions end here so that the deliveries below still run and each callback that is set
      // still gets its call.
      try {
        for (const FoundBarcode& b : raster_.FindBarcodes()) {
          if (!collector_.AddBarcode(b.x, b.y, b.text)) break;
        }
      } catch (const std::bad_alloc&) {
        search = PIX_ERR_NOMEM;  // the page goes on with what the scanner gave
      } catch (...) {
        search = PIX_ERR_SOFTWARE;
      }
    }
    raster_.Reset();
    const pix_status barcodes = DeliverBarcodes(tags);
    const pix_status texts = DeliverTexts(tags);
    // One status stands for three steps: a text failure comes before a barcode failure, and that
    // before a search failure. With only the text callback missing, it is PIX_ERR_PARAM although
    // the barcodes were delivered.
    tags.SetLong(TAG_KESTREL_STATUS, texts < 0 ? texts : barcodes < 0 ? barcodes : search);
    return PIX_OK;
  }

 private:
  pix_status CollectText(const FilterTags& tags) {
    if (collector_.TextCount() >= kMaxTextsPerPage) return PIX_OK;
    std::array<char, kResultTextBuffer> text{};
    tags.Text(TAG_KESTREL_TEXT, text.data(), text.size());
    return collector_.AddText(text.data()) ? PIX_OK : PIX_ERR_NOMEM;
  }

  // A tag that cannot be read and an address that was never set both give null, so callers have
  // one case to handle.
  KestrelResultCallback Callback(const FilterTags& tags, uint32_t tag) const {
    void* address = nullptr;
    if (kit_.get_pointer(tags.handle(), tag, 0, &address) < 0) return nullptr;
    return reinterpret_cast<KestrelResultCallback>(address);
  }

  // A callback that is set is called exactly once per page end, with null when there is nothing to
  // deliver or no block could be made.
  pix_status DeliverBarcodes(const FilterTags& tags) {
    const KestrelResultCallback callback = Callback(tags, TAG_KESTREL_BARCODE_CALLBACK);
    if (callback == nullptr) return PIX_ERR_PARAM;
    if (collector_.BarcodeCount() == 0) {
      callback(nullptr);
      return PIX_OK;
    }
    BlockHandle block = collector_.TakeBarcodeBlock();
    if (!block) {
      callback(nullptr);
      return PIX_ERR_NOMEM;
    }
    // The callback frees the block, so ownership must be given up here or the block would be freed
    // twice.
    callback(block.release());
    return PIX_OK;
  }

  pix_status DeliverTexts(const FilterTags& tags) {
    const KestrelResultCallback callback = Callback(tags, TAG_KESTREL_TEXT_CALLBACK);
    if (callback == nullptr) return PIX_ERR_PARAM;
    if (collector_.TextCount() == 0) {
      // A text still standing in the tag at the page end counts too.
      if (const pix_status s = CollectText(tags); s < 0) {
        callback(nullptr);
        return s;
      }
      // Counted again because a successful CollectText need not have added a text.
      if (collector_.TextCount() == 0) {
        callback(nullptr);
        return PIX_OK;
      }
    }
    BlockHandle block = collector_.TakeTextBlock();
    if (!block) {
      callback(nullptr);
      return PIX_ERR_NOMEM;
    }
    callback(block.release());
    return PIX_OK;
  }

  // Only referenced, so the kit must outlive the object.
  const KestrelKit& kit_;
  ResultCollector collector_;
  PageRaster raster_;
  bool scannerBarcodes_ = false;
};

using Table = vd::filters::Dispatch<Kestrel>;
constexpr std::array<Table, 6> kTable{{
    {PIXMSG_DEFINETAGS, &Kestrel::DefineTags},
    {PIXMSG_DRVSDATA, &Kestrel::StartPage},
    {PIXMSG_DRVDATA, &Kestrel::Data},
    {PIXMSG_BARCODE, &Kestrel::Barcode},
    {PIXMSG_TEXTDATA, &Kestrel::Text},
    {PIXMSG_DRVEZONE, &Kestrel::EndPage},
}};

}  // namespace

// The message id is the low 16 bits of the message. Exceptions are turned into status codes here,
// as the caller of the plug-in's C entry point cannot take them.
pix_status KestrelMain(const KestrelKit& kit, PixFilter* filter, uint32_t message, intptr_t wParam,
                       intptr_t lParam) {
  try {
    const uint32_t id = message & 0xFFFFu;
    auto* object = static_cast<Kestrel*>(kit.kit->get_user(filter));
    if (object == nullptr && (id == PIXMSG_DRVLOADED || id == PIXMSG_DEFINETAGS)) {
      // Either message may come first; the second finds the object already there.
      auto made = std::make_unique<Kestrel>(kit);
      object = made.get();
      kit.kit->set_user(filter, made.release());
    }
    const pix_status result = vd::filters::RunMessage<Kestrel>(
        *kit.kit, filter, message, wParam, lParam, object, kTable, vd::filters::EntryRules{});
    // The object is deleted only after RunMessage has finished with it. The user pointer is
    // cleared first, so a later message finds null and not a dead object.
    if (id == PIXMSG_DRVEDRIVER && object != nullptr) {
      kit.kit->set_user(filter, nullptr);
      const std::unique_ptr<Kestrel> ended(object);
    }
    return result;
  } catch (const std::bad_alloc&) {
    return PIX_ERR_NOMEM;
  } catch (...) {
    return PIX_ERR_SOFTWARE;
  }
}

}  // namespace kestrel
