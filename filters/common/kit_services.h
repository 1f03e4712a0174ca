// The imaging kit's plug-in services as one table, so the filter entry and
// the filters reach the kit through one seam: the plug-in modules bind the
// real services of libpixkit, tests a recording fake.
#pragma once

#include "imagingkit/pixkit.h"

namespace vd::filters {

struct KitServices {
  pix_status (*enter)(PixFilter*, uint32_t, intptr_t, intptr_t, PixTagHandle*, intptr_t);
  pix_status (*leave)(PixFilter*, PixTagHandle);
  pix_status (*pass_on)(PixFilter*, uint32_t, intptr_t, intptr_t);
  pix_status (*data_call)(PixTagHandle, uint32_t, intptr_t, intptr_t);
  pix_status (*define)(PixTagHandle, int32_t, uint32_t, uint16_t);
  pix_status (*get_long)(PixTagHandle, uint32_t, int32_t, intptr_t*);
  pix_status (*get_rational)(PixTagHandle, uint32_t, int32_t, PixRational*);
  pix_status (*get_text)(PixTagHandle, uint32_t, size_t, char*);
  pix_status (*set_long)(PixTagHandle, uint32_t, int32_t, intptr_t);
  pix_status (*set_rational)(PixTagHandle, uint32_t, int32_t, const PixRational*);
  pix_status (*set_text)(PixTagHandle, uint32_t, const char*);
  void (*set_user)(PixFilter*, void*);
  void* (*get_user)(PixFilter*);
};

// The services of libpixkit (defined in kit_services_pixkit.cpp, linked only
// into the plug-in modules and the tests that run a real kit).
const KitServices& PixkitServices();

// The tag calls of one message, on the tag handle that enter gave.
class FilterTags {
 public:
  FilterTags(const KitServices& kit, PixTagHandle handle) : kit_(kit), handle_(handle) {}

  PixTagHandle handle() const { return handle_; }
  const KitServices& kit() const { return kit_; }

  // A define is always followed by the set of its default value.
  void DefineLong(uint32_t tag, uint16_t type, intptr_t value) const {
    kit_.define(handle_, 0, tag, type);
    kit_.set_long(handle_, tag, 0, value);
  }
  void DefineRational(uint32_t tag, PixRational value) const {
    kit_.define(handle_, 0, tag, PIX_TYPE_RATIONAL);
    kit_.set_rational(handle_, tag, 0, &value);
  }
  void DefineText(uint32_t tag, const char* value) const {
    kit_.define(handle_, 0, tag, PIX_TYPE_ASCII);
    kit_.set_text(handle_, tag, value);
  }

  // Reads leave `fallback` when the kit has no value.
  intptr_t Long(uint32_t tag, intptr_t fallback = 0) const {
    intptr_t v = fallback;
    if (kit_.get_long(handle_, tag, 0, &v) < 0) v = fallback;
    return v;
  }
  PixRational Rational(uint32_t tag, PixRational fallback = {0, 0}) const {
    PixRational v = fallback;
    if (kit_.get_rational(handle_, tag, 0, &v) < 0) v = fallback;
    return v;
  }
  // Up to size - 1 bytes; empty when the kit has no value. False when the
  // text did not fit (what arrived is cut, and terminated).
  bool Text(uint32_t tag, char* buffer, size_t size) const {
    if (size == 0) return false;
    buffer[0] = '\0';
    const pix_status s = kit_.get_text(handle_, tag, size, buffer);
    if (s < 0 && s != PIX_ERR_BUFFER) buffer[0] = '\0';
    buffer[size - 1] = '\0';
    return s != PIX_ERR_BUFFER;
  }
  void SetLong(uint32_t tag, intptr_t value) const { kit_.set_long(handle_, tag, 0, value); }
  void SetText(uint32_t tag, const char* value) const { kit_.set_text(handle_, tag, value); }

 private:
  const KitServices& kit_;
  PixTagHandle handle_;
};

}  // namespace vd::filters
