/*
 * Writes a page's ordinary lines as an 8-byte header, then for each line a 16-byte record followed
 * by its 48-byte character records. Lines are taken whole, in page order, until one doesn't fit.
 * The header's count and byte total are filled in at the end, before Commit moves `used` on.
 */
#include <algorithm>
#include <cstring>

#include "recognition/qnum/qnum_status.h"
#include "recognition/qnum/result_layout.h"
#include "recognition/qnum/result_bytes.h"

namespace qnum {

int WriteLayout1(const Page& page, QnumResult& result) {
  ResultCursor out(result);
  if (!out.Fits(8)) return kBufferFull;
  std::uint8_t* header = out.Take(8);
  Put16(header, 0);
  Put16(header + 2, 0);
  Put32(header + 4, 0);
  std::size_t room = out.Room();
  int lines = 0;
  std::size_t bytes = 0;
  int status = kOk;
  for (const Line& line : page.lines) {
    if (line.kind != 0) continue;
    // Ten characters need 48 * 10 + 16 = 496 bytes.
    const std::size_t need = 48 * line.chars.size() + 16;
    if (room < need) {
      status = kBufferFull;
      break;
    }
    std::uint8_t* rec = out.Take(16);
    Put16(rec + 4, static_cast<std::uint16_t>(line.chars.size()));
    Put16s(rec + 6, line.position);
    Put16s(rec + 8, line.thickness);
    Put16s(rec + 10, line.m1);
    Put16s(rec + 12, line.m2);
    Put16s(rec + 14, line.size);
    for (const Character& c : line.chars) {
      std::uint8_t* cr = out.Take(48);
      PutBox(cr, c.box);
      PutCandidates(cr + 16, c.cand);
    }
    room -= need;
    bytes += need;
    ++lines;
  }
  Put16(header, static_cast<std::uint16_t>(lines));
  Put32(header + 4, static_cast<std::uint32_t>(bytes));
  out.Commit();
  // This wins over kBufferFull when even the first line didn't fit; the zeroed header has been
  // committed by then.
  if (bytes == 0) return kNothingFound;
  return status;
}

}  // namespace qnum
