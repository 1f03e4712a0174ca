#include "recognition/qnum/recogniser.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "recognition/qnum/qnum_limits.h"
#include "recognition/qnum/qnum_status.h"
#include "recognition/qnum/segmenter.h"

namespace qnum {
namespace {

// Below this the best shape is no match at all.
constexpr int kLeastMatchScore = 2500;

// Reads a whole dictionary file; a read status on failure.
int ReadFile(const char* path, std::vector<std::uint8_t>& out) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kDicCannotOpen;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return kDicReadFailed;
  if (static_cast<unsigned long long>(st.st_size) > kMaxDictionaryBytes) return kDicDamagedEntry;
  try {
    out.resize(static_cast<std::size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    return kRecogNoMemory;
  }
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kDicReadFailed;
    if (n == 0) return kDicTruncated;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

class TemplateRecogniser final : public Recogniser {
 public:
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
    if (slots_[id - 1]) return kDicAlreadyRead;
    if (path == nullptr) return kDicCannotOpen;
    std::vector<std::uint8_t> bytes;
    if (const int st = ReadFile(path, bytes); st != 0) return st;
    Dictionary d;
    try {
      if (const int st = DecodeDictionary(bytes, d); st != 0) return st;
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
      int best = 0;
      for (const GlyphShape& s : e.shapes) best = std::max(best, CompareShapes(shape, s));
      scored.emplace_back(best, e.code);
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    if (scored.empty() || scored.front().first < kLeastMatchScore) return kRecogNotMatched;
    out = Candidates{};
    for (std::size_t i = 0; i < scored.size() && i < kCandidates; ++i) {
      out.codes[i] = scored[i].second;
      out.scores[i] = static_cast<std::uint16_t>(scored[i].first);
    }
    return 0;
  }

 private:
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
