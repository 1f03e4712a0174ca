// The library's limits headers share one namespace: each bound is defined
// once, in the layer that owns it, and a layer above refers to it. This
// file includes every one of them together, so a name defined twice stops
// it compiling.
#include <gtest/gtest.h>

#include "folvex/codecs/codec_limits.h"
#include "folvex/com/com_limits.h"
#include "folvex/com/page_ops_limits.h"
#include "folvex/cos/catalog/catalog_limits.h"
#include "folvex/cos/cos_limits.h"
#include "folvex/cos/image/image_limits.h"
#include "folvex/cos/page/page_limits.h"
#include "folvex/cos/security/security_limits.h"
#include "folvex/render/render_limits.h"
#include "folvex/resources/res_limits.h"
#include "folvex/structure/structure_limits.h"

namespace folvex {
namespace {

// A /Decode array read for an image holds two values for every colorant
// the colour layer converts.
TEST(FolvexLimits, DecodeArraysHoldTwoValuesPerConvertedColorant) {
  EXPECT_EQ(limits::kMaxDecodeValues, 2 * static_cast<size_t>(limits::kMaxDeviceNColorants));
}

}  // namespace
}  // namespace folvex
