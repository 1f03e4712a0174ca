// A scripted segmenter and recogniser, so Qnum's own decisions can be
// driven line by line and character by character.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "recognition/qnum/engine_hooks.h"
#include "recognition/qnum/qnum_status.h"

namespace qnum::test {

// Fixed answers for one scripted page. Left at its defaults it analyses without error, hands out
// no lines and ends in kStateFinished.
struct Script {
  int analyseStatus = 0;
  std::size_t workSize = 4096;
  std::vector<Line> lines;           // handed out in order, cut as given
  std::vector<bool> usable;          // per line; empty = all usable
  int finalState = kStateFinished;   // state after the last line
  int leastLineSize = 1;
  std::vector<int> emptyX;           // character boxes at these x have no ink
};

class ScriptedSegmenter final : public Segmenter {
 public:
  // The script is copied, so the segmenter doesn't depend on the caller's Script staying alive.
  explicit ScriptedSegmenter(const Script& s) : s_(s) {}
  std::size_t WorkSize(const QnumImage&) const override { return s_.workSize; }
  // Keeps the settings and extras it was given so a test can check what was passed in, and rewinds
  // to the first line. Of the page it sets just leastLineSize.
  int Analyse(Page& page, const SegSettings& settings, const SegExtras& extras) override {
    page.leastLineSize = s_.leastLineSize;
    lastSettings = settings;
    lastExtras = extras;
    next_ = 0;
    return s_.analyseStatus;
  }
  int StartExtraction(WorkBuffer&) override {
    next_ = 0;
    return 0;
  }
  // Sets state_ and lastUsable_ for the line it hands out, so State and Usable answer for the
  // latest line. With usable {true, false} the second line is still returned, but with
  // kStateRefused.
  std::optional<Line> NextLine() override {
    if (next_ >= s_.lines.size()) {
      state_ = s_.finalState;
      return std::nullopt;
    }
    // A usable list that isn't empty needs an entry for each line, as the index isn't checked.
    const bool ok = s_.usable.empty() || s_.usable[next_];
    state_ = ok ? 0 : kStateRefused;
    lastUsable_ = ok;
    return s_.lines[next_++];
  }
  int State() const override { return state_; }
  bool Usable(const Line&) const override { return lastUsable_; }
  int Cut(const Page&, Line&) override { return 0; }
  // Keeps the first `count` characters: five cut into three leaves three, while five cut into
  // seven returns 1 and leaves the line alone. The count must not be negative.
  int CutInto(const Page&, Line& line, int count) override {
    if (count == 0) return 0;
    if (static_cast<int>(line.chars.size()) < count) return 1;
    line.chars.resize(static_cast<std::size_t>(count));
    return 0;
  }
  bool MarkTest(const Page&, const Line&, const Character& c) const override { return c.box.height < 8; }
  bool JoinTest(const Page&, const Line&, const Character&) const override { return false; }
  bool IsEmpty(const Page&, const Character& c) const override {
    return std::find(s_.emptyX.begin(), s_.emptyX.end(), c.box.x) != s_.emptyX.end();
  }

  SegSettings lastSettings{};
  SegExtras lastExtras{};

 private:
  Script s_;
  std::size_t next_ = 0;
  int state_ = kStateFinished;
  bool lastUsable_ = true;
};

// Answers by the box's x: the candidates given for it, else no match.
class ScriptedRecogniser final : public Recogniser {
 public:
  // Keyed by the box's left edge alone, so boxes in different lines with the same x get the same
  // answer.
  std::map<int, Candidates> byX;
  std::optional<Candidates> everything;  // the answer for boxes not in byX
  int entries = 12;
  int Init(int) override { return 0; }
  int Term(int) override { return 0; }
  int ReadBase(int, const char*) override { return 0; }
  int EntryCount(int id) const override { return id == 1 ? entries : 0; }
  int Code(int, int index) const override { return 0x2330 + index; }
  int CurrentId() const override { return current_; }
  // Dictionary 1 is the one id accepted; another id returns 0 and leaves the current one as it
  // was.
  int SetCurrent(int id) override { return id == 1 ? (current_ = 1) : 0; }
  // On no match `out` keeps what the caller had in it.
  int Recognise(const QnumImage&, const Box& box, Candidates& out) override {
    const auto it = byX.find(box.x);
    if (it != byX.end()) {
      out = it->second;
      return 0;
    }
    if (!everything) return kRecogNotMatched;
    out = *everything;
    return 0;
  }

 private:
  int current_ = 0;
};

// Pairs go in as given, best first by the caller's care; there must be no more than kCandidates,
// as the index isn't checked.
inline Candidates Cand(std::initializer_list<std::pair<int, int>> pairs) {
  Candidates c;
  int k = 0;
  for (auto [code, score] : pairs) {
    c.codes[k] = static_cast<std::uint16_t>(code);
    c.scores[k] = static_cast<std::uint16_t>(score);
    ++k;
  }
  return c;
}

inline Character Char(int x, int y, int w, int h) {
  Character c;
  c.box = Box{x, y, w, h};
  return c;
}

// The characters must come in left-to-right order, since start and end are read from the first and
// last box. The end is inclusive: a last box at x 50, 10 wide, gives 59.
inline Line HLine(int position, int thickness, std::vector<Character> chars, int m1 = 20, int m2 = 24) {
  Line l;
  l.position = position;
  l.thickness = thickness;
  l.chars = std::move(chars);
  l.start = l.chars.empty() ? 0 : l.chars.front().box.x;
  l.end = l.chars.empty() ? 0 : l.chars.back().box.Right() - 1;
  l.m1 = m1;
  l.m2 = m2;
  for (const Character& c : l.chars) l.size = std::max(l.size, c.box.height);
  return l;
}

// Installs a script for one test and our own components again after it.
class ScriptedEngine {
 public:
  // The raw pointers are taken before ownership passes on. `segmenter` stays null until the maker
  // runs, and then points to the newest one. The maker holds `this`, so the engine must stay in
  // place while it is installed.
  explicit ScriptedEngine(const Script& script) {
    auto rec = std::make_unique<ScriptedRecogniser>();
    recogniser = rec.get();
    SetRecogniser(std::move(rec));
    SetSegmenterMaker([script, this] {
      auto s = std::make_unique<ScriptedSegmenter>(script);
      segmenter = s.get();
      return s;
    });
  }
  // Our own segmenter under the scripted recogniser.
  ScriptedEngine() {
    auto rec = std::make_unique<ScriptedRecogniser>();
    recogniser = rec.get();
    SetRecogniser(std::move(rec));
    SetSegmenterMaker(nullptr);
  }
  // qnum_term comes first, while the scripted components are still installed; both raw pointers
  // are of no use afterwards.
  ~ScriptedEngine() {
    qnum_term();
    SetSegmenterMaker(nullptr);
    SetRecogniser(nullptr);
  }
  ScriptedRecogniser* recogniser = nullptr;
  ScriptedSegmenter* segmenter = nullptr;
};

}  // namespace qnum::test
