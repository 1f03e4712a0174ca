/*
 * Finds text lines and characters in a 1-bit image from the geometry of its ink alone. Analyse
 * clips the area, joins ink runs into connected components, drops specks and groups the rest into
 * lines_. StartExtraction then attaches a work buffer, and NextLine hands out copies of those
 * lines while charging each against that buffer. Cut and CutInto measure such a line and settle
 * its characters, using the writing direction the last Analyse chose. MergeLineWithNext stands
 * apart and changes a page's own line list.
 */
#include "recognition/qnum/segmenter.h"

#include <algorithm>
#include <numeric>

#include "recognition/qnum/qnum_limits.h"
#include "recognition/qnum/qnum_status.h"

namespace qnum {

// Pixels are packed eight to a byte with the leftmost in the top bit, so x = 10 reads byte 1 of
// its row and shifts it by 5. Points outside the image count as blank, which lets callers pass
// boxes that overhang it.
bool InkAt(const QnumImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
  const std::uint8_t byte = image.pixels[static_cast<std::size_t>(y) * image.bytes_per_row + x / 8];
  return (byte >> (7 - x % 8)) & 1;
}

Box InkBox(const QnumImage& image, const Box& box) {
  // The extremes start inverted, just beyond the opposite sides of the box, so the first ink pixel
  // found sets all four.
  int x0 = box.Right(), y0 = box.Bottom(), x1 = box.x - 1, y1 = box.y - 1;
  for (int y = std::max(box.y, 0); y < std::min(box.Bottom(), image.height); ++y)
    for (int x = std::max(box.x, 0); x < std::min(box.Right(), image.width); ++x)
      if (InkAt(image, x, y)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  // Without ink the box keeps its origin but has zero size, so callers test the width to see
  // whether anything was found.
  if (x1 < x0) return Box{box.x, box.y, 0, 0};
  return Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

namespace {

// Covers both boxes and the gap between them. A zero-size box is not ignored: its origin still
// stretches the result.
Box Union(const Box& a, const Box& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return Box{x0, y0, std::max(a.Right(), b.Right()) - x0, std::max(a.Bottom(), b.Bottom()) - y0};
}

// Coordinates along and across the writing direction.
struct Axes {
  bool vertical;
  int Along(const Box& b) const { return vertical ? b.y : b.x; }
  int AlongLen(const Box& b) const { return vertical ? b.height : b.width; }
  int Across(const Box& b) const { return vertical ? b.x : b.y; }
  int AcrossLen(const Box& b) const { return vertical ? b.width : b.height; }
};

// Runs are horizontal for both writing directions, since connectivity does not depend on how the
// text is read.
struct Run {
  int y, x0, x1;  // x1 exclusive
};

// Union-find root lookup that points nodes at their grandparent on the way, so chains shorten as
// they are walked. With 3 -> 2 -> 1 -> 0, Find(3) links 3 to 1, steps to 1 and returns 0.
int Find(std::vector<int>& parent, int i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

struct Component {
  Box box;
};

// Ink runs of the clipped area, row by row, and their 8-connected
// components. Returns a segmenter status.
int FindComponents(const QnumImage& image, const Box& area, std::vector<Component>& out) {
  std::vector<Run> runs;
  std::vector<std::size_t> rowStart;
  for (int y = area.y; y < area.Bottom(); ++y) {
    // Blank rows get an entry too, so entry k belongs to row area.y + k and neighbouring entries
    // are neighbouring rows.
    rowStart.push_back(runs.size());
    int x = area.x;
    while (x < area.Right()) {
      while (x < area.Right() && !InkAt(image, x, y)) ++x;
      if (x >= area.Right()) break;
      const int x0 = x;
      while (x < area.Right() && InkAt(image, x, y)) ++x;
      if (runs.size() >= kMaxRuns) return kSegTooDense;
      runs.push_back(Run{y, x0, x});
    }
  }
  // Closing sentinel: the last row needs an end index like the others.
  rowStart.push_back(runs.size());
  if (runs.empty()) return kSegNoText;
  std::vector<int> parent(runs.size());
  std::iota(parent.begin(), parent.end(), 0);
  // Links each row's runs to those of the row above. Both rows are sorted by x, so p only moves
  // forward, while q looks ahead because one run can touch several.
  for (std::size_t row = 1; row + 1 < rowStart.size(); ++row) {
    std::size_t p = rowStart[row - 1];
    const std::size_t pEnd = rowStart[row];
    for (std::size_t r = rowStart[row]; r < rowStart[row + 1]; ++r) {
      while (p < pEnd && runs[p].x1 < runs[r].x0) ++p;
      // As x1 is exclusive, the <= also accepts diagonal contact: a run covering 2 to 4 has x1 = 5
      // and touches a run starting at 5 in the other row.
      for (std::size_t q = p; q < pEnd && runs[q].x0 <= runs[r].x1; ++q) {
        const int a = Find(parent, static_cast<int>(q)), b = Find(parent, static_cast<int>(r));
        // The lower index becomes the root, so a component's root is its first run and components
        // are output in the order their first runs appear.
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
      }
    }
  }
  std::vector<int> index(runs.size(), -1);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const int root = Find(parent, static_cast<int>(i));
    const Box b{runs[i].x0, runs[i].y, runs[i].x1 - runs[i].x0, 1};
    if (index[root] < 0) {
      // Specks count towards this limit as well, because Analyse removes them only after this
      // function has returned.
      if (out.size() >= kMaxComponents) return kSegAreaFull;
      index[root] = static_cast<int>(out.size());
      out.push_back(Component{b});
    } else {
      Component& c = out[index[root]];
      c.box = Union(c.box, b);
    }
  }
  return 0;
}

// Holds the result of one analysis at a time; a new Analyse discards the lines of the previous
// one.
class OwnSegmenter final : public Segmenter {
 public:
  // Allows for one line per pixel row and one character per pixel column, using the same unit
  // costs that NextLine charges for real lines and characters.
  std::size_t WorkSize(const QnumImage& image) const override {
    if (image.width > kMaxImageSide || image.height > kMaxImageSide) return 0;
    return 16384 + kWorkPerLine * static_cast<std::size_t>(image.height) +
           kWorkPerChar * static_cast<std::size_t>(image.width);
  }

  int Analyse(Page& page, const SegSettings& settings, const SegExtras&) override {
    // Old results go first, so after a failing return NextLine has nothing left to hand out.
    lines_.clear();
    next_ = 0;
    state_ = kStateFinished;
    axes_ = Axes{settings[0] == 1};
    alternatives_ = settings[10] != 1;
    page.leastLineSize = std::max(2, page.image.resolution / 25);
    const int x0 = std::max(page.area.x, 0), y0 = std::max(page.area.y, 0);
    // The sum is taken in 64 bits because x = 2147483000 with width 1000 would overflow an int;
    // the minimum then brings it back within the image.
    const int x1 = std::min<long long>(static_cast<long long>(page.area.x) + page.area.width, page.image.width);
    const int y1 = std::min<long long>(static_cast<long long>(page.area.y) + page.area.height, page.image.height);
    if (page.area.width <= 0 || page.area.height <= 0 || x1 <= x0 || y1 <= y0) return kSegBadArea;
    std::vector<Component> comps;
    if (const int st = FindComponents(page.image, Box{x0, y0, x1 - x0, y1 - y0}, comps); st != 0)
      return st;
    // Specks smaller than a quarter millimetre are scanner noise, not marks.
    const int speck = std::max(2, page.image.resolution / 100);
    // Both sides must be small for a component to go. At resolution 300 the limit is 3: a 3 by 3
    // dot is dropped, a 3 by 12 stroke stays.
    std::erase_if(comps, [speck](const Component& c) { return c.box.width <= speck && c.box.height <= speck; });
    if (comps.empty()) return kSegNoText;
    BuildLines(page, comps);
    return 0;
  }

  // Rewinds to the first line and marks the whole buffer free, so the same analysis can be handed
  // out again. Only a pointer is kept: the buffer must outlive the NextLine calls.
  int StartExtraction(WorkBuffer& work) override {
    work_ = &work;
    work.used = 0;
    next_ = 0;
    state_ = 0;
    return 0;
  }

  std::optional<Line> NextLine() override {
    if (work_ == nullptr || next_ >= lines_.size()) {
      state_ = kStateFinished;
      return std::nullopt;
    }
    const Line& line = lines_[next_];
    const std::size_t need = kWorkPerLine + kWorkPerChar * line.chars.size();
    // A line that does not fit leaves next_ and used unchanged, so it is the one tried again on
    // the next call.
    if (work_->used + need > work_->Capacity()) {
      state_ = kStateWorkFull;
      return std::nullopt;
    }
    work_->used += need;
    ++next_;
    // A refused line is still returned and charged; only State() tells the caller that it is not
    // usable.
    state_ = Usable(line) ? 0 : kStateRefused;
    return line;
  }

  int State() const override { return state_; }

  // One character of at least 2 by 2 pixels is enough. A long hairline one pixel high survives the
  // speck filter but is caught here.
  bool Usable(const Line& line) const override {
    return std::any_of(line.chars.begin(), line.chars.end(),
                       [](const Character& c) { return c.box.width >= 2 && c.box.height >= 2; });
  }

  // Measures before offering readings, because the thresholds there depend on m1 and the doubled
  // entries would distort the advances. Run it once per line: a second pass would take wholes and
  // their pieces for neighbouring characters.
  int Cut(const Page& page, Line& line) override {
    if (line.chars.empty() || line.size <= 0) return 1;
    Measure(line);
    if (alternatives_) OfferReadings(page, line);
    return 0;
  }

  int CutInto(const Page& page, Line& line, int count) override {
    if (count <= 0) return Cut(page, line);
    const int length = line.end - line.start + 1;
    // With at least one pixel per character, no cell below can have zero length.
    if (length < count) return 1;
    std::vector<Character> cells;
    for (int k = 0; k < count; ++k) {
      // Each edge is computed from the full length, so rounding never accumulates and the last
      // cell ends exactly at the line's end. Length 10 cut into 3 gives edges 0, 3, 6 and 10. The
      // 64-bit product avoids overflow.
      const int a = line.start + static_cast<int>(static_cast<long long>(length) * k / count);
      const int b = line.start + static_cast<int>(static_cast<long long>(length) * (k + 1) / count);
      // For vertical lines position is the rightmost column, so the left edge lies thickness - 1
      // columns before it.
      Box cell = axes_.vertical ? Box{line.position - line.thickness + 1, a, line.thickness, b - a}
                                : Box{a, line.position, b - a, line.thickness};
      const Box ink = InkBox(page.image, cell);
      Character c;
      // A blank cell keeps its full box, so the line has exactly count characters; IsEmpty can
      // pick out the blank ones.
      c.box = ink.width > 0 ? ink : cell;
      cells.push_back(c);
    }
    line.chars = std::move(cells);
    Measure(line);
    return 0;
  }

  // Both sides may be at most half of m1: with m1 = 40, a 20 by 20 piece passes and a 21 by 10
  // piece does not.
  bool MarkTest(const Page&, const Line& line, const Character& c) const override {
    return 2 * c.box.width <= line.m1 && 2 * c.box.height <= line.m1;
  }

  // True for a piece at least twice as tall as it is wide, whatever the writing direction.
  bool JoinTest(const Page&, const Line&, const Character& c) const override {
    return 2 * c.box.width <= c.box.height;
  }

  bool IsEmpty(const Page& page, const Character& c) const override {
    return InkBox(page.image, c.box).width == 0;
  }

 private:
  // Groups components into lines: overlapping extents across the writing
  // direction make one line; inside a line, components overlapping along it
  // make one character.
  void BuildLines(const Page& page, std::vector<Component>& comps) {
    const Axes ax = axes_;
    // Columns are taken right to left, rows top to bottom. This order is what lets the loop below
    // compare a component with the last band only.
    std::sort(comps.begin(), comps.end(), [&](const Component& a, const Component& b) {
      return ax.vertical ? a.box.Right() > b.box.Right() : a.box.y < b.box.y;
    });
    struct Band {
      int lo, hi;  // across, hi exclusive
      std::vector<Box> boxes;
    };
    std::vector<Band> bands;
    for (const Component& c : comps) {
      const int lo = ax.Across(c.box), hi = lo + ax.AcrossLen(c.box);
      Band* joined = nullptr;
      if (!bands.empty()) {
        Band& last = bands.back();
        const int overlap = std::min(hi, last.hi) - std::max(lo, last.lo);
        const int smaller = std::min(hi - lo, last.hi - last.lo);
        // Joins when the overlap exceeds three tenths of the smaller extent. Against a band 0 to
        // 40, a component 30 to 50 overlaps by 10 of 20 and joins; one at 35 to 55 overlaps by 5
        // and starts a new line.
        if (overlap > 0 && overlap * 10 > smaller * 3) joined = &last;
      }
      if (joined == nullptr) {
        bands.push_back(Band{lo, hi, {}});
        // Taken after the push, which may move the bands in memory.
        joined = &bands.back();
      }
      joined->lo = std::min(joined->lo, lo);
      joined->hi = std::max(joined->hi, hi);
      joined->boxes.push_back(c.box);
    }
    for (Band& band : bands) {
      std::sort(band.boxes.begin(), band.boxes.end(),
                [&](const Box& a, const Box& b) { return ax.Along(a) < ax.Along(b); });
      Line line;
      for (const Box& b : band.boxes) {
        if (!line.chars.empty()) {
          Box& prev = line.chars.back().box;
          const int overlap = std::min(ax.Along(prev) + ax.AlongLen(prev), ax.Along(b) + ax.AlongLen(b)) -
                              std::max(ax.Along(prev), ax.Along(b));
          // More than half of the shorter length must overlap, so stacked parts become one
          // character. Extents 10 to 20 and 14 to 30 share 6 of 10 and merge.
          if (overlap * 2 > std::min(ax.AlongLen(prev), ax.AlongLen(b))) {
            prev = Union(prev, b);
            continue;
          }
        }
        Character c;
        c.box = b;
        line.chars.push_back(c);
      }
      line.thickness = band.hi - band.lo;
      // The position is the top row of a horizontal line but the rightmost column, inclusive, of a
      // vertical one; CutInto, Piece and MergeLineWithNext rely on this.
      line.position = ax.vertical ? band.hi - 1 : band.lo;
      for (const Character& c : line.chars) line.size = std::max(line.size, ax.AcrossLen(c.box));
      line.m1 = line.size;
      Measure(line);
      lines_.push_back(std::move(line));
    }
    (void)page;
  }

  // Recomputes extent, size, m1 and m2 from the character boxes. The line must have at least one
  // character, as front() is read unconditionally; end is inclusive.
  void Measure(Line& line) const {
    const Axes ax = axes_;
    line.start = ax.Along(line.chars.front().box);
    line.end = line.start;
    line.size = 0;
    for (const Character& c : line.chars) {
      line.start = std::min(line.start, ax.Along(c.box));
      line.end = std::max(line.end, ax.Along(c.box) + ax.AlongLen(c.box) - 1);
      line.size = std::max(line.size, ax.AcrossLen(c.box));
    }
    line.m1 = std::max(1, line.size);
    std::vector<int> advances;
    for (std::size_t i = 1; i < line.chars.size(); ++i)
      advances.push_back(ax.Along(line.chars[i].box) - ax.Along(line.chars[i - 1].box));
    if (advances.empty()) {
      // A single character has no advance to measure, so three fifths of m1 stands in: m1 = 40
      // gives 24.
      line.m2 = std::max(1, line.m1 * 3 / 5);
    } else {
      // Takes the median distance between character starts, so one wide gap does not skew it: 20,
      // 50 and 22 give 22. An even count yields the upper of the two middle values.
      std::nth_element(advances.begin(), advances.begin() + advances.size() / 2, advances.end());
      line.m2 = std::max(1, advances[advances.size() / 2]);
    }
  }

  // Where a character is wide enough to be two touching ones, or two
  // neighbours narrow and close enough to be one broken character, the line
  // gets both readings: the first reading's pieces, then the second's.
  void OfferReadings(const Page& page, Line& line) const {
    const Axes ax = axes_;
    std::vector<Character> out;
    const int m1 = line.m1;
    for (std::size_t i = 0; i < line.chars.size(); ++i) {
      const Character& c = line.chars[i];
      const int len = ax.AlongLen(c.box);
      // With m1 = 40, a length of 37 is tried as two touching characters and 36 is not. If either
      // half turns out blank, the character goes on to the tests below.
      if (len * 10 > m1 * 9 && len >= 6) {
        const auto [left, right] = SplitAtThinnest(page, c.box);
        if (left.width > 0 && right.width > 0) {
          Character whole = c;
          // The counts sit on the first entry only: one entry for the first reading, then two for
          // the second. Code that moves entries must keep all three together.
          whole.groupFirst = 1;
          whole.groupSecond = 2;
          out.push_back(whole);
          out.push_back(Piece(line, left));
          out.push_back(Piece(line, right));
          continue;
        }
      }
      if (i + 1 < line.chars.size()) {
        const Character& d = line.chars[i + 1];
        // Negative when the boxes overlap, which also passes the gap test. With m1 = 40 the pair
        // qualifies if each part is under 14 long, the gap is at most 10 and the union at most 32.
        const int gap = ax.Along(d.box) - (ax.Along(c.box) + len);
        const Box both = Union(c.box, d.box);
        // Read as one character first: a stroke that broke in the scan is
        // likelier than two narrow characters this close.
        if (len * 20 < m1 * 7 && ax.AlongLen(d.box) * 20 < m1 * 7 && gap * 4 <= m1 &&
            ax.AlongLen(both) * 5 <= m1 * 4) {
          Character whole = Piece(line, both);
          whole.groupFirst = 1;
          whole.groupSecond = 2;
          out.push_back(whole);
          out.push_back(Piece(line, c.box));
          out.push_back(Piece(line, d.box));
          // The neighbour is already part of this group and must not be read again by itself.
          ++i;
          continue;
        }
      }
      out.push_back(Piece(line, c.box));
    }
    // Replaced only after the loop, since c and d refer into the old list.
    line.chars = std::move(out);
  }

  Character Piece(const Line& line, const Box& b) const {
    Character c;
    c.box = b;
    const Axes ax = axes_;
    const int lineLo = axes_.vertical ? line.position - line.thickness + 1 : line.position;
    // Flags a small piece at the far side of the line. With thickness 40 it must start more than
    // 24 pixels from the near edge and measure less than 16 across.
    c.lowPiece = (ax.Across(b) - lineLo) * 10 > line.thickness * 6 && ax.AcrossLen(b) * 10 < line.thickness * 4;
    return c;
  }

  // Cuts a box at the column (row, for vertical lines) of least ink in its
  // middle part; the two pieces' ink boxes.
  std::pair<Box, Box> SplitAtThinnest(const Page& page, const Box& b) const {
    const Axes ax = axes_;
    const int len = ax.AlongLen(b);
    int best = -1, bestInk = 0;
    // Only the middle is searched, so a thin outer edge cannot win: a length of 20 tries offsets 6
    // to 14. Among equal counts the first offset is kept.
    for (int k = len * 3 / 10; k <= len * 7 / 10; ++k) {
      int ink = 0;
      for (int j = 0; j < ax.AcrossLen(b); ++j)
        ink += ax.vertical ? InkAt(page.image, b.x + j, b.y + k) : InkAt(page.image, b.x + k, b.y + j);
      if (best < 0 || ink < bestInk) {
        best = k;
        bestInk = ink;
      }
    }
    // A cut at offset 0 would leave the first piece without pixels.
    if (best <= 0) return {};
    const Box first = ax.vertical ? Box{b.x, b.y, b.width, best} : Box{b.x, b.y, best, b.height};
    // The thinnest column itself goes to the second piece; InkBox then trims both to their ink.
    const Box second = ax.vertical ? Box{b.x, b.y + best, b.width, b.height - best}
                                   : Box{b.x + best, b.y, b.width - best, b.height};
    return {InkBox(page.image, first), InkBox(page.image, second)};
  }

  Axes axes_{false};
  bool alternatives_ = true;
  std::vector<Line> lines_;
  std::size_t next_ = 0;
  int state_ = kStateFinished;
  // Borrowed, and null until StartExtraction, in which case NextLine reports that it is finished.
  WorkBuffer* work_ = nullptr;
};

}  // namespace

std::unique_ptr<Segmenter> MakeOwnSegmenter() { return std::make_unique<OwnSegmenter>(); }

// Folds line i + 1 into line i and does nothing when there is no following line. m1 and m2 take
// the larger value instead of being measured again.
void MergeLineWithNext(Page& page, std::size_t i) {
  if (i + 1 >= page.lines.size()) return;
  Line& a = page.lines[i];
  Line& b = page.lines[i + 1];
  const bool v = page.vertical;
  const int aLo = v ? a.position - a.thickness + 1 : a.position;
  const int bLo = v ? b.position - b.thickness + 1 : b.position;
  const int lo = std::min(aLo, bLo);
  // Exclusive upper edge, hence the - 1 when a vertical position is set from it.
  const int hi = std::max(aLo + a.thickness, bLo + b.thickness);
  a.thickness = hi - lo;
  a.position = v ? hi - 1 : lo;
  a.start = std::min(a.start, b.start);
  a.end = std::max(a.end, b.end);
  a.m1 = std::max(a.m1, b.m1);
  a.m2 = std::max(a.m2, b.m2);
  a.chars.insert(a.chars.end(), b.chars.begin(), b.chars.end());
  // The pieces of a stretch with two readings must stay together and in
  // order, so they sort under the position of the stretch's first piece.
  std::vector<std::pair<int, Character>> keyed;
  for (std::size_t k = 0; k < a.chars.size();) {
    const Character& first = a.chars[k];
    const int key = v ? first.box.y : first.box.x;
    // The count is clamped to what is left, so group counts larger than the list cannot read past
    // its end.
    const std::size_t pieces = first.groupFirst > 0
                                   ? std::min<std::size_t>(first.groupFirst + first.groupSecond, a.chars.size() - k)
                                   : 1;
    for (std::size_t j = 0; j < pieces; ++j) keyed.emplace_back(key, a.chars[k + j]);
    k += pieces;
  }
  // Stability keeps entries with equal keys in order. A group starting at 50 with pieces at 50 and
  // 70 has key 50 throughout, so it stays whole ahead of a character at 60.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& p, const auto& q) { return p.first < q.first; });
  a.chars.clear();
  for (auto& [key, c] : keyed) a.chars.push_back(std::move(c));
  a.size = 0;
  for (const Character& c : a.chars) a.size = std::max(a.size, v ? c.box.width : c.box.height);
  // Comes last because b refers to the line being erased; the lines after it move down by one
  // index.
  page.lines.erase(page.lines.begin() + static_cast<std::ptrdiff_t>(i) + 1);
}

}  // namespace qnum
