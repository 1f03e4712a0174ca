// Decoding a stream whose data is text (content, an embedded CMap, a font
// program, a page's text) through the two filters such streams use, Flate
// and ASCII85, under the process-wide decode lock.
#pragma once

#include <cstdint>
#include <string>

#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/render/render_limits.h"

namespace folvex {

// A filter of the chain this decoding does not apply (neither Flate nor
// ASCII85, nor unknown or LZW).
inline constexpr int kPdfTextFilterUnsupported = -2014;

// Decodes stream into out (the decoded bytes; out->c_str() is terminated).
// 0; 5 for a null stream; -2011 an unknown filter in the chain; -2010 LZW;
// -2014 another filter (out empty); -2012 damaged data, with what was
// decoded before the damage in out; -108 when the text would pass cap, with
// its first cap bytes in out.
int PdfFilterDecodeText(const PdfStream* stream, std::string* out, uint64_t cap = limits::kDecodeTextCap);

}  // namespace folvex
