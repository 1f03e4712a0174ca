// Pagelift's exports over one process-wide open file, reached through
// Objsift's exports.
#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <span>
#include <vector>

#include "pdfread/objsift/objsift.h"
#include "pdfread/pagelift/page_layers.h"
#include "pdfread/pagelift/pagelift.h"
#include "pdfread/pagelift/pagelift_limits.h"

namespace {

using vd::pagelift::PageEntry;
using vd::pagelift::PageLayer;

// A handle of 0 means that no file is open. The page table grows once per file, while the layers
// belong to one page at a time and are replaced by the next description.
struct State {
  int handle = 0;
  // Set by GetPDF_PageNumber. Until then it is 0, so GetPDF_PageInfo refuses page 1 and above.
  int page_count = 0;
  std::vector<PageEntry> pages;   // made by the first page description
  std::vector<PageLayer> layers;  // of the page described last
  int described = 0;              // that page; 0 once its image was made
};

State& Current() {
  static State state;
  return state;
}

// A value x 10000 x 0.01 rounded up, as the page and layer sizes are kept.
std::int64_t CentiUp(double value) {
  // Points become hundredths of a point: 595.276 gives 59527.6 and so 59528.
  double centi = std::ceil(value * 10000.0 * 0.01);
  // The cast is defined just for values that fit. NaN fails both comparisons and also ends as 0,
  // which DescribePage refuses as a page size.
  return centi > -2e12 && centi < 2e12 ? static_cast<std::int64_t>(centi) : 0;
}

// Copies the description alone. The stream is loaded later by MakeImage, and the position in page
// pixels is set by PlaceLayer.
PageLayer LayerFrom(const QefImageInfo& image) {
  PageLayer layer;
  layer.filter = image.filter;
  layer.bits = image.bits_per_pixel;
  // A negative size becomes 0 here; cast directly it would turn into a huge unsigned number.
  layer.width = image.width > 0 ? static_cast<std::uint32_t>(image.width) : 0;
  layer.height = image.height > 0 ? static_cast<std::uint32_t>(image.height) : 0;
  layer.display_width = CentiUp(image.a);
  layer.display_height = CentiUp(image.d);
  layer.left = image.left;
  layer.bottom = image.bottom;
  layer.x_resolution = image.x_resolution;
  layer.y_resolution = image.y_resolution;
  layer.red = image.red;
  layer.green = image.green;
  layer.blue = image.blue;
  return layer;
}

// Reads the page and its layers from Objsift, derives resolution, size and depth, and writes the
// table entry once all checks have passed. A page refused on its first description therefore keeps
// depth 0, which GetPDF_Image answers with kPageliftNotDescribed.
int DescribePage(State& state, int page, PageliftPageInfo* out) {
  // Made once per file from the count GetPDF_PageNumber stored, and kept until ClosePDF.
  if (state.pages.empty()) state.pages.assign(static_cast<std::size_t>(state.page_count), PageEntry{});
  QefPageInfo info{};
  if (Get_QEF_PageInfo(page, &info) != 1) return Get_ErrCode();
  // Objsift accepted the page number, so it lies within the table.
  PageEntry& entry = state.pages.at(static_cast<std::size_t>(page - 1));
  if (info.height_centipoints == 0 || info.width_centipoints == 0 || info.image_count == 0 ||
      info.width_points == 0.0 || info.height_points == 0.0) {
    return kPageliftFailed;
  }
  // Collected in a local list, so a failure at a later layer leaves the previously described page
  // and its layers as they were.
  std::vector<PageLayer> layers;
  for (int image = 1; image <= info.image_count; ++image) {
    QefImageInfo image_info{};
    if (Get_QEF_ImageInfo(page, image, &image_info) != 1) return kPageliftFailed;
    layers.push_back(LayerFrom(image_info));
  }
  state.layers = std::move(layers);
  state.described = page;

  const std::uint32_t resolution = vd::pagelift::SearchDpi(state.layers);
  const std::int64_t width_centi = CentiUp(info.width_points);
  const std::int64_t height_centi = CentiUp(info.height_points);
  if (width_centi <= 0 || height_centi <= 0) return kPageliftFailed;
  // In 64 bits: a hostile /MediaBox must not wrap into a small buffer.
  const std::uint64_t width = static_cast<std::uint64_t>(width_centi) * resolution / 7200;
  // There are 7200 hundredths of a point to the inch, and the division drops the fraction: a width
  // of 59528 at 300 dpi gives 2480.3, so 2480 pixels.
  const std::uint64_t height = static_cast<std::uint64_t>(height_centi) * resolution / 7200;
  std::uint32_t depth = 1;
  // The first layer of 8 or 24 bits decides, not the deepest: grey followed by colour makes a grey
  // page. With bilevel layers alone the depth stays 1.
  for (const auto& layer : state.layers) {
    if (layer.bits == 24 || layer.bits == 8) {
      depth = static_cast<std::uint32_t>(layer.bits);
      break;
    }
  }
  // Checked before the sizes are narrowed to 32 bits for BytesPerRow and the table entry.
  if (width == 0 || height == 0 || width > vd::pagelift::kMaxSide || height > vd::pagelift::kMaxSide) {
    return kPageliftFailed;
  }
  const std::uint64_t row = vd::pagelift::BytesPerRow(depth, static_cast<std::uint32_t>(width));
  // The limit on each side is not enough: 240,000 x 240,000 pixels in colour would need about 173
  // billion bytes. Under this bound the size also fits the signed field of the caller's structure.
  if (row * height > vd::pagelift::kMaxImageBytes) return kPageliftFailed;

  entry.layers = static_cast<std::uint32_t>(info.image_count);
  entry.resolution = resolution;
  entry.width = static_cast<std::uint32_t>(width);
  entry.height = static_cast<std::uint32_t>(height);
  entry.width_centi = static_cast<std::uint32_t>(width_centi);
  entry.height_centi = static_cast<std::uint32_t>(height_centi);
  entry.depth = depth;
  entry.bytes_per_row = static_cast<std::uint32_t>(row);
  entry.image_bytes = static_cast<std::uint32_t>(row * height);
  *out = {static_cast<std::int32_t>(entry.resolution), static_cast<std::int32_t>(entry.width),
          static_cast<std::int32_t>(entry.height), static_cast<std::int32_t>(entry.depth),
          static_cast<std::int32_t>(entry.bytes_per_row), static_cast<std::int32_t>(entry.image_bytes)};
  return 0;
}

// Fetches, converts, places and composes the described page's layers.
int MakeImage(State& state, const PageEntry& page, int page_number, std::span<std::uint8_t> image) {
  for (std::size_t i = 0; i < state.layers.size(); ++i) {
    QefStream stream{};
    if (Get_QEF_Stream(page_number, static_cast<int>(i + 1), &stream) != 1) return kPageliftFailed;
    PageLayer& layer = state.layers[i];
    // The copy lets the mapping be released at once and gives ConvertLayer data it may replace.
    layer.data.assign(stream.data, stream.data + stream.length);
    munmap(stream.data, static_cast<std::size_t>(stream.length));
  }
  // The caller's buffer is not touched until Compose, so a layer that fails here or in placement
  // leaves the page plain white.
  for (auto& layer : state.layers) {
    if (!vd::pagelift::ConvertLayer(layer, page)) return kPageliftFailed;
  }
  for (auto& layer : state.layers) {
    if (!vd::pagelift::PlaceLayer(layer, page)) return kPageliftFailed;
  }
  vd::pagelift::Compose(state.layers, page, image);
  return 0;
}

// Runs the work on the open file's state and turns an exception into a return code, since none may
// escape through the C interface to the caller.
template <typename Work>
int Guarded(Work&& work) {
  try {
    return work(Current());
  } catch (const std::bad_alloc&) {
    return kPageliftFailed;
  } catch (...) {
    return kPageliftFailed;
  }
}

}  // namespace

#define PAGELIFT_EXPORT extern "C" __attribute__((visibility("default")))

PAGELIFT_EXPORT int OpenPDF(const char* path) {
  State& state = Current();
  if (state.handle != 0) return 0;
  // On refusal the handle stays 0, so another file can be tried.
  if (SetQEF_DataFile(path) != 0 || !GetQEF_DataFile()) return 0;
  state.handle = kPageliftHandle;
  return state.handle;
}

PAGELIFT_EXPORT int GetPDF_PageNumber(int handle) {
  State& state = Current();
  if (handle == 0 || handle != state.handle) return 0;
  int count = Get_QEF_FileInfo();
  // Stored even when it is -1: the caller sees 0 pages, and GetPDF_PageInfo then refuses page 0
  // and above as beyond the count.
  state.page_count = count;
  return count == -1 ? 0 : count;
}

PAGELIFT_EXPORT int GetPDF_PageInfo(int handle, int page, PageliftPageInfo* out) {
  State& state = Current();
  if (handle == 0) return kPageliftNoHandle;
  // Tested before the handle's value, so a wrong handle with too high a page gets
  // kPageliftBadPage.
  if (page > state.page_count) return kPageliftBadPage;
  if (handle != kPageliftHandle || handle != state.handle) return kPageliftBadHandle;
  if (!out) return kPageliftFailed;
  return Guarded([&](State& s) { return DescribePage(s, page, out); });
}

PAGELIFT_EXPORT int GetPDF_Image(int handle, int page, std::uint8_t* buffer) {
  State& state = Current();
  if (handle == 0) return kPageliftNoHandle;
  // Only the page just described has its layers at hand.
  if (page < 1 || page != state.described || static_cast<std::size_t>(page) > state.pages.size()) {
    return kPageliftNotDescribed;
  }
  const PageEntry page_entry = state.pages[static_cast<std::size_t>(page - 1)];
  // An entry whose description was refused still has depth 0 and stops here, before its size is
  // used.
  if (page_entry.depth != 1 && page_entry.depth != 8 && page_entry.depth != 24) return kPageliftNotDescribed;
  if (!buffer) return kPageliftFailed;
  std::span<std::uint8_t> image(buffer, page_entry.image_bytes);
  // White is 0 on a bilevel page, where 1 is black, and 0xFF in grey and colour. Compose relies on
  // this fill wherever no layer lies.
  std::memset(image.data(), page_entry.depth == 1 ? 0x00 : 0xFF, image.size());
  if (handle != kPageliftHandle || handle != state.handle) return kPageliftBadHandle;
  int result = Guarded([&](State& s) { return MakeImage(s, page_entry, page, image); });
  // Done after a failure too, when some layers may be converted and others not.
  state.layers.clear();  // consumed: another image takes a new description
  state.described = 0;
  return result;
}

PAGELIFT_EXPORT int ClosePDF(int handle) {
  State& state = Current();
  if (handle == 0) return kPageliftNoHandle;
  if (handle != state.handle) return kPageliftBadHandle;
  ClearQEF_File();
  // Frees the page table and layers and sets the handle to 0, so OpenPDF accepts the next file.
  state = State{};
  return 0;
}
