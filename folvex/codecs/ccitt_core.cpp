/*
 * Turns the bits of fax-coded rows into lists of changing positions and paints those lists as
 * pixels. The code strings are expanded once into direct lookup tables, which ReadRun and ReadMode
 * index with the next bits of the caller's reader. The line decoders append to a Line through Push
 * and close it with Finish; the result serves RenderLine and can be the reference for the next
 * two-dimensional row. Even entries of a Line start black and odd ones white, so a decoder must
 * keep its colour in step with the number of changes it has recorded.
 */
#include "folvex/codecs/ccitt_core.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace folvex::ccitt {
namespace {

struct Code {
  int16_t run;
  const char* bits;
};

// ITU-T T.4 Tables 2 and 3: terminating and make-up codes of each colour.
constexpr Code kWhite[] = {
    {0, "00110101"},    {1, "000111"},      {2, "0111"},        {3, "1000"},        {4, "1011"},
    {5, "1100"},        {6, "1110"},        {7, "1111"},        {8, "10011"},       {9, "10100"},
    {10, "00111"},      {11, "01000"},      {12, "001000"},     {13, "000011"},     {14, "110100"},
    {15, "110101"},     {16, "101010"},     {17, "101011"},     {18, "0100111"},    {19, "0001100"},
    {20, "0001000"},    {21, "0010111"},    {22, "0000011"},    {23, "0000100"},    {24, "0101000"},
    {25, "0101011"},    {26, "0010011"},    {27, "0100100"},    {28, "0011000"},    {29, "00000010"},
    {30, "00000011"},   {31, "00011010"},   {32, "00011011"},   {33, "00010010"},   {34, "00010011"},
    {35, "00010100"},   {36, "00010101"},   {37, "00010110"},   {38, "00010111"},   {39, "00101000"},
    {40, "00101001"},   {41, "00101010"},   {42, "00101011"},   {43, "00101100"},   {44, "00101101"},
    {45, "00000100"},   {46, "00000101"},   {47, "00001010"},   {48, "00001011"},   {49, "01010010"},
    {50, "01010011"},   {51, "01010100"},   {52, "01010101"},   {53, "00100100"},   {54, "00100101"},
    {55, "01011000"},   {56, "01011001"},   {57, "01011010"},   {58, "01011011"},   {59, "01001010"},
    {60, "01001011"},   {61, "00110010"},   {62, "00110011"},   {63, "00110100"},   {64, "11011"},
    {128, "10010"},     {192, "010111"},    {256, "0110111"},   {320, "00110110"},  {384, "00110111"},
    {448, "01100100"},  {512, "01100101"},  {576, "01101000"},  {640, "01100111"},  {704, "011001100"},
    {768, "011001101"}, {832, "011010010"}, {896, "011010011"}, {960, "011010100"}, {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"},
    {1344, "011011010"}, {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"},
    {1600, "010011010"}, {1664, "011000"},   {1728, "010011011"},
};

constexpr Code kBlack[] = {
    {0, "0000110111"},    {1, "010"},           {2, "11"},            {3, "10"},
    {4, "011"},           {5, "0011"},          {6, "0010"},          {7, "00011"},
    {8, "000101"},        {9, "000100"},        {10, "0000100"},      {11, "0000101"},
    {12, "0000111"},      {13, "00000100"},     {14, "00000111"},     {15, "000011000"},
    {16, "0000010111"},   {17, "0000011000"},   {18, "0000001000"},   {19, "00001100111"},
    {20, "00001101000"},  {21, "00001101100"},  {22, "00000110111"},  {23, "00000101000"},
    {24, "00000010111"},  {25, "00000011000"},  {26, "000011001010"}, {27, "000011001011"},
    {28, "000011001100"}, {29, "000011001101"}, {30, "000001101000"}, {31, "000001101001"},
    {32, "000001101010"}, {33, "000001101011"}, {34, "000011010010"}, {35, "000011010011"},
    {36, "000011010100"}, {37, "000011010101"}, {38, "000011010110"}, {39, "000011010111"},
    {40, "000001101100"}, {41, "000001101101"}, {42, "000011011010"}, {43, "000011011011"},
    {44, "000001010100"}, {45, "000001010101"}, {46, "000001010110"}, {47, "000001010111"},
    {48, "000001100100"}, {49, "000001100101"}, {50, "000001010010"}, {51, "000001010011"},
    {52, "000000100100"}, {53, "000000110111"}, {54, "000000111000"}, {55, "000000100111"},
    {56, "000000101000"}, {57, "000001011000"}, {58, "000001011001"}, {59, "000000101011"},
    {60, "000000101100"}, {61, "000001011010"}, {62, "000001100110"}, {63, "000001100111"},
    {64, "0000001111"},   {128, "000011001000"}, {192, "000011001001"}, {256, "000001011011"},
    {320, "000000110011"}, {384, "000000110100"}, {448, "000000110101"}, {512, "0000001101100"},
    {576, "0000001101101"}, {640, "0000001001010"}, {704, "0000001001011"}, {768, "0000001001100"},
    {832, "0000001001101"}, {896, "0000001110010"}, {960, "0000001110011"}, {1024, "0000001110100"},
    {1088, "0000001110101"}, {1152, "0000001110110"}, {1216, "0000001110111"}, {1280, "0000001010010"},
    {1344, "0000001010011"}, {1408, "0000001010100"}, {1472, "0000001010101"}, {1536, "0000001011010"},
    {1600, "0000001011011"}, {1664, "0000001100100"}, {1728, "0000001100101"},
};

// Extended make-up codes, shared by both colours (T.4 Table 4).
constexpr Code kExtended[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

// The longest codes, such as black 512 "0000001101100", have 13 bits, so one Peek is enough to
// recognise a run code. A longer code would make the shift in Add negative.
constexpr int kIndexBits = 13;

// A default entry, with length 0, marks a bit pattern that no code begins; ReadRun turns it into
// kRunNoCode.
struct Entry {
  int16_t run = 0;
  uint8_t length = 0;  // 0: no code
  bool makeUp = false;
  bool eol = false;
};

using Table = std::array<Entry, 1 << kIndexBits>;

// Stores e in every slot whose leading bits are the code, whatever bits follow. Black "11" (run 2)
// has length 2, so the shift is 11 and code 3 fills slots 6144 to 8191. No code is a prefix of
// another, so these ranges do not overlap.
void Add(Table& t, const char* bits, Entry e) {
  const int len = static_cast<int>(std::strlen(bits));
  int code = 0;
  for (int i = 0; i < len; ++i) code = code << 1 | (bits[i] - '0');
  e.length = static_cast<uint8_t>(len);
  const int shift = kIndexBits - len;
  for (int j = 0; j < (1 << shift); ++j) t[static_cast<size_t>(code << shift | j)] = e;
}

struct Tables {
  Table colour[2];
  Tables() {
    const std::span<const Code> own[2] = {kWhite, kBlack};
    for (int c = 0; c < 2; ++c) {
      // Runs of 64 and more are make-up codes, which need a terminating code after them: white 200
      // is sent as 192 and then 8. The length is given as 0 because Add fills it in.
      for (const Code& code : own[c]) Add(colour[c], code.bits, {code.run, 0, code.run >= 64, false});
      for (const Code& code : kExtended) Add(colour[c], code.bits, {code.run, 0, true, false});
      Add(colour[c], "000000000001", {0, 0, false, true});
    }
  }
};

// The tables are built on the first call, once even with several threads, and only read
// afterwards.
const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

// The order matters: DecodeLine2D uses V0 to VL3 as indexes into its offset table.
enum class Mode { V0, VR1, VR2, VR3, VL1, VL2, VL3, H, P, Ext, Eol, None };

// Mode codes by their first 7 bits (T.4 Table 4, T.6 Table 1): the mode and
// its code length; EOL and the extensions start with six or more zeros.
struct ModeEntry {
  Mode mode;
  uint8_t length;
};

std::array<ModeEntry, 128> BuildModes() {
  std::array<ModeEntry, 128> t{};
  t.fill({Mode::None, 0});
  // Fills every 7-bit slot that starts with the code: P, 0001 with length 4, takes slots 8 to 15.
  auto add = [&](uint32_t code, int len, Mode m) {
    for (uint32_t j = 0; j < (1u << (7 - len)); ++j) t[code << (7 - len) | j] = {m, static_cast<uint8_t>(len)};
  };
  add(0b1, 1, Mode::V0);
  add(0b011, 3, Mode::VR1);
  add(0b010, 3, Mode::VL1);
  add(0b001, 3, Mode::H);
  add(0b0001, 4, Mode::P);
  add(0b000011, 6, Mode::VR2);
  add(0b000010, 6, Mode::VL2);
  add(0b0000011, 7, Mode::VR3);
  add(0b0000010, 7, Mode::VL3);
  add(0b0000001, 7, Mode::Ext);  // three more bits follow
  return t;
}

// Looks up one mode code and consumes it; when the result is None, the reader has not moved.
Mode ReadMode(BitReader& r) {
  static const std::array<ModeEntry, 128> kModes = BuildModes();
  if (!r.Has(1)) return Mode::None;
  const ModeEntry e = kModes[r.Peek(7)];
  if (e.mode == Mode::None) {
    // Seven zeros: only an EOL is a code here.
    if (r.Has(12) && r.Peek(12) == 1) {
      r.Skip(12);
      return Mode::Eol;
    }
    return Mode::None;
  }
  if (e.mode == Mode::Ext) {
    if (!r.Has(10)) return Mode::None;
    r.Skip(10);
    return Mode::Ext;
  }
  // Peek pads with zeros past the end, so a match may rest on bits that do not exist. A final "01"
  // is looked up as VL1 (010), but only two of its three bits are there.
  if (!r.Has(e.length)) return Mode::None;
  r.Skip(e.length);
  return e.mode;
}

// Appends a change of colour; false when the line holds too many.
bool Push(Line& out, int32_t pos, int32_t width) {
  // Runs of length zero add entries without moving along the line, so checks on the position alone
  // would not bound the list. This stops it at width + 2 entries before the sentinels.
  if (out.changes.size() > static_cast<size_t>(width) + 1) return false;
  out.changes.push_back(pos);
  return true;
}

// DecodeLine2D may have to step over the first sentinel to get the right colour for b1, and then
// reads one entry more for b2. That takes three copies.
void Finish(Line& out, int32_t width) {
  for (int i = 0; i < 3; ++i) out.changes.push_back(width);
}

// Uncompressed mode (T.4 4.2.5.3) to the end of the line.
LineResult Uncompressed(BitReader& r, int32_t width, int32_t pos, int colour, Line& out) {
  // Extends the line by n pixels of colour c and records a change only where the colour differs
  // from the current one. A count of zero changes nothing.
  auto put = [&](int32_t n, int c) {
    if (n <= 0) return true;
    if (c != colour) {
      if (!Push(out, pos, width)) return false;
      colour = c;
    }
    pos += n;
    return pos <= width;
  };
  for (;;) {
    int zeros = 0;
    // Stops at 11 zeros, one more than the longest code accepted here has.
    while (zeros <= 10 && r.Has(1) && r.Peek(1) == 0) {
      r.Skip(1);
      ++zeros;
    }
    if (zeros > 10 || !r.Has(1)) return LineResult::BadCode;
    r.Skip(1);
    // Up to four zeros and the closing 1 are pixels themselves: 0001 is three white and one black.
    if (zeros <= 4) {
      if (!put(zeros, 0) || !put(1, 1)) return LineResult::PastWidth;
    } else if (zeros == 5) {
      // Here the 1 only closes the code: 000001 is five white pixels and no black one.
      if (!put(5, 0)) return LineResult::PastWidth;
    } else {
      // Six to ten zeros leave the mode, and those beyond six are white pixels: 00000001 adds one.
      if (!put(zeros - 6, 0)) return LineResult::PastWidth;
      if (!r.Has(1)) return LineResult::BadCode;
      r.Skip(1);  // the colour of the next run, which ends the line here
      if (pos != width) return LineResult::BadCode;
      Finish(out, width);
      return LineResult::Ok;
    }
  }
}

}  // namespace

int ReadRun(BitReader& r, int colour, int32_t limit) {
  const Table& t = GetTables().colour[colour];
  int32_t total = 0;
  for (;;) {
    if (!r.Has(1)) return kRunNoCode;
    const Entry e = t[r.Peek(kIndexBits)];
    if (e.length == 0 || !r.Has(e.length)) return kRunNoCode;
    r.Skip(e.length);
    if (e.eol) return kRunEol;
    total += e.run;
    // Returning a make-up sum as soon as it passes the limit keeps the total bounded; the callers
    // then find the position past the width. With limit 100, make-up 128 returns 128 at once,
    // while a sum equal to the limit still waits for its terminating code.
    if (!e.makeUp || total > limit) return total;
  }
}

bool SkipEol(BitReader& r) {
  BitReader t = r;
  while (t.Has(12) && t.Peek(12) == 0) t.Skip(1);
  // The window has moved over the fill one bit at a time: of 20 zeros before a 1, nine are dropped
  // and the last 11 form the EOL with the 1.
  if (t.Has(12) && t.Peek(12) == 1) {
    t.Skip(12);
    r = t;
    return true;
  }
  return false;
}

bool SkipAlignedEol(BitReader& r) {
  // Fill zeros that make the EOL end on a byte boundary.
  BitReader t = r;
  int zeros = 0;
  while (t.Has(1) && t.Peek(1) == 0) {
    t.Skip(1);
    ++zeros;
  }
  // At least 11 zeros and a 1 make an EOL, but it counts only if it ends a byte. From bit 5, seven
  // fill zeros, 11 zeros and the 1 end at bit 24.
  if (zeros >= 11 && t.Has(1)) {
    t.Skip(1);
    if (t.AtByte()) {
      r = t;
      return true;
    }
  }
  // Unlike SkipEol, this path moves the reader to the byte boundary even when it returns false.
  r.AlignByte();
  return SkipEol(r);
}

// Adds up runs of alternating colour, starting with white, until they reach the width. With width
// 8, white 1 and black 7 give the changes 1, 8, 8, 8. A row that starts black has a white run of 0
// first, which records a change at 0.
LineResult DecodeLine1D(BitReader& r, int32_t width, Line& out) {
  out.changes.clear();
  int32_t pos = 0;
  int colour = 0;
  while (pos < width) {
    const int run = ReadRun(r, colour, width - pos);
    if (run == kRunNoCode) return LineResult::BadCode;
    // An EOL inside the row is passed over, with position and colour kept.
    if (run == kRunEol) continue;
    pos += run;
    if (pos > width) return LineResult::PastWidth;
    if (pos < width && !Push(out, pos, width)) return LineResult::BadCode;
    colour ^= 1;
  }
  Finish(out, width);
  return LineResult::Ok;
}

LineResult DecodeLine2D(BitReader& r, int32_t width, const Line& ref, Line& out, bool allowEol) {
  out.changes.clear();
  const std::vector<int32_t>& rc = ref.changes;
  // Starting left of the first pixel lets a reference change at position 0 count as b1; start
  // below turns this into 0 for measuring runs.
  int32_t a0 = -1;
  int colour = 0;
  // Kept between modes so that the search does not restart each time. It must also be able to go
  // back: VL3 from b1 = 10 puts a0 at 7, and a reference change at 8 lies to its right again.
  size_t bi = 0;
  while (a0 < width) {
    // b1: the first change on the reference line right of a0 to the colour
    // opposite a0's (even entries turn black, odd ones white); b2 the next.
    while (bi > 0 && rc[bi - 1] > a0) --bi;
    while (rc[bi] <= a0 || static_cast<int>(bi & 1) != colour) ++bi;
    const int32_t b1 = rc[bi], b2 = rc[bi + 1];
    const int32_t start = a0 < 0 ? 0 : a0;
    const Mode mode = ReadMode(r);
    switch (mode) {
      case Mode::P:
        // The run goes on below b2, so the colour stays and no change is recorded.
        a0 = b2;
        break;
      case Mode::H: {
        const int r1 = ReadRun(r, colour, width - start);
        if (r1 < 0) return LineResult::BadCode;
        // If the first run already overshoots, so does a2, and the width test below reports it.
        const int r2 = ReadRun(r, colour ^ 1, width - start - r1);
        if (r2 < 0) return LineResult::BadCode;
        const int32_t a1 = start + r1, a2 = a1 + r2;
        if (a2 > width) return LineResult::PastWidth;
        if (a1 < width && !Push(out, a1, width)) return LineResult::BadCode;
        if (a2 < width && !Push(out, a2, width)) return LineResult::BadCode;
        a0 = a2;
        break;
      }
      case Mode::V0: case Mode::VR1: case Mode::VR2: case Mode::VR3:
      case Mode::VL1: case Mode::VL2: case Mode::VL3: {
        static constexpr int kOffset[] = {0, 1, 2, 3, -1, -2, -3};
        // With b1 = 20, VR2 gives 22 and VL3 gives 17.
        const int32_t a1 = b1 + kOffset[static_cast<int>(mode)];
        // A position left of a0 would move backwards along the line.
        if (a1 < start) return LineResult::BadCode;
        if (a1 > width) return LineResult::PastWidth;
        if (a1 < width && !Push(out, a1, width)) return LineResult::BadCode;
        a0 = a1;
        colour ^= 1;
        break;
      }
      case Mode::Ext:
        // Uncompressed adds the sentinels itself, so its result bypasses the Finish below.
        return Uncompressed(r, width, start, colour, out);
      case Mode::Eol:
        if (!allowEol) return LineResult::BadCode;
        // a0 and colour are unchanged, so the next mode code continues the same row.
        break;
      case Mode::None:
        return LineResult::BadCode;
    }
  }
  Finish(out, width);
  return LineResult::Ok;
}

namespace {

// Sets the pixels from `from` up to but not including `to`, the leftmost pixel being the top bit.
// For 3 to 13, head is 0x1F and tail 0xF8; for 3 to 6 both fall in one byte and combine to 0x1C.
// Empty ranges come from zero-length runs.
void FillBlack(uint8_t* row, int32_t from, int32_t to) {
  if (from >= to) return;
  const int32_t firstByte = from >> 3, lastByte = (to - 1) >> 3;
  const uint8_t head = static_cast<uint8_t>(0xFF >> (from & 7));
  const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - ((to - 1) & 7)));
  if (firstByte == lastByte) {
    row[firstByte] |= head & tail;
    return;
  }
  row[firstByte] |= head;
  if (lastByte > firstByte + 1) std::memset(row + firstByte + 1, 0xFF, static_cast<size_t>(lastByte - firstByte - 1));
  row[lastByte] |= tail;
}

}  // namespace

// Takes the changes in pairs, black start and black end; a last run that reaches the edge ends at
// a sentinel. Bits are only set, never cleared.
void RenderLine(const Line& line, int32_t width, uint8_t* row) {
  const auto& c = line.changes;
  for (size_t i = 0; i + 1 < c.size() && c[i] < width; i += 2) FillBlack(row, c[i], std::min(c[i + 1], width));
}

}  // namespace folvex::ccitt
