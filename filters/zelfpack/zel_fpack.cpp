/*
 * Drives one page writer through the kit's driver messages, which kTable maps to the handlers. A
 * page start copies the tags into the writer's slots and opens the file if none is open; data
 * blocks then pass through the line assembler or, for a JPEG stream, straight to the writer; the
 * page end saves the page and publishes its status. The writer and its handle carry over from page
 * to page until the close message. That message keeps the writer object for the next page start,
 * whereas the end of the driver destroys it, and only a new load message makes another.
 */
#include "filters/zelfpack/zel_fpack.h"

#include <algorithm>

#include "filters/common/filter_instances.h"
#include "filters/common/filter_log.h"
#include "filters/zelfpack/writer_limits.h"

namespace vd::zelfpack {
namespace {

using filters::FilterTags;

filters::FilterLog& Log() { return filters::ZelFPackLog(); }

constexpr filters::Dispatch<CZelFPack> kTable[] = {
    {PIXMSG_DRVLOADED, &CZelFPack::OnDrvLoaded}, {PIXMSG_DRVSDATA, &CZelFPack::OnDrvSData},
    {PIXMSG_DRVDATA, &CZelFPack::OnDrvData},     {PIXMSG_DRVEZONE, &CZelFPack::OnDrvEZone},
    {PIXMSG_DRVESTACK, &CZelFPack::OnDrvEStack}, {PIXMSG_DRVEDRIVER, &CZelFPack::OnDrvEDriver},
    {PIXMSG_DRVCLOSE, &CZelFPack::OnDrvClose},
};

}  // namespace

// A filter destroyed with its file still open closes it here; the result is dropped, since no tags
// are at hand to report it in.
CZelFPack::~CZelFPack() { CloseWriter(); }

// The lambda reads writer_ and handle_ when it is called, not when it is made, so the writer must
// exist during Put and Finish. Both callers test writer_ first.
filters::LineAssembler::Sink CZelFPack::LineSink() {
  return [this](const std::uint8_t* lines, std::uint32_t count) {
    return writer_->WriteScanLine(handle_, lines, count);
  };
}

// Without a writer this returns 0. The handle is cleared with the writer, because a handle kept
// longer would outlive the object that issued it.
int CZelFPack::CloseWriter() {
  int rc = 0;
  if (writer_) {
    rc = writer_->Close(handle_);
    writer_->FreePageBuffer();
    writer_.reset();
  }
  handle_ = 0;
  return rc;
}

// 0 for a file completed, -1 for a writer that had no file open.
bool CZelFPack::ClosedWhole(int rc) { return rc == 0 || rc == -1; }

// Closing completes a PDF file: when that fails no file is made, and the
// host learns it from the status tag as it learns a failed page.
void CZelFPack::ReportClose(const FilterTags& tags, int rc) {
  // Returning early leaves the tag as the last page set it, so a clean close does not overwrite a
  // page's failure.
  if (ClosedWhole(rc)) return;
  Log().Format("   closing the file failed (%d)", rc);
  tags.SetLong(TAG_ZELFPACK_STATUS, rc);
}

void CZelFPack::OnHandlerFailure(pix_status status) {
  if (writer_) writer_->SetLastStatus(status);
}

pix_status CZelFPack::OnDrvLoaded(const FilterTags& tags, intptr_t, intptr_t) {
  filters::PreparePageWriterProcess();
  Log().Line("CZelFPack::OnDrvLoaded() Start");
  page_bytes_ = 0;
  filters::DefinePageTags(tags);
  tags.DefineLong(TAG_COMPRESSION, PIX_TYPE_SHORT, 1);
  tags.DefineLong(TAG_FILETYPE, PIX_TYPE_LONG, kFileTypeTiff);
  tags.DefineLong(TAG_JPEGQUALITY, PIX_TYPE_LONG, 75);
  tags.DefineLong(TAG_APPEND, PIX_TYPE_LONG, 0);
  tags.DefineLong(TAG_INSERTMODE, PIX_TYPE_LONG, 0);
  tags.DefineLong(TAG_PAGENUMBER, PIX_TYPE_LONG, 0);
  // Runs over the seven neighbouring numbers 0x700 to 0x706, so the number tags must stay
  // contiguous. The text tags 0x707 and 0x708 need their own type and are defined below.
  for (uint16_t t = TAG_ZELFPACK_BILEVEL_COMPRESSION; t <= TAG_ZELFPACK_STATUS; ++t) {
    tags.DefineLong(t, PIX_TYPE_LONG, 0);
  }
  tags.DefineText(TAG_ZELFPACK_TEXT1, "");
  tags.DefineText(TAG_ZELFPACK_TEXT2, "");
  lines_.Release();
  // A second load message on the same instance closes the earlier writer's file before a fresh
  // writer takes its place.
  CloseWriter();
  writer_ = std::make_unique<CZelFilePack>();
  Log().Line("CZelFPack::OnDrvLoaded() End");
  return 0;
}

pix_status CZelFPack::OnDrvSData(const FilterTags& tags, intptr_t, intptr_t) {
  Log().Line("CZelFPack::OnDrvSData() Start");
  // A name cut at 259 bytes would name another file: such a name is not used.
  const bool name_fits = tags.Text(TAG_OUTPUTNAME, output_name_, sizeof output_name_);
  page_ = filters::ReadPageFormat(tags);
  data_compression_ = tags.Long(TAG_COMPRESSION, 1);
  file_type_ = tags.Long(TAG_FILETYPE, kFileTypeTiff);
  // The order is bilevel, grey, colour; the choice by image type further down relies on it.
  for (int i = 0; i < 3; ++i) file_compressions_[i] = tags.Long(TAG_ZELFPACK_BILEVEL_COMPRESSION + i);
  jpeg_quality_ = tags.Long(TAG_JPEGQUALITY, 75);
  append_ = tags.Long(TAG_APPEND);
  insert_mode_ = tags.Long(TAG_INSERTMODE);
  page_number_ = tags.Long(TAG_PAGENUMBER);
  mode1_ = tags.Long(TAG_ZELFPACK_MODEPARAM1);
  mode2_ = tags.Long(TAG_ZELFPACK_MODEPARAM2);
  page_bytes_ = 0;
  open_failed_ = false;
  lines_.Release();
  // After the driver's end there is no writer, so a page start is refused until the filter is
  // loaded again.
  if (!writer_) return filters::kNoMemory;

  const intptr_t type = page_.BitsPerPixel();
  // The sign is tested before the cast, since a negative width would turn into a huge unsigned
  // number. Both limits must hold before the line size is computed from the width.
  if (page_.width <= 0 || static_cast<uint64_t>(page_.width) > kMaxLineWidth) return filters::kBadParam;
  lines_.Start(page_.LineBytes(), page_.WhiteByte());
  pass_blocks_ = data_compression_ == 6 || data_compression_ == 7;

  // The slots are filled before the file is opened, so this is 0 on the first page after a load or
  // close and the open file's handle on later pages.
  const auto h = handle_;
  writer_->SetTag(h, kSlotPhotometric, 1, page_.photometric);
  if (writer_->SetTag(h, kSlotImageType, 1, type) != 0) return filters::kBadParam;
  if (writer_->SetTag(h, kSlotWidth, 1, page_.width) != 0) return filters::kBadParam;
  // This length is provisional: the page end reads the tag again and sets the slot anew, which is
  // why the result is not checked here.
  writer_->SetTag(h, kSlotLength, 1, page_.length);
  writer_->SetTag(h, kSlotResolution, 1, page_.Dpi());
  // The stream after "RAS2JPG,7" is the same baseline JPEG.
  writer_->SetTag(h, kSlotDataCompression, 1, data_compression_ == 7 ? 6 : data_compression_);
  writer_->SetTag(h, kSlotOrientation, 1, tags.Long(TAG_ORIENTATION, 1));
  writer_->SetTag(h, kSlotJpegQuality, 1, jpeg_quality_);
  writer_->SetTag(h, kSlotSamplesPerPixel, 1, page_.samples);
  writer_->SetTag(h, kSlotBitsPerSample, 1, page_.bits);
  writer_->SetTag(h, kSlotModeParam1, 1, mode1_);
  writer_->SetTag(h, kSlotModeParam2, 1, mode2_);
  writer_->SetTag(h, kSlotInsertMode, 1, insert_mode_);
  writer_->SetTag(h, kSlotPageNumber, 1, page_number_);

  // File compression by image type; a host that sets none gets what the
  // page itself carries (a JPEG stream stays JPEG, anything else is stored
  // as it is).
  intptr_t file_compression = file_compressions_[type == 1 ? 0 : type == 8 ? 1 : 2];
  // For example, an 8-bit page takes entry 1; if that is 0 and the data arrives uncompressed (1),
  // the file compression becomes 1, while data compression 7 would give 6.
  if (file_compression == 0) file_compression = pass_blocks_ ? 6 : (data_compression_ == 4 ? 4 : 1);
  intptr_t file_type = file_type_;
  if (file_type == kFileTypeJpeg && type == 1) {
    // JPEG cannot hold a 1-bit page well: it becomes a Group 4 TIFF file.
    file_type = kFileTypeTiff;
    file_compression = 4;
  }
  // Name, type and compression are handed over only in Open. While a file is open, a later page's
  // changes to these three tags have no effect on it.
  if (!writer_->IsOpen()) {
    if (!name_fits) {
      Log().Line("CZelFPack::OnDrvSData() End Error(PIX_ERR_NOTFOUND) name too long");
      return filters::kNotFound;
    }
    handle_ = writer_->Open(output_name_, "wb", static_cast<int32_t>(file_type),
                            static_cast<int32_t>(file_compression));
    if (handle_ == 0) {
      // The page cannot be written: the host reads the same status as for
      // a TIFF or JPEG file that cannot be made, whether or not the page's
      // end reaches us.
      open_failed_ = file_type == kFileTypePdf;
      if (open_failed_) tags.SetLong(TAG_ZELFPACK_STATUS, filters::kBadHandle);
      Log().Line("CZelFPack::OnDrvSData() End Error(PIX_ERR_NOTFOUND)");
      return filters::kNotFound;
    }
  }
  const int rc = writer_->StartPage(handle_);
  Log().Format("CZelFPack::OnDrvSData(rc=%d) End", rc);
  return filters::StatusOfWriterResult(rc);
}

// Whole lines go to the writer; a JPEG stream goes on block by block.
int CZelFPack::PutData(const std::uint8_t* data, std::size_t size) {
  if (!writer_) return -1;
  if (pass_blocks_) return size == 0 ? 0 : writer_->WriteStreamBytes(handle_, data, size);
  // The assembler is started at page start and released at page end, so raw data arriving outside
  // a page is refused here.
  if (!lines_.Ready()) return kWriterBadFormat;
  return lines_.Put(data, size, LineSink());
}

pix_status CZelFPack::OnDrvData(const FilterTags& tags, intptr_t wParam, intptr_t lParam) {
  // A negative size counts as an empty block; cast directly it would become an enormous length.
  const auto size = static_cast<std::size_t>(std::max<intptr_t>(wParam, 0));
  const auto* data = reinterpret_cast<const std::uint8_t*>(lParam);
  const int rc = (data == nullptr && size > 0) ? kWriterBadFormat : PutData(data, size);
  page_bytes_ += static_cast<std::int64_t>(size);
  // The kit's data call is made with the original parameters even when the writer refused the
  // block; the failure shows only in the returned status.
  tags.kit().data_call(tags.handle(), PIXMSG_DRVDATA, wParam, lParam);
  return filters::StatusOfWriterResult(rc);
}

pix_status CZelFPack::OnDrvEZone(const FilterTags& tags, intptr_t, intptr_t) {
  Log().Line("CZelFPack::OnDrvEZone() Start");
  Log().Line("   data capture got an ezone");
  Log().Format("   total %lld data bytes", static_cast<long long>(page_bytes_));
  // Read again because the tag may have changed since the page start; if it is missing, the value
  // from the start is used.
  const intptr_t length = tags.Long(TAG_IMAGELENGTH, page_.length);
  int status = -1;
  intptr_t result = 0;
  if (writer_) {
    writer_->SetTag(handle_, kSlotLength, 1, length);
    writer_->SetTag(handle_, kSlotTxSize, 1, static_cast<intptr_t>(page_bytes_));
    // Exceptions from flushing or saving become statuses, so the steps below still set both tags
    // and release the page's memory.
    try {
      // The last line arrived in part: the rest of it is white.
      if (!pass_blocks_) (void)lines_.Finish(LineSink());
      status = open_failed_ ? filters::kBadHandle : writer_->EndPage(handle_);
    } catch (const std::bad_alloc&) {
      status = filters::kNoMemory;
    } catch (...) {
      status = filters::kSoftware;
    }
    writer_->SetLastStatus(status);
    writer_->GetTag(handle_, kSlotResult, &result);
  }
  page_bytes_ = 0;
  tags.SetLong(TAG_ZELFPACK_RESULT, result);
  tags.SetLong(TAG_ZELFPACK_STATUS, status);
  lines_.Release();
  if (writer_) writer_->FreePageBuffer();
  Log().Format("   width %ld", static_cast<long>(page_.width));
  Log().Format("   length %ld", static_cast<long>(length));
  Log().Format("   samplesperpixel %ld", static_cast<long>(page_.samples));
  Log().Format("   bitspersample %ld", static_cast<long>(page_.bits));
  if (status != 0) {
    Log().Format("CZelFPack::OnDrvEZone() End Error(%s)", filters::StatusName(status));
  } else {
    Log().Line("CZelFPack::OnDrvEZone() End");
  }
  return status;
}

pix_status CZelFPack::OnDrvEStack(const FilterTags&, intptr_t, intptr_t) { return 0; }

// The tag receives the writer's own code, while the message returns the general write failure.
pix_status CZelFPack::OnDrvEDriver(const FilterTags& tags, intptr_t, intptr_t) {
  Log().Line("CZelFPack::OnDrvEDriver() Start");
  const int rc = CloseWriter();
  ReportClose(tags, rc);
  lines_.Release();
  return ClosedWhole(rc) ? 0 : filters::kWriteFailed;
}

pix_status CZelFPack::OnDrvClose(const FilterTags& tags, intptr_t, intptr_t) {
  Log().Line("CZelFPack::OnDrvClose() Start");
  // Only the file is closed, so the next page start can open another with the same writer. Having
  // no writer counts as having no file open.
  const int rc = writer_ ? writer_->Close(handle_) : -1;
  ReportClose(tags, rc);
  handle_ = 0;
  return ClosedWhole(rc) ? 0 : filters::kWriteFailed;
}

pix_status ZelFPackMain(const filters::KitServices& kit, PixFilter* filter, uint32_t message,
                        intptr_t wParam, intptr_t lParam) {
  return filters::RunInstanceMessage<CZelFPack>(kit, filter, message, wParam, lParam, kTable,
                                                filters::EntryRules{true},
                                                filters::InstancesOf<CZelFPack>(&filters::ZelFPackLog));
}

}  // namespace vd::zelfpack
