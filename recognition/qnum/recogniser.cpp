/*
 * Loads recognition dictionaries into numbered slots and ranks the entries of the current one
 * against the ink in a character's box. Init makes the slots, ReadBase fills one, SetCurrent
 * chooses it and Recognise then compares shapes. Ids count from 1, and a current id of 0 means
 * none is chosen, so Recognise reports no match until SetCurrent has succeeded.
 */
#include "recognition/qnum/recogniser.h"

#include <algorithm>
#include <new>
#include <span>
#include <string>

#include "platform/file_io.h"
#include "recognition/qnum/qnum_limits.h"
#include "recognition/qnum/qnum_status.h"
#include "recognition/qnum/segmenter.h"

namespace qnum {
namespace {

// Below this the best shape is no match at all.
constexpr int kLeastMatchScore = 2500;

// Reads a whole dictionary file through the platform's bounded read; a read
// status on failure.
int ReadFile(const char* path, std::string& out) {
  switch (vd::platform::ReadWholeFile(path, kMaxDictionaryBytes, out)) {
    case vd::platform::ReadStatus::kOk: return 0;
    case vd::platform::ReadStatus::kMissing: return kDicCannotOpen;
    case vd::platform::ReadStatus::kTooLarge: return kDicDamagedEntry;
    case vd::platform::ReadStatus::kError: return kDicReadFailed;
  }
  return kDicReadFailed;
}

class TemplateRecogniser final : public Recogniser {
 public:
  // Replaces the slots, so dictionaries read earlier are dropped and none is current. A count out
  // of range returns 1 and changes nothing.
  int Init(int count) override {
    if (count < 1 || count > kMaxDictionaries) return 1;
    slots_.assign(static_cast<std::size_t>(count), std::nullopt);
    current_ = 0;
    return 0;
  }

  int Term(int) override {
    if (slots_.empty()) return 1;
    slots_.clear();
    current_ = 0;
    return 0;
  }

  int ReadBase(int id, const char* path) override {
    if (slots_.empty()) return kDicNotInitialised;
    if (id < 1 || id > static_cast<int>(slots_.size())) return kDicBadId;
    // A filled slot is never overwritten; Init or Term has to empty it first.
    if (slots_[id - 1]) return kDicAlreadyRead;
    if (path == nullptr) return kDicCannotOpen;
    // Decoded into a local and moved into the slot only after success, so a failed read leaves the
    // slot empty and can be tried again.
    Dictionary d;
    try {
      std::string bytes;
      if (const int st = ReadFile(path, bytes); st != 0) return st;
      const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      if (const int st = DecodeDictionary(view, d); st != 0) return st;
    } catch (const std::bad_alloc&) {
      return kRecogNoMemory;
    }
    slots_[id - 1] = std::move(d);
    return 0;
  }

  int EntryCount(int id) const override {
    const Dictionary* d = At(id);
    return d ? static_cast<int>(d->entries.size()) : 0;
  }

  int Code(int id, int index) const override {
    const Dictionary* d = At(id);
    if (!d || index < 0 || index >= static_cast<int>(d->entries.size())) return 0;
    return d->entries[index].code;
  }

  int CurrentId() const override { return current_; }

  int SetCurrent(int id) override {
    if (!At(id)) return 0;
    current_ = id;
    return id;
  }

  int Recognise(const QnumImage& image, const Box& box, Candidates& out) override {
    const Dictionary* d = At(current_);
    if (!d || box.width <= 0 || box.height <= 0) return kRecogNotMatched;
    GlyphShape shape;
    if (!DescribeShape(box.width, box.height,
                       [&](int x, int y) { return InkAt(image, box.x + x, box.y + y); }, shape))
      return kRecogNotMatched;
    std::vector<std::pair<int, std::uint16_t>> scored;
    for (const DictionaryEntry& e : d->entries) {
      // An entry scores as its best shape: shapes at 3000 and 4200 give 4200.
      int best = 0;
      for (const GlyphShape& s : e.shapes) best = std::max(best, CompareShapes(shape, s));
      scored.emplace_back(best, e.code);
    }
    // The stable sort keeps dictionary order among equal scores, so ties come out the same way
    // each time.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    if (scored.empty() || scored.front().first < kLeastMatchScore) return kRecogNotMatched;
    // `out` is first touched here, so a failed match leaves it alone. With fewer entries than
    // kCandidates the rest keep their default values.
    out = Candidates{};
    for (std::size_t i = 0; i < scored.size() && i < kCandidates; ++i) {
      out.codes[i] = scored[i].second;
      out.scores[i] = static_cast<std::uint16_t>(scored[i].first);
    }
    return 0;
  }

 private:
  // Turns an id counted from 1 into its dictionary, or null if it is out of range or unread. The
  // pointer holds until Init or Term changes the slots.
  const Dictionary* At(int id) const {
    if (id < 1 || id > static_cast<int>(slots_.size()) || !slots_[id - 1]) return nullptr;
    return &*slots_[id - 1];
  }

  std::vector<std::optional<Dictionary>> slots_;
  int current_ = 0;
};

}  // namespace

std::unique_ptr<Recogniser> MakeTemplateRecogniser() { return std::make_unique<TemplateRecogniser>(); }

}  // namespace qnum
