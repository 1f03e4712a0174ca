// A recording stand-in for the kit's plug-in services: tags live in a map,
// every call is logged by name, and pass-on answers a set result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "filters/common/kit_services.h"

namespace vd::filters::testing {

struct FakeKit {
  std::vector<std::string> calls;
  std::map<uint32_t, intptr_t> longs;
  std::map<uint32_t, PixRational> rationals;
  std::map<uint32_t, std::string> texts;
  std::map<uint32_t, uint16_t> types;
  std::vector<std::pair<intptr_t, intptr_t>> data_calls;  // (bytes, address)
  pix_status pass_on_result = 7;
  void* user = nullptr;
  PixTagHandle handle = reinterpret_cast<PixTagHandle>(0x1234);

  static FakeKit& Current();
  static const KitServices& Services();
  void Reset() { *this = FakeKit(); }

  // The standard tags a page start reads.
  void SetPageTags(intptr_t width, intptr_t length, intptr_t samples, intptr_t bits, intptr_t photometric);
};

// A filter's PixMain over a table of kit services.
using FilterMain = pix_status (*)(const KitServices& kit, PixFilter* filter, uint32_t message, intptr_t wParam,
                                  intptr_t lParam);

struct PageResults {
  pix_status start = 0;
  std::vector<pix_status> blocks;
  pix_status end = 0;
};

// One page through `main` over the stand-in: the page start, `data` in
// blocks of `block` bytes, the page end; the length tag is set to
// `end_length` before the end unless that is -2.
PageResults SendPage(FilterMain main, PixFilter* filter, std::span<const std::uint8_t> data, std::size_t block,
                     intptr_t end_length = -2);

}  // namespace vd::filters::testing
