/*
 * Cuts Shift-JIS text into runs by looking up each two-byte code in a range table picked by kind.
 * PdfTextSplitSjisRun walks the bytes, IsLead and IsTrail decide what forms a pair, and ClassOf
 * gives its class. Nothing is kept between calls: the position to go on from travels in the
 * caller's run.
 */
#include "folvex/resources/res_text_sjis_run.h"

#include <span>

namespace folvex {
namespace {

// Both ends belong to the range. Class 0 is not listed, as it is what ClassIn gives for a code in
// no range.
struct ClassRange {
  uint16_t first, last;
  int8_t cls;
};

// The ranges of a table do not overlap, so their order does not affect the result.
constexpr ClassRange k83pv[] = {{0x8640, 0x86ED, -1}, {0xEB40, 0xED96, -1}, {0x85DE, 0x85FC, -2}};
constexpr ClassRange k90pv[] = {{0xEB40, 0xED96, -1}, {0x8591, 0x8591, -2}, {0x85AB, 0x85AD, -2},
                                {0x85BF, 0x85C1, -2}, {0x865D, 0x865D, -2}, {0x869E, 0x869E, -2},
                                {0x86CE, 0x86CE, -2}, {0x86D3, 0x86D6, -2}, {0x8791, 0x8792, -2},
                                {0x879D, 0x879D, -2}, {0x87FB, 0x87FC, -2}};
constexpr ClassRange kAddRksj[] = {{0xEC67, 0xEC67, -2}, {0xECA7, 0xECA7, -2}, {0xECDB, 0xECDB, -2},
                                   {0xED8F, 0xED9E, -2}, {0xEF50, 0xEF7B, -2}};

int32_t ClassIn(std::span<const ClassRange> ranges, uint32_t code) {
  for (const ClassRange& r : ranges) {
    if (code >= r.first && code <= r.last) return r.cls;
  }
  return 0;
}

int32_t ClassOf(uint32_t code, int32_t kind) {
  switch (kind) {
    case kPdfSjisRun83pv: return ClassIn(k83pv, code);
    case kPdfSjisRun90pv: return ClassIn(k90pv, code);
    case kPdfSjisRunAddRksj: return ClassIn(kAddRksj, code);
    default: return 0;
  }
}

bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

}  // namespace

int32_t PdfTextSplitSjisRun(const char* text, int32_t length, int32_t kind, PdfTextRun* run) {
  if (run == nullptr) return 0;
  if (text == nullptr || length <= 0 || text[0] == '\0') {
    *run = PdfTextRun{text, length > 0 ? length : 0, -2};
    return 0;
  }
  int32_t counted = 0, at = 0, cls = 0;
  bool first = true;
  // The walk stops at the length given as well as at a NUL, and remaining
  // counts the bytes after next, so that no call reads past the text.
  while (at < length && text[at] != '\0') {
    const auto b = static_cast<uint8_t>(text[at]);
    if ((b >= 0x01 && b <= 0x7F) || (kind != kPdfSjisRunUniJis && b >= 0xA1 && b <= 0xDF)) {
      ++counted, ++at;
      // A one-byte character never ends a run but resets its class. In 90pv, 0xEB41, "a", 0x82A0
      // is one run of class 0, and a following 0xEB42 starts the next.
      cls = 0;
      first = false;
      continue;
    }
    const bool pair = IsLead(b) && at + 1 < length && IsTrail(static_cast<uint8_t>(text[at + 1]));
    if (!pair) {
      ++at;  // no character: passed over
      continue;
    }
    const int32_t c = ClassOf(static_cast<uint32_t>(b) << 8 | static_cast<uint8_t>(text[at + 1]), kind);
    // Leaves before at moves, so this pair opens the next run. The first character is never
    // refused, so a call that meets a character always advances.
    if (!first && c != cls) break;
    counted += 2, at += 2;
    cls = c;
    first = false;
  }
  *run = PdfTextRun{text + at, length - at, cls};
  return counted;
}

}  // namespace folvex
