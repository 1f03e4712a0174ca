// Reading the barcodes of a page image, for scanners that do not report them
// themselves. The results carry the same type numbers, positions and texts
// that a scanner's own barcode messages do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imagingkit/pixkit.h"

namespace kestrel {

// Type numbers of the barcode messages; codes of other kinds get kOtherType.
enum : int32_t {
  kTypeEan8 = 1,
  kTypeEan13 = 2,
  kTypeCode39 = 3,
  kTypeInterleaved2of5 = 4,
  kTypeCodabar = 5,
  kTypeCode128 = 6,
  kOtherType = 99,
};

struct FoundBarcode {
  int32_t type = 0;
  int32_t x = 0;  // top-left corner, pixels
  int32_t y = 0;
  std::string text;
};

// Gathers the uncompressed lines of one page as they pass.
class PageRaster {
 public:
  // Starts a page; pages the search cannot read (compressed, unusual sample
  // layouts, too large) are not gathered.
  void Begin(const PixPageInfo& page);
  void Add(std::span<const uint8_t> data);
  void Reset();
  bool Usable() const { return usable_; }

  // The barcodes found on the gathered page, top to bottom.
  std::vector<FoundBarcode> FindBarcodes() const;

 private:
  bool usable_ = false;
  PixPageInfo page_{};
  std::size_t lineBytes_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace kestrel
