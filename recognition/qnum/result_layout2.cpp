/*
 * Turns recognised lines into laid-out text in two passes. AnalyseTextLayout works out the spaces
 * before characters and the blank lines after lines, and stores them in the page. WriteLayout2
 * needs those values: it has PlanLines set font sizes, indents and spacing, counts the lines that
 * fit, and writes the header, all line records and then all character records. Axes lets the same
 * arithmetic serve horizontal and vertical text.
 */
#include <algorithm>
#include <climits>
#include <cstring>

#include "recognition/qnum/qnum_status.h"
#include "recognition/qnum/result_bytes.h"
#include "recognition/qnum/result_layout.h"

namespace qnum {
namespace {

// Measures along and across the writing direction, and line edges that
// grow from line to line (top to bottom, or right to left).
struct Axes {
  const Page& page;
  bool V() const { return page.vertical; }
  int Along(const Box& b) const { return V() ? b.y : b.x; }
  int AlongLen(const Box& b) const { return V() ? b.height : b.width; }
  int AlongEnd(const Box& b) const { return Along(b) + AlongLen(b); }
  int AcrossLen(const Box& b) const { return V() ? b.width : b.height; }
  // Vertical lines are measured from the area's right edge, so the value grows in reading order:
  // with an area at x 0, 1000 wide, position 900 gives 99.
  int Near(const Line& l) const { return V() ? (page.area.x + page.area.width - 1) - l.position : l.position; }
  // Twice the centre, which keeps an odd thickness exact in integers; the pitch halves the
  // difference of two of these.
  int Centre2(const Line& l) const { return 2 * Near(l) + l.thickness; }
};

// Empty lines are left out, which is what lets the callers use front() and back() freely. The
// pointers go into page.lines, so that vector must not grow while they are in use.
std::vector<Line*> OrdinaryLines(Page& page) {
  std::vector<Line*> out;
  for (Line& l : page.lines)
    if (l.kind == 0 && !l.chars.empty()) out.push_back(&l);
  return out;
}

// The distance between the lines' centres less half of each line's size, never below 0. Lines at
// 100 and 150, both with thickness 20 and size 30, give 50 + (20 - 20 - 30 - 30) / 2 = 20.
int LineGap(const Axes& ax, const Line& a, const Line& b) {
  return std::max(0, ax.Near(b) - ax.Near(a) + (b.thickness - a.thickness - a.size - b.size) / 2);
}

// The division drops the fraction, so 239 against 200 counts as 119 and passes.
bool RatioWithin(long a, long b) {  // a * 100 / b in 81..119
  if (b == 0) return false;
  const long r = a * 100 / b;
  return r >= 81 && r <= 119;
}

// The mean of the longest run of neighbours whose ratio stays within 81 to
// 119 percent (the first of equal runs). With `zeroBreaks` a 0 ends a run.
int LongestRunMean(const std::vector<int>& values, bool ratioToNext, bool zeroBreaks) {
  // For {30, 31, 50, 52, 51} the step from 31 to 50 ends the first run; the second has three
  // values and gives 153 / 3 = 51. Each value is compared with its neighbour, not with the run's
  // mean, so a long run may drift.
  std::size_t bestStart = 0, bestLen = 0;
  for (std::size_t i = 0; i < values.size();) {
    if (zeroBreaks && values[i] == 0) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < values.size() && !(zeroBreaks && values[j] == 0) &&
           (ratioToNext ? RatioWithin(values[j - 1], values[j]) : RatioWithin(values[j], values[j - 1])))
      ++j;
    if (j - i > bestLen) {
      bestStart = i;
      bestLen = j - i;
    }
    i = j;
  }
  if (bestLen == 0) return 0;
  long sum = 0;
  for (std::size_t k = bestStart; k < bestStart + bestLen; ++k) sum += values[k];
  return static_cast<int>(sum / static_cast<long>(bestLen));
}

// Characters with these codes are passed over when a line's size is measured, unless no other
// character qualifies.
bool SizeExcluded(int c) {
  static constexpr int kCodes[] = {0x2127, 0x2128, 0x212A, 0x2143, 0x214A, 0x214B,
                                   0x214E, 0x214F, 0x2331, 0x2349, 0x2369, 0x236C};
  return std::find(std::begin(kCodes), std::end(kCodes), c) != std::end(kCodes);
}

struct Block {
  int x = 0, y = 0, width = 0, height = 0;
};

// Callers pass 1 to leave out the spaces before the first character, which the line's indent
// covers and which get no records.
int SpacesBetween(const Line& l, std::size_t from) {
  int s = 0;
  for (std::size_t k = from; k < l.chars.size(); ++k) s += l.chars[k].spacesBefore;
  return s;
}

// The height (width for vertical text) that gives a line its font size.
int SizeCharacterExtent(const Axes& ax, const Line& l, int& code) {
  // Takes the largest character across the line among those no longer than 1.2 * m1 along it: with
  // m1 at 20, a length of 24 counts and 25 doesn't.
  const Character* size = nullptr;
  for (const Character& c : l.chars)
    if (ax.AlongLen(c.box) * 10 <= 12 * l.m1 && !SizeExcluded(c.cand.BestCode()) &&
        (size == nullptr || ax.AcrossLen(c.box) > ax.AcrossLen(size->box)))
      size = &c;
  if (size != nullptr) {
    const int h = ax.AcrossLen(size->box);
    int count = 0, lower = 0;
    long lowerSum = 0;
    for (const Character& c : l.chars) {
      const int cc = c.cand.BestCode();
      if (!IsKanji(cc) && !IsUpper(cc)) continue;
      ++count;
      if (ax.AcrossLen(c.box) * 10 <= 8 * h) {
        ++lower;
        lowerSum += ax.AcrossLen(c.box);
      }
    }
    // Asks for at least eight kanji or upper-case characters with more than half of them clearly
    // smaller than the largest: of ten, (50 + 9) / 10 = 5, so six are needed. One oversized
    // character then doesn't set the size for the line.
    if (count > 7 && lower > (5 * count + 9) / 10) {
      // With h at 40 and the smaller ones averaging 25, the bound is the lesser of 32 and 27.5,
      // and the largest character under 27.5 is chosen.
      const double bound = std::min(0.8 * h, 1.1 * static_cast<double>(lowerSum) / lower);
      const Character* below = nullptr;
      for (const Character& c : l.chars)
        if (ax.AlongLen(c.box) * 10 <= 12 * l.m1 && !SizeExcluded(c.cand.BestCode()) &&
            ax.AcrossLen(c.box) < bound && (below == nullptr || ax.AcrossLen(c.box) > ax.AcrossLen(below->box)))
          below = &c;
      if (below != nullptr) size = below;
    }
  }
  // When every character was passed over, the largest of them all is used. The line has at least
  // one character, so `size` is set before it is read below.
  if (size == nullptr)
    for (const Character& c : l.chars)
      if (size == nullptr || ax.AcrossLen(c.box) > ax.AcrossLen(size->box)) size = &c;
  code = size->cand.BestCode();
  return ax.AcrossLen(size->box);
}

struct Plan {
  Block block;
  int meanPitch = 0;
};

// The order of steps matters: indents are measured from the text block after brackets have widened
// it, and spacing is grouped by the final font sizes. Results go into the lines themselves; the
// block and mean pitch are returned. `lines` must not be empty.
Plan PlanLines(Page& page, const std::vector<Line*>& lines) {
  const Axes ax{page};
  const int res = std::max(1, page.image.resolution);
  Plan plan;
  // Font sizes.
  for (Line* l : lines) {
    int code = 0;
    // An extent of 100 at resolution 400 gives 34. A code below 0x3021 then raises it to (34 * 11
    // + 5) / 10 = 37, while small sizes gain a flat 2, so 9 becomes 11.
    int fs = SizeCharacterExtent(ax, *l, code) * 136 / res;
    if (code < 0x3021) fs = fs > 9 ? (fs * 11 + 5) / 10 : fs + 2;
    l->fontSize = fs;
  }
  // Pitches and the text block.
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Held at 1 or more so that the pitch is always a usable divisor; the first line has no line
    // before it and gets 0.
    lines[i]->pitch = i == 0 ? 0 : std::max(1, (ax.Centre2(*lines[i]) - ax.Centre2(*lines[i - 1])) / 2);
    for (const Character& c : lines[i]->chars) {
      x0 = std::min(x0, c.box.x);
      y0 = std::min(y0, c.box.y);
      x1 = std::max(x1, c.box.Right());
      y1 = std::max(y1, c.box.Bottom());
    }
  }
  plan.block = Block{x0, y0, x1 - x0, y1 - y0};
  // Mean line pitch: the fullest of five bins.
  if (lines.size() > 1) {
    int maxPitch = 1;
    for (std::size_t i = 1; i < lines.size(); ++i) maxPitch = std::max(maxPitch, lines[i]->pitch);
    int count[5] = {}, sum[5] = {};
    for (std::size_t i = 1; i < lines.size(); ++i) {
      // With a largest pitch of 50, a pitch of 10 falls in bin 0, 20 in bin 1 and 50 in bin 4. The
      // -1 keeps exact multiples in the lower bin.
      const int bin = std::clamp((lines[i]->pitch * 5 - 1) / maxPitch, 0, 4);
      ++count[bin];
      sum[bin] += lines[i]->pitch;
    }
    // Among equally full bins the one with the larger pitches wins.
    int best = 0;
    for (int b = 1; b < 5; ++b)
      if (count[b] >= count[best]) best = b;
    plan.meanPitch = count[best] ? sum[best] / count[best] : 0;
  }
  // Close font sizes of neighbouring lines are made equal.
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t j = i + 1;
    long sum = lines[i]->fontSize;
    while (j < lines.size() && lines[j - 1]->blankAfter <= 1) {
      const int a = lines[j - 1]->fontSize, b = lines[j]->fontSize;
      // Sizes 20 and 17 still join, 20 and 16 don't. More than one blank line also ends a group.
      if (std::min(a, b) * 100 < std::max(a, b) * 85) break;
      sum += b;
      ++j;
    }
    if (j - i > 1) {
      // The group takes its mean plus a tenth, rounded up: 20 and 17 give 37 / 2 = 18, then (198 +
      // 9) / 10 = 20.
      const int size = static_cast<int>((sum / static_cast<long>(j - i) * 11 + 9) / 10);
      for (std::size_t k = i; k < j; ++k) lines[k]->fontSize = size;
    }
    i = j;
  }
  // A single short line takes its size from the line; brackets widen it.
  if (lines.size() == 1) {
    Line& l = *lines.front();
    if (l.chars.size() <= 2) l.fontSize = l.size * 136 / res;
    const int firstCode = l.chars.front().cand.BestCode();
    const int lastCode = l.chars.back().cand.BestCode();
    if (IsOpeningBracket(firstCode) || (page.vertical && firstCode == 0x306C)) {
      int& edge = page.vertical ? plan.block.y : plan.block.x;
      int& extent = page.vertical ? plan.block.height : plan.block.width;
      // The block's start moves back by half of m1, but not past 0: an edge at 5 with m1 at 20
      // moves by 5. The extent grows by the same amount, so the far edge stays put.
      const int move = std::min(edge, l.m1 / 2);
      edge -= move;
      extent += move;
    }
    if (IsClosingBracket(lastCode) ||
        (lastCode >= 0x2122 && lastCode <= 0x2125 && !(page.vertical && lastCode == 0x2124))) {
      int& extent = page.vertical ? plan.block.height : plan.block.width;
      extent += l.m2 - l.m1 / 3;
    }
  }
  // Indents, shared by neighbours that differ by at most half their pitch.
  const int blockStart = page.vertical ? plan.block.y : plan.block.x;
  for (Line* l : lines)
    l->indent = l->chars.front().spacesBefore > 0 ? ax.Along(l->chars.front().box) - blockStart : 0;
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t j = i + 1;
    while (j < lines.size() && 2 * std::abs(lines[j]->indent - lines[j - 1]->indent) <= lines[j]->m2) ++j;
    // The whole group takes its last line's indent: 40, 44 and 46 with m2 at 24 all become 46.
    for (std::size_t k = i; k < j; ++k) lines[k]->indent = lines[j - 1]->indent;
    i = j;
  }
  // Spacing.
  for (Line* l : lines) {
    l->spacing = l->m2 - l->m1;
    if (l->segmenterMarked) l->spacing = l->spacing * 7 / 10;
  }
  if (lines.size() == 1) {
    Line& l = *lines.front();
    const int half = (l.fontSize + 1) / 2;
    const int a = l.m2 - res * half / 72;
    const int b = std::max(0, res * (half - 12) / 720);
    // For font size 48, resolution 300 and m2 110, a is 110 - 100 = 10 and b is 300 * 12 / 720 =
    // 5, so the spacing is held to at most 10.
    l.spacing = std::min(l.spacing, std::max(a, b));
  }
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t j = i + 1;
    double mean = lines[i]->m2;
    int smallest = lines[i]->spacing;
    // Lines join while they share a font size and their m2 is within 15 percent of the running
    // mean: after 100, a line with 110 joins and the mean becomes 105. All of them then get the
    // group's smallest spacing.
    while (j < lines.size() && lines[j]->fontSize == lines[i]->fontSize && lines[j]->m2 * 100 >= mean * 85 &&
           lines[j]->m2 * 100 <= mean * 115) {
      mean = (mean * static_cast<double>(j - i) + lines[j]->m2) / static_cast<double>(j - i + 1);
      smallest = std::min(smallest, lines[j]->spacing);
      ++j;
    }
    for (std::size_t k = i; k < j; ++k) lines[k]->spacing = smallest;
    i = j;
  }
  return plan;
}

// Clearing first leaves the fields not set here at 0. Each code sits next to its score, unlike
// PutCandidates, and the eighth pair ends exactly at byte 56.
void PutCharacterRecord(std::uint8_t* p, const Box& box, int fontSize, const Candidates& cand) {
  std::memset(p, 0, 56);
  PutBox(p, box);
  Put16(p + 10, 100);
  Put16s(p + 12, fontSize);
  for (int k = 0; k < kCandidates; ++k) {
    Put16(p + 24 + 4 * k, cand.codes[k]);
    Put16(p + 26 + 4 * k, cand.scores[k]);
  }
}

}  // namespace

void AnalyseTextLayout(Page& page) {
  const Axes ax{page};
  std::vector<Line*> lines = OrdinaryLines(page);
  if (lines.empty()) return;
  int leftMargin = INT_MAX, rightMargin = INT_MIN;
  for (const Line* l : lines) {
    leftMargin = std::min(leftMargin, ax.Along(l->chars.front().box));
    rightMargin = std::max(rightMargin, ax.AlongEnd(l->chars.back().box));
  }
  std::vector<int> sizes;
  for (const Line* l : lines) sizes.push_back(l->size);
  const int thickness = LongestRunMean(sizes, true, false);
  std::vector<int> gaps;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) gaps.push_back(LineGap(ax, *lines[i], *lines[i + 1]));
  // Touching lines have a gap of 0 and would pull the mean down, so they break the run. The result
  // is 0 when there is no gap to measure.
  const int typicalGap = LongestRunMean(gaps, false, true);

  for (Line* l : lines) {
    const int m1 = std::max(1, l->m1), m2 = std::max(1, l->m2);
    Character& first = l->chars.front();
    first.spacesBefore = std::max(0, (ax.Along(first.box) - leftMargin) / m1);
    for (std::size_t k = 1; k < l->chars.size(); ++k) {
      const Character& prev = l->chars[k - 1];
      Character& c = l->chars[k];
      const bool tiny = prev.box.width * 4 < m1 && prev.box.height * 4 < m1;
      int spaces;
      // After a tiny mark or next to a bracket, the box is narrower than its cell, so the distance
      // is taken from start to start. With m2 at 24, a box 4 wide and the next one starting 30
      // further on, this gives 30 / 24 - 1 = 0, where the empty gap of 26 would give a false
      // space.
      if (tiny || IsClosingBracket(prev.cand.BestCode()) || IsOpeningBracket(c.cand.BestCode()))
        spaces = (ax.Along(c.box) - ax.Along(prev.box)) / m2 - 1;
      else
        spaces = (ax.Along(c.box) - ax.AlongEnd(prev.box)) / m2;
      c.spacesBefore = std::max(0, spaces);
    }
  }

  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line& l = *lines[i];
    if (i + 1 >= lines.size()) {
      l.blankAfter = 1;
      continue;
    }
    const Line& next = *lines[i + 1];
    int gap = LineGap(ax, l, next);
    // A gap that is 0 or unusually wide may come from a difference in line size, so that
    // difference is taken off before judging it.
    if (typicalGap > 0 && (gap == 0 || gap > 2 * typicalGap)) gap = std::max(0, gap - std::abs(l.size - next.size));
    int blank;
    if (gap > 0 && gap <= 2 * typicalGap)
      blank = 1;
    else
      blank = thickness + typicalGap > 0 ? gap / (thickness + typicalGap) + 1 : 0;
    // Reached when the sizes and gaps give nothing to divide by; the line end is then judged by
    // the next line's indent, the room left at the margin and the length of the line before.
    if (blank <= 0) {
      const bool nextIndented = next.chars.front().spacesBefore > 0;
      const bool shortLine = rightMargin - ax.Along(l.chars.back().box) > 2 * l.m1;
      const bool prevLonger = i > 0 && ax.AlongEnd(lines[i - 1]->chars.back().box) -
                                               ax.AlongEnd(l.chars.back().box) >= l.m2;
      blank = nextIndented || shortLine || prevLonger ? 1 : 0;
    }
    // A value of 1 is a plain line end and each further one adds a blank line: thickness 30,
    // typical gap 10 and gap 85 give 85 / 40 + 1 = 3, so two blank lines.
    l.blankAfter = blank;
  }
}

// The early returns leave `used` unchanged, as nothing counts until Commit. PlanLines does change
// the page's lines.
int WriteLayout2(Page& page, QnumResult& result) {
  ResultCursor out(result);
  if (!out.Fits(24)) return kBufferFull;
  std::vector<Line*> lines = OrdinaryLines(page);
  if (lines.empty()) return kNothingFound;
  const Plan plan = PlanLines(page, lines);

  // Which lines fit, in order: each needs its character and space records,
  // its line record and the copies for its blank lines.
  std::size_t room = out.Room() - 24;
  std::size_t lineRecords = 0, fitting = 0;
  int status = kOk;
  for (const Line* l : lines) {
    const std::size_t records = l->chars.size() + static_cast<std::size_t>(SpacesBetween(*l, 1));
    const std::size_t copies = l->blankAfter > 1 ? static_cast<std::size_t>(l->blankAfter - 1) : 0;
    // Ten characters, two spaces between them and blankAfter 3 need 12 * 56 + 16 + 2 * 16 = 720
    // bytes. This sum must match what is written below, because Take doesn't check the room.
    const std::size_t need = records * 56 + 16 + copies * 16;
    if (room < need) {
      status = kBufferFull;
      break;
    }
    room -= need;
    lineRecords += 1 + copies;
    ++fitting;
  }
  // When even the first line doesn't fit, this is returned in place of kBufferFull and no header
  // is written.
  if (fitting == 0) return kNothingFound;

  std::uint8_t* header = out.Take(24);
  std::memset(header, 0, 24);
  Put16(header, 4);
  Put16(header + 2, static_cast<std::uint16_t>(std::min<std::size_t>(lineRecords, 65535)));
  Put16s(header + 4, plan.meanPitch);
  Put16s(header + 6, plan.block.x);
  Put16s(header + 8, plan.block.y);
  Put16s(header + 10, plan.block.width);
  Put16s(header + 12, plan.block.height);
  Put16(header + 14, 8);
  header[18] = 1;
  header[19] = 4;
  // Line records for all fitting lines come first, then their characters in the same order, so a
  // reader finds a line's characters by adding up the counts before it.
  for (std::size_t i = 0; i < fitting; ++i) {
    const Line& l = *lines[i];
    std::uint8_t* rec = out.Take(16);
    std::memset(rec, 0, 16);
    Put16(rec, static_cast<std::uint16_t>(l.chars.size() + static_cast<std::size_t>(SpacesBetween(l, 1))));
    Put16s(rec + 2, l.indent);
    Put16s(rec + 4, l.spacing);
    rec[6] = 1;
    rec[7] = l.blankAfter >= 1 ? 1 : 0;
    for (int k = 1; k < l.blankAfter; ++k) {
      // A blank line repeats its line's record with a character count of 0.
      std::uint8_t* copy = out.Take(16);
      std::memcpy(copy, rec, 16);
      Put16(copy, 0);
    }
  }
  const Axes ax{page};
  for (std::size_t i = 0; i < fitting; ++i) {
    const Line& l = *lines[i];
    for (std::size_t k = 0; k < l.chars.size(); ++k) {
      const Character& c = l.chars[k];
      PutCharacterRecord(out.Take(56), c.box, l.fontSize, c.cand);
      if (k + 1 >= l.chars.size()) continue;
      const Character& next = l.chars[k + 1];
      const int spaces = next.spacesBefore;
      if (spaces <= 0) continue;
      const int gapStart = ax.AlongEnd(c.box);
      const int gap = std::max(0, ax.Along(next.box) - gapStart);
      const int m1 = std::max(1, l.m1);
      // Spaces are m1 long if the gap has room, else they share it: with m1 at 20 and two spaces,
      // a gap of 70 gives 20 each, starting 15 in, and a gap of 30 gives 15 each.
      const int each = gap >= spaces * m1 ? m1 : gap / spaces;
      const int start = gapStart + (gap - each * spaces) / 2;
      // Across the line, the space covers the extent of both its neighbours.
      const int lo = page.vertical ? std::min(c.box.x, next.box.x) : std::min(c.box.y, next.box.y);
      const int hi = page.vertical ? std::max(c.box.Right(), next.box.Right()) : std::max(c.box.Bottom(), next.box.Bottom());
      Candidates blank;
      blank.codes[0] = kIdeographicSpace;
      blank.scores[0] = kTopScore;
      for (int s = 0; s < spaces; ++s) {
        const int a = start + s * each;
        const Box box = page.vertical ? Box{lo, a, hi - lo, each} : Box{a, lo, each, hi - lo};
        PutCharacterRecord(out.Take(56), box, l.fontSize, blank);
      }
    }
  }
  out.Commit();
  return status;
}

}  // namespace qnum
