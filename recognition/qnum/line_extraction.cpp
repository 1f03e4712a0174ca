/*
 * Collects lines from the segmenter into the page and settles which of them stand as lines of
 * their own. Both extraction functions start the segmenter on the work buffer, take usable lines
 * until its state ends the loop, cut each into characters and turn the final state into a status.
 * ExtractLines then runs the layout analysis and drops small lines; ExtractFrames skips both and
 * holds the lines to the counts asked for. The layout code measures through Near and Far, so it is
 * the same for horizontal and vertical text.
 */
#include "recognition/qnum/line_extraction.h"

#include <algorithm>

#include "recognition/qnum/qnum_limits.h"
#include "recognition/qnum/qnum_status.h"

namespace qnum {
namespace {

bool Vertical(const Page& p) { return p.vertical; }
int Along(const Page& p, const Box& b) { return Vertical(p) ? b.y : b.x; }
int AlongEnd(const Page& p, const Box& b) { return Vertical(p) ? b.Bottom() : b.Right(); }
int AcrossLen(const Page& p, const Box& b) { return Vertical(p) ? b.width : b.height; }

// Lines follow each other top to bottom, or right to left for vertical
// text: `Near` is the edge first met, `Far` the other, both measured so
// that they grow from line to line.
int Near(const Page& p, const Line& l) {
  // A vertical line's position is its right edge. In an area with x = 100 and width 200, a line at
  // position 299 is at 0 and one at 249 is at 50.
  return Vertical(p) ? (p.area.x + p.area.width - 1) - l.position : l.position;
}
int Far(const Page& p, const Line& l) { return Near(p, l) + l.thickness; }
// Twice the centre, which keeps odd thicknesses exact in integers; use it only against another
// doubled centre.
int Centre2(const Page& p, const Line& l) { return 2 * Near(p, l) + l.thickness; }

bool ThirdsBelow(int small, int big) { return 3 * small <= 2 * big; }

// Percent bounds on integers without rounding surprises.
bool Within(long value, long base, int loPercent, int hiPercent) {
  return value * 100 >= base * loPercent && value * 100 <= base * hiPercent;
}

// The next line the segmenter finds usable, passing over those it does
// not; nothing when the extraction ends, with `state` telling why.
std::optional<Line> NextUsableLine(Segmenter& seg, int& state) {
  // Counts requests in a row that brought no line. Any line resets it, so the limit stops a
  // segmenter that keeps asking to be asked again, not a long page.
  int asked = 0;
  for (;;) {
    std::optional<Line> line = seg.NextLine();
    if (!line) {
      state = seg.State();
      if (state == kStateAskAgain && ++asked < kMaxAskAgain) continue;
      return std::nullopt;
    }
    asked = 0;
    if (seg.Usable(*line)) return line;
    state = seg.State();
    // An unusable line is passed over only in these two states; any other state ends the
    // extraction and goes back to the caller through `state`.
    if (state != kStateFinished && state != kStateRefused) return std::nullopt;
  }
}

int FinishStatus(int state, int counted) {
  if (state == kStateWorkFull) return counted == 0 ? kNothingFound : kBufferFull;
  if (state != kStateFinished) return kOtherFailure;
  return counted == 0 ? kNothingFound : kOk;
}

}  // namespace

void RemoveCutCharacters(const Page& page, Line& line) {
  if (line.chars.size() < 3) return;
  const bool v = Vertical(page);
  const int areaStart = v ? page.area.y : page.area.x;
  const int areaEnd = areaStart + (v ? page.area.height : page.area.width);
  const Character& first = line.chars.front();
  const Character& last = line.chars.back();
  const bool firstCut = AcrossLen(page, first.box) == line.thickness && Along(page, first.box) == areaStart;
  const bool lastCut = AcrossLen(page, last.box) == line.thickness && AlongEnd(page, last.box) == areaEnd;
  if (!firstCut && !lastCut) return;
  // Another character as tall as the line shows that its thickness does not come from the edge
  // characters alone, so they are not taken for cut ones.
  for (std::size_t i = 1; i + 1 < line.chars.size(); ++i)
    if (AcrossLen(page, line.chars[i].box) == line.thickness) return;
  if (lastCut) line.chars.pop_back();
  if (firstCut) line.chars.erase(line.chars.begin());
  // The removed characters were the tallest, so the size is taken again from those left; thickness
  // keeps its old value.
  line.size = 0;
  for (const Character& c : line.chars) line.size = std::max(line.size, AcrossLen(page, c.box));
}

int ExtractLines(Segmenter& seg, Page& page, WorkBuffer& work, bool removeCuts) {
  page.lines.clear();
  if (seg.StartExtraction(work) != 0) return kOtherFailure;
  int counted = 0;
  int state = 0;
  for (;;) {
    std::optional<Line> line = NextUsableLine(seg, state);
    if (!line) break;
    if (removeCuts && line->chars.size() >= 5) RemoveCutCharacters(page, *line);
    // The line being cut is not kept when this fails. Its status takes the place of the
    // segmenter's state, so a full work buffer still returns the lines before it.
    if (const int st = seg.Cut(page, *line); st != 0) {
      state = st;
      break;
    }
    page.lines.push_back(std::move(*line));
    ++counted;
  }
  if (state == kStateWorkFull && counted == 0) return kNothingFound;
  if (state != kStateWorkFull && state != kStateFinished) return kOtherFailure;
  if (counted == 0) return kNothingFound;
  AnalyseLineLayout(page);
  // Applied after the layout analysis, so merged pieces are measured as one line. With least = 20
  // an unmarked line of size 20 goes, while a marked one goes only at size 10 or less.
  const int least = page.leastLineSize;
  std::erase_if(page.lines, [least](const Line& l) {
    return (l.size <= least && l.kind == 0) || 2 * l.size <= least;
  });
  if (page.lines.empty()) return kNothingFound;
  return state == kStateWorkFull ? kBufferFull : kOk;
}

int ExtractFrames(Segmenter& seg, Page& page, WorkBuffer& work, int frames, int perFrame,
                  int leastCharWidth) {
  page.lines.clear();
  if (seg.StartExtraction(work) != 0) return kOtherFailure;
  int counted = 0;
  int state = 0;
  for (;;) {
    std::optional<Line> line = NextUsableLine(seg, state);
    if (!line) break;
    // A lone character stays however narrow it is.
    if (line->chars.size() > 1)
      std::erase_if(line->chars, [&](const Character& c) {
        return (Vertical(page) ? c.box.height : c.box.width) < leastCharWidth;
      });
    if (seg.CutInto(page, *line, perFrame) != 0) return kFrameNotCut;
    ++counted;
    if (frames != 0 && counted > frames) return kTooManyFrames;
    if (perFrame != 0 && static_cast<int>(line->chars.size()) != perFrame) return kOtherFailure;
    page.lines.push_back(std::move(*line));
  }
  // Too few frames is a failure even when the work buffer ran full, so this comes before the state
  // is looked at.
  if (frames != 0 && counted != frames) return kOtherFailure;
  return FinishStatus(state, counted);
}

void AnalyseLineLayout(Page& page) {
  auto& L = page.lines;
  const std::size_t n = L.size();
  const auto firstAlong = [&](const Line& l) { return Along(page, l.chars.front().box); };
  const auto lastAlong = [&](const Line& l) { return AlongEnd(page, l.chars.back().box); };
  // True when `mid` lies within the length of `after`, give or take one m1 of `mid` at both ends.
  const auto withinExtent = [&](const Line& mid, const Line& after) {
    return firstAlong(mid) >= firstAlong(after) - mid.m1 && lastAlong(mid) <= lastAlong(after) + mid.m1;
  };

  // Small lines sitting against the line after them.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    Line& mid = L[i];
    const Line& after = L[i + 1];
    if (mid.kind == 1 || mid.chars.empty() || after.chars.empty()) continue;
    if (!ThirdsBelow(mid.size, after.size) || !ThirdsBelow(mid.m1, after.m1)) continue;
    if (!withinExtent(mid, after)) continue;
    // The first line has no line before it to compare with, so the distance between near edges has
    // to be less than the next line's size.
    if (i == 0) {
      if (Near(page, after) - Near(page, mid) < after.size) mid.kind = 2;
      continue;
    }
    const Line& before = L[i - 1];
    if (!ThirdsBelow(mid.size, before.size) || !ThirdsBelow(mid.m1, before.m1)) continue;
    // A small line at 180, 10 thick, between lines at 100 and 200, both 30 thick, has doubled
    // centres 370, 230 and 430: 60 to the next against 140 to the one before, so it is marked. A
    // tie leaves it unmarked.
    const int toAfter = std::abs(Centre2(page, mid) - Centre2(page, after));
    const int toBefore = std::abs(Centre2(page, mid) - Centre2(page, before));
    if (toAfter < toBefore) mid.kind = 2;
  }

  // Regular pitch: pieces between regularly spaced lines are merged into
  // one line when together they are as tall as the lines around them.
  std::size_t from = 0;
  while (from < L.size()) {
    std::size_t p = from;
    while (p < L.size() && L[p].kind != 0) ++p;
    if (p >= L.size()) return;
    std::size_t c = p + 1;
    bool passedKind2 = false;
    // Between the two lines that set the pitch, kind 1 lines are passed freely but only one of
    // kind 2.
    while (c < L.size() && (L[c].kind == 1 || (L[c].kind == 2 && !passedKind2))) {
      if (L[c].kind == 2) passedKind2 = true;
      ++c;
    }
    if (c >= L.size()) return;
    if (L[c].kind != 0) {
      from = c;
      continue;
    }
    if (!Within(L[c].size, L[p].size, 85, 115)) {
      from = c;
      continue;
    }
    // Pitch is measured between far edges, size is the mean of the two lines. They predict where
    // the next regular line ends.
    long pitch = Far(page, L[c]) - Far(page, L[p]);
    long size = (L[p].size + L[c].size) / 2;
    std::vector<std::size_t> pieces, gaps;
    std::size_t restart = L.size();
    bool restartSet = false;
    std::size_t j = c + 1;
    for (; j < L.size(); ++j) {
      const Line& l = L[j];
      if (l.kind == 1) {
        if (!pieces.empty()) {
          restart = j + 1;
          restartSet = true;
          break;
        }
        continue;
      }
      const long end = Far(page, l);
      const long base = Near(page, L[c]);
      // With L[c] starting at 100, size 30 and pitch 50, the next line should end at 180; ends
      // from 172.5 to 187.5 are accepted. An earlier end means a small line or a piece, and a line
      // of nearly full size there breaks the pitch.
      if (end * 100 < base * 100 + size * 100 + pitch * 85) {
        if (l.size * 100 >= size * 85) {
          restart = c;
          restartSet = true;
          break;
        }
        // In the same example, a line ending before 152.5 lies in the space between the lines; one
        // ending later reaches into the next line's place and may be a piece of it.
        if (end * 100 < base * 100 + pitch * 105)
          gaps.push_back(j);
        else
          pieces.push_back(j);
        continue;
      }
      if (end * 100 > base * 100 + size * 100 + pitch * 115) {
        restart = c;
        restartSet = true;
        break;
      }
      // The next regular line.
      std::size_t r = j;
      if (!pieces.empty()) {
        // Pieces are merged only if the stretch from the first piece to the end of this line is 85
        // to 115 percent of the regular size.
        const long span = Far(page, l) - Near(page, L[pieces.front()]);
        if (span * 100 < size * 85 || span * 100 > size * 115) {
          restart = pieces.front();
          restartSet = true;
          break;
        }
        const std::size_t first = pieces.front();
        // Each merge takes one line out of the list, so r moves down with it until the merged line
        // stands at `first`.
        while (first + 1 <= r && first + 1 < L.size()) {
          MergeLineWithNext(page, first);
          --r;
        }
        r = first;
      } else if (l.size * 100 < size * 85 || l.size * 100 > size * 115) {
        restart = j;
        restartSet = true;
        break;
      }
      const long newPitch = Far(page, L[r]) - Far(page, L[c]);
      // The old values weigh two to one, so the prediction follows a slow drift: pitch 50 and a
      // new 53 give 51.
      pitch = (2 * pitch + newPitch) / 3;
      size = (2 * size + L[r].size) / 3;
      // Only now, with a regular line found on both sides, do kind 2 lines in the space between
      // become kind 1.
      for (std::size_t g : gaps)
        if (L[g].kind == 2) L[g].kind = 1;
      pieces.clear();
      gaps.clear();
      c = r;
      j = c;  // the loop's increment moves on to the line after c
    }
    // The list ran out without a break in the pitch, so no search is left to start.
    if (!restartSet) return;
    if (restart <= p) restart = p + 1;  // every search moves forward
    from = restart;
  }
}

}  // namespace qnum
