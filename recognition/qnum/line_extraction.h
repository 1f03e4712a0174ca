// Pulling the analysed area's lines out of the segmenter, cutting them into
// characters, and the layout analysis over the lines as a whole: small
// lines between regular ones are marked, pieces of one line merged, lines
// too small dropped.
#pragma once

#include "recognition/qnum/segmenter.h"

namespace qnum {

// 0, 31689 (no line), 31699 (work buffer full after a line) or 99900.
int ExtractLines(Segmenter& seg, Page& page, WorkBuffer& work, bool removeCuts);
// Every line is a frame of `perFrame` characters (0: any); at most `frames`
// of them (0: any). 0, 31648, 31649, 31689, 31699 or 99900.
int ExtractFrames(Segmenter& seg, Page& page, WorkBuffer& work, int frames, int perFrame,
                  int leastCharWidth);

void RemoveCutCharacters(const Page& page, Line& line);
void AnalyseLineLayout(Page& page);

}  // namespace qnum
