// "FROMPIXM": the page source. A zone run hands the kit page bound with
// PixDrvInitialize down the chain in the form its tags ask for:
//   274 orientation: 1-4 turn the page by 0, 90, 180, 270 degrees clockwise;
//       5-8 are the same turns (7, 8, 5, 6) with the rows handed bottom-up,
//       for writers of bottom-up formats;
//   1282/1281 brightness/contrast (1..255, 128 neutral) on 8-bit samples;
//   258/277/262 the sample layout the writer wants (a 1-bit page becomes
//       8-bit grey on request; 120 and 2 choose the colour order; 0 and 1
//       the grey polarity);
//   259 compression: 1 or 50001 raw rows, 6 one JPEG stream (4992 quality).
// TAG_OUTPUTNAME and TAG_FILETYPE set on the source are handed to the next
// driver before the page starts.
#include <string>

#include "imagingkit/jpeg_encode.h"
#include "imagingkit/kit_filters.h"
#include "imagingkit/pixm.h"
#include "imagingkit/raster_ops.h"
#include "imagingkit/zone_run.h"

namespace vd::pixkit {

namespace {

// Returns clockwise quarter turns. The mirrored values are not in step with the plain ones: 7, 8,
// 5 and 6 give 0, 1, 2 and 3, as 1, 2, 3 and 4 do. A value outside 1 to 8 means no turn.
int QuartersOf(intptr_t orientation) {
  switch (orientation) {
    case 2: case 8: return 1;
    case 3: case 5: return 2;
    case 4: case 6: return 3;
    default: return 0;
  }
}

class PageSource final : public KitDriver {
 public:
  pix_status Initialize(PixFilter&, const char*, void* page) override {
    // Null unbinds the page; RunZone then fails with PIX_ERR_PARAM.
    if (page && !IsLivePage(static_cast<const PixmPage*>(page))) return PIX_ERR_PARAM;
    page_ = static_cast<PIXM_PAGE>(page);
    return PIX_OK;
  }

  pix_status Handle(PixFilter& self, uint32_t message, intptr_t, intptr_t, bool&) override {
    // The source acts on this one message and lets the others pass, since the page itself is sent
    // from RunZone.
    if (MessageId(message) != PIXMSG_DEFINETAGS) return PIX_OK;
    TagStore& t = self.Tags();
    t.DefineLong(TAG_ORIENTATION, 1, PIX_TYPE_SHORT);
    // A choice can be set only on a defined tag, so each definition comes before its range or
    // list; the other way round the tag would stay unrestricted.
    t.SetChoiceRange(TAG_ORIENTATION, 1, 8, 1);
    t.DefineLong(TAG_BRIGHTNESS, 128);
    t.SetChoiceRange(TAG_BRIGHTNESS, 1, 255, 1);
    t.DefineLong(TAG_CONTRAST, 128);
    t.SetChoiceRange(TAG_CONTRAST, 1, 255, 1);
    t.DefineLong(TAG_COMPRESSION, PIX_COMPRESSION_NONE);
    t.SetChoiceList(TAG_COMPRESSION, {PIX_COMPRESSION_NONE, PIX_COMPRESSION_JPEG, PIX_COMPRESSION_RAW});
    t.DefineLong(TAG_BITSPERSAMPLE, 0, PIX_TYPE_SHORT);  // 0: as the page has it
    t.DefineLong(TAG_SAMPLESPERPIXEL, 0, PIX_TYPE_SHORT);
    // The default is -1 because 0 is a real request, for white-is-zero grey.
    t.DefineLong(TAG_PHOTOMETRICINTERPRETATION, -1);
    t.DefineLong(TAG_JPEGQUALITY, 75);
    t.SetChoiceRange(TAG_JPEGQUALITY, 1, 100, 1);
    t.DefineText(TAG_OUTPUTNAME, "");
    t.DefineLong(TAG_FILETYPE, 0);
    return PIX_OK;
  }

  bool IsSource() const override { return true; }

  pix_status RunZone(PixFilter& self, ZoneRun& run) override {
    if (!page_ || !IsLivePage(page_)) return PIX_ERR_PARAM;
    PageView view;
    if (const pix_status s = ViewPage(page_, view); s < 0) return s;
    // A page still being filled is refused, so a partial raster is not sent on.
    if (!view.ended) return PIX_ERR_SEQUENCE;
    const TagStore& t = self.Tags();
    // GetLong leaves its output alone when it fails, so the fallback survives an undefined tag.
    const auto get = [&](uint16_t tag, intptr_t fallback) {
      intptr_t v = fallback;
      t.GetLong(tag, 0, v);
      return v;
    };
    const intptr_t orientation = get(TAG_ORIENTATION, 1);
    const intptr_t brightness = get(TAG_BRIGHTNESS, 128), contrast = get(TAG_CONTRAST, 128);
    const intptr_t compression = get(TAG_COMPRESSION, PIX_COMPRESSION_NONE);
    const intptr_t want_bits = get(TAG_BITSPERSAMPLE, 0), want_samples = get(TAG_SAMPLESPERPIXEL, 0);
    const intptr_t want_photometric = get(TAG_PHOTOMETRICINTERPRETATION, -1);

    Raster r;
    r.info = view.info;
    // Works on a copy, so the kit page keeps its pixels and can be sent again with other tags.
    r.bytes.assign(view.raster.begin(), view.raster.end());

    // Widening comes before the two flags below, so a bilevel page raised to 8 bits counts as grey
    // for the tone and polarity steps.
    if (r.info.bits_per_sample == 1 && want_bits == 8) r = BilevelToGrey(r);
    const bool grey = r.info.samples_per_pixel == 1 && r.info.bits_per_sample == 8;
    const bool colour = r.info.samples_per_pixel == 3 && r.info.bits_per_sample == 8;
    // Tested after the widening: 8 bits wanted of a 1-bit page passes, while 1 bit wanted of an
    // 8-bit page or 3 samples wanted of a grey one is refused. Zero asks for nothing.
    if ((want_samples != 0 && want_samples != r.info.samples_per_pixel) ||
        (want_bits != 0 && want_bits != r.info.bits_per_sample))
      return PIX_ERR_PARAM;  // the source does not reduce depth
    if (brightness != 128 || contrast != 128) {
      const auto curve = ToneCurve(static_cast<int>(brightness), static_cast<int>(contrast));
      // Grey stored with white as zero is inverted around the curve, or raising the brightness
      // would darken it. The flag is taken once, so both inversions run or neither does.
      const bool inverted = grey && r.info.photometric == PIX_PHOTOMETRIC_WHITE_IS_ZERO;
      if (inverted) InvertSamples(r);
      ApplyCurve(r, curve);
      if (inverted) InvertSamples(r);
    }
    // The turn must come before the row flip further down; after a quarter turn the rows are
    // different ones, so swapping the steps gives another picture.
    r = RotateQuarters(r, QuartersOf(orientation));
    if (grey && (want_photometric == PIX_PHOTOMETRIC_WHITE_IS_ZERO ||
                 want_photometric == PIX_PHOTOMETRIC_BLACK_IS_ZERO) &&
        want_photometric != r.info.photometric)
      InvertSamples(r);
    // Both the page and the request must be RGB or BGR; a three-sample page of another kind is not
    // swapped.
    if (colour && (want_photometric == PIX_PHOTOMETRIC_RGB || want_photometric == PIX_PHOTOMETRIC_BGR) &&
        want_photometric != r.info.photometric &&
        (r.info.photometric == PIX_PHOTOMETRIC_RGB || r.info.photometric == PIX_PHOTOMETRIC_BGR)) {
      SwapRedBlue(r);
      r.info.photometric = static_cast<int32_t>(want_photometric);
    }
    if (r.info.bits_per_sample == 1 && want_photometric >= 0 && want_photometric <= 1 &&
        want_photometric != r.info.photometric)
      InvertSamples(r);
    const bool bottom_up = orientation >= 5 && orientation <= 8;
    if (bottom_up) FlipRows(r);
    // The tag describes the rows as they now lie, not the request: orientation 3 is already turned
    // and leaves as 1, while 5 is turned by 180 degrees, flipped and leaves as 7.
    r.info.orientation = bottom_up ? 7 : 1;

    // The writer needs its name and type before the page arrives, so this precedes the run calls,
    // and a refusal stops the page.
    if (const pix_status s = HandOnNames(self); s < 0) return s;
    if (const pix_status s = run.YieldPage(); s < 0) return s;
    // A 1-bit page skips this branch even when JPEG is asked for, and goes out as raw rows marked
    // uncompressed.
    if (compression == PIX_COMPRESSION_JPEG && r.info.bits_per_sample == 8) {
      std::vector<uint8_t> stream;
      // A page that still holds its JPEG stream is passed on as it is when no turn, flip or tone
      // change applies, which avoids a second lossy encoding. The quality tag has no effect then.
      const bool untouched = QuartersOf(orientation) == 0 && !bottom_up && brightness == 128 &&
                             contrast == 128 && !view.stream.empty();
      if (untouched) {
        stream.assign(view.stream.begin(), view.stream.end());
      } else {
        JpegInput in;
        // The encoder input only points into r.bytes, so r must stay unchanged until EncodeJpeg
        // returns.
        in.pixels = r.bytes.data();
        in.stride = static_cast<size_t>(LineBytes(r.info));
        in.width = static_cast<uint32_t>(r.info.width);
        in.height = static_cast<uint32_t>(r.info.length);
        in.components = r.info.samples_per_pixel;
        in.bgr = r.info.photometric == PIX_PHOTOMETRIC_BGR;
        in.quality = static_cast<int>(get(TAG_JPEGQUALITY, 75));
        const PixRational x = r.info.x_resolution;
        // Only the horizontal resolution is used, as a whole number: 300/1 gives 300, 601/2 also
        // gives 300, and values above 65535 are held there. A ratio that is not positive leaves
        // the density at its default.
        if (x.denominator > 0 && x.numerator > 0) in.density = static_cast<uint16_t>(std::min(65535, x.numerator / x.denominator));
        if (const pix_status s = EncodeJpeg(in, stream); s < 0) return s;
      }
      PixPageInfo out = r.info;
      out.compression = PIX_COMPRESSION_JPEG;
      // A compressed stream has no fixed row size, so the raster's value must not travel with it.
      out.bytes_per_line = 0;
      if (out.samples_per_pixel == 3) out.photometric = PIX_PHOTOMETRIC_RGB;
      if (out.samples_per_pixel == 1) out.photometric = PIX_PHOTOMETRIC_BLACK_IS_ZERO;
      return run.SendPage(out, stream);
    }
    r.info.compression = compression == PIX_COMPRESSION_RAW ? PIX_COMPRESSION_RAW : PIX_COMPRESSION_NONE;
    // Recomputed because widening to 8 bits or a quarter turn changes the row size.
    r.info.bytes_per_line = static_cast<int32_t>(LineBytes(r.info));
    return run.SendPage(r.info, r.bytes);
  }

 private:
  // The writer's output name and file type, when the host set them here.
  static pix_status HandOnNames(PixFilter& self) {
    // With no driver linked after the source there is nobody to tell, which is not an error.
    if (!self.next.entry) return PIX_OK;
    std::string name;
    intptr_t type = 0;
    self.Tags().GetText(TAG_OUTPUTNAME, name);
    self.Tags().GetLong(TAG_FILETYPE, 0, type);
    // An empty name or a type of 0 counts as not set and is not sent, so values set on the writer
    // itself are kept.
    if (!name.empty()) {
      const pix_status s = PixDrvSend(&self.next, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME,
                                      reinterpret_cast<intptr_t>(name.c_str()));
      if (s < 0) return s;
    }
    if (type != 0) {
      const pix_status s = PixDrvSend(&self.next, PIXMSG_TAGSETLONG, TAG_FILETYPE, type);
      if (s < 0) return s;
    }
    return PIX_OK;
  }

  // Borrowed from the caller and not freed here; RunZone checks that it is live each time.
  PIXM_PAGE page_ = nullptr;
};

}  // namespace

// The driver takes no parameter, so a name with one yields null instead of ignoring it.
std::unique_ptr<KitDriver> MakePageSource(std::string_view parameter) {
  if (!parameter.empty()) return nullptr;
  return std::make_unique<PageSource>();
}

}  // namespace vd::pixkit
