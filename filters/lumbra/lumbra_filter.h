// CLumbra: the compact-PDF filter object, one per loaded driver instance. It
// defines the filter's tags, opens the PDF file at the first page, turns the
// kit's data blocks into whole lines (or passes a JPEG stream on whole),
// saves each page at its end and reports the page status in TAG_QEF_ERROR.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/common/filter_entry.h"
#include "filters/common/line_assembler.h"
#include "filters/common/page_writer_tags.h"
#include "filters/lumbra/pdf_writer.h"

namespace vd::lumbra {

enum : uint16_t {
  TAG_QEF_TYPE = 0x700,
  TAG_QEF_OCRLANGUAGE = 0x701,
  TAG_QEF_RESULT = 0x702,
  TAG_QEF_ERROR = 0x703,
  TAG_QEF_JPEG = 0x704,
  TAG_QEF_CREATOR1 = 0x705,
  TAG_QEF_CREATOR2 = 0x706,
};

// Lumbra's own kit statuses.
inline constexpr pix_status kFileNotOpened = -4514;
inline constexpr pix_status kPageRefusedByEngine = -4528;

class CLumbra final : public filters::FilterObject {
 public:
  CLumbra() = default;
  ~CLumbra() override;

  pix_status OnDrvLoaded(const filters::FilterTags& tags, intptr_t wParam, intptr_t lParam);
  pix_status OnDrvSData(const filters::FilterTags& tags, intptr_t wParam, intptr_t lParam);
  pix_status OnDrvData(const filters::FilterTags& tags, intptr_t wParam, intptr_t lParam);
  pix_status OnDrvEZone(const filters::FilterTags& tags, intptr_t wParam, intptr_t lParam);
  pix_status OnDrvEStack(const filters::FilterTags& tags, intptr_t wParam, intptr_t lParam);
  pix_status OnDrvEDriver(const filters::FilterTags& tags, intptr_t wParam, intptr_t lParam);

  void OnHandlerFailure(pix_status status) override;

  const CPdf* Writer() const { return writer_.get(); }
  CPdf* Writer() { return writer_.get(); }

 private:
  int PutData(const std::uint8_t* data, std::size_t size);
  filters::LineAssembler::Sink LineSink();
  // The writer's close result: 0, kNotOpen, or the engine's failure.
  int CloseWriter();

  char output_name_[260] = {};
  filters::LineAssembler lines_;
  std::int64_t page_bytes_ = 0;
  filters::PageFormat page_;
  intptr_t mode1_ = 0, mode2_ = 0, jpeg_ = 0;
  int page_status_ = 0;

  std::unique_ptr<CPdf> writer_;
  CPdf::Handle handle_ = 0;
};

pix_status LumbraMain(const filters::KitServices& kit, PixFilter* filter, uint32_t message, intptr_t wParam,
                      intptr_t lParam);

}  // namespace vd::lumbra
