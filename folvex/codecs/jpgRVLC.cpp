// Huffman entropy decoding (T.81 Annex C, F.2.2): table building, block
// decoding of sequential scans, and restart handling.
#include <climits>

#include "folvex/codecs/jpgShare.h"

namespace folvex::jpg {

TarnResult BuildHuffman(HuffTable& t, const uint8_t* counts, const uint8_t* values, bool isAc) {
  HuffTable n;
  int k = 0;
  int32_t code = 0;
  std::array<uint16_t, 256> codes{};
  std::array<uint8_t, 256> lengths{};
  for (int len = 1; len <= 16; ++len) {
    n.counts[len] = counts[len];
    n.valueOffset[len] = k - code;
    for (int i = 0; i < counts[len]; ++i) {
      codes[k] = static_cast<uint16_t>(code);
      lengths[k] = static_cast<uint8_t>(len);
      ++k;
      ++code;
    }
    n.maxCode[len] = counts[len] ? code - 1 : -1;
    // More codes than the length can hold (or an all-ones code) is a table
    // no encoder can have written; it would also break the lookups below.
    if (code >= (int32_t{1} << len)) return kTarnBadSegment;
    code <<= 1;
  }
  n.maxCode[17] = INT32_MAX;
  for (int i = 0; i < k; ++i) n.values[i] = values[i];
  for (int i = 0; i < k; ++i) {
    const int len = lengths[i];
    if (len > kLookBits) continue;
    const int shift = kLookBits - len;
    const int first = codes[i] << shift;
    for (int j = 0; j < (1 << shift); ++j) {
      const int index = first | j;
      n.look[index] = static_cast<uint16_t>(len << 8 | values[i]);
      if (!isAc) continue;
      const int run = values[i] >> 4, size = values[i] & 15;
      if (size == 0 || len + size > kLookBits) continue;
      const uint32_t magnitude = (static_cast<uint32_t>(index) >> (kLookBits - len - size)) & ((1u << size) - 1);
      n.fastAc[index] = {static_cast<int16_t>(Extend(magnitude, size)), static_cast<uint8_t>(run),
                         static_cast<uint8_t>(len + size)};
    }
  }
  n.defined = true;
  t = n;
  return kTarnOk;
}

namespace {

// One block's Huffman data. With kDcOnly (the 1/8 size, where a block is its
// DC term) the AC coefficients are only stepped over: their codes and bits
// are read, nothing is dequantised or stored.
template <bool kDcOnly>
TarnResult DecodeBlockData(TarnJpegHandle& h, Component& c, int16_t* block, int limit, int* lastIndex) {
  const uint16_t* q = h.quant[c.tq].data();
  if (h.skipInterval) {
    block[0] = static_cast<int16_t>(c.predictor * q[0]);
    *lastIndex = 0;
    return kTarnOk;
  }
  // The reader works on a local copy, which the compiler keeps in registers,
  // and is stored back whichever way the block ends.
  BitReader r = h.src;
  const int s = DecodeSymbol(r, h.dc[c.dcTable]);
  if (s < 0 || s > 15) {
    h.src = r;
    return kTarnBadDcCode;
  }
  if (s) c.predictor = static_cast<int16_t>(c.predictor + Extend(r.Get(s), s));
  block[0] = static_cast<int16_t>(c.predictor * q[0]);
  int last = 0;
  TarnResult result = kTarnOk;
  const HuffTable& t = h.ac[c.acTable];
  for (int k = 1; k < 64;) {
    if (r.bits < 32) r.Fill();
    const HuffTable::Fast f = t.fastAc[r.Peek(kLookBits)];
    if (f.length) {
      r.Skip(f.length);
      k += f.run;
      if (k > 63) break;
      if constexpr (!kDcOnly) block[kZigzag[k]] = static_cast<int16_t>(f.value * q[k]);
      last = k++;
      continue;
    }
    const int sym = DecodeSymbol(r, t);
    if (sym < 0) {
      // At reduced size the coefficients dropped here do not matter.
      if (limit >= 64) result = r.endState ? kTarnEndOfImage : kTarnBadAcCode;
      break;
    }
    const int run = sym >> 4, size = sym & 15;
    if (size == 0) {
      if (run != 15) break;
      k += 16;
      continue;
    }
    k += run;
    const uint32_t bits = r.Get(size);
    if (k > 63) break;
    if constexpr (!kDcOnly) block[kZigzag[k]] = static_cast<int16_t>(Extend(bits, size) * q[k]);
    last = k++;
  }
  h.src = r;
  *lastIndex = last;
  return result;
}

}  // namespace

TarnResult DecodeBlock(TarnJpegHandle& h, Component& c, int16_t* block, int limit, int* lastIndex) {
  return DecodeBlockData<false>(h, c, block, limit, lastIndex);
}

TarnResult DecodeBlockDc(TarnJpegHandle& h, Component& c, int16_t* dc) {
  int last = 0;
  return DecodeBlockData<true>(h, c, dc, 1, &last);
}

namespace {

void ResetInterval(TarnJpegHandle& h) {
  h.restartCount = 0;
  h.eobRun = 0;
  for (auto& c : h.comp) c.predictor = 0;
}

}  // namespace

// At a restart point the source should stand at RSTn with the expected n.
// A stream that lost a marker, or carries data where one should be, is
// resynchronised the way T.81 decoders do: data before the next marker is
// skipped; a marker one or two ahead means intervals are missing, which are
// then filled with the level of a zero block (grey) until that marker; a
// marker behind is dropped. The source never moves past the data, so this
// always ends.
void ProcessRestart(TarnJpegHandle& h) {
  BitReader& s = h.src;
  s.Reset();
  for (;;) {
    size_t p = s.pos;
    while (p + 1 < s.size && !(s.data[p] == 0xFF && s.data[p + 1] != 0x00 && s.data[p + 1] != 0xFF)) ++p;
    if (p + 1 >= s.size) {
      s.pos = s.size;
      s.endState = 1;
      h.skipInterval = false;
      return;
    }
    const uint8_t b = s.data[p + 1];
    if (b >= 0xD0 && b <= 0xD7) {
      const int ahead = (b - 0xD0 - h.nextRestart) & 7;
      if (ahead == 0) {
        s.pos = p + 2;
        h.skipInterval = false;
      } else if (ahead <= 2) {
        s.pos = p;
        h.skipInterval = true;
      } else {
        s.pos = p + 2;  // a stale marker: look further
        continue;
      }
      h.nextRestart = (h.nextRestart + 1) & 7;
      ResetInterval(h);
      return;
    }
    s.pos = p;
    if (b == 0xD9) h.lastMarker = kMarkerEoi;
    h.skipInterval = false;
    return;
  }
}

void CountMcu(TarnJpegHandle& h) {
  if (--h.mcusLeft <= 0) {
    h.lastMarker = kMarkerEoi;
    return;
  }
  if (h.restartInterval && ++h.restartCount == h.restartInterval) ProcessRestart(h);
}

}  // namespace folvex::jpg
