// Lets a test or fuzz target put a scripted segmenter or recogniser in
// place of our own ones (process-wide, like the rest of Qnum's state).
#pragma once

#include <functional>
#include <memory>

#include "recognition/qnum/recogniser.h"
#include "recognition/qnum/segmenter.h"

namespace qnum {

void SetSegmenterMaker(std::function<std::unique_ptr<Segmenter>()> maker);
void SetRecogniser(std::unique_ptr<Recogniser> recogniser);

}  // namespace qnum
