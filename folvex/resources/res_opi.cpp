// OPI dictionaries: the versions an image or form gives for its
// high-resolution replacement.
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_values.h"

namespace folvex {

bool PdfResReadOpi(PdfResReader* reader, std::string_view value, PdfOpi* out) {
  if (reader == nullptr || out == nullptr) return false;
  *out = PdfOpi{};
  std::string_view dict;
  if (!reader->Resolve(value, &dict)) return false;
  bool any = false;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    if (key != "/1.3" && key != "/2.0") return true;
    std::string_view version;
    PdfDictValue file;
    if (!reader->Resolve(v.text, &version)) return true;
    // The /F value stays the value it was (kept whole); only its text is noted.
    const std::string spec = PdfResFindKey(version, "/F", &file) ? std::string(file.text) : std::string();
    if (key == "/1.3") {
      out->version13 = true;
      out->fileSpec13 = spec;
    } else {
      out->version20 = true;
      out->fileSpec20 = spec;
    }
    any = true;
    return true;
  });
  return any;
}

}  // namespace folvex
