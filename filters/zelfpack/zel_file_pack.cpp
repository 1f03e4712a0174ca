#include "filters/zelfpack/zel_file_pack.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "filters/common/filter_log.h"
#include "filters/pageengine/qefc_session.h"
#include "filters/zelfpack/bmp_writer.h"
#include "filters/zelfpack/jpeg_layout.h"
#include "filters/zelfpack/jpeg_writer.h"
#include "filters/zelfpack/tiff_concat.h"
#include "filters/zelfpack/tiff_from_jpeg.h"
#include "filters/zelfpack/tiff_writer.h"
#include "filters/zelfpack/writer_limits.h"
#include "platform/paths.h"
#include "platform/temp_file.h"

namespace vd::zelfpack {
namespace {

constexpr int kPixNoMemory = -4500;
constexpr int kPixParam = -4501;
constexpr int kPixHandle = -4510;
constexpr int kPixWrite = -4512;
// System error of a PDF file the engine could not open.
constexpr int kOpenFailed = 110;

filters::FilterLog& Log() { return filters::ZelFPackLog(); }

bool IsJpegData(std::int32_t compression) { return compression == 6 || compression == 7; }

// A new, unique file in the private temporary folder; the writers then put
// their output in its place. Empty on failure.
std::string NewTempName() {
  const auto folder = platform::PrivateTempFolder();
  if (!folder) return {};
  auto temp = platform::CreateTempFile(*folder, "CFP", ".tmp");
  if (!temp) return {};
  return temp->path.string();
}

// Removes a temporary file when the save is done with it.
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

CZelFilePack::~CZelFilePack() {
  Close(MyHandle());
  FreePageBuffer();
}

CZelFilePack::Handle CZelFilePack::Open(const std::string& name, const char* mode,
                                        std::int32_t file_type, std::int32_t file_compression) {
  Log().Format("CZelFilePack::Open(fname=%s, mode=%s, type=0x%X, compression=%d) Start", name.c_str(),
               mode ? mode : "", static_cast<unsigned>(file_type), file_compression);
  if (file_type != kFileTypeTiff && file_type != kFileTypeBmp && file_type != kFileTypeJpeg &&
      file_type != kFileTypePdf) {
    Log().Line("CZelFilePack::Open() End Error(file type)");
    return 0;
  }
  file_name_ = name;
  mode_ = mode ? std::string(mode).substr(0, 4) : "wb";
  file_type_ = file_type;
  file_compression_ = file_compression;
  result_value_ = 0;
  if (file_type == kFileTypePdf && !OpenPdf()) {
    Log().Format("CZelFilePack::Open() End Error(%d)", kOpenFailed);
    return 0;
  }
  opened_ = true;
  Log().Line("CZelFilePack::Open() End");
  return MyHandle();
}

bool CZelFilePack::OpenPdf() {
  return pdf_.OpenForPages(file_name_.c_str(), mode_param1_, mode_param2_,
                           [](std::string_view line) { Log().Line(line); }) == 0;
}

int CZelFilePack::Close(Handle h) {
  if (h != MyHandle() || !opened_) return -1;
  opened_ = false;
  mode_.clear();
  int rc = 0;
  if (file_type_ == kFileTypePdf) {
    rc = pdf_.Close();
    Log().Format("   QEFC_close() = %d", rc);
  }
  Log().Format("CZelFilePack::Close(rc=%d) End", rc);
  return rc;
}

int CZelFilePack::StartPage(Handle h) {
  if (h != MyHandle()) return -1;
  blocks_.clear();
  ReleasePage();
  current_line_ = 0;
  transfer_size_ = 0;
  last_status_ = 0;
  return 0;
}

std::size_t CZelFilePack::LineBytes() const {
  switch (image_type_) {
    case 1: return (static_cast<std::size_t>(width_) + 7) / 8;
    case 8: return static_cast<std::size_t>(width_);
    case 24: return 3 * static_cast<std::size_t>(width_);
    default: return 0;
  }
}

int CZelFilePack::WriteScanLine(Handle, const std::uint8_t* lines, std::uint32_t count) {
  if (!opened_) return -1;
  if (image_type_ != 1 && image_type_ != 8 && image_type_ != 24) return kWriterBadFormat;
  return CopyToBuffer(lines, LineBytes(), count);
}

int CZelFilePack::WriteStreamBytes(Handle, const std::uint8_t* bytes, std::size_t size) {
  if (!opened_) return -1;
  try {
    blocks_.emplace_back(bytes, bytes + size);
  } catch (const std::bad_alloc&) {
    return kWriterNoMemory;
  }
  return 0;
}

// Raw lines go straight into the page buffer, in the order they come: each
// row is copied once, and the buffer's room stays from page to page.
int CZelFilePack::CopyToBuffer(const std::uint8_t* lines, std::size_t bytes_per_line, std::uint32_t count) {
  if (count == 0) return 0;
  try {
    if (raw_bytes_ == 0) page_.clear();
    page_.insert(page_.end(), lines, lines + bytes_per_line * count);
  } catch (const std::bad_alloc&) {
    return kWriterNoMemory;
  }
  raw_bytes_ += bytes_per_line * count;
  current_line_ += count;
  return 0;
}

// Joins the blocks into one page buffer. Raw lines make exactly `length`
// lines: lines past it are dropped, and lines the source never sent are
// white, so no save reads past what arrived. A JPEG stream is kept as it is.
int CZelFilePack::CreatePageBuffer() {
  if (raw_bytes_ == 0) page_.clear();
  std::size_t total = raw_bytes_;
  for (const auto& b : blocks_) total += b.size();
  raw_bytes_ = 0;
  if (total == 0) return kPixNoMemory;
  try {
    if (IsJpegData(data_compression_)) {
      page_.reserve(total);
      for (const auto& b : blocks_) page_.insert(page_.end(), b.begin(), b.end());
    } else {
      // The raw lines are in the buffer already; a stream has no place in
      // a raster and is left out.
      total = page_.size();
      const std::size_t line = LineBytes();
      if (total == 0) return kPixNoMemory;
      if (line == 0) return kPixParam;
      const std::size_t received = total / line;
      const std::size_t lines = length_ > 0 ? static_cast<std::size_t>(length_) : received;
      if (lines == 0 || lines > kMaxPageBytes / line) return kPixNoMemory;
      const bool white_is_zero = image_type_ != 24 && photometric_ == 0;
      // Lines past the length are dropped; lines never sent are white.
      page_.resize(std::min(page_.size(), lines * line));
      page_.resize(lines * line, white_is_zero ? 0x00 : 0xFF);
      if (received < lines) {
        Log().Format("   length %zu, only %zu lines received: the rest is white", lines, received);
      }
      length_ = static_cast<std::int32_t>(lines);
    }
  } catch (const std::bad_alloc&) {
    page_.clear();
    return kPixNoMemory;
  }
  blocks_.clear();
  return 0;
}

void CZelFilePack::Swap() {
  for (std::size_t p = 0; p + 2 < page_.size(); p += 3) std::swap(page_[p], page_[p + 2]);
  photometric_ = 120;
}

void CZelFilePack::Invert() {
  for (auto& b : page_) b = static_cast<std::uint8_t>(~b);
}

// Every save path reads the page buffer top row first; rows that arrived
// bottom-up are put in that order here, once for all file types.
void CZelFilePack::TurnRowsUpright() {
  const std::size_t line = LineBytes();
  if (orientation_ != 7 || IsJpegData(data_compression_) || line == 0) return;
  const std::size_t rows = page_.size() / line;
  for (std::size_t top = 0, bottom = rows; top + 1 < bottom; ++top) {
    --bottom;
    std::swap_ranges(page_.begin() + static_cast<std::ptrdiff_t>(top * line),
                     page_.begin() + static_cast<std::ptrdiff_t>((top + 1) * line),
                     page_.begin() + static_cast<std::ptrdiff_t>(bottom * line));
  }
}

// Brings raw lines to the writers' order: 1-bit with 1 black, grey with 0
// black, colour in blue-green-red order.
void CZelFilePack::Normalise() {
  if (IsJpegData(data_compression_)) return;
  if (image_type_ == 1 && photometric_ == 1) {
    Invert();
    photometric_ = 0;
  } else if (image_type_ == 8 && photometric_ == 0) {
    Invert();
    photometric_ = 1;
  } else if (image_type_ == 24 && photometric_ == 2) {
    Swap();
  }
}

int CZelFilePack::EndPage(Handle h) {
  if (h != MyHandle()) return -1;
  if (!opened_) return -1;
  Log().Line("CZelFilePack::EndPage() Start");
  if (const int rc = CreatePageBuffer(); rc != 0) {
    Log().Format("CZelFilePack::EndPage() End Error(%s)", rc == kPixNoMemory ? "PIX_ERR_NOMEM" : "PIX_ERR_PARAM");
    return rc;
  }
  // The page's resolution goes into the stream's own density.
  if (IsJpegData(data_compression_)) SetJfifDensity(page_, resolution_);
  TurnRowsUpright();
  Normalise();
  int status;
  switch (file_type_) {
    case kFileTypeTiff: status = SaveImageTiff(); break;
    case kFileTypeBmp: status = SaveImageBmp(); break;
    case kFileTypeJpeg: status = SaveImageJpeg(file_name_); break;
    case kFileTypePdf: status = SaveImagePdf(); break;
    default: status = kPixParam; break;
  }
  Log().Format("CZelFilePack::EndPage(status=%d) End", status);
  return status;
}

int CZelFilePack::SaveImageTiff() {
  if (insert_mode_ < 0 || insert_mode_ > 3) return kPixParam;
  const auto write = [&](const std::string& target) -> int {
    if (image_type_ == 1) {
      if (file_compression_ != 1 && file_compression_ != 4) return kPixParam;
      return SaveOwnTiff(target);
    }
    if (!IsJpegData(data_compression_) && file_compression_ == 1) return SaveOwnTiff(target);
    if (!IsJpegData(file_compression_)) {
      Log().Line("CZelFilePack::SaveImageTiff() End Error(PIX_ERR_PARAM) ---> JPEG retry");
    }
    return SaveImageTiffJpeg(target);
  };
  if (insert_mode_ == 0) return write(file_name_);

  // 1 appends the page to the file (in place where the file allows it); 2
  // inserts it before page `page number`, 3 puts it in place of that page,
  // building the file anew. Either way a failure leaves the pages that were
  // there.
  TempFile temp{NewTempName()};
  if (temp.path.empty()) return kPixWrite;
  if (const int rc = write(temp.path); rc < 0) return rc;
  const int rc = insert_mode_ == 1
                     ? ConcatTiff(file_name_, temp.path)
                     : SpliceTiff(file_name_, temp.path, static_cast<std::uint32_t>(std::max(page_number_, 0)),
                                  insert_mode_ == 2 ? SpliceMode::kInsert : SpliceMode::kReplace);
  if (rc != 0) {
    Log().Format("CZelFilePack::SaveImageTiff() End Error(ConcatTiff=%d)", rc);
    return kPixWrite;
  }
  return 0;
}

int CZelFilePack::SaveImageTiffJpeg(const std::string& target) {
  TempFile temp{NewTempName()};
  if (temp.path.empty()) return kPixWrite;
  if (const int rc = SaveImageJpeg(temp.path, /*inside_tiff=*/true); rc < 0) return rc;
  // Compression 7 chosen for the file keeps grey pages in the newer form.
  const GreyForm grey = file_compression_ == 7 ? GreyForm::kJpegPage : GreyForm::kOldStyle;
  return MakeTiffFromJpeg(target, temp.path, grey) < 0 ? kPixWrite : 0;
}

int CZelFilePack::SaveOwnTiff(const std::string& target) {
  TiffWriter w;
  if (const int rc = w.Open(target, mode_.empty() ? "wb" : mode_); rc != 0) {
    return rc == TiffWriter::kTargetRefused ? kPixWrite : kPixHandle;
  }
  const std::uint32_t bits = image_type_ == 1 ? 1 : 8;
  const std::uint32_t samples = image_type_ == 24 ? 3 : 1;
  const auto res = static_cast<std::uint32_t>(std::max(resolution_, 0));
  if (w.SetField(256, static_cast<std::uint32_t>(width_)) != 0 ||
      w.SetField(257, static_cast<std::uint32_t>(length_)) != 0 || w.SetField(282, res) != 0 ||
      w.SetField(283, res) != 0 || w.SetField(258, bits) != 0 || w.SetField(277, samples) != 0 ||
      w.SetField(259, image_type_ == 1 && file_compression_ == 4 ? 4 : 1) != 0) {
    return kPixParam;
  }
  const std::size_t line = LineBytes();
  for (std::int32_t y = 0; y < length_; ++y) {
    const int rc = w.WriteScanLines(std::span(page_).subspan(static_cast<std::size_t>(y) * line, line), 1);
    if (rc != 0) return rc == -1 ? kPixWrite : rc;
  }
  return w.Close() == 0 ? 0 : kPixWrite;
}

int CZelFilePack::SaveImageBmp() {
  if (IsJpegData(data_compression_)) return kPixParam;
  const BmpPage page{page_, static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(length_),
                     static_cast<std::uint32_t>(std::max(resolution_, 0)), image_type_, LineBytes()};
  return WriteBmpFile(file_name_, page) == 0 ? 0 : kPixWrite;
}

int CZelFilePack::SaveImageJpeg(const std::string& target, bool inside_tiff) {
  if (IsJpegData(data_compression_)) return SaveBytesToFile(target, page_) == 0 ? 0 : kPixWrite;
  if (image_type_ != 8 && image_type_ != 24) return kPixParam;
  const JpegPage page{page_,
                      static_cast<std::uint32_t>(width_),
                      static_cast<std::uint32_t>(length_),
                      static_cast<std::uint32_t>(std::max(resolution_, 0)),
                      image_type_ == 8 ? 1 : 2,
                      LineBytes(),
                      jpeg_quality_,
                      /*subsample_chroma=*/!inside_tiff};
  return SaveJpegFile(target, page) == 0 ? 0 : kPixWrite;
}

// One page into the engine's open file. Raw lines reach it normalised (1-bit
// with 1 black, grey with 0 black, colour blue-green-red) and bounded by the
// page buffer; a JPEG stream goes as it came. The page length is the whole
// length, however long the page. The engine's result is the page status.
int CZelFilePack::SaveImagePdf() {
  std::int32_t kind;
  switch (image_type_) {
    case 1: kind = 1; break;
    case 8: kind = 2; break;
    case 24: kind = 3; break;
    default: return -1;
  }
  std::int32_t rc;
  if (IsJpegData(data_compression_)) {
    // The stream is what the source sent, no more.
    const std::size_t size = transfer_size_ > 0 ? std::min(page_.size(), static_cast<std::size_t>(transfer_size_))
                                                : page_.size();
    rc = pdf_.AddJpegStream(page_.data(), size);
    Log().Format("   QEFC_addJPEGstream(%zu bytes) = %d", size, rc);
  } else {
    const pageengine::QefcPageRecord record{page_.data(),
                                            static_cast<std::int32_t>(LineBytes()),
                                            width_,
                                            length_,
                                            resolution_,
                                            kind,
                                            page_.size()};
    rc = pdf_.Make(&record);
    Log().Format("   QEFC_make(width=%d, length=%d, resolution=%d, kind=%d) = %d", width_, length_, resolution_,
                 kind, rc);
  }
  return rc;
}

int CZelFilePack::SetTag(Handle, int slot, int, std::intptr_t value) {
  const auto v = static_cast<std::int32_t>(value);
  switch (slot) {
    case kSlotImageType:
      if (v != 1 && v != 8 && v != 24) return kPixParam;
      image_type_ = v;
      return 0;
    case kSlotWidth:
      if (v <= 0 || static_cast<std::uint32_t>(v) > kMaxLineWidth) return kPixParam;
      width_ = v;
      return 0;
    case kSlotLength: length_ = v; return 0;
    case kSlotModeParam1: mode_param1_ = v; return 0;
    case kSlotModeParam2: mode_param2_ = v; return 0;
    case kSlotResolution: resolution_ = v; return 0;
    case kSlotPhotometric: photometric_ = v; return 0;
    case kSlotPlanarConfig: planar_ = v; return 0;
    case kSlotJpegTx: jpeg_tx_ = v; return 0;
    case kSlotTxSize: transfer_size_ = value; return 0;
    case kSlotDataCompression: data_compression_ = v; return 0;
    case kSlotOrientation: orientation_ = v; return 0;
    case kSlotJpegQuality: jpeg_quality_ = v; return 0;
    case kSlotSamplesPerPixel: samples_ = v; return 0;
    case kSlotBitsPerSample: bits_ = v; return 0;
    case kSlotInsertMode: insert_mode_ = v; return 0;
    case kSlotPageNumber: page_number_ = v; return 0;
    default: return kPixParam;
  }
}

int CZelFilePack::GetTag(Handle h, int slot, std::intptr_t* value) const {
  if (h != MyHandle() || slot != kSlotResult || value == nullptr) return -1;
  *value = result_value_;
  return 0;
}

void CZelFilePack::FreePageBuffer() {
  ReleasePage();
  blocks_.clear();
}

void CZelFilePack::ReleasePage() {
  page_.clear();
  raw_bytes_ = 0;
  if (page_.capacity() > kKeptPageBufferBytes) page_.shrink_to_fit();
}

}  // namespace vd::zelfpack
