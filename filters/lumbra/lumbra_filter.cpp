/*
 * Turns the kit's driver messages into calls on one PDF writer per filter instance. OnDrvLoaded
 * creates the writer, OnDrvSData opens the file when needed and starts a page, OnDrvData feeds it,
 * OnDrvEZone ends the page and OnDrvEDriver closes the file. Bilevel, gray and colour data pass
 * through lines_, which hands whole lines to the writer, while a JPEG stream bypasses it.
 * page_status_ carries a failure from the page start to the page end, where it decides whether the
 * page is saved and what the host reads.
 */
#include "filters/lumbra/lumbra_filter.h"

#include <algorithm>
#include <new>

#include "filters/common/filter_instances.h"
#include "filters/common/filter_log.h"
#include "filters/lumbra/lumbra_limits.h"

namespace vd::lumbra {
namespace {

using filters::FilterTags;

filters::FilterLog& Log() { return filters::LumbraLog(); }

constexpr filters::Dispatch<CLumbra> kTable[] = {
    {PIXMSG_DRVLOADED, &CLumbra::OnDrvLoaded}, {PIXMSG_DRVSDATA, &CLumbra::OnDrvSData},
    {PIXMSG_DRVDATA, &CLumbra::OnDrvData},     {PIXMSG_DRVEZONE, &CLumbra::OnDrvEZone},
    {PIXMSG_DRVESTACK, &CLumbra::OnDrvEStack}, {PIXMSG_DRVEDRIVER, &CLumbra::OnDrvEDriver},
};

}  // namespace

// Closes a file still open when the object goes without an OnDrvEDriver message.
CLumbra::~CLumbra() { CloseWriter(); }

// Can be called repeatedly: once the writer is gone it returns kNotOpen. The writer must close
// before it is reset, and pages are then refused until OnDrvLoaded makes a new one.
int CLumbra::CloseWriter() {
  int rc = kNotOpen;
  if (writer_) {
    rc = writer_->Close(handle_);
    writer_.reset();
  }
  handle_ = 0;
  return rc;
}

// Kept for OnDrvEZone, which does not save a page of an open file while this is non-zero.
void CLumbra::OnHandlerFailure(pix_status status) { page_status_ = status; }

pix_status CLumbra::OnDrvLoaded(const FilterTags& tags, intptr_t, intptr_t) {
  filters::PreparePageWriterProcess();
  Log().Line("CLumbra::OnDrvLoaded() Start");
  page_bytes_ = 0;
  filters::DefinePageTags(tags);
  // Relies on the number tags being consecutive from TAG_QEF_TYPE to TAG_QEF_JPEG; the two creator
  // tags after them hold text and are defined separately.
  for (uint16_t t = TAG_QEF_TYPE; t <= TAG_QEF_JPEG; ++t) tags.DefineLong(t, PIX_TYPE_LONG, 0);
  tags.DefineText(TAG_QEF_CREATOR1, "");
  tags.DefineText(TAG_QEF_CREATOR2, "");
  lines_.Release();
  // A second load first completes the file of the earlier writer and resets handle_ to 0.
  CloseWriter();
  writer_ = std::make_unique<CPdf>();
  Log().Line("CLumbra::OnDrvLoaded() End");
  return 0;
}

pix_status CLumbra::OnDrvSData(const FilterTags& tags, intptr_t, intptr_t) {
  Log().Line("CLumbra::OnDrvSData() Start");
  page_bytes_ = 0;
  lines_.Release();
  // Cleared for each page, so one failed page does not keep the next from being saved.
  page_status_ = 0;
  if (!writer_) return filters::kNoMemory;
  // Modes, file name, JPEG flag and creator texts are read only while no file is open; later pages
  // of the same file keep them.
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
  page_ = filters::ReadPageFormat(tags);

  const intptr_t type = page_.BitsPerPixel();
  // Checked before lines_.Start, which takes a line size derived from this width. The test for
  // zero or less comes first because the cast would turn a negative width into a huge one.
  if (page_.width <= 0 || static_cast<std::uint64_t>(page_.width) > kMaxLineWidth) {
    page_status_ = kPageNoBuffer;
    return filters::kBadParam;
  }
  try {
    lines_.Start(page_.LineBytes(), page_.WhiteByte());
  } catch (const std::bad_alloc&) {
    return filters::kNoMemory;
  }

  writer_->SetTag(handle_, kSlotPhotometric, page_.photometric);
  // The image type follows from the bits per pixel: 1 gives 0, 8 gives 1, 24 gives 2. A 32-bit
  // page gives -1, is refused with kBadParam here, and ends as kPageRefusedByEngine in OnDrvEZone.
  const int image_type = type == 1 ? 0 : type == 8 ? 1 : type == 24 ? 2 : -1;
  writer_->SetTag(handle_, kSlotImageType, image_type);
  if (image_type < 0) {
    page_status_ = kPageRefused;
    return filters::kBadParam;
  }
  writer_->SetTag(handle_, kSlotWidth, page_.width);
  writer_->SetTag(handle_, kSlotLength, page_.length);
  writer_->SetTag(handle_, kSlotResolution, page_.Dpi());
  writer_->SetTag(handle_, kSlotJpegFlag, jpeg_);

  const int rc = writer_->PdfStartPage(handle_);
  // The page status is the same for every failed start; the writer's own code goes into the log
  // and the returned status.
  if (rc != 0) page_status_ = kPageNoBuffer;
  Log().Format("CLumbra::OnDrvSData(rc=%d) End", rc);
  return filters::StatusOfWriterResult(rc);
}

// The sink uses writer_ unchecked, so callers make sure there is one first.
filters::LineAssembler::Sink CLumbra::LineSink() {
  return [this](const std::uint8_t* lines, std::uint32_t count) {
    return writer_->PdfWriteScanLine(handle_, lines, count);
  };
}

// Whole lines go to the writer; a JPEG stream goes on block by block.
int CLumbra::PutData(const std::uint8_t* data, std::size_t size) {
  if (!writer_) return -1;
  if (writer_->JpegMode()) return writer_->WriteStreamBytes(handle_, data, size);
  if (!lines_.Ready()) return kErrBadParameter;
  return lines_.Put(data, size, LineSink());
}

pix_status CLumbra::OnDrvData(const FilterTags& tags, intptr_t wParam, intptr_t lParam) {
  // A negative size counts as 0, and an empty block succeeds without reaching PutData.
  const auto size = static_cast<std::size_t>(std::max<intptr_t>(wParam, 0));
  const auto* data = reinterpret_cast<const std::uint8_t*>(lParam);
  page_bytes_ += static_cast<std::int64_t>(size);
  const int rc = (data == nullptr && size > 0) ? kErrBadParameter : (size == 0 ? 0 : PutData(data, size));
  // The block is passed on with its original parameters even when writing it failed; only the
  // writer's result is returned.
  tags.kit().data_call(tags.handle(), PIXMSG_DRVDATA, wParam, lParam);
  return filters::StatusOfWriterResult(rc);
}

pix_status CLumbra::OnDrvEZone(const FilterTags& tags, intptr_t, intptr_t) {
  Log().Line("CLumbra::OnDrvEZone() Start");
  const intptr_t length = tags.Long(TAG_IMAGELENGTH, page_.length);
  int status = -1;
  pix_status result = 0;
  std::intptr_t result_value = 0;
  if (writer_) {
    // The length is read anew at the page end and replaces the one set in OnDrvSData.
    writer_->SetTag(handle_, kSlotLength, length);
    writer_->SetTag(handle_, kSlotTxSize, static_cast<std::intptr_t>(page_bytes_));
    try {
      // The last line arrived in part: the rest of it is white.
      if (!writer_->JpegMode()) (void)lines_.Finish(LineSink());
      // A page whose start already failed is not saved.
      status = page_status_ != 0 && writer_->IsOpen() ? page_status_ : writer_->EndPage(handle_);
      // Other failures return 0 here and show only in TAG_QEF_ERROR.
      result = status == kPageNoBuffer ? filters::kNoMemory : status == kPageRefused ? kPageRefusedByEngine : 0;
    } catch (const std::bad_alloc&) {
      // Exceptions stop here so that the buffer is still freed and both result tags are still set.
      result = filters::kNoMemory;
      status = kPageNoBuffer;
    } catch (...) {
      result = filters::kSoftware;
      status = filters::kSoftware;
    }
    // Runs only for a saved page, and before kSlotResult is read.
    if (status == 0) writer_->UpdateResult();
    writer_->GetTag(handle_, kSlotResult, &result_value);
    writer_->FreePageBuffer();
  }
  page_status_ = status;
  page_bytes_ = 0;
  tags.SetLong(TAG_QEF_RESULT, result_value);
  tags.SetLong(TAG_QEF_ERROR, status);
  lines_.Release();
  Log().Format("CLumbra::OnDrvEZone(status=%d) End", status);
  return result;
}

pix_status CLumbra::OnDrvEStack(const FilterTags&, intptr_t, intptr_t) { return 0; }

// Ending the driver completes the file. Its pages were each reported when
// they were added; a file that cannot take its name at the end (the folder
// refuses it, the disk fails the flush) is reported in the page status the
// host reads and as the message's result, so a lost file never reads as
// written. (A file without any
// page is not made, and its pages' failures were reported already.)
pix_status CLumbra::OnDrvEDriver(const FilterTags& tags, intptr_t, intptr_t) {
  Log().Line("CLumbra::OnDrvEDriver() Start");
  const int rc = CloseWriter();
  lines_.Release();
  // kNotOpen means there was no writer left to close, as after an earlier OnDrvEDriver, so no file
  // was lost.
  if (rc != 0 && rc != kNotOpen && rc != pageengine::kEngineBadArgument) {
    Log().Format("CLumbra::OnDrvEDriver() End Error(close=%d)", rc);
    tags.SetLong(TAG_QEF_ERROR, kPageRefused);
    return filters::kWriteFailed;
  }
  return 0;
}

pix_status LumbraMain(const filters::KitServices& kit, PixFilter* filter, uint32_t message, intptr_t wParam,
                      intptr_t lParam) {
  return filters::RunInstanceMessage<CLumbra>(kit, filter, message, wParam, lParam, kTable,
                                              filters::EntryRules{true},
                                              filters::InstancesOf<CLumbra>(&filters::LumbraLog));
}

}  // namespace vd::lumbra
