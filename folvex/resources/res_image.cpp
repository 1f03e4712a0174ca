// Image XObjects: size, depth, colour space, /Decode of any length, and the
// data as stored. Masks, soft masks, alternates and metadata travel with
// the record as the values they are.
#include <algorithm>

#include "folvex/resources/res_colorspace.h"
#include "folvex/resources/res_limits.h"
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_values.h"

namespace folvex {
namespace {

char Flag(std::string_view text) { return text == "true" ? 'y' : 'n'; }

int32_t IntentCode(std::string_view name) {
  if (name == "/AbsoluteColorimetric") return kPdfIntentAbsolute;
  if (name == "/RelativeColorimetric") return kPdfIntentRelative;
  if (name == "/Perceptual") return kPdfIntentPerceptual;
  if (name == "/Saturation") return kPdfIntentSaturation;
  return kPdfIntentNone;
}

}  // namespace

std::unique_ptr<PdfResourceRecord> PdfResReadImage(PdfFile* file, PdfResourceStore* store,
                                                   PdfPassThroughObject object) {
  auto record = std::make_unique<PdfResImageRecord>();
  record->objects.push_back(std::move(object));
  const PdfPassThroughObject& own = record->objects.front();
  PdfResReader reader(file, store, record.get());
  PdfImage& image = record->image;
  image.ref = own.ref;
  bool ok = true;
  PdfForEachDictEntry(own.text, [&](std::string_view key, const PdfDictValue& v) {
    std::string_view text;
    if (key == "/Width") ok = PdfResReadInt(v.text, &image.width) && ok;
    else if (key == "/Height") ok = PdfResReadInt(v.text, &image.height) && ok;
    else if (key == "/BitsPerComponent") ok = PdfResReadInt(v.text, &image.bitsPerComponent) && ok;
    else if (key == "/ImageMask") image.imageMask = Flag(v.text);
    else if (key == "/Interpolate") image.interpolate = Flag(v.text);
    else if (key == "/Intent") image.intent = IntentCode(v.text);
    else if (key == "/ColorSpace") image.colorSpace = PdfResColorSpaceValue(&reader, v.text);
    else if (key == "/Decode") {
      ok = reader.Resolve(v.text, &text) && PdfResReadReals(text, &image.decode) &&
           image.decode.size() <= limits::kMaxDecodeValues && image.decode.size() % 2 == 0 && ok;
    } else if (key == "/Mask") {
      // Only the colour-key form (an array) is kept; a mask image is not read.
      std::vector<float> key;
      if (reader.Resolve(v.text, &text) && text.starts_with("[") && PdfResReadReals(text, &key) &&
          key.size() <= limits::kMaxDecodeValues && key.size() % 2 == 0) {
        for (const float k : key) image.colorKey.push_back(static_cast<int32_t>(std::clamp(k, -1.0f, 65535.0f)));
      }
    } else if (key == "/OPI") {
      record->opi.emplace();
      if (!PdfResReadOpi(&reader, v.text, &*record->opi)) record->opi.reset();
    }
    return true;
  });
  // An image mask's samples are one bit each; its /BitsPerComponent may be left out.
  if (image.imageMask == 'y' && image.bitsPerComponent == 0) image.bitsPerComponent = 1;
  ok = ok && image.width > 0 && image.height > 0;
  if (ok) image.stream = reader.StreamOf(own);
  ok = ok && image.stream != nullptr;
  return reader.Done(std::move(record), ok);
}

}  // namespace folvex
