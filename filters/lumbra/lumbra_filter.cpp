#include "filters/lumbra/lumbra_filter.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "filters/common/filter_log.h"
#include "filters/crashreport/crash_report.h"
#include "filters/lumbra/lumbra_limits.h"
#include "filters/pageengine/qefc.h"

namespace vd::lumbra {
namespace {

using filters::FilterTags;

filters::FilterLog& Log() { return filters::LumbraLog(); }

constexpr filters::Dispatch<CLumbra> kTable[] = {
    {PIXMSG_DRVLOADED, &CLumbra::OnDrvLoaded}, {PIXMSG_DRVSDATA, &CLumbra::OnDrvSData},
    {PIXMSG_DRVDATA, &CLumbra::OnDrvData},     {PIXMSG_DRVEZONE, &CLumbra::OnDrvEZone},
    {PIXMSG_DRVESTACK, &CLumbra::OnDrvEStack}, {PIXMSG_DRVEDRIVER, &CLumbra::OnDrvEDriver},
};

pix_status MapSystemError(int rc) {
  switch (rc) {
    case 0: return 0;
    case kErrNoMemory: return filters::kNoMemory;
    case kErrBadParameter: return filters::kBadParam;
    default: return filters::kSoftware;
  }
}

// Objects still alive when the module is unloaded are closed and freed then;
// the page engine they close through and the log they write to are made
// first, so they are destroyed after this.
struct LiveObjects {
  std::mutex mutex;
  std::set<CLumbra*> objects;
  LiveObjects() {
    (void)pageengine::ProcessEngine();
    (void)Log();
  }
  ~LiveObjects() {
    for (CLumbra* o : objects) delete o;
  }
};
LiveObjects& Live() {
  static LiveObjects live;
  return live;
}

void InstallReporterOnce() {
  static std::once_flag once;
  std::call_once(once, [] { crashreport::InstallCrashReporter(crashreport::DefaultReportFolder()); });
}

}  // namespace

CLumbra::~CLumbra() { CloseWriter(); }

void CLumbra::CloseWriter() {
  if (writer_) {
    writer_->Close(handle_);
    writer_.reset();
  }
  handle_ = 0;
}

void CLumbra::OnHandlerFailure(pix_status status) { page_status_ = status; }

pix_status CLumbra::OnDrvLoaded(const FilterTags& tags, intptr_t, intptr_t) {
  Log().Line("CLumbra::OnDrvLoaded() Start");
  crashreport::SetCrashMessage(false);
  InstallReporterOnce();
  page_bytes_ = 0;
  tags.DefineText(TAG_OUTPUTNAME, "");
  tags.DefineLong(TAG_PHOTOMETRICINTERPRETATION, PIX_TYPE_SHORT, 1);
  tags.DefineLong(TAG_SAMPLESPERPIXEL, PIX_TYPE_SHORT, 1);
  tags.DefineLong(TAG_BITSPERSAMPLE, PIX_TYPE_SHORT, 1);
  tags.DefineRational(TAG_XRESOLUTION, {300, 1});
  tags.DefineRational(TAG_YRESOLUTION, {300, 1});
  tags.DefineLong(TAG_IMAGEWIDTH, PIX_TYPE_LONG, 2544);
  tags.DefineLong(TAG_IMAGELENGTH, PIX_TYPE_LONG, 3300);
  tags.DefineLong(TAG_PLANARCONFIGURATION, PIX_TYPE_SHORT, 1);
  for (uint16_t t = TAG_QEF_TYPE; t <= TAG_QEF_JPEG; ++t) tags.DefineLong(t, PIX_TYPE_LONG, 0);
  tags.DefineText(TAG_QEF_CREATOR1, "");
  tags.DefineText(TAG_QEF_CREATOR2, "");
  line_buffer_.clear();
  CloseWriter();
  writer_ = std::make_unique<CPdf>();
  Log().Line("CLumbra::OnDrvLoaded() End");
  return 0;
}

pix_status CLumbra::OnDrvSData(const FilterTags& tags, intptr_t, intptr_t) {
  Log().Line("CLumbra::OnDrvSData() Start");
  page_bytes_ = 0;
  filled_ = 0;
  line_buffer_.clear();
  line_size_ = 0;
  page_status_ = 0;
  if (!writer_) return filters::kNoMemory;
  if (!writer_->IsOpen()) {
    mode1_ = tags.Long(TAG_QEF_TYPE);
    mode2_ = tags.Long(TAG_QEF_OCRLANGUAGE);
    writer_->SetTag(handle_, kSlotModeParam1, mode1_);
    writer_->SetTag(handle_, kSlotModeParam2, mode2_);
    tags.Text(TAG_OUTPUTNAME, output_name_, sizeof output_name_);
    handle_ = writer_->Open(output_name_, "w");
    if (handle_ == 0) {
      Log().Line("CLumbra::OnDrvSData() End Error(-4514)");
      return kFileNotOpened;
    }
    jpeg_ = tags.Long(TAG_QEF_JPEG);
    char text1[128], text2[128];
    tags.Text(TAG_QEF_CREATOR1, text1, sizeof text1);
    tags.Text(TAG_QEF_CREATOR2, text2, sizeof text2);
    writer_->SetCreator(text1, text2);
  }
  width_ = tags.Long(TAG_IMAGEWIDTH);
  length_ = tags.Long(TAG_IMAGELENGTH);
  samples_ = tags.Long(TAG_SAMPLESPERPIXEL);
  photometric_ = tags.Long(TAG_PHOTOMETRICINTERPRETATION);
  bits_ = tags.Long(TAG_BITSPERSAMPLE);
  const PixRational res = tags.Rational(TAG_XRESOLUTION, {300, 1});

  const intptr_t type = samples_ * bits_;
  if (width_ <= 0 || static_cast<std::uint64_t>(width_) > kMaxLineWidth) {
    page_status_ = kPageNoBuffer;
    return filters::kBadParam;
  }
  try {
    line_buffer_.assign(3 * static_cast<std::size_t>(width_), 0);
  } catch (const std::bad_alloc&) {
    return filters::kNoMemory;
  }
  line_size_ = type == 1 ? (static_cast<std::size_t>(width_) + 7) / 8
               : type == 8 ? static_cast<std::size_t>(width_)
               : type == 24 ? 3 * static_cast<std::size_t>(width_)
                            : 0;
  white_ = (type != 24 && photometric_ == 0) ? 0x00 : 0xFF;

  writer_->SetTag(handle_, kSlotPhotometric, photometric_);
  const int image_type = type == 1 ? 0 : type == 8 ? 1 : type == 24 ? 2 : -1;
  writer_->SetTag(handle_, kSlotImageType, image_type);
  if (image_type < 0) {
    page_status_ = kPageRefused;
    return filters::kBadParam;
  }
  writer_->SetTag(handle_, kSlotWidth, width_);
  writer_->SetTag(handle_, kSlotLength, length_);
  writer_->SetTag(handle_, kSlotResolution, res.denominator == 0 ? res.numerator : res.numerator / res.denominator);
  writer_->SetTag(handle_, kSlotJpegFlag, jpeg_);

  const int rc = writer_->PdfStartPage(handle_);
  if (rc != 0) page_status_ = kPageNoBuffer;
  Log().Format("CLumbra::OnDrvSData(rc=%d) End", rc);
  return MapSystemError(rc);
}

// Splits the kit's blocks into whole lines; a line cut by a block's end
// waits in the line buffer. A JPEG stream goes on block by block.
int CLumbra::PutData(const std::uint8_t* data, std::size_t size) {
  if (!writer_) return -1;
  if (writer_->JpegMode()) return writer_->WriteStreamBytes(handle_, data, size);
  if (line_buffer_.empty() || line_size_ == 0) return kErrBadParameter;
  const std::size_t room = line_size_ - filled_;
  if (size < room) {
    std::memcpy(line_buffer_.data() + filled_, data, size);
    filled_ += size;
    return 0;
  }
  std::memcpy(line_buffer_.data() + filled_, data, room);
  std::size_t at = room;
  filled_ = 0;
  if (const int rc = writer_->PdfWriteScanLine(handle_, line_buffer_.data(), 1); rc != 0) return rc;
  const std::size_t whole = (size - at) / line_size_;
  if (whole > 0) {
    if (const int rc = writer_->PdfWriteScanLine(handle_, data + at, static_cast<std::uint32_t>(whole)); rc != 0) {
      return rc;
    }
    at += whole * line_size_;
  }
  filled_ = size - at;
  std::memcpy(line_buffer_.data(), data + at, filled_);
  return 0;
}

pix_status CLumbra::OnDrvData(const FilterTags& tags, intptr_t wParam, intptr_t lParam) {
  const auto size = static_cast<std::size_t>(std::max<intptr_t>(wParam, 0));
  const auto* data = reinterpret_cast<const std::uint8_t*>(lParam);
  page_bytes_ += static_cast<std::int64_t>(size);
  const int rc = (data == nullptr && size > 0) ? kErrBadParameter : (size == 0 ? 0 : PutData(data, size));
  tags.kit().data_call(tags.handle(), PIXMSG_DRVDATA, wParam, lParam);
  return MapSystemError(rc);
}

pix_status CLumbra::OnDrvEZone(const FilterTags& tags, intptr_t, intptr_t) {
  Log().Line("CLumbra::OnDrvEZone() Start");
  const intptr_t length = tags.Long(TAG_IMAGELENGTH, length_);
  int status = -1;
  pix_status result = 0;
  std::intptr_t result_value = 0;
  if (writer_) {
    writer_->SetTag(handle_, kSlotLength, length);
    writer_->SetTag(handle_, kSlotTxSize, static_cast<std::intptr_t>(page_bytes_));
    try {
      if (filled_ > 0 && !writer_->JpegMode()) {
        // The last line arrived in part: the rest of it is white.
        std::fill(line_buffer_.begin() + static_cast<std::ptrdiff_t>(filled_),
                  line_buffer_.begin() + static_cast<std::ptrdiff_t>(line_size_), white_);
        writer_->PdfWriteScanLine(handle_, line_buffer_.data(), 1);
      }
      filled_ = 0;
      // A page whose start already failed is not saved.
      status = page_status_ != 0 && writer_->IsOpen() ? page_status_ : writer_->EndPage(handle_);
      result = status == kPageNoBuffer ? filters::kNoMemory : status == kPageRefused ? kPageRefusedByEngine : 0;
    } catch (const std::bad_alloc&) {
      result = filters::kNoMemory;
      status = kPageNoBuffer;
    } catch (...) {
      result = filters::kSoftware;
      status = filters::kSoftware;
    }
    if (status == 0) writer_->UpdateResult();
    writer_->GetTag(handle_, kSlotResult, &result_value);
    writer_->FreePageBuffer();
  }
  page_status_ = status;
  page_bytes_ = 0;
  tags.SetLong(TAG_QEF_RESULT, result_value);
  tags.SetLong(TAG_QEF_ERROR, status);
  line_buffer_.clear();
  line_buffer_.shrink_to_fit();
  Log().Format("CLumbra::OnDrvEZone(status=%d) End", status);
  return result;
}

pix_status CLumbra::OnDrvEStack(const FilterTags&, intptr_t, intptr_t) { return 0; }

pix_status CLumbra::OnDrvEDriver(const FilterTags&, intptr_t, intptr_t) {
  Log().Line("CLumbra::OnDrvEDriver() Start");
  CloseWriter();
  line_buffer_.clear();
  return 0;
}

pix_status LumbraMain(const filters::KitServices& kit, PixFilter* filter, uint32_t message, intptr_t wParam,
                      intptr_t lParam) {
  const uint16_t id = static_cast<uint16_t>(message & 0xFFFFu);
  auto* object = static_cast<CLumbra*>(kit.get_user(filter));
  if (id == PIXMSG_DRVLOADED && object == nullptr) {
    object = new (std::nothrow) CLumbra();
    if (object == nullptr) return filters::kNoMemory;
    {
      std::lock_guard lock(Live().mutex);
      Live().objects.insert(object);
    }
    kit.set_user(filter, object);
  }
  const pix_status result = filters::RunMessage<CLumbra>(kit, filter, message, wParam, lParam, object, kTable,
                                                         filters::EntryRules{true});
  if (object != nullptr && (id == PIXMSG_DRVEDRIVER || (id == PIXMSG_DRVLOADED && result < 0))) {
    kit.set_user(filter, nullptr);
    {
      std::lock_guard lock(Live().mutex);
      Live().objects.erase(object);
    }
    delete object;
  }
  return result;
}

}  // namespace vd::lumbra
