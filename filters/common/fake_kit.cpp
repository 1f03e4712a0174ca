/*
 * Keeps an imaging kit's state in memory so that filter code runs without the real library. The
 * functions of the service table read and write one global FakeKit, whatever filter or handle they
 * are given, and a test inspects it through Current(). SendPage drives a filter's main through a
 * page on top of that table. The state outlasts a test, so a test that counts on an empty log
 * calls Reset first.
 */
#include "filters/common/fake_kit.h"

#include <algorithm>
#include <cstring>

namespace vd::filters::testing {
namespace {

FakeKit g_kit;

// Upper case without a prefix, the spelling the tests expect in the call log: 0x10533 gives
// "10533".
std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

}  // namespace

FakeKit& FakeKit::Current() { return g_kit; }

void FakeKit::SetPageTags(intptr_t width, intptr_t length, intptr_t samples, intptr_t bits, intptr_t photometric) {
  longs[TAG_IMAGEWIDTH] = width;
  longs[TAG_IMAGELENGTH] = length;
  longs[TAG_SAMPLESPERPIXEL] = samples;
  longs[TAG_BITSPERSAMPLE] = bits;
  longs[TAG_PHOTOMETRICINTERPRETATION] = photometric;
}

// A negative status does not cut the page short: it is recorded and the next message still goes
// out. The last block may be short, so 10 bytes in blocks of 4 go as 4, 4 and 2. `block` must be
// above 0, or the loop would not advance.
PageResults SendPage(FilterMain main, PixFilter* filter, std::span<const std::uint8_t> data, std::size_t block,
                     intptr_t end_length) {
  const KitServices& kit = FakeKit::Services();
  PageResults r;
  r.start = main(kit, filter, PIXMSG_DRVSDATA, 0, 0);
  for (std::size_t at = 0; at < data.size(); at += block) {
    const std::size_t n = std::min(block, data.size() - at);
    r.blocks.push_back(main(kit, filter, PIXMSG_DRVDATA, static_cast<intptr_t>(n),
                            reinterpret_cast<intptr_t>(data.data() + at)));
  }
  if (end_length != -2) g_kit.longs[TAG_IMAGELENGTH] = end_length;
  r.end = main(kit, filter, PIXMSG_DRVEZONE, 0, 0);
  return r;
}

// The functions capture nothing, which lets them convert to the table's plain pointers. Position
// alone ties them to the members of KitServices.
const KitServices& FakeKit::Services() {
  static const KitServices s = {
      [](PixFilter*, uint32_t m, intptr_t, intptr_t, PixTagHandle* h, intptr_t) -> pix_status {
        g_kit.calls.push_back("enter " + Hex(m));
        *h = g_kit.handle;
        return 0;
      },
      [](PixFilter*, PixTagHandle) -> pix_status {
        g_kit.calls.push_back("leave");
        return 0;
      },
      [](PixFilter*, uint32_t m, intptr_t, intptr_t) -> pix_status {
        g_kit.calls.push_back("pass " + Hex(m));
        return g_kit.pass_on_result;
      },
      [](PixTagHandle, uint32_t m, intptr_t w, intptr_t l) -> pix_status {
        g_kit.calls.push_back("data " + Hex(m));
        g_kit.data_calls.emplace_back(w, l);
        return 0;
      },
      [](PixTagHandle, int32_t, uint32_t tag, uint16_t type) -> pix_status {
        g_kit.types[tag] = type;
        return 0;
      },
      [](PixTagHandle, uint32_t tag, int32_t, intptr_t* v) -> pix_status {
        auto it = g_kit.longs.find(tag);
        if (it == g_kit.longs.end()) return PIX_ERR_TAG_UNKNOWN;
        *v = it->second;
        return 0;
      },
      [](PixTagHandle, uint32_t tag, int32_t, PixRational* v) -> pix_status {
        auto it = g_kit.rationals.find(tag);
        if (it == g_kit.rationals.end()) return PIX_ERR_TAG_UNKNOWN;
        *v = it->second;
        return 0;
      },
      [](PixTagHandle, uint32_t tag, size_t size, char* buffer) -> pix_status {
        auto it = g_kit.texts.find(tag);
        if (it == g_kit.texts.end()) return PIX_ERR_TAG_UNKNOWN;
        // `size` must be at least 1, as size - 1 would wrap at 0; FilterTags::Text returns before
        // the call in that case. With a text of 400 characters and a buffer of 260, 259 are copied
        // and PIX_ERR_BUFFER reports the cut.
        const size_t n = std::min(size - 1, it->second.size());
        std::memcpy(buffer, it->second.data(), n);
        buffer[n] = '\0';
        return n < it->second.size() ? PIX_ERR_BUFFER : 0;
      },
      [](PixTagHandle, uint32_t tag, int32_t, intptr_t v) -> pix_status {
        g_kit.longs[tag] = v;
        return 0;
      },
      [](PixTagHandle, uint32_t tag, int32_t, const PixRational* v) -> pix_status {
        g_kit.rationals[tag] = *v;
        return 0;
      },
      [](PixTagHandle, uint32_t tag, const char* text) -> pix_status {
        g_kit.texts[tag] = text;
        return 0;
      },
      [](PixFilter*, void* u) { g_kit.user = u; },
      [](PixFilter*) -> void* { return g_kit.user; },
  };
  return s;
}

}  // namespace vd::filters::testing
