// Recognising the characters of the extracted lines: the choice between
// two readings of a stretch, speck removal, the lines reported to the
// caller, and the code corrections that follow.
#pragma once

#include "recognition/qnum/recogniser.h"
#include "recognition/qnum/segmenter.h"

namespace qnum {

struct RecognitionContext {
  Page& page;
  Segmenter& seg;
  Recogniser& rec;
  QnumLineCallback callback = nullptr;
};

void RecogniseLines(RecognitionContext& ctx);
// 0 or 99900.
int RecogniseFrames(RecognitionContext& ctx);
// Horizontal text with the stroke option: numeral lines measured against
// their typical height.
void CorrectNumeralLines(RecognitionContext& ctx, const QnumImage& image, const QnumArea& area);
// 0 or 31699 (the comma character could not be added).
int CorrectCodes(Page& page);

// The reading decision: true keeps the first reading. Exposed for tests.
struct ReadingGroup {
  const Line* line = nullptr;
  std::size_t first = 0;  // index of the group's first piece
  int n = 0;
  int m = 0;
  int mean1 = 0;
  int mean2 = 0;
};
bool KeepFirstReading(const RecognitionContext& ctx, const ReadingGroup& g);
bool ExamineSecondReading(const Page& page, const Line& line, std::size_t first, int n, int mean1);

}  // namespace qnum
