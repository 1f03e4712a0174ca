/*
 * Gathers one page at a time in memory and hands it whole to the engine session, so nothing of a
 * page reaches the PDF before EndPage. The calls run Open, then for each page SetTag,
 * PdfStartPage, the write calls and EndPage, and at last Close. The tags decide at PdfStartPage
 * whether bytes go into one preallocated buffer or a chain of blocks; EndPage joins, pads and
 * reorders them before the engine sees them. Tags outlive a page, and EndPage may change the
 * length and photometric ones, so they are set anew for the next.
 */
#include "filters/lumbra/pdf_writer.h"

#include <algorithm>
#include <new>

#include "filters/common/filter_log.h"
#include "filters/lumbra/lumbra_limits.h"
#include "filters/pageengine/qefc_session.h"
#include "filters/zelfpack/jpeg_layout.h"

namespace vd::lumbra {
namespace {

filters::FilterLog& Log() { return filters::LumbraLog(); }

}  // namespace

// Multiplies before dividing, so rounding loses less than a byte: 1000 raw bytes at 300 dpi give
// 1500, at 200 dpi 1800. No factor is below one, so a page of exactly the announced length fits
// its buffer.
std::uint64_t PreallocationBytes(std::uint64_t raw, std::int32_t resolution) {
  if (resolution < 200) return raw * 2;
  if (resolution < 300) return raw * 18 / 10;
  if (resolution < 400) return raw * 15 / 10;
  if (resolution < 600) return raw * 12 / 10;
  return raw;
}

CPdf::~CPdf() {
  if (opened_) Close(MyHandle());
  FreePageBuffer();
}

// Mode parameters 1 and 2 are read here, so their tags must be set before the call; a later change
// does not reach the open file. Just the first letter of `mode` is tested, so "wb" opens too.
CPdf::Handle CPdf::Open(const std::string& name, const char* mode) {
  Log().Format("CPdf::Open(fname=%s, mode=%s) Start", name.c_str(), mode ? mode : "");
  if (mode == nullptr || mode[0] != 'w' || opened_) {
    Log().Format("CPdf::Open() End Error(%d)", kErrBadParameter);
    return 0;
  }
  const std::int32_t rc =
      pdf_.OpenForPages(name.c_str(), mode1_, mode2_, [](std::string_view line) { Log().Line(line); });
  // Cleared even when the open failed, so GetTag cannot report the size of an earlier file.
  result_value_ = 0;
  if (rc != 0) {
    Log().Format("CPdf::Open() End Error(%d)", kErrOpenFailed);
    return 0;
  }
  file_name_ = name;
  opened_ = true;
  Log().Line("CPdf::Open() End");
  return MyHandle();
}

void CPdf::SetCreator(const std::string& text1, const std::string& text2) {
  const std::int32_t rc =
      pdf_.PdfCreator(text1.empty() ? nullptr : text1.c_str(), text2.empty() ? nullptr : text2.c_str());
  Log().Format("   QEFC_PDFcreator(%s, %s) = %d", text1.c_str(), text2.c_str(), rc);
}

int CPdf::Close(Handle h) {
  if (h != MyHandle() || !opened_) return -1;
  // Cleared before the engine closes, so the destructor does not close a second time after an
  // error.
  opened_ = false;
  const std::int32_t rc = pdf_.Close();
  Log().Format("CPdf::Close() QEFC_close() = %d", rc);
  return rc;
}

int CPdf::SetTag(Handle, int slot, std::intptr_t value) {
  // Every slot but kSlotTxSize takes the value cut to 32 bits. kSlotResult is refused here, as it
  // can just be read.
  const auto v = static_cast<std::int32_t>(value);
  switch (slot) {
    case kSlotImageType: image_type_ = v; return 0;
    case kSlotWidth: width_ = v; return 0;
    case kSlotLength: length_ = v; return 0;
    case kSlotModeParam1: mode1_ = v; return 0;
    case kSlotModeParam2: mode2_ = v; return 0;
    case kSlotResolution: resolution_ = v; return 0;
    case kSlotPhotometric: photometric_ = v; return 0;
    case kSlotPlanarConfig: planar_ = v; return 0;
    case kSlotJpegFlag: jpeg_flag_ = v; return 0;
    case kSlotTxSize: transfer_size_ = value; return 0;
    default: return -1;
  }
}

int CPdf::GetTag(Handle h, int slot, std::intptr_t* value) const {
  if (h != MyHandle() || slot != kSlotResult || value == nullptr) return -1;
  *value = result_value_;
  return 0;
}

// Bilevel rows are rounded up to whole bytes: 1001 pixels take 126 bytes, against 1001 in grey and
// 3003 in colour. Zero stands for an unusable width or image type; callers must test for it, since
// BuildPage divides by the result.
std::size_t CPdf::LineBytes() const {
  if (width_ <= 0 || static_cast<std::uint32_t>(width_) > kMaxLineWidth) return 0;
  switch (image_type_) {
    case 0: return (static_cast<std::size_t>(width_) + 7) / 8;
    case 1: return static_cast<std::size_t>(width_);
    case 2: return 3 * static_cast<std::size_t>(width_);
    default: return 0;
  }
}

int CPdf::PdfStartPage(Handle h) {
  if (h != MyHandle()) return -1;
  FreePageBuffer();
  received_ = 0;
  // The transfer size belongs to one page and has to be set after this call, or it is lost.
  transfer_size_ = 0;
  const std::size_t line = LineBytes();
  if (line == 0) return kErrBadParameter;
  automatic_size_ = length_ <= 0;
  if (!automatic_size_) {
    const std::uint64_t bytes = PreallocationBytes(static_cast<std::uint64_t>(length_) * line, resolution_);
    // The limit is tested on the enlarged size, so below 200 dpi a raw page may be half as large
    // as one at 600 dpi.
    if (bytes > kMaxPageBytes) return kErrNoMemory;
    try {
      page_.reserve(static_cast<std::size_t>(bytes));
    } catch (const std::bad_alloc&) {
      return kErrNoMemory;
    }
  }
  return 0;
}

int CPdf::CopyToBuffer(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  if (received_ + size > kMaxPageBytes) return kErrBadParameter;
  try {
    if (automatic_size_) {
      // Each call's bytes become a block of their own, so nothing already received is moved while
      // the length is unknown.
      chain_.emplace_back(bytes, bytes + size);
    } else {
      // The preallocated buffer is never grown: data past it is refused.
      if (page_.size() + size > page_.capacity()) return kErrBadParameter;
      page_.insert(page_.end(), bytes, bytes + size);
    }
  } catch (const std::bad_alloc&) {
    return kErrNoMemory;
  }
  received_ += size;
  return 0;
}

int CPdf::PdfWriteScanLine(Handle, const std::uint8_t* lines, std::uint32_t count) {
  if (!opened_) return -1;
  // The row size comes from the current tags, so width and image type must stay as they were at
  // PdfStartPage until the page ends.
  const std::size_t line = LineBytes();
  if (line == 0) return kErrBadParameter;
  return CopyToBuffer(lines, line * count);
}

int CPdf::WriteStreamBytes(Handle, const std::uint8_t* bytes, std::size_t size) {
  if (!opened_) return -1;
  return CopyToBuffer(bytes, size);
}

// One buffer of the page: the chain joined (automatic size) or the
// preallocated buffer. Raw lines are made exactly `length` lines long:
// lines past it are dropped and lines that never came are white, so the
// engine never reads past what is here.
int CPdf::BuildPage(std::size_t& lines_received) {
  try {
    if (automatic_size_) {
      // Reserving the total first lets the join run without moving the page again.
      page_.reserve(static_cast<std::size_t>(received_));
      for (const auto& block : chain_) page_.insert(page_.end(), block.begin(), block.end());
      chain_.clear();
    }
    if (JpegMode()) {
      lines_received = 0;
      return page_.empty() ? kPageNoBuffer : 0;
    }
    const std::size_t line = LineBytes();
    // A broken last line does not count: 2600 bytes at 126 a line are 20 lines and 80 bytes over.
    // With a longer page length those 80 bytes stay, and white completes their line.
    lines_received = page_.size() / line;
    if (length_ <= 0) length_ = static_cast<std::int32_t>(std::min<std::size_t>(lines_received, INT32_MAX));
    if (length_ <= 0 || static_cast<std::uint64_t>(length_) * line > kMaxPageBytes) return kPageNoBuffer;
    // The filling is white in the source's own polarity, because Normalise runs afterwards and
    // inverts it along with the received lines.
    const bool white_is_zero = image_type_ == 0 ? photometric_ == 0 : (image_type_ == 1 && photometric_ == 0);
    page_.resize(static_cast<std::size_t>(length_) * line, white_is_zero ? 0x00 : 0xFF);
  } catch (const std::bad_alloc&) {
    return kPageNoBuffer;
  }
  return 0;
}

// Brings raw lines to the engine's order: bilevel 1 black, grey 0 black,
// colour blue-green-red.
void CPdf::Normalise() {
  if (image_type_ == 0 && photometric_ == 1) {
    for (auto& b : page_) b = static_cast<std::uint8_t>(~b);
  } else if (image_type_ == 1 && photometric_ == 0) {
    for (auto& b : page_) b = static_cast<std::uint8_t>(~b);
    photometric_ = 1;
  } else if (image_type_ == 2 && photometric_ == 2) {
    for (std::size_t p = 0; p + 2 < page_.size(); p += 3) std::swap(page_[p], page_[p + 2]);
    photometric_ = 120;
  }
}

int CPdf::EndPage(Handle h) {
  if (h != MyHandle() || !opened_) return kNotOpen;
  if (image_type_ < 0 || image_type_ > 2 || LineBytes() == 0) return kPageRefused;
  std::size_t lines_received = 0;
  if (const int rc = BuildPage(lines_received); rc != 0) {
    Log().Format("CPdf::EndPage() End Error(%d)", rc);
    return rc;
  }
  if (!JpegMode()) Normalise();
  // For raw pages the dump shows the bytes after Normalise, as the engine gets them. A JPEG stream
  // is dumped before its density is changed.
  if (dump_) {
    const PageDumpRecord record{page_.data(), static_cast<std::int32_t>(LineBytes()), width_, length_, resolution_,
                                image_type_ + 1};
    std::string name;
    if (WritePageDump(record, page_, name).empty()) Log().Format("CPdf::EndPage() page dump %s not made", name.c_str());
  }
  std::int32_t engine;
  if (JpegMode()) {
    // The stream is what the source sent, no more.
    const std::size_t size = transfer_size_ > 0 ? std::min(page_.size(), static_cast<std::size_t>(transfer_size_))
                                                : page_.size();
    // The page's resolution goes into the stream's own density.
    zelfpack::SetJfifDensity({page_.data(), size}, resolution_);
    engine = pdf_.AddJpegStream(page_.data(), size);
    Log().Format("   QEFC_addJPEGstream(%zu bytes) = %d", size, engine);
  } else {
    const pageengine::QefcPageRecord record{page_.data(),
                                            static_cast<std::int32_t>(LineBytes()),
                                            width_,
                                            length_,
                                            resolution_,
                                            image_type_ + 1,
                                            page_.size()};
    engine = pdf_.Make(&record);
    Log().Format("   QEFC_make(width=%d, length=%d, resolution=%d, kind=%d) = %d", width_, length_, resolution_,
                 image_type_ + 1, engine);
  }
  if (engine < 0) return kPageRefused;
  // The engine already holds the page at this point, so sending it again after this status would
  // put it in the file twice.
  if (!JpegMode() && lines_received < static_cast<std::size_t>(length_)) {
    // The page is kept, its missing lines white, but the host learns that
    // fewer lines came than the page length says.
    Log().Format("   length %d, only %zu lines received", length_, lines_received);
    return kPageRefused;
  }
  return 0;
}

void CPdf::UpdateResult() {
  std::uint32_t size = 0;
  const std::int32_t rc = pdf_.GetFileSize(&size);
  Log().Format("   QEFC_getFileSize(%u) = %d", size, rc);
  // A failed query keeps the size reported before.
  if (rc == 0) result_value_ = static_cast<std::intptr_t>(size);
}

void CPdf::FreePageBuffer() {
  // clear() alone keeps the capacity, which CopyToBuffer uses as its limit, so a smaller next page
  // could take more than its own share.
  page_.clear();
  page_.shrink_to_fit();
  chain_.clear();
}

}  // namespace vd::lumbra
