// The page rewriter on arbitrary bytes: a status every time; whatever it
// writes reads back and copies to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagingkit/tiff_rewrite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string out;
  // Reverse the first pages: asks for every directory to be read.
  for (int32_t pages = 1; pages <= 3; ++pages) {
    std::vector<int32_t> order;
    for (int32_t p = pages - 1; p >= 0; --p) order.push_back(p);
    if (vd::pixkit::RewriteTiffBytes({data, size}, order, out) < 0) continue;
    // Copying a written file page for page gives the same bytes again.
    std::vector<int32_t> same;
    for (int32_t p = 0; p < pages; ++p) same.push_back(p);
    std::string again;
    const std::span<const uint8_t> written(reinterpret_cast<const uint8_t*>(out.data()), out.size());
    if (vd::pixkit::RewriteTiffBytes(written, same, again) < 0) std::abort();
    if (again != out) std::abort();
  }
  return 0;
}
