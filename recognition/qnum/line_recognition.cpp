/*
 * Gives the cut characters their codes and corrects the results. RecogniseLines sends each
 * unmarked line through a LineWalk, which reads the boxes in order and, where a group offers two
 * ways of cutting the same ink, asks ExamineSecondReading whether to read the second and
 * KeepFirstReading which one stays. RecogniseFrames takes the boxes as they are and fills empty
 * ones with a blank. CorrectNumeralLines and CorrectCodes start from candidates already in the
 * lines, so they belong after recognition. Characters and lines are erased in place along the way,
 * so indices and references into them do not outlast such a step.
 */
#include "recognition/qnum/line_recognition.h"

#include <algorithm>
#include <climits>

#include "recognition/qnum/qnum_status.h"

namespace qnum {
namespace {

// Rounds to the nearest integer for values that are not negative: 19.8 gives 20. It has nothing to
// do with the line edge of the same name in the extraction code.
int Near(double x) { return static_cast<int>(x + 0.5); }

bool InSet(int c, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), c) != set.end(); }

// Codes whose one-piece reading is kept against a two-piece one in the
// cases the decision names first.
bool OnePieceFavoured(int c) {
  return InSet(c, {0x2424, 0x242B, 0x242C, 0x2431, 0x2432, 0x244B, 0x246A, 0x256A, 0x256B}) ||
         (c >= 0x244F && c <= 0x2451) || (c >= 0x245B && c <= 0x245D) || (c >= 0x254F && c <= 0x2551);
}

bool PeriodLike(int c) { return InSet(c, {0x2125, 0x2126, 0x217C}); }
bool DashAfter(int c) { return InSet(c, {0x213C, 0x213D, 0x213E, 0x215D}); }

// The step both decisions share: the one-piece reading P of a kana that
// splits into strokes keeps its reading in these cases.
bool StepOneKeepsP(const Character& P, const Character& S1, const Character& S2) {
  // The listed pairs of codes decide whatever the scores. Otherwise one piece scoring below P is
  // enough: P = 0x244F at 8500 stays against pieces at 9500 and 8000, but not against 9500 and
  // 9000.
  const int cP = P.cand.BestCode(), c1 = S1.cand.BestCode(), c2 = S2.cand.BestCode();
  if (!OnePieceFavoured(cP)) return false;
  if ((cP == 0x242B || cP == 0x242C) && (c1 == 0x252B || c1 == 0x4E4F)) return true;
  if (cP == 0x244B && c2 == 0x2433) return true;
  if (cP == 0x256B && c1 == 0x254E && c2 == 0x256C) return true;
  if (cP >= 0x254F && cP <= 0x2551 && c1 == 0x254E) return true;
  return S1.cand.BestScore() < P.cand.BestScore() || S2.cand.BestScore() < P.cand.BestScore();
}

// Negative when the boxes overlap, which passes the upper limits on the gap.
int Gap(const Character& a, const Character& b) { return b.box.x - a.box.Right(); }

// n = 1, m = 2: true when P (the first reading) wins.
bool OnePieceFirst(const RecognitionContext& ctx, const Line& line, const Character& P,
                   const Character& S1, const Character& S2, int mean1, int mean2) {
  const int cP = P.cand.BestCode(), c1 = S1.cand.BestCode(), c2 = S2.cand.BestCode();
  const int sP = P.cand.BestScore(), s1 = S1.cand.BestScore(), s2 = S2.cand.BestScore();
  const double m1 = line.m1;
  if (StepOneKeepsP(P, S1, S2)) return true;
  // The codes are weighed against each other only when P scores well or neither piece gets above
  // 8000. Otherwise a piece has the better claim, and P has to pass the stricter test at the end.
  if (sP >= kGoodScore || (s1 <= 8000 && s2 <= 8000)) {
    if (cP == 0x2548 && DashAfter(c2)) return false;
    if (!IsLetterOrDigit(c1) && !IsLetterOrDigit(c2)) {
      // A period-like piece speaks for two characters, unless the segmenter has flagged the second
      // piece as low.
      if (!S2.lowPiece && (PeriodLike(c1) || PeriodLike(c2))) return false;
      if (IsKana(cP) || (IsKanji(cP) && IsKanji(c1) && IsKanji(c2))) return true;
      if (ctx.seg.JoinTest(ctx.page, line, S1) && IsKanji(cP) && IsKanji(c2) && P.box.width < 1.15 * m1)
        return true;
      // P also stays if the pieces nearly touch, P is no wider than 1.15 m1 and the second piece
      // is kanji; failing that the means decide, and a tie keeps P.
      return (Gap(S1, S2) <= m1 / 10 && 1.15 * m1 >= P.box.width && IsKanji(c2)) || mean1 >= mean2;
    }
    // Only the second piece is a letter or digit here, so its score alone is set against P.
    if (!IsLetterOrDigit(c1)) return s2 < kGoodScore && s2 < sP;
    // Two letters or digits win on the first piece's score; the second piece's score is not looked
    // at.
    return !(IsLetterOrDigit(c2) && (s1 >= kGoodScore || s1 >= sP));
  }
  // Reached with a weak P and at least one piece above 8000. For P at 5000 against pieces 0x2330
  // at 5000 and 0x2337 at 9400, the second piece is no kanji, so the two pieces win.
  return !(Gap(S1, S2) > m1 / 10 || 1.15 * m1 < P.box.width || !IsKanji(c2));
}

// n = 2, m = 1: true when S1 S2 (the first reading) wins.
bool TwoPiecesFirst(const Character& S1, const Character& S2, const Character& P, int mean1, int mean2) {
  // The counterpart of OnePieceFirst with the answer turned round, since true now means the two
  // pieces. It uses no gap, width or join test, and a tie of the means again goes to the reading
  // that came first.
  const int cP = P.cand.BestCode(), c1 = S1.cand.BestCode(), c2 = S2.cand.BestCode();
  const int sP = P.cand.BestScore(), s1 = S1.cand.BestScore(), s2 = S2.cand.BestScore();
  if (StepOneKeepsP(P, S1, S2)) return false;
  if (sP >= kGoodScore || (s1 <= 8000 && s2 <= 8000)) {
    if (cP == 0x2548 && DashAfter(c2)) return true;
    if (!IsLetterOrDigit(c1) && !IsLetterOrDigit(c2)) {
      if (!S2.lowPiece && (PeriodLike(c1) || PeriodLike(c2))) return true;
      if (IsKana(cP)) return false;
      return mean1 >= mean2;
    }
    if (!IsLetterOrDigit(c1)) return s2 >= kGoodScore || s2 >= sP;
    return IsLetterOrDigit(c2) && (s1 >= kGoodScore || s1 >= sP);
  }
  return true;
}

bool VoicedPair(int cP, int cL) {
  // P must lie a fixed step above the lower piece's code: 0x242C passes over 0x242B (one up),
  // 0x2451 over 0x244F (two up). 0x255F passes whatever the lower piece reads.
  const bool voiced = (cP >= 0x242C && cP <= 0x243A && cP % 2 == 0) || InSet(cP, {0x243D, 0x243F, 0x2441, 0x2450, 0x2453, 0x2456, 0x2459, 0x245C}) ||
                      (cP >= 0x252C && cP <= 0x253A && cP % 2 == 0) || InSet(cP, {0x253D, 0x253F, 0x2541, 0x2550, 0x2553, 0x2556, 0x2559, 0x255C});
  if (voiced && cP == cL + 1) return true;
  const bool semi = InSet(cP, {0x2451, 0x2454, 0x2457, 0x245A, 0x245D, 0x2551, 0x2554, 0x2557, 0x255A, 0x255D});
  if (semi && cP == cL + 2) return true;
  return cP == 0x255F || (cP == 0x2574 && cL == 0x2526);
}

bool VerticalDecision(const RecognitionContext& ctx, const ReadingGroup& g) {
  const auto& chars = g.line->chars;
  const bool onePieceFirst = g.n == 1 && g.m == 2;
  const bool twoPiecesFirst = g.n == 2 && g.m == 1;
  if (onePieceFirst || twoPiecesFirst) {
    // Picks the whole character P, the upper piece F and the lower piece L, whichever reading was
    // stored first.
    const Character& P = onePieceFirst ? chars[g.first] : chars[g.first + 2];
    const Character& F = onePieceFirst ? chars[g.first + 1] : chars[g.first];
    const Character& L = onePieceFirst ? chars[g.first + 2] : chars[g.first + 1];
    if (VoicedPair(P.cand.BestCode(), L.cand.BestCode()) && ctx.seg.MarkTest(ctx.page, *g.line, F)) {
      const int gap = L.box.y - F.box.Bottom();
      // With nothing above, the large value lets the comparison of the two gaps pass.
      const int gapAbove = g.first > 0 ? F.box.y - chars[g.first - 1].box.Bottom() : 32767;
      if (gap <= F.box.height && gapAbove >= gap) return true;
    }
  }
  return g.mean1 >= g.mean2;
}

// Puts `code` first: moved up from its place in the list, or put in front;
// the candidates above its old place move down one with their scores, and
// the best score stays first.
void SetBestCode(Candidates& c, std::uint16_t code) {
  const auto it = std::find(c.codes.begin(), c.codes.end(), code);
  // A code not in the list starts from the last place, so the last candidate drops out. Codes A,
  // B, C scored 9, 8, 7 with C wanted become C, A, B scored 9, 9, 8.
  const std::size_t at = it == c.codes.end() ? kCandidates - 1 : static_cast<std::size_t>(it - c.codes.begin());
  const std::uint16_t best = c.scores[0];
  for (std::size_t k = at; k > 0; --k) {
    c.codes[k] = c.codes[k - 1];
    c.scores[k] = c.scores[k - 1];
  }
  c.codes[0] = code;
  c.scores[0] = best;
}

void RemoveSpecks(const Page& page, Line& line) {
  // With m1 = 40 a character no more than 5 both wide and high is a speck. Vertical lines lose it
  // at once; horizontal ones only when there is at least m2 of room on both sides, so marks close
  // to a character stay.
  const int t = line.m1 / 8;
  const auto small = [t](const Character& c) { return !(c.box.width > t) && !(c.box.height > t); };
  if (page.vertical) {
    std::erase_if(line.chars, small);
    return;
  }
  std::vector<Character> kept;
  for (std::size_t i = 0; i < line.chars.size(); ++i) {
    const Character& c = line.chars[i];
    if (small(c)) {
      // Measured from the last character kept, so a speck already dropped does not protect the
      // next one. A missing neighbour counts as endless room.
      const int gapPrev = kept.empty() ? INT_MAX : c.box.x - kept.back().box.Right();
      const int gapNext = i + 1 < line.chars.size() ? line.chars[i + 1].box.x - c.box.Right() : INT_MAX;
      if (gapPrev >= line.m2 && gapNext >= line.m2) continue;
    }
    kept.push_back(c);
  }
  line.chars = std::move(kept);
}

void ReportLine(const RecognitionContext& ctx, const Line& line) {
  if (ctx.callback == nullptr) return;
  // The callback gets left, top, width and height. A vertical line's position is its right edge:
  // 299 with thickness 30 gives left 270. `end` is inclusive, hence the + 1.
  if (ctx.page.vertical)
    ctx.callback(line.position - line.thickness + 1, line.start, line.thickness, line.end - line.start + 1);
  else
    ctx.callback(line.start, line.position, line.end - line.start + 1, line.thickness);
}

// The walk over one line's characters with its open group of readings.
class LineWalk {
 public:
  // An open group lies in chars_ as n_ boxes of the first reading from first_ on, followed by m_
  // boxes of the second. chars_ is the line's own vector, so each erase has to be matched in n_,
  // m_ or the walk's index.
  LineWalk(RecognitionContext& ctx, Line& line) : ctx_(ctx), line_(line), chars_(line.chars) {}

  void Run() {
    std::size_t i = 0;
    while (i < chars_.size()) {
      if (!open_ && chars_[i].groupFirst > 0) Open(i);
      Character& c = chars_[i];
      Candidates cand;
      const int st = ctx_.rec.Recognise(ctx_.page.image, c.box, cand);
      if (st == 0) c.cand = cand;
      // Taken before anything is erased, because both n_ and i may change below.
      const bool inFirst = open_ && i < first_ + n_;
      // An unmatched piece is dropped alone only when its reading has other pieces left and the
      // competing reading is a single box. That keeps n_ and m_ at 1 or more, so the means never
      // divide by zero.
      if (st == kRecogNotMatched && open_ && c.box.width > 0 && c.box.height > 0 &&
          ((inFirst && n_ > 1 && m_ == 1) || (!inFirst && n_ == 1 && m_ > 1))) {
        chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(i));
        if (inFirst) {
          --n_;
          // A reading that lost a piece is not accepted on its mean alone; the second one has to
          // be read as well.
          examine_ = true;
          // If the dropped box was the last of its reading, no later step would close the reading,
          // so it is closed here.
          if (i == first_ + n_) i = EndFirst();
        } else {
          --m_;
          if (i == first_ + n_ + m_) i = EndSecond();
        }
        continue;
      }
      // Any other failure inside a group discards both readings, and the walk goes on with what
      // followed them. Outside a group only the one character goes.
      if (st != 0) {
        if (open_) {
          Erase(first_, first_ + n_ + m_);
          i = first_;
          open_ = false;
        } else {
          chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        continue;
      }
      ++i;
      if (!open_) continue;
      if (inFirst) {
        sum1_ += c.cand.BestScore();
        if (c.cand.BestScore() < kGoodScore) examine_ = true;
        if (i == first_ + n_) i = EndFirst();
      } else {
        sum2_ += c.cand.BestScore();
        if (i == first_ + n_ + m_) i = EndSecond();
      }
    }
  }

 private:
  void Open(std::size_t i) {
    const int n = chars_[i].groupFirst, m = chars_[i].groupSecond;
    // Counts that are not positive or reach past the end of the line are cleared, and the box is
    // then read as an ordinary character.
    if (n < 1 || m < 1 || i + static_cast<std::size_t>(n + m) > chars_.size()) {
      chars_[i].groupFirst = chars_[i].groupSecond = 0;
      return;
    }
    open_ = true;
    first_ = i;
    n_ = n;
    m_ = m;
    sum1_ = sum2_ = 0;
    examine_ = false;
  }

  void Erase(std::size_t from, std::size_t to) {
    chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(from), chars_.begin() + static_cast<std::ptrdiff_t>(to));
  }

  void Mark(std::size_t from, std::size_t to, int mark) {
    for (std::size_t k = from; k < to; ++k) {
      // The mark tells how the reading was chosen: 1 without reading the second, 2 first kept
      // after comparison, 3 second kept. The group counts are cleared because the group no longer
      // exists.
      chars_[k].mark = mark;
      chars_[k].groupFirst = chars_[k].groupSecond = 0;
    }
  }

  // Returns where the walk goes on.
  std::size_t EndFirst() {
    // One weak or dropped piece is enough to read on, even with a good mean. If nothing calls for
    // the second reading, Keep erases its boxes before they are recognised.
    mean1_ = static_cast<int>(sum1_ / n_);
    if (examine_ || ExamineSecondReading(ctx_.page, line_, first_, n_, mean1_)) return first_ + n_;
    return Keep(true, 1);
  }

  std::size_t EndSecond() {
    mean2_ = static_cast<int>(sum2_ / m_);
    ReadingGroup g{&line_, first_, n_, m_, mean1_, mean2_};
    const bool first = KeepFirstReading(ctx_, g);
    return Keep(first, first ? 2 : 3);
  }

  std::size_t Keep(bool firstReading, int mark) {
    open_ = false;
    // The kept reading begins at first_ in both cases, since erasing the first reading moves the
    // second into its place. The result is the index after the kept boxes, where the walk goes on.
    std::size_t keptFrom = first_, keptTo;
    int kept, other;
    if (firstReading) {
      Erase(first_ + n_, first_ + n_ + m_);
      keptTo = first_ + n_;
      kept = n_;
      other = m_;
    } else {
      Erase(first_, first_ + n_);
      keptTo = first_ + m_;
      kept = m_;
      other = n_;
    }
    Mark(keptFrom, keptTo, mark);
    // When several pieces win over a single box, slivers up to 2 pixels wide or high are taken as
    // leftovers of the cut and removed; a 2 by 30 box goes.
    if (kept > 1 && other == 1) {
      for (std::size_t k = keptFrom; k < keptTo;) {
        if (chars_[k].box.width <= 2 || chars_[k].box.height <= 2) {
          chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(k));
          --keptTo;
        } else {
          ++k;
        }
      }
    }
    return keptTo;
  }

  RecognitionContext& ctx_;
  Line& line_;
  std::vector<Character>& chars_;
  bool open_ = false;
  std::size_t first_ = 0;
  int n_ = 0, m_ = 0;
  long sum1_ = 0, sum2_ = 0;
  int mean1_ = 0, mean2_ = 0;
  bool examine_ = false;
};

const std::uint16_t kBlankCandidatesCode = kIdeographicSpace;

void SetBlank(Character& c) {
  // Resets the whole list first, so no old candidates stay behind the blank.
  c.cand = Candidates{};
  c.cand.codes[0] = kBlankCandidatesCode;
  c.cand.scores[0] = kTopScore;
}

}  // namespace

// Vertical text goes by the mean alone. In horizontal text a pair can score well and still be one
// character cut in two, so two boxes with kana among them, or both kanji, are examined even from
// 8000 up.
bool ExamineSecondReading(const Page& page, const Line& line, std::size_t first, int n, int mean1) {
  if (page.vertical) return mean1 < 8000;
  if (mean1 <= 7999) return true;
  if (n == 2 && first + 1 < line.chars.size()) {
    const int a = line.chars[first].cand.BestCode(), b = line.chars[first + 1].cand.BestCode();
    return IsKana(a) || IsKana(b) || (IsKanji(a) && IsKanji(b));
  }
  return false;
}

// The first reading's boxes come first in the line, so P is the group's first box for n = 1 and
// its third for n = 2. Other combinations go by the means, and a tie keeps the first reading. Both
// readings must still be in the line.
bool KeepFirstReading(const RecognitionContext& ctx, const ReadingGroup& g) {
  if (ctx.page.vertical) return VerticalDecision(ctx, g);
  const auto& chars = g.line->chars;
  if (g.n == 1 && g.m == 2)
    return OnePieceFirst(ctx, *g.line, chars[g.first], chars[g.first + 1], chars[g.first + 2], g.mean1, g.mean2);
  if (g.n == 2 && g.m == 1)
    return TwoPiecesFirst(chars[g.first], chars[g.first + 1], chars[g.first + 2], g.mean1, g.mean2);
  return g.mean1 >= g.mean2;
}

void RecogniseLines(RecognitionContext& ctx) {
  Page& page = ctx.page;
  // li moves on only when the line stays; after an erase the next line has the same index.
  for (std::size_t li = 0; li < page.lines.size();) {
    Line& line = page.lines[li];
    if (line.kind != 0) {
      ++li;
      continue;
    }
    LineWalk(ctx, line).Run();
    // Specks go before the test for an empty line, so a line of nothing else is deleted without
    // being reported.
    RemoveSpecks(page, line);
    if (line.chars.empty()) {
      page.lines.erase(page.lines.begin() + static_cast<std::ptrdiff_t>(li));
      continue;
    }
    ReportLine(ctx, line);
    ++li;
  }
}

int RecogniseFrames(RecognitionContext& ctx) {
  Page& page = ctx.page;
  for (std::size_t li = 0; li < page.lines.size();) {
    Line& line = page.lines[li];
    for (Character& c : line.chars) {
      // Frames have one fixed cutting, so a box offering alternative readings is an error. Lines
      // reported before it stay reported.
      if (c.groupFirst > 0) return kOtherFailure;
      if (ctx.seg.IsEmpty(page, c)) {
        SetBlank(c);
        continue;
      }
      Candidates cand;
      const int st = ctx.rec.Recognise(page.image, c.box, cand);
      // An unmatched frame becomes a blank and is not erased, so the frames after it keep their
      // places.
      if (st == kRecogNotMatched)
        SetBlank(c);
      else if (st != 0)
        return kOtherFailure;
      else
        c.cand = cand;
    }
    if (line.chars.empty()) {
      page.lines.erase(page.lines.begin() + static_cast<std::ptrdiff_t>(li));
      continue;
    }
    ReportLine(ctx, line);
    ++li;
  }
  return kOk;
}

namespace {

// The height most characters of a numeral line share.
int TypicalHeight(const Line& line) {
  // Looks for the height with exactly half of the characters below it, moving from line.size to
  // the next height present. Heights 20, 30, 30, 40 from 30: one is shorter, so it tries 40, finds
  // three shorter and returns to 30.
  const int half = static_cast<int>(line.chars.size()) / 2;
  int d = line.size;
  bool movedUp = false, movedDown = false;
  int previous = d;
  for (int guard = 0; guard < 4 * static_cast<int>(line.chars.size()) + 4; ++guard) {
    int shorter = 0, tallestShorter = -1, nextTaller = INT_MAX;
    for (const Character& c : line.chars) {
      if (c.box.height < d) {
        ++shorter;
        tallestShorter = std::max(tallestShorter, c.box.height);
      } else if (c.box.height > d && c.box.height <= 2 * line.size) {
        nextTaller = std::min(nextTaller, c.box.height);
      }
    }
    if (shorter < half) {
      // Overshooting on the way down gives the line size, on the way up the height before the last
      // step. Turning back could go to and fro between two heights.
      if (movedDown) return line.size;
      if (nextTaller == INT_MAX) return d;
      previous = d;
      d = nextTaller;
      movedUp = true;
    } else if (shorter > half) {
      if (movedUp) return previous;
      if (tallestShorter < 0) return d;
      previous = d;
      d = tallestShorter;
      movedDown = true;
    } else {
      return d;
    }
  }
  return d;
}

struct WidthBounds {
  // A width must be above lo and may equal hi.
  int lo, hi;
};

std::optional<WidthBounds> BoundsForCode(int code, int d) {
  // The limits are shares of the typical height. For d = 30 the code 0x2331 gives 10 and 16, so
  // widths 11 to 16 pass.
  const auto b = [d](double lo, double hi) { return WidthBounds{Near(lo * d), Near(hi * d)}; };
  if (code == 0x2330 || code == 0x2338 || (code >= 0x2341 && code <= 0x2344)) return b(0.677, 0.877);
  if (code == 0x2331 || code == 0x2332) return b(0.344, 0.544);
  if (code == 0x2333 || code == 0x2335 || code == 0x2337) return b(0.455, 0.655);
  if (code == 0x2334 || code == 0x2336 || code == 0x2339) return b(0.566, 0.766);
  return std::nullopt;
}

bool ColumnInkBeside(const QnumImage& image, int column, const Box& box) {
  for (int y = box.y; y < box.Bottom(); ++y)
    if (InkAt(image, column, y)) return true;
  return false;
}

}  // namespace

void CorrectNumeralLines(RecognitionContext& ctx, const QnumImage& image, const QnumArea& area) {
  Page& page = ctx.page;
  for (std::size_t li = 0; li < page.lines.size();) {
    Line& line = page.lines[li];
    if (line.kind != 0 || line.chars.empty()) {
      ++li;
      continue;
    }
    // Taken once, before pieces are joined or dropped; all limits for this line are shares of it.
    const int d = TypicalHeight(line);
    auto& chars = line.chars;
    // Pieces of one digit cut apart: recognise them together.
    for (std::size_t i = 0; i + 1 < chars.size();) {
      const Character& A = chars[i];
      const Character& B = chars[i + 1];
      // For d = 30 the left piece must be 12 to 24 high and at most 18 wide, the gap at most 8 and
      // the joined width at most 25. The right piece's height is not tested.
      if (A.box.height >= static_cast<int>(0.4 * d) && A.box.height <= Near(0.8 * d) &&
          A.box.width <= Near(0.6 * d) && B.box.x - A.box.Right() <= Near(0.25 * d) &&
          B.box.Right() - A.box.x <= Near(0.83 * d)) {
        const int x0 = std::min(A.box.x, B.box.x), y0 = std::min(A.box.y, B.box.y);
        const Box u{x0, y0, std::max(A.box.Right(), B.box.Right()) - x0, std::max(A.box.Bottom(), B.box.Bottom()) - y0};
        Candidates cand;
        // The pieces stay apart if the joined box is not recognised. On success i stays where it
        // is, so the joined box can take in the following piece too.
        if (ctx.rec.Recognise(page.image, u, cand) == 0) {
          chars[i + 1].box = u;
          chars[i + 1].cand = cand;
          chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(i));
          continue;
        }
      }
      ++i;
    }
    // Narrow pieces go; short ones read as the code for a short digit shape.
    std::erase_if(chars, [d](const Character& c) { return c.box.width <= Near(0.25 * d); });
    // The new code brings its own width limits to the end checks below: for d = 30 a piece up to
    // 20 high stays at an end of the line only if it is 21 to 26 wide.
    for (Character& c : chars)
      if (c.box.height <= Near(0.67 * d)) SetBestCode(c.cand, 0x2344);
    // The characters at both ends, against the widths their codes allow and
    // against ink cut off by the area's edge.
    WidthBounds inForce{Near(0.25 * d), Near(0.67 * d)};
    const auto outOfBounds = [&](const Character& c) {
      // A code without limits of its own is judged by those in force, which for the last character
      // may be the ones the first character set. They start afresh with each line.
      if (auto own = BoundsForCode(c.cand.BestCode(), d)) inForce = *own;
      return c.box.width <= inForce.lo || c.box.width > inForce.hi;
    };
    // At most one character goes at each end; its new neighbour is not checked in turn. Ink is
    // looked for only if the area's edge is not the image's edge, where there is no column beside
    // it.
    if (!chars.empty()) {
      const Character& f = chars.front();
      if (outOfBounds(f) || (f.box.x == area.x && area.x != 0 && ColumnInkBeside(image, area.x - 1, f.box)))
        chars.erase(chars.begin());
    }
    if (!chars.empty()) {
      const Character& l = chars.back();
      const int right = area.x + area.width;
      if (outOfBounds(l) || (l.box.Right() == right && right != image.width && ColumnInkBeside(image, right, l.box)))
        chars.pop_back();
    }
    if (chars.empty()) {
      page.lines.erase(page.lines.begin() + static_cast<std::ptrdiff_t>(li));
      continue;
    }
    ++li;
  }
}

int CorrectCodes(Page& page) {
  const int W = page.image.width;
  // Gives vertical pages boxes turned by a quarter, so that width and height below can be compared
  // as in horizontal text. With W = 1000 the box 10, 20, 5, 30 becomes 20, 985, 30, 5, and
  // turnBack restores it exactly.
  const auto turn = [W](Box& b) { b = Box{b.y, W - b.x - b.width, b.height, b.width}; };
  const auto turnBack = [W](Box& b) { b = Box{W - b.y - b.height, b.x, b.height, b.width}; };
  int status = kOk;
  for (Line& line : page.lines) {
    if (page.vertical)
      for (Character& c : line.chars) turn(c.box);
    for (std::size_t i = 0; i < line.chars.size(); ++i) {
      Character& c = line.chars[i];
      const int best = c.cand.BestCode();
      // One code here stands for a digit with a comma and is split in two: 0x2A35 becomes 0x2335
      // followed by a comma with the same box, scores and other candidates.
      if (best >= 0x2A30 && best <= 0x2A39) {
        c.cand.codes[0] = static_cast<std::uint16_t>(best - 0x700);
        // A full copy is needed, as the insert may move the vector's storage and leave `c`
        // dangling.
        Character comma = c;
        comma.cand.codes[0] = kComma;
        comma.groupFirst = comma.groupSecond = 0;
        try {
          line.chars.insert(line.chars.begin() + static_cast<std::ptrdiff_t>(i) + 1, comma);
        } catch (...) {
          // The digit is already rewritten at this point, but its comma is missing; the status
          // tells the caller.
          status = kBufferFull;
          break;
        }
        // Steps over the comma just inserted.
        ++i;
        continue;
      }
      if (best == kMinus || best == kDigitOne) {
        // Shape settles minus against one: 5 by 20 is a one, 20 by 5 or a square is a minus. The
        // code changes only if the wanted one is among the candidates, and the scores stay in
        // their places.
        const std::uint16_t wanted = c.box.width < c.box.height ? kDigitOne : kMinus;
        if (best == wanted) continue;
        for (std::size_t k = 1; k < kCandidates; ++k)
          if (c.cand.codes[k] == wanted) {
            std::swap(c.cand.codes[0], c.cand.codes[k]);
            break;
          }
      }
    }
    // Comes before the status is checked, so a line cut short by a failed insert also gets its
    // boxes turned back.
    if (page.vertical)
      for (Character& c : line.chars) turnBack(c.box);
    if (status != kOk) break;
  }
  return status;
}

}  // namespace qnum
