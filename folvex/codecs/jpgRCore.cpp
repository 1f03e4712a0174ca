// Opening a decoder: the stream is read from SOI up to the first scan header;
// frame, tables and scan bindings go into the handle. Also the queries and
// the marker browser.
#include <algorithm>
#include <cstring>
#include <new>

#include "folvex/codecs/codec_limits.h"
#include "folvex/codecs/jpgShare.h"

namespace folvex::jpg {

// Maps a position in the coded zigzag order to its index in row order: position 2 is index 8, the
// first coefficient of the second row.
const std::array<uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Accepts a handle only if it carries the signature and was built with the same record size. The
// public calls run this before touching any other field.
bool CheckHandle(const TarnJpegHandle* h) {
  return h && h->signature == kHandleSignature && h->recordSize == sizeof(TarnJpegHandle);
}

namespace {

// A marker segment's body, read with bounds.
struct Segment {
  const uint8_t* p;
  size_t n;
  size_t at = 0;
  size_t left() const { return n - at; }
  // U8 and U16 do not test the end themselves; the caller has to check left() or n first.
  uint8_t U8() { return p[at++]; }
  uint16_t U16() {
    const uint16_t v = static_cast<uint16_t>(p[at] << 8 | p[at + 1]);
    at += 2;
    return v;
  }
};

// Reads the 16-bit length of the segment at the source position and hands
// out its body; the source moves past it.
TarnResult TakeSegment(TarnJpegHandle& h, Segment* seg) {
  BitReader& s = h.src;
  if (s.size - s.pos < 2) return kTarnEndOfImage;
  // The stored length counts its own two bytes, so a value of 2 means an empty body and anything
  // lower is malformed.
  const size_t len = size_t{s.data[s.pos]} << 8 | s.data[s.pos + 1];
  if (len < 2) return kTarnBadSegment;
  if (s.size - s.pos < len) return kTarnEndOfImage;
  *seg = Segment{s.data + s.pos + 2, len - 2};
  // The source moves past the whole segment at once, so a reader that ignores part of the body
  // cannot lose its place.
  s.pos += len;
  return kTarnOk;
}

// One segment may carry several tables, hence the loop; a later definition of the same class and
// number replaces the earlier one.
TarnResult ReadDht(TarnJpegHandle& h, Segment seg) {
  while (seg.left() > 0) {
    // 17 is the class and number byte plus the 16 code counts.
    if (seg.left() < 17) return kTarnBadSegment;
    const uint8_t tcth = seg.U8();
    const int tc = tcth >> 4, th = tcth & 15;
    if (tc > 1 || th > 3) return kTarnBadSegment;
    uint8_t counts[17] = {};
    int total = 0;
    for (int i = 1; i <= 16; ++i) total += counts[i] = seg.U8();
    // Both limits matter: 256 is the size of values, and left() is what the segment really holds.
    if (total > 256 || seg.left() < static_cast<size_t>(total)) return kTarnBadSegment;
    uint8_t values[256] = {};
    std::memcpy(values, seg.p + seg.at, static_cast<size_t>(total));
    seg.at += static_cast<size_t>(total);
    HuffTable& t = tc == 0 ? h.dc[th] : h.ac[th];
    if (const TarnResult r = BuildHuffman(t, counts, values, tc == 1)) return r;
  }
  return kTarnOk;
}

TarnResult ReadDqt(TarnJpegHandle& h, Segment seg) {
  while (seg.left() > 0) {
    const uint8_t pqtq = seg.U8();
    const int pq = pqtq >> 4, tq = pqtq & 15;
    if (pq > 1 || tq > 3) return kTarnBadSegment;
    // A table takes 64 bytes, or 128 when its entries are 16 bits wide.
    if (seg.left() < 64u * (pq + 1)) return kTarnBadSegment;
    // Entries stay in the zigzag order of the stream; kZigzag is not applied here.
    for (int i = 0; i < 64; ++i) h.quant[tq][i] = pq ? seg.U16() : seg.U8();
    h.quantDefined[tq] = true;
  }
  return kTarnOk;
}

void ReadApp0(TarnJpegHandle& h, Segment seg) {
  // The length is tested first so the fixed offsets below stay inside the body. Comparing five
  // bytes includes the zero that ends the name.
  if (seg.n < 14 || std::memcmp(seg.p, "JFIF", 5) != 0) return;
  h.densityUnits = seg.p[7];
  h.densityX = seg.p[8] << 8 | seg.p[9];
  h.densityY = seg.p[10] << 8 | seg.p[11];
  h.flags |= kFlagJfif;
}

void ReadApp14(TarnJpegHandle& h, Segment seg) {
  if (seg.n < 12 || std::memcmp(seg.p, "Adobe", 5) != 0) return;
  // Setup uses this value to tell YCbCr from RGB when there is no JFIF segment.
  h.adobeTransform = seg.p[11];
  h.flags |= kFlagAdobe;
}

// Reads segments until one that ends the run (a frame header, DAC or SOS),
// which is handed back with the source standing after its marker.
TarnResult ReadMarkers(TarnJpegHandle& h, uint16_t* endMarker) {
  for (;;) {
    uint16_t m = 0;
    if (const TarnResult r = NextMarker(h, &m)) return r;
    // EOI is passed over like the others, so the search goes on until another marker or the end of
    // the data.
    if (m < 0xFFC0 || (m >= 0xFFD0 && m <= 0xFFD9)) continue;  // no length: TEM, RSTn, SOI, EOI
    if ((m >= 0xFFC0 && m <= 0xFFC3) || m == 0xFFC5 || m == 0xFFC6 || (m >= 0xFFC9 && m <= 0xFFCF) ||
        m == 0xFFCC || m == 0xFFDA) {
      *endMarker = m;
      return kTarnOk;
    }
    Segment seg{nullptr, 0};
    if (const TarnResult r = TakeSegment(h, &seg)) return r;
    TarnResult r = kTarnOk;
    switch (m) {
      case 0xFFC4: r = ReadDht(h, seg); break;
      case 0xFFDB: r = ReadDqt(h, seg); break;
      case 0xFFDD:
        // The body is exactly one 16-bit number, so any other size is malformed.
        if (seg.n != 2) return kTarnBadSegment;
        h.restartInterval = seg.U16();
        break;
      case 0xFFE0: ReadApp0(h, seg); break;
      case 0xFFEE: ReadApp14(h, seg); break;
      default: break;  // other APPn, COM, DNL, DHP, EXP, JPGn: skipped
    }
    if (r) return r;
  }
}

// Reads the frame header and derives all block and MCU geometry from it. Later steps rely on the
// limits enforced here: 1 to 4 components, sampling factors of 1 or 2, table numbers up to 3 and a
// bounded pixel count.
TarnResult ReadSof(TarnJpegHandle& h) {
  Segment seg{nullptr, 0};
  if (const TarnResult r = TakeSegment(h, &seg)) return r;
  if (seg.n < 6) return kTarnBadSegment;
  h.precision = seg.U8();
  h.height = seg.U16();
  h.width = seg.U16();
  h.components = seg.U8();
  if (h.components < 1 || h.components > 4) return kTarnUnsupported;
  if (seg.left() != 3u * h.components) return kTarnBadSegment;
  // A height of 0 promises a DNL segment after the first scan; the size of
  // every buffer depends on it, so such frames are refused.
  if (h.width == 0 || h.height == 0) return kTarnUnsupported;
  // The product is taken in 64 bits, because two 16-bit sizes can exceed a signed 32-bit integer.
  if (int64_t{h.width} * h.height > kJpegMaxPixels) return kTarnUnsupported;
  h.hmax = h.vmax = 1;
  for (int i = 0; i < h.components; ++i) {
    Component& c = h.comp[i];
    c.id = seg.U8();
    const uint8_t hv = seg.U8();
    c.tq = seg.U8();
    c.h = hv >> 4;
    c.v = hv & 15;
    if (c.h < 1 || c.h > 2 || c.v < 1 || c.v > 2) return kTarnUnsupported;
    if (c.tq > 3) return kTarnBadSegment;
    // Unique ids let ReadSos match each scan entry to exactly one component.
    for (int j = 0; j < i; ++j)
      if (h.comp[j].id == c.id) return kTarnBadSegment;
    // A scan of a single component has one block per MCU whatever its factors say, so they are
    // reset before the maxima are taken.
    if (h.components == 1) c.h = c.v = 1;
    h.hmax = std::max(h.hmax, c.h);
    h.vmax = std::max(h.vmax, c.v);
  }
  h.mcuWidth = 8 * h.hmax;
  h.mcuHeight = 8 * h.vmax;
  // Rounds up, so a partly covered MCU at the right edge is counted.
  h.mcusPerRow = (h.width + h.mcuWidth - 1) / h.mcuWidth;
  h.mcuRows = (h.height + h.mcuHeight - 1) / h.mcuHeight;
  h.mcuCount = int64_t{h.mcusPerRow} * h.mcuRows;
  h.mcusLeft = h.mcuCount;
  for (int i = 0; i < h.components; ++i) {
    Component& c = h.comp[i];
    c.blocksPerRow = h.mcusPerRow * c.h;
    c.blockRows = h.mcuRows * c.v;
    // The component's own width, rounded up. The used counts cover real samples only, while
    // blocksPerRow includes MCU padding: at width 17 with h and hmax both 2, blocksPerRow is 4 but
    // usedBlocksPerRow is 3.
    const int cw = (h.width * c.h + h.hmax - 1) / h.hmax;
    const int ch = (h.height * c.v + h.vmax - 1) / h.vmax;
    c.usedBlocksPerRow = (cw + 7) / 8;
    c.usedBlockRows = (ch + 7) / 8;
  }
  return kTarnOk;
}

// Needs the components from ReadSof. The scan is built in a local copy and stored only once every
// check has passed, but the table numbers go straight into the components.
TarnResult ReadSos(TarnJpegHandle& h) {
  Segment seg{nullptr, 0};
  if (const TarnResult r = TakeSegment(h, &seg)) return r;
  if (seg.n < 1) return kTarnBadSegment;
  Scan s;
  s.count = seg.U8();
  // After the count come two bytes per component and three closing bytes.
  if (s.count < 1 || s.count > 4 || seg.left() != 2u * s.count + 3) return kTarnBadSegment;
  for (int j = 0; j < s.count; ++j) {
    const int id = seg.U8();
    const uint8_t tables = seg.U8();
    int index = -1;
    for (int i = 0; i < h.components; ++i)
      if (h.comp[i].id == id) index = i;
    if (index < 0) return kTarnBadSegment;
    for (int k = 0; k < j; ++k)
      if (s.comp[k] == index) return kTarnBadSegment;
    if ((tables >> 4) > 3 || (tables & 15) > 3) return kTarnBadSegment;
    s.comp[j] = index;
    h.comp[index].dcTable = tables >> 4;
    h.comp[index].acTable = tables & 15;
  }
  s.ss = seg.U8();
  s.se = seg.U8();
  const uint8_t a = seg.U8();
  s.ah = a >> 4;
  s.al = a & 15;
  if (h.frameMarker == 0xFFC2) {
    // Spectral selection and successive approximation must describe a real
    // band of the zigzag order, and shifts must leave 16-bit room.
    if (s.ss > s.se || s.se > 63 || (s.ss == 0 && s.se != 0) || (s.ss > 0 && s.count != 1) ||
        s.ah > 13 || s.al > 13)
      return kTarnBadSegment;
    for (int j = 0; j < s.count; ++j) {
      const Component& c = h.comp[s.comp[j]];
      // A first DC scan needs its DC table and AC scans need their AC table; a DC refinement scan
      // reads plain bits and needs neither.
      if (s.ss == 0 ? (s.ah == 0 && !h.dc[c.dcTable].defined) : !h.ac[c.acTable].defined)
        return kTarnNotJpeg;
    }
  } else if (h.frameMarker != 0xFFC3) {
    // Sequential scans code DC and AC together, so both tables must already be defined. Marker
    // 0xFFC3 is left out of these checks.
    for (int j = 0; j < s.count; ++j) {
      const Component& c = h.comp[s.comp[j]];
      if (!h.dc[c.dcTable].defined || !h.ac[c.acTable].defined) return kTarnNotJpeg;
    }
  }
  h.scan = s;
  return kTarnOk;
}

}  // namespace

// Skips to the next marker from any position, including the middle of entropy-coded data. A
// stuffed zero after 0xFF is data, and repeated 0xFF bytes are fill: 12 FF 00 FF FF C4 yields
// 0xFFC4. The source is left just after the marker code.
TarnResult NextMarker(TarnJpegHandle& h, uint16_t* marker) {
  BitReader& s = h.src;
  s.Reset();
  for (;;) {
    while (s.pos < s.size && s.data[s.pos] != 0xFF) ++s.pos;
    while (s.pos < s.size && s.data[s.pos] == 0xFF) ++s.pos;
    if (s.pos >= s.size) {
      s.endState = 1;
      return kTarnEndOfImage;
    }
    const uint8_t b = s.data[s.pos++];
    if (b != 0) {
      *marker = static_cast<uint16_t>(0xFF00 | b);
      return kTarnOk;
    }
  }
}

// Also serves the later scans of a progressive frame: tables found on the way replace the old ones
// before the scan header is read. The count is raised even if the call then fails.
TarnResult StartScan(TarnJpegHandle& h) {
  if (++h.scansRead > kJpegMaxScans) return kTarnBadSegment;
  uint16_t m = 0;
  if (const TarnResult r = ReadMarkers(h, &m)) return r;
  // Past the frame header only a scan may end the run, so a second frame header or DAC is an
  // error.
  if (m != 0xFFDA) return kTarnBadSegment;
  if (const TarnResult r = ReadSos(h)) return r;
  // DC prediction, the end-of-band run and the restart count all begin anew with each scan.
  h.restartCount = 0;
  h.eobRun = 0;
  for (auto& c : h.comp) c.predictor = 0;
  h.src.Reset();
  return kTarnOk;
}

// Moves the source to an absolute offset; the end of the data itself is allowed. With reset, the
// row and MCU counts also return to the start of the image. Tables, scan settings and scansRead
// are left as they are.
TarnResult Rewind(TarnJpegHandle& h, size_t offset, bool reset) {
  if (offset > h.src.size) return kTarnSeekFailed;
  h.src.pos = offset;
  h.src.Reset();
  h.src.endState = 0;
  h.segmentLength = h.segmentConsumed = 0;
  if (reset) {
    for (auto& c : h.comp) c.predictor = 0;
    h.rowsDelivered = 0;
    h.lastMarker = 0;
    h.restartCount = 0;
    h.eobRun = 0;
    h.mcusLeft = h.mcuCount;
  }
  return kTarnOk;
}

// The order is fixed: frame header first, since the scan header refers to its components, then the
// first scan. On return the source stands at the first entropy-coded byte.
TarnResult Setup(TarnJpegHandle& h) {
  uint16_t m = 0;
  if (const TarnResult r = ReadMarkers(h, &m)) return r;
  if (m < 0xFFC0 || m > 0xFFC3) return kTarnUnsupported;
  h.frameMarker = m;
  if (const TarnResult r = ReadSof(h)) return r;
  if (const TarnResult r = StartScan(h)) return r;
  h.firstScanData = h.src.pos;
  if (h.frameMarker != 0xFFC3) {
    // Checked only now because tables may still arrive between the frame and scan headers. A
    // missing table or a zero DC step is refused.
    for (int i = 0; i < h.components; ++i)
      if (!h.quantDefined[h.comp[i].tq] || h.quant[h.comp[i].tq][0] == 0) return kTarnNotJpeg;
    if (h.frameMarker == 0xFFC2)
      if (const TarnResult r = AllocateStore(h)) return r;
  }
  h.flags &= ~kFlagBrowsed;
  // A JFIF segment decides for YCbCr even if an Adobe one is present; next comes the Adobe
  // transform byte; with neither, only the component ids R, G, B mean RGB.
  if (h.components == 3) {
    bool ycc;
    if (h.flags & kFlagJfif)
      ycc = true;
    else if (h.flags & kFlagAdobe)
      ycc = h.adobeTransform != 0;
    else
      ycc = !(h.comp[0].id == 'R' && h.comp[1].id == 'G' && h.comp[2].id == 'B');
    if (ycc) h.flags |= kFlagYcc;
  }
  return kTarnOk;
}

}  // namespace folvex::jpg

namespace folvex {

using namespace jpg;

// The handle keeps the caller's pointer and copies nothing, so the data must outlive it. Once the
// pointers are checked, *out is null on every failure.
TarnResult TarnJpegOpen(const uint8_t* data, int64_t length, uint32_t flags, TarnJpegHandle** out) {
  if (!data || !out) return kTarnInvalid;
  *out = nullptr;
  if (length <= 0) return kTarnBadValue;
  // Owns the handle until release, so each early return below frees it.
  std::unique_ptr<TarnJpegHandle> h(new (std::nothrow) TarnJpegHandle);
  if (!h) return kTarnNoMemory;
  h->src.data = data;
  h->src.size = static_cast<size_t>(length);
  if (length < 2 || data[0] != 0xFF || data[1] != 0xD8) return kTarnNotJpeg;
  if (!(flags & (2 | 4))) {
    bool found = false;
    // Searches backwards from the end, so bytes after the EOI marker do no harm. Either of the two
    // flag bits skips this test.
    for (int64_t i = length - 2; i >= 1 && !found; --i) found = data[i] == 0xFF && data[i + 1] == 0xD9;
    if (!found) return kTarnNotJpeg;
  }
  h->src.pos = 2;
  try {
    if (const TarnResult r = Setup(*h)) return r;
  } catch (const std::bad_alloc&) {
    return kTarnNoMemory;
  }
  *out = h.release();
  return kTarnOk;
}

TarnResult TarnJpegClose(TarnJpegHandle* h) {
  if (!CheckHandle(h)) return kTarnInvalid;
  // Cleared before the memory is released, so the record no longer carries a valid signature.
  h->signature = 0;
  delete h;
  return kTarnOk;
}

// Gives one bit per frame type, counted down from the top: 0xFFC0 gives 0x8000 and 0xFFC2 gives
// 0x2000.
TarnResult TarnJpegGetFrameType(TarnJpegHandle* h, uint32_t* kind) {
  if (!CheckHandle(h) || !kind) return kTarnInvalid;
  *kind = 0x8000u >> (h->frameMarker - 0xFFC0);
  return kTarnOk;
}

TarnResult TarnJpegGetImageSize(TarnJpegHandle* h, int32_t* width, int32_t* height) {
  if (!CheckHandle(h) || !width || !height) return kTarnInvalid;
  *width = h->width;
  *height = h->height;
  return kTarnOk;
}

TarnResult TarnJpegGetComponents(TarnJpegHandle* h, int32_t* count) {
  if (!CheckHandle(h) || !count) return kTarnInvalid;
  *count = h->components;
  return kTarnOk;
}

TarnResult TarnJpegGetPrecision(TarnJpegHandle* h, int32_t* bits) {
  if (!CheckHandle(h) || !bits) return kTarnInvalid;
  *bits = h->precision;
  return kTarnOk;
}

TarnResult TarnJpegGetMarkerInfo(TarnJpegHandle* h, int mode, uint32_t* marker, int32_t* length) {
  if (!CheckHandle(h) || !marker || !length) return kTarnInvalid;
  // Browsing moves the same source position that decoding uses; the flag records this, even if the
  // call then fails.
  h->flags |= kFlagBrowsed;
  BitReader& s = h->src;
  if (mode == 1) {
    // Mode 1 steps over whatever part of the current body TarnJpegReadMarkerData has not consumed;
    // mode 0 starts again just after SOI.
    const size_t skip = h->segmentLength - h->segmentConsumed;
    s.pos = std::min(s.size, s.pos + skip);
  } else if (mode == 0) {
    s.pos = 2;
  } else {
    return kTarnBadValue;
  }
  h->segmentLength = h->segmentConsumed = 0;
  uint16_t m = 0;
  if (const TarnResult r = NextMarker(*h, &m)) return r;
  if (m < 0xFFC0) {
    *marker = 0;
    *length = 0;
    return kTarnMinusOne;
  }
  *marker = m;
  *length = 0;
  // RSTn, SOI and EOI have no length field, so the two bytes after them must not be read as one.
  if (m >= 0xFFD0 && m <= 0xFFD9) return kTarnOk;
  if (s.size - s.pos < 2) return kTarnEndOfImage;
  const size_t len = size_t{s.data[s.pos]} << 8 | s.data[s.pos + 1];
  s.pos += 2;
  // A length below 2 is reported as an empty segment.
  h->segmentLength = len >= 2 ? std::min(len - 2, s.size - s.pos) : 0;
  *length = static_cast<int32_t>(len >= 2 ? len - 2 : 0);
  return kTarnOk;
}

TarnResult TarnJpegReadMarkerData(TarnJpegHandle* h, uint8_t* buffer, int32_t length, int32_t* read) {
  if (!CheckHandle(h) || !buffer) return kTarnInvalid;
  h->flags |= kFlagBrowsed;
  const size_t left = h->segmentLength - h->segmentConsumed;
  // A zero or negative length and a fully read segment both end in kTarnBadValue. A 14-byte body
  // read through a 10-byte buffer gives 10, then 4, then that result.
  const size_t n = length > 0 ? std::min(left, static_cast<size_t>(length)) : 0;
  if (n == 0) return kTarnBadValue;
  std::memcpy(buffer, h->src.data + h->src.pos, n);
  h->src.pos += n;
  h->segmentConsumed += n;
  if (read) *read = static_cast<int32_t>(n);
  return kTarnOk;
}

TarnResult TarnJpegSetColorConverter(TarnJpegHandle* h) {
  if (!CheckHandle(h)) return kTarnInvalid;
  // WriteMcuRow looks at this flag on every call, so it should be set before the first rows are
  // written.
  h->flags |= kFlagRawOutput;
  return kTarnOk;
}

TarnResult TarnJpegGetScaledSize(TarnJpegHandle* h, int32_t* width, int32_t* height, int scale) {
  if (!CheckHandle(h) || !width || !height) return kTarnInvalid;
  if (scale < 0 || scale > 3) return kTarnBadValue;
  if (h->frameMarker != 0xFFC0 && h->frameMarker != 0xFFC1) return kTarnUnsupported;
  // Scale 3 is full size and each step down halves it, to one eighth at 0. Sizes round down but
  // never below 1: a width of 100 at scale 1 gives 25.
  const int s = 3 - scale;
  *width = std::max(1, h->width >> s);
  *height = std::max(1, h->height >> s);
  return kTarnOk;
}

}  // namespace folvex
