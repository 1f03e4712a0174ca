// The exports and the flow of a recognition: checks, optional pre-filter on
// a private copy of the image, analysis, lines, recognition, corrections,
// layout and the result.
#include "recognition/qnum/qnum.h"

#include <cstring>
#include <new>

#include "recognition/qnum/engine_hooks.h"
#include "recognition/qnum/line_extraction.h"
#include "recognition/qnum/line_recognition.h"
#include "recognition/qnum/prefilter.h"
#include "recognition/qnum/qnum_status.h"
#include "recognition/qnum/result_layout.h"

namespace qnum {
namespace {

// The one state behind all exports. qnum_init fills context, image and work, and qnum_term empties
// them; the dictionary calls use only the recogniser, which therefore outlives a qnum_term.
struct Engine {
  std::function<std::unique_ptr<Segmenter>()> makeSegmenter = MakeOwnSegmenter;
  std::unique_ptr<Segmenter> context;
  // Only the descriptor is copied: pixels still points at the caller's memory, which must stay
  // valid for later recognitions.
  QnumImage image{};  // the caller's descriptor, kept until qnum_term
  WorkBuffer work;
  std::unique_ptr<Recogniser> recogniser = MakeTemplateRecogniser();
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

// A row must hold width bits: 17 pixels in 2 bytes fail, since 17 / 8 equals 2 with one left over,
// while 16 pass. Dividing avoids the overflow that width + 7 could cause.
bool DescriptorIsBad(const QnumImage* d) {
  return d == nullptr || d->pixels == nullptr || d->bytes_per_row <= 0 || d->width <= 0 ||
         d->height <= 0 || d->resolution <= 0 || d->width / 8 > d->bytes_per_row ||
         (d->width / 8 == d->bytes_per_row && d->width % 8 != 0);
}

bool GrowWork(WorkBuffer& work, std::size_t size) {
  if (work.Capacity() >= size) return true;
  try {
    // Allocated aside and swapped in, so a failure leaves the old buffer whole. Old contents are
    // not carried over.
    std::vector<std::uint8_t> bigger(size);
    work.data.swap(bigger);
    work.used = 0;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The area clipped to the image; empty when nothing of it is inside.
QnumArea Clip(const QnumImage& image, const QnumArea& area) {
  // The 64-bit sums keep x + width from overflowing. An x of -5 with width 20 spans 0 to 15 after
  // clipping, if the image is that wide.
  const long long x0 = std::max<long long>(area.x, 0), y0 = std::max<long long>(area.y, 0);
  const long long x1 = std::min<long long>(static_cast<long long>(area.x) + area.width, image.width);
  const long long y1 = std::min<long long>(static_cast<long long>(area.y) + area.height, image.height);
  if (x1 <= x0 || y1 <= y0) return QnumArea{0, 0, 0, 0};
  return QnumArea{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

enum class Filter { kNone, kSmoothing, kThickening, kStroke };

struct Call {
  const QnumArea* area;
  QnumResult* result;
  int mode;
  int options;
  QnumLineCallback callback;
  int dictionary;
  bool frames = false;
  int frameCount = 0;
  int perFrame = 0;
};

// The order of the checks fixes which code is returned when several things are wrong. There is a
// side effect: the requested dictionary becomes current even if a later check refuses the call.
int CheckCall(Engine& e, const Call& call) {
  if (call.area == nullptr) return kBadArea;
  if (call.result == nullptr || call.result->buffer == nullptr || call.result->used < 0 ||
      call.result->size < call.result->used)
    return kBadResultOrCounts;
  if (call.frames && (call.frameCount < 0 || call.perFrame < 0)) return kBadResultOrCounts;
  Recogniser& rec = *e.recogniser;
  if (rec.EntryCount(call.dictionary) <= 0 ||
      (rec.CurrentId() != call.dictionary && rec.SetCurrent(call.dictionary) != call.dictionary))
    return kBadDictionary;
  if (!e.context || e.image.pixels == nullptr || e.work.Capacity() == 0) return kNotInitialised;
  // The first free byte, not the buffer's start, has to lie on a 4-byte boundary.
  if ((reinterpret_cast<std::uintptr_t>(call.result->buffer) + static_cast<std::uintptr_t>(call.result->used)) % 4 != 0)
    return kMisaligned;
  // Each of these two-bit fields has three accepted values. Both bits set is refused here, which
  // lets Recognise treat whatever is neither 0 nor 0x10 as 0x20.
  if ((call.options & 0x3000) == 0x3000 || (call.options & 0x30) == 0x30) return kBadOptions;
  if ((call.mode & 0xFFFF) > 1) return kBadDirection;
  return kOk;
}

int MapAnalysis(int st) {
  switch (st) {
    case 0: return kOk;
    case kSegAreaFull:
    case kSegTooDense: return kSegmenterStatus11or12;
    case kSegBadArea: return kBadArea;
    case kSegNoText: return kSegmenterStatus17;
    default: return kOtherFailure;
  }
}

// Keeps the first soft status (a full buffer) while the flow goes on.
struct Outcome {
  int soft = kOk;
  // True when `st` ends the call.
  bool Stops(int st) {
    // A full buffer does not stop the flow: the later steps still run, and Recognise returns the
    // code at the end.
    if (st == kBufferFull) {
      if (soft == kOk) soft = st;
      return false;
    }
    return st != kOk;
  }
};

int Recognise(const Call& call) {
  Engine& e = TheEngine();
  if (const int st = CheckCall(e, call); st != kOk) return st;
  const bool vertical = (call.mode & 0xFFFF) == 1;
  // Entries 16 to 19 are not assigned below and keep the zero given here.
  SegSettings settings{};
  settings[0] = vertical ? 1 : 0;
  settings[1] = settings[2] = settings[3] = 0xFF;
  for (int k = 4; k <= 8; ++k) settings[k] = 1;
  settings[9] = 8;
  const int seg = call.options & 0x30;
  settings[10] = seg == 0 ? 0xFF : seg == 0x10 ? 1 : 2;
  for (int k = 11; k <= 15; ++k) settings[k] = 1;
  for (int k = 20; k <= 23; ++k) settings[k] = 1;
  SegExtras extras{};
  // The same resolution / 18 is passed to ExtractFrames later; at a resolution of 300 it is 16.
  if (call.frames) extras[0] = e.image.resolution / 18;

  if (!GrowWork(e.work, e.context->WorkSize(e.image))) return kOtherFailure;

  Filter filter = Filter::kNone;
  // An explicit pre-filter wins over the stroke filter: options 0x1020 only smooth, while 0x20
  // alone filters strokes. Frame calls never get the stroke filter.
  if ((call.options & 0x3000) == 0x1000) filter = Filter::kSmoothing;
  else if ((call.options & 0x3000) == 0x2000) filter = Filter::kThickening;
  else if (!call.frames && seg == 0x20) filter = Filter::kStroke;

  Page page;
  page.image = e.image;
  page.area = *call.area;
  page.vertical = vertical;
  // The filters work on a private copy: the caller's pixels are never
  // written.
  std::vector<std::uint8_t> copy;
  if (filter != Filter::kNone) {
    const QnumArea clipped = Clip(e.image, *call.area);
    try {
      // Sized for the whole image so that row offsets and coordinates stay the same, though only
      // the area's rows are copied and the others read as blank. The vector is declared outside
      // this block because page points into it until the result is written.
      copy.assign(static_cast<std::size_t>(e.image.bytes_per_row) * static_cast<std::size_t>(e.image.height), 0);
    } catch (const std::bad_alloc&) {
      return kNoMemory;
    }
    const std::size_t row = static_cast<std::size_t>(e.image.bytes_per_row);
    if (clipped.height > 0)
      std::memcpy(copy.data() + row * clipped.y, e.image.pixels + row * clipped.y, row * clipped.height);
    page.image.pixels = copy.data();
    const int st = filter == Filter::kSmoothing    ? SmoothingFilter(page.image, copy, clipped)
                   : filter == Filter::kThickening ? ThickeningFilter(page.image, copy, clipped)
                                                   : StrokeFilter(page.image, copy, clipped);
    if (st != 0) return kNoMemory;
  }

  if (const int st = MapAnalysis(e.context->Analyse(page, settings, extras)); st != kOk) return st;
  Outcome outcome;
  RecognitionContext ctx{page, *e.context, *e.recogniser, call.callback};
  if (call.frames) {
    const int st = ExtractFrames(*e.context, page, e.work, call.frameCount, call.perFrame, e.image.resolution / 18);
    if (outcome.Stops(st)) return st;
    if (const int rs = RecogniseFrames(ctx); outcome.Stops(rs)) return rs;
    if (const int cs = CorrectCodes(page); outcome.Stops(cs)) return cs;
  } else {
    const int st = ExtractLines(*e.context, page, e.work, seg == 0x20);
    if (outcome.Stops(st)) return st;
    RecogniseLines(ctx);
    // page.area is still the caller's unclipped rectangle, hence the fresh clip. The image passed
    // is the filtered copy, since 0x20 without frames always brings one of the filters.
    if (!vertical && seg == 0x20) CorrectNumeralLines(ctx, page.image, Clip(e.image, *call.area));
    if (const int cs = CorrectCodes(page); outcome.Stops(cs)) return cs;
    AnalyseTextLayout(page);
  }
  const int ws = (call.options & 0x100) ? WriteLayout2(page, *call.result) : WriteLayout1(page, *call.result);
  if (outcome.Stops(ws)) return ws;
  return outcome.soft;
}

}  // namespace

// Dropping the context makes recognitions end with kNotInitialised until qnum_init builds one with
// the new maker. An empty maker restores the built-in one.
void SetSegmenterMaker(std::function<std::unique_ptr<Segmenter>()> maker) {
  Engine& e = TheEngine();
  e.makeSegmenter = maker ? std::move(maker) : MakeOwnSegmenter;
  e.context.reset();
}

void SetRecogniser(std::unique_ptr<Recogniser> recogniser) {
  TheEngine().recogniser = recogniser ? std::move(recogniser) : MakeTemplateRecogniser();
}

}  // namespace qnum

using namespace qnum;

#define QNUM_EXPORT extern "C" __attribute__((visibility("default")))

// Can be called again for another image: the context and a large enough buffer are reused. The new
// descriptor is stored last, so a failing call keeps the earlier one.
QNUM_EXPORT int qnum_init(const QnumImage* image) {
  if (DescriptorIsBad(image)) return kBadDescriptor;
  Engine& e = TheEngine();
  try {
    if (!e.context) e.context = e.makeSegmenter();
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  if (!e.context) return kNoMemory;
  const std::size_t size = e.context->WorkSize(*image);
  if (size == 0) {
    // No buffer means no earlier init is in force, so the context is dropped; otherwise it stays
    // for the previous image.
    if (e.work.Capacity() == 0) e.context.reset();
    return kSegmenterRefusesImage;
  }
  if (!GrowWork(e.work, size)) {
    if (e.work.Capacity() == 0) e.context.reset();
    return kNoMemory;
  }
  e.work.used = 0;
  e.image = *image;
  return kOk;
}

// Clears the image and buffer even without a context, so kNoContext does not mean that nothing was
// done.
QNUM_EXPORT int qnum_term() {
  Engine& e = TheEngine();
  e.image.pixels = nullptr;
  e.work = WorkBuffer{};
  if (!e.context) return kNoContext;
  e.context.reset();
  return kOk;
}

QNUM_EXPORT int qnum_dic_init_base(std::int32_t count) {
  return TheEngine().recogniser->Init(count) == 0 ? kOk : kOtherFailure;
}

QNUM_EXPORT int qnum_dic_term(std::int32_t count) {
  return TheEngine().recogniser->Term(count) == 0 ? kOk : kOtherFailure;
}

// The codes from 40000 up tell file troubles apart, except that a failed read and a truncated file
// share 40010.
QNUM_EXPORT int qnum_dic_read_base(std::int32_t id, const char* path) {
  switch (TheEngine().recogniser->ReadBase(id, path)) {
    case 0: return kOk;
    case kRecogNoMemory: return kNoMemory;
    case kDicCannotOpen: return 40000;
    case kDicReadFailed:
    case kDicTruncated: return 40010;
    case kDicNotADictionary: return 40030;
    case kDicWrongVersion: return 40020;
    case kDicDamagedEntry: return 40031;
    case kDicBadId: return 40032;
    default: return kOtherFailure;
  }
}

// The recogniser's own answer goes out unmapped, here and in qnum_dic_code.
QNUM_EXPORT int qnum_dic_num(std::int32_t id) { return TheEngine().recogniser->EntryCount(id); }

QNUM_EXPORT int qnum_dic_code(std::int32_t id, std::int32_t index) {
  return TheEngine().recogniser->Code(id, index);
}

QNUM_EXPORT int qnum_recognition(const QnumArea* area, QnumResult* result, std::int32_t mode,
                                 std::int32_t options, QnumLineCallback callback, std::int32_t dictionary) {
  // Memory can run out at several depths of the flow; catching it here gives the C caller a status
  // instead of an exception.
  try {
    return Recognise(Call{area, result, mode, options, callback, dictionary});
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

QNUM_EXPORT int qnum_recognition_frame(const QnumArea* area, QnumResult* result, std::int32_t mode,
                                       std::int32_t options, std::int32_t frames, std::int32_t per_frame,
                                       QnumLineCallback callback, std::int32_t dictionary) {
  try {
    // The values follow the order of Call's fields; true sets frames, which the plain call leaves
    // false.
    return Recognise(Call{area, result, mode, options, callback, dictionary, true, frames, per_frame});
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}
