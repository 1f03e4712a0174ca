// The recogniser: holds the recognition dictionaries and reads one
// character image at a time into eight candidates. Our own recogniser
// compares the character's normalised shape with the dictionary's glyph
// shapes; a test can put a scripted one in its place.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "recognition/qnum/dictionary.h"
#include "recognition/qnum/qnum_model.h"

namespace qnum {

class Recogniser {
 public:
  virtual ~Recogniser() = default;
  // Room for dictionaries 1..count; 0 for success.
  virtual int Init(int count) = 0;
  virtual int Term(int count) = 0;
  // 0, or 41001 no memory, 41100 cannot open, 41101 read failure, 41102
  // truncated, 41103 not a dictionary, 41104 another version, 41105 not
  // initialised, 41106 already read, 41107 damaged entry, 41108 bad id.
  virtual int ReadBase(int id, const char* path) = 0;
  virtual int EntryCount(int id) const = 0;
  virtual int Code(int id, int index) const = 0;
  virtual int CurrentId() const = 0;
  // Makes `id` current; returns it, or 0 when it cannot.
  virtual int SetCurrent(int id) = 0;
  // 0 with the candidates filled (best first), or 40001 when nothing matched.
  virtual int Recognise(const QnumImage& image, const Box& box, Candidates& out) = 0;
};

std::unique_ptr<Recogniser> MakeTemplateRecogniser();

}  // namespace qnum
