// Progressive frames (T.81 Annex G, Huffman): every scan is decoded into a
// coefficient store covering the whole image, then rows are made from the
// store MCU row by MCU row with the sequential output path.
#include <algorithm>
#include <new>

#include "folvex/codecs/codec_limits.h"
#include "folvex/codecs/jpgShare.h"

namespace folvex::jpg {

// Each block takes 128 bytes, 64 coefficients of two bytes, and the total is summed in 64 bits and
// checked before anything is allocated. The zero fill matters: scans store only non-zero values,
// and AcRefine tells new coefficients from known ones by testing for zero.
TarnResult AllocateStore(TarnJpegHandle& h) {
  int64_t bytes = 0;
  for (int i = 0; i < h.components; ++i)
    bytes += int64_t{h.comp[i].blocksPerRow} * h.comp[i].blockRows * 128;
  if (bytes > kJpegMaxCoefficientBytes) return kTarnUnsupported;
  try {
    for (int i = 0; i < h.components; ++i) {
      Component& c = h.comp[i];
      c.coefficients.assign(static_cast<size_t>(c.blocksPerRow) * c.blockRows * 64, 0);
    }
  } catch (const std::bad_alloc&) {
    return kTarnNoMemory;
  }
  return kTarnOk;
}

namespace {

// A code that fails to decode counts as the end of the image if the reader has run out of data,
// and as a bad code otherwise.
TarnResult AcCodeError(const TarnJpegHandle& h) { return h.src.endState ? kTarnEndOfImage : kTarnBadAcCode; }

// The predictor accumulates differences at the scan's reduced precision, and only the stored value
// is scaled up. With al = 1, a predictor of 5 is stored as 10.
TarnResult DcFirst(TarnJpegHandle& h, Component& c, int16_t* block) {
  BitReader& r = h.src;
  const int s = DecodeSymbol(r, h.dc[c.dcTable]);
  if (s < 0 || s > 15) return kTarnBadDcCode;
  if (s) c.predictor = static_cast<int16_t>(c.predictor + Extend(r.Get(s), s));
  block[0] = static_cast<int16_t>(c.predictor * (1 << h.scan.al));
  return kTarnOk;
}

// Reads one raw bit per block, with no Huffman code. OR-ing also suits negative values in two's
// complement: -4 with bit 0 added becomes -3.
TarnResult DcRefine(TarnJpegHandle& h, Component&, int16_t* block) {
  if (h.src.Get(1)) block[0] = static_cast<int16_t>(block[0] | (1 << h.scan.al));
  return kTarnOk;
}

TarnResult AcFirst(TarnJpegHandle& h, Component& c, int16_t* block) {
  if (h.eobRun > 0) {
    --h.eobRun;
    return kTarnOk;
  }
  BitReader& r = h.src;
  const HuffTable& t = h.ac[c.acTable];
  for (int k = h.scan.ss; k <= h.scan.se;) {
    const int sym = DecodeSymbol(r, t);
    if (sym < 0) return AcCodeError(h);
    const int run = sym >> 4, size = sym & 15;
    if (size) {
      k += run;
      const int32_t v = Extend(r.Get(size), size);
      // The value bits are read before this test. A run past the band's end finishes the block
      // without storing, which keeps k from indexing beyond se.
      if (k > h.scan.se) break;
      block[kZigzag[k]] = static_cast<int16_t>(v * (1 << h.scan.al));
      ++k;
    } else if (run == 15) {
      k += 16;
    } else {
      // The run counts blocks with nothing further in this band, including the current one, hence
      // the -1. Run 2 with extra bits 3 gives 4 + 3 = 7 blocks, so 6 later calls return at once.
      h.eobRun = (1 << run) + static_cast<int>(r.Get(run)) - 1;
      break;
    }
  }
  return kTarnOk;
}

// Correction bit of a coefficient already non-zero (T.81 G.1.2.3).
inline void Refine(BitReader& r, int16_t& coef, int p1) {
  // The magnitude grows away from zero, so with p1 = 1 a 4 becomes 5 and a -4 becomes -5. A
  // coefficient that already has the bit set is left alone, but its correction bit is still
  // consumed.
  if (r.Get(1) && (coef & p1) == 0) coef = static_cast<int16_t>(coef >= 0 ? coef + p1 : coef - p1);
}

// New coefficients and correction bits are interleaved: each code gives a run of still-zero
// positions, and every non-zero coefficient passed on the way takes one correction bit. Once an
// end-of-band run is active, the rest of the band holds correction bits only.
TarnResult AcRefine(TarnJpegHandle& h, Component& c, int16_t* block) {
  BitReader& r = h.src;
  const int p1 = 1 << h.scan.al;
  int k = h.scan.ss;
  const int se = h.scan.se;
  if (h.eobRun == 0) {
    const HuffTable& t = h.ac[c.acTable];
    for (; k <= se; ++k) {
      const int sym = DecodeSymbol(r, t);
      if (sym < 0) return AcCodeError(h);
      int run = sym >> 4;
      const int size = sym & 15;
      int value = 0;
      if (size) {
        if (size != 1) return kTarnMinusOne;
        value = r.Get(1) ? p1 : -p1;
      } else if (run != 15) {
        // Unlike AcFirst, the current block is not subtracted here, because the tail below still
        // has to refine its remaining coefficients and then does the decrement.
        h.eobRun = (1 << run) + static_cast<int>(r.Get(run));
        break;
      }
      // Only zero positions use up the run: run 2 skips two zeros and stops on the third. For run
      // 15 with size 0 it stops on the sixteenth zero, nothing is stored, and the outer ++k steps
      // past it.
      for (; k <= se; ++k) {
        int16_t& coef = block[kZigzag[k]];
        if (coef != 0)
          Refine(r, coef, p1);
        else if (--run < 0)
          break;
      }
      if (value && k <= se) block[kZigzag[k]] = static_cast<int16_t>(value);
    }
  }
  if (h.eobRun > 0) {
    for (; k <= se; ++k) {
      int16_t& coef = block[kZigzag[k]];
      if (coef != 0) Refine(r, coef, p1);
    }
    --h.eobRun;
  }
  return kTarnOk;
}

using BlockRoutine = TarnResult (*)(TarnJpegHandle&, Component&, int16_t*);

BlockRoutine RoutineFor(const Scan& s) {
  if (s.ss == 0) return s.ah == 0 ? DcFirst : DcRefine;
  return s.ah == 0 ? AcFirst : AcRefine;
}

// Rows are blocksPerRow apart, not usedBlocksPerRow, so single-component and interleaved scans
// reach the same block at the same address.
int16_t* BlockAt(Component& c, int bx, int by) {
  return c.coefficients.data() + (static_cast<size_t>(by) * c.blocksPerRow + static_cast<size_t>(bx)) * 64;
}

// Restart handling between MCUs of a scan (not after the last one).
void AfterMcu(TarnJpegHandle& h, bool last) {
  if (!last && h.restartInterval && ++h.restartCount == h.restartInterval) ProcessRestart(h);
}

// A single-component scan treats one block as an MCU and covers only the used blocks, while an
// interleaved scan walks whole MCUs. During a skipped interval blocks keep what earlier scans
// stored, but AfterMcu still counts them so that the next restart point falls in the right place.
TarnResult DecodeScan(TarnJpegHandle& h) {
  const BlockRoutine routine = RoutineFor(h.scan);
  h.nextRestart = 0;
  h.skipInterval = false;
  if (h.scan.count == 1) {
    Component& c = h.comp[h.scan.comp[0]];
    for (int by = 0; by < c.usedBlockRows; ++by)
      for (int bx = 0; bx < c.usedBlocksPerRow; ++bx) {
        if (!h.skipInterval)
          if (const TarnResult r = routine(h, c, BlockAt(c, bx, by))) return r;
        AfterMcu(h, by == c.usedBlockRows - 1 && bx == c.usedBlocksPerRow - 1);
      }
    return kTarnOk;
  }
  for (int my = 0; my < h.mcuRows; ++my)
    for (int mx = 0; mx < h.mcusPerRow; ++mx) {
      for (int j = 0; j < h.scan.count; ++j) {
        Component& c = h.comp[h.scan.comp[j]];
        for (int v = 0; v < c.v; ++v)
          for (int u = 0; u < c.h; ++u)
            if (!h.skipInterval)
              if (const TarnResult r = routine(h, c, BlockAt(c, mx * c.h + u, my * c.v + v))) return r;
      }
      AfterMcu(h, my == h.mcuRows - 1 && mx == h.mcusPerRow - 1);
    }
  return kTarnOk;
}

// Decodes scans until EOI (or one scan when asked); the next scan's headers
// are read after each.
TarnResult DecodeScans(TarnJpegHandle& h, bool oneOnly) {
  for (;;) {
    if (h.scansDone) return kTarnMinusOne;
    if (const TarnResult r = DecodeScan(h)) return r;
    const size_t before = h.src.pos;
    uint16_t m = 0;
    if (const TarnResult r = NextMarker(h, &m)) return r;
    if (m == kMarkerEoi) {
      h.scansDone = true;
      h.lastMarker = kMarkerEoi;
      return kTarnOk;
    }
    if (m < 0xFFC0) return kTarnMinusOne;
    // Hand the marker back to the segment reader.
    h.src.pos = std::max(before, h.src.pos - 2);
    if (const TarnResult r = StartScan(h)) return r;
    // The next scan's headers have been read by now, so a later call can go straight into
    // DecodeScan.
    if (oneOnly) return kTarnOk;
  }
}

// Dequantises into a local block, leaving the store unchanged for later refinement scans. The
// table is in zigzag order and the store is not, hence q[k] beside kZigzag[k]. The planes hold one
// MCU row, so the row must be written out before the next call.
void FinishMcuRow(TarnJpegHandle& h, int my) {
  for (int i = 0; i < h.components; ++i) {
    Component& c = h.comp[i];
    const uint16_t* q = h.quant[c.tq].data();
    for (int mx = 0; mx < h.mcusPerRow; ++mx)
      for (int v = 0; v < c.v; ++v)
        for (int u = 0; u < c.h; ++u) {
          const int16_t* stored = BlockAt(c, mx * c.h + u, my * c.v + v);
          alignas(16) int16_t block[64];
          for (int k = 0; k < 64; ++k)
            block[kZigzag[k]] = static_cast<int16_t>(stored[kZigzag[k]] * q[k]);
          uint8_t* out = h.planes[i].data() + h.planeStride[i] * static_cast<size_t>(v * 8) +
                         static_cast<size_t>((mx * c.h + u) * 8);
          Idct8x8(block, out, h.planeStride[i]);
        }
  }
}

}  // namespace
}  // namespace folvex::jpg

namespace folvex {

using namespace jpg;

// rowsDelivered drives the call: at 0 a pass starts and scans are decoded, in between rows come
// from the store alone, and at full height a new pass starts only if kFlagKeepProgressive is set.
// Bit 0 of flags asks for one scan per pass.
TarnResult TarnJpegDecodeProgressive(TarnJpegHandle* h, TarnJpegImage* image, int32_t rows, uint32_t flags) {
  if (!CheckHandle(h) || !image || !image->data) return kTarnInvalid;
  if (rows <= 0) return kTarnBadValue;
  if (h->frameMarker != 0xFFC2) return kTarnUnsupported;
  if (h->precision != 8) return kTarnUnsupported;
  int rowsLeft = 0;
  if (h->rowsDelivered == 0) {
    if (h->flags & kFlagBrowsed) {
      h->flags &= ~kFlagBrowsed;
      // Only the position matters: nothing of the first scan has been read.
      if (!h->scansDone && h->scansRead == 1)
        if (const TarnResult r = Rewind(*h, h->firstScanData, false)) return r;
    }
    // A full decode ends the passes: the image is then handed out once.
    if (flags & 1)
      h->flags |= kFlagKeepProgressive;
    else
      h->flags &= ~kFlagKeepProgressive;
    rowsLeft = h->height;
  } else if (h->rowsDelivered >= h->height) {
    if (!(h->flags & kFlagKeepProgressive)) return kTarnFailed;
    h->rowsDelivered = 0;
    if (!(flags & 1)) h->flags &= ~kFlagKeepProgressive;
    rowsLeft = h->height;
  } else {
    rowsLeft = h->height - h->rowsDelivered;
  }
  rows = std::min(rows, rowsLeft);
  // Also reached when a finished pass was reset just above. Later bands of a pass skip this, so
  // the whole image shows the same set of scans.
  if (h->rowsDelivered == 0) {
    if (h->decodeMode != 3) {
      if (const TarnResult r = PrepareOutput(*h, 8)) return r;
      h->decodeMode = 3;
    }
    // One more scan per pass when asked (-1 once none is left); otherwise
    // whatever scans remain.
    if ((flags & 1) || !h->scansDone) {
      try {
        if (const TarnResult r = DecodeScans(*h, flags & 1)) return r;
      } catch (const std::bad_alloc&) {
        return kTarnNoMemory;
      }
    }
  }
  if ((h->flags & kFlagRawOutput) && image->bitsPerPixel / 8 != h->components) return kTarnUnsupported;
  if (image->bitsPerPixel / 8 < h->components) return kTarnUnsupported;
  const int pixels = std::min({image->width, h->width, h->mcusPerRow * h->mcuWidth});
  // Relies on rowsDelivered being a multiple of mcuHeight while rows are left, which the rounding
  // at the end ensures.
  int my = h->rowsDelivered / h->mcuHeight;
  uint8_t* data = image->data;
  for (int remaining = rows; remaining > 0 && my < h->mcuRows; ++my) {
    const int band = std::min(h->mcuHeight, remaining);
    FinishMcuRow(*h, my);
    TarnJpegImage at = *image;
    at.data = data;
    at.rows = band;
    WriteMcuRow(*h, at, 8, band, pixels);
    remaining -= band;
    if (remaining > 0) data += static_cast<ptrdiff_t>(h->mcuHeight) * image->stride;
  }
  // With mcuHeight 16, a request for 20 rows counts as 32, so the next band starts at the third
  // MCU row. The cap at the image height is what marks the pass as finished.
  h->rowsDelivered = std::min(h->height, h->rowsDelivered + (rows + h->mcuHeight - 1) / h->mcuHeight * h->mcuHeight);
  return kTarnOk;
}

}  // namespace folvex
