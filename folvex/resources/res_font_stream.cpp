/*
 * Runs one decode inside PdfDrawDecode and hands its output to parse before the buffer is
 * released, so parse must copy whatever it wants to keep.
 */
#include "folvex/resources/res_font_stream.h"

#include "folvex/cos/file/draw_decodes.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/status.h"

namespace folvex {

int PdfFontStreamRead(PdfDrawDecodes* record, int32_t number, const PdfStream& stream,
                      const std::function<int(int status, std::string_view decoded)>& parse) {
  return PdfDrawDecode(record, number, kPdfNoMemory, [&] {
    PdfDecoded decoded;
    const int status = PdfFilterDecode(&stream, &decoded);
    const uint64_t bytes = decoded.size();
    const int result = parse(status, std::string_view(reinterpret_cast<const char*>(decoded.data()), decoded.size()));
    PdfFilterRelease(&stream, &decoded);
    // Partial output from a damaged stream still counts as something decoded.
    return PdfDrawDecodeResult{result, bytes, status != kPdfOk && bytes == 0};
  });
}

}  // namespace folvex
