// Qnum's own logic over arbitrary segmentations: lines, characters, groups
// of readings and candidates all come from the input through a scripted
// segmenter and recogniser. The call ends, keeps inside the result buffer
// and leaves `used` within the buffer. The rest of the input is read as a
// dictionary file's bytes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "recognition/qnum/dictionary.h"
#include "recognition/qnum/qnum.h"
#include "recognition/qnum/qnum_test_support.h"

namespace {

struct Input {
  const std::uint8_t* p;
  std::size_t n;
  std::size_t at = 0;
  int Byte() { return at < n ? p[at++] : 0; }
  int Word() { return Byte() | Byte() << 8; }
  int Signed() { return static_cast<std::int16_t>(Word()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qnum;
  using namespace qnum::test;
  Input in{data, size};
  Script script;
  script.analyseStatus = in.Byte() % 8 == 0 ? in.Byte() % 20 : 0;
  script.finalState = 253 + in.Byte() % 5;
  script.leastLineSize = in.Byte() % 40;
  const int lines = in.Byte() % 12;
  std::vector<std::pair<int, Candidates>> answers;
  for (int l = 0; l < lines; ++l) {
    Line line;
    line.kind = in.Byte() % 4 == 0 ? in.Byte() % 3 : 0;
    line.position = in.Signed();
    line.thickness = in.Signed();
    line.start = in.Signed();
    line.end = in.Signed();
    line.m1 = in.Signed();
    line.m2 = in.Signed();
    line.size = in.Signed();
    const int chars = in.Byte() % 16;
    for (int c = 0; c < chars; ++c) {
      Character ch;
      ch.box = Box{in.Signed(), in.Signed(), in.Signed(), in.Signed()};
      if (in.Byte() % 4 == 0) {
        ch.groupFirst = in.Byte() % 4;
        ch.groupSecond = in.Byte() % 4;
      }
      ch.lowPiece = in.Byte() & 1;
      if (in.Byte() % 3 != 0) {
        Candidates cand;
        for (int k = 0; k < kCandidates; ++k) {
          cand.codes[k] = static_cast<std::uint16_t>(in.Word());
          cand.scores[k] = static_cast<std::uint16_t>(in.Word() % 10001);
        }
        answers.emplace_back(ch.box.x, cand);
      }
      line.chars.push_back(ch);
    }
    script.lines.push_back(line);
    script.usable.push_back(in.Byte() % 7 != 0);
  }
  const int mode = in.Byte() % 3;
  const int options = (in.Byte() % 4) << 12 | (in.Byte() % 4) << 4 | (in.Byte() & 1) << 8;
  const bool frames = in.Byte() & 1;
  const int frameCount = in.Byte() % 6, perFrame = in.Byte() % 4;
  const int room = in.Word() % 4096;

  {
    ScriptedEngine engine(script);
    for (const auto& [x, cand] : answers) engine.recogniser->byX[x] = cand;
    // Small images: the pre-filters visit every pixel, and a larger area
    // only repeats what this one reaches, at a fraction of the inputs a second.
    std::vector<std::uint8_t> pixels(32 * 64, 0x5A);
    const QnumImage image{pixels.data(), 32, 256, 64, 100 + (mode * 100)};
    if (qnum_init(&image) != 0) std::abort();
    // The buffer is exactly as large as the room given, so ASan sees any
    // write past it.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(room) + 4);
    QnumResult r{buffer.data() + 4, 0, room};
    const QnumArea area{0, 0, 256, 64};
    if (frames)
      qnum_recognition_frame(&area, &r, mode, options, frameCount, perFrame, nullptr, 1);
    else
      qnum_recognition(&area, &r, mode, options, nullptr, 1);
    if (r.used < 0 || r.used > r.size) std::abort();
  }

  // The rest as a 1-bit image read by our own segmenter.
  if (in.at < size) {
    ScriptedEngine engine;
    engine.recogniser->everything = Candidates{};
    engine.recogniser->everything->codes = {0x2331, 0x2337, 0x215D, 0x2124, 0x2330, 0x2338, 0x2125, 0x2121};
    engine.recogniser->everything->scores = {8200, 7000, 6000, 5000, 4000, 3000, 2000, 1000};
    const std::size_t rest = size - in.at;
    const int bpr = 1 + static_cast<int>(data[in.at] % 16);
    const int height = std::max<int>(1, static_cast<int>(std::min<std::size_t>(rest / bpr, 96)));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bpr) * height, 0);
    std::memcpy(pixels.data(), data + in.at, std::min(pixels.size(), rest));
    const QnumImage image{pixels.data(), bpr, bpr * 8, height, 72 + 50 * (mode + 1)};
    if (qnum_init(&image) == 0) {
      std::vector<std::uint8_t> buffer(static_cast<std::size_t>(room) + 4);
      QnumResult r{buffer.data() + 4, 0, room};
      const QnumArea area{-3, 1, bpr * 8 + 5, height + 2};
      if (frames)
        qnum_recognition_frame(&area, &r, mode, options, frameCount, perFrame, nullptr, 1);
      else
        qnum_recognition(&area, &r, mode, options, nullptr, 1);
      if (r.used < 0 || r.used > r.size) std::abort();
    }
  }

  Dictionary d;
  if (in.at < size) DecodeDictionary({data + in.at, size - in.at}, d);
  return 0;
}
