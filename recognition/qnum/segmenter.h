// The segmenter: analyses an area of the image, hands out its text lines one
// by one and cuts each into characters, offering two readings where a
// stretch can be cut two ways. Qnum's own logic stands on these operations
// only, so a test or fuzz target can put a scripted segmenter in its place.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "recognition/qnum/qnum_model.h"

namespace qnum {

// 24 setting bytes and 8 extra values handed over for each analysis.
using SegSettings = std::array<std::uint8_t, 24>;
using SegExtras = std::array<std::int32_t, 8>;

// The work buffer lives from qnum_init to qnum_term; the segmenter charges
// the lines it hands out against its capacity.
struct WorkBuffer {
  std::vector<std::uint8_t> data;
  std::size_t used = 0;
  std::size_t Capacity() const { return data.size(); }
};

class Segmenter {
 public:
  virtual ~Segmenter() = default;
  // Work bytes the image needs; 0 when the segmenter cannot work on it.
  virtual std::size_t WorkSize(const QnumImage& image) const = 0;
  // Analyses page.area of page.image; 0, or 11/12 (too full, too dense),
  // 13 (bad area), 17 (no text), another value for other failures. Fills
  // page.leastLineSize.
  virtual int Analyse(Page& page, const SegSettings& settings, const SegExtras& extras) = 0;
  virtual int StartExtraction(WorkBuffer& work) = 0;
  // The next line with its first cut into characters, or nothing; State()
  // tells why (253 work buffer full, 254 ask again, 255 finished, 256 the
  // line just given is not usable).
  virtual std::optional<Line> NextLine() = 0;
  virtual int State() const = 0;
  virtual bool Usable(const Line& line) const = 0;
  // Cuts a line into characters and measures it; 0 for success.
  virtual int Cut(const Page& page, Line& line) = 0;
  // Cuts a line into `count` characters; 0 for success.
  virtual int CutInto(const Page& page, Line& line, int count) = 0;
  // A piece that is a voicing mark of the character after it.
  virtual bool MarkTest(const Page& page, const Line& line, const Character& c) const = 0;
  // A piece that is the left part of a character built from two.
  virtual bool JoinTest(const Page& page, const Line& line, const Character& c) const = 0;
  // A character box without ink.
  virtual bool IsEmpty(const Page& page, const Character& c) const = 0;
};

std::unique_ptr<Segmenter> MakeOwnSegmenter();

// Merges line i with line i + 1 (the segmenter's line merge).
void MergeLineWithNext(Page& page, std::size_t i);

// Whether the image has ink at (x, y); false outside it.
bool InkAt(const QnumImage& image, int x, int y);
// The bounding box of the ink inside `box`, or an empty box.
Box InkBox(const QnumImage& image, const Box& box);

}  // namespace qnum
