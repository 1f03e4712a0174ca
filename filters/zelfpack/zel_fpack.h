// CZelFPack: the ZelFPack filter object, one per loaded driver instance. It
// defines the filter's tags, reads the page's tags at each page start, turns
// the kit's data blocks into whole scan lines for its page writer, saves the
// page at the page end and reports the page status in TAG_ZELFPACK_STATUS,
// which the host reads after every page.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/common/filter_entry.h"
#include "filters/common/line_assembler.h"
#include "filters/common/page_writer_tags.h"
#include "filters/zelfpack/zel_file_pack.h"

namespace vd::zelfpack {

// The filter's private tags.
enum : uint16_t {
  TAG_ZELFPACK_BILEVEL_COMPRESSION = 0x700,
  TAG_ZELFPACK_GRAY_COMPRESSION = 0x701,
  TAG_ZELFPACK_COLOR_COMPRESSION = 0x702,
  TAG_ZELFPACK_MODEPARAM1 = 0x703,
  TAG_ZELFPACK_MODEPARAM2 = 0x704,
  TAG_ZELFPACK_RESULT = 0x705,
  TAG_ZELFPACK_STATUS = 0x706,
  TAG_ZELFPACK_TEXT1 = 0x707,
  TAG_ZELFPACK_TEXT2 = 0x708,
};

class CZelFPack final : public filters::FilterObject {
 public:
  CZelFPack() = default;
  ~CZelFPack() override;

  pix_status OnDrvLoaded(const filters::FilterTags& tags, intptr_t wParam, intptr_t lParam);
  pix_status OnDrvSData(const filters::FilterTags& tags, intptr_t wParam, intptr_t lParam);
  pix_status OnDrvData(const filters::FilterTags& tags, intptr_t wParam, intptr_t lParam);
  pix_status OnDrvEZone(const filters::FilterTags& tags, intptr_t wParam, intptr_t lParam);
  pix_status OnDrvEStack(const filters::FilterTags& tags, intptr_t wParam, intptr_t lParam);
  pix_status OnDrvEDriver(const filters::FilterTags& tags, intptr_t wParam, intptr_t lParam);
  pix_status OnDrvClose(const filters::FilterTags& tags, intptr_t wParam, intptr_t lParam);

  void OnHandlerFailure(pix_status status) override;

  const CZelFilePack* Writer() const { return writer_.get(); }
  CZelFilePack* Writer() { return writer_.get(); }

 private:
  int PutData(const std::uint8_t* data, std::size_t size);
  filters::LineAssembler::Sink LineSink();
  int CloseWriter();
  void ReportClose(const filters::FilterTags& tags, int rc);
  static bool ClosedWhole(int rc);

  char output_name_[260] = {};
  filters::LineAssembler lines_;
  bool pass_blocks_ = false;  // the page is one JPEG stream: blocks go whole
  bool open_failed_ = false;  // this page's file could not be opened
  std::int64_t page_bytes_ = 0;

  // Page values read at page start.
  filters::PageFormat page_;
  intptr_t data_compression_ = 0, file_type_ = 0, jpeg_quality_ = 0;
  intptr_t append_ = 0, insert_mode_ = 0, page_number_ = 0, mode1_ = 0, mode2_ = 0;
  intptr_t file_compressions_[3] = {};

  std::unique_ptr<CZelFilePack> writer_;
  CZelFilePack::Handle handle_ = 0;
};

// The filter's PixMain over a table of kit services (the module binds the
// real ones; tests a fake).
pix_status ZelFPackMain(const filters::KitServices& kit, PixFilter* filter, uint32_t message,
                        intptr_t wParam, intptr_t lParam);

}  // namespace vd::zelfpack
