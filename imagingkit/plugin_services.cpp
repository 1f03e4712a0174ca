// The services a driver's PixMain calls (enter, leave, pass on, data call, tag
// calls), the kit's default handling of a message, and the delivery of a
// message to the next driver of a chain.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "imagingkit/driver_registry.h"
#include "imagingkit/kit_limits.h"

namespace vd::pixkit {

namespace {

// A tag message packs two values into wParam: the tag in the low 16 bits and a signed qualifier in
// the next 16. For example, 0xFFFF0102 is tag 258 with qualifier -1.
uint16_t TagOf(intptr_t wParam) { return static_cast<uint16_t>(static_cast<uintptr_t>(wParam) & 0xFFFFu); }
int16_t QualifierOf(intptr_t wParam) {
  // Shifting the unsigned value keeps a negative wParam from dragging its sign along.
  return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uintptr_t>(wParam) >> 16) & 0xFFFFu));
}

// A text handed in by a caller or plug-in: read at most the tag limit plus one
// byte, so an unterminated buffer is refused instead of overrun.
bool BoundedText(const char* text, std::string_view& out) {
  if (!text) return false;
  // A text of exactly PIX_TEXT_MAX bytes still passes; one byte more does not.
  const size_t n = strnlen(text, PIX_TEXT_MAX + 1);
  if (n > PIX_TEXT_MAX) return false;
  // The view points into the caller's buffer, so it must not be kept beyond the call.
  out = std::string_view(text, n);
  return true;
}

// Copies what fits, always ends it with a zero byte once the buffer is accepted, and reports a
// cut. "abcdef" into 4 bytes gives "abc" and PIX_ERR_BUFFER; 7 bytes hold all of it.
pix_status CopyText(const std::string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return PIX_ERR_PARAM;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n < text.size() ? PIX_ERR_BUFFER : PIX_OK;
}

// Puts a set value back when the driver refuses it after the fact.
pix_status SetWithHook(PixFilter& f, uint16_t tag, int16_t qualifier, auto&& set) {
  TagStore& tags = f.Tags();
  // The whole store is saved, not just the one tag, so a refusal also undoes whatever else the
  // driver changed in the store during its hook. The new value is already in place when the hook
  // runs.
  TagStore saved = tags;
  if (const pix_status s = set(tags); s < 0) return s;
  if (f.driver) {
    const pix_status hook = f.driver->AfterTagSet(tag, qualifier);
    if (hook < 0) {
      tags = std::move(saved);
      return hook;
    }
  }
  return PIX_OK;
}

// Answers a tag message from the filter's own store. Depending on the message, lParam is the
// address of the result, the address of the input or the value itself. Setters go through
// SetWithHook so that the driver can refuse them.
pix_status TagMessage(PixFilter& f, uint32_t id, intptr_t wParam, intptr_t lParam) {
  TagStore& tags = f.Tags();
  const uint16_t tag = TagOf(wParam);
  const int16_t q = QualifierOf(wParam);
  switch (id) {
    case PIXMSG_TAGGETLONG: {
      auto* out = reinterpret_cast<intptr_t*>(lParam);
      if (!out) return PIX_ERR_PARAM;
      return tags.GetLong(tag, q, *out);
    }
    case PIXMSG_TAGGETRATIONAL: {
      auto* out = reinterpret_cast<PixRational*>(lParam);
      if (!out) return PIX_ERR_PARAM;
      return tags.GetRational(tag, q, *out);
    }
    case PIXMSG_TAGGETASCII: {
      std::string text;
      if (const pix_status s = tags.GetText(tag, text); s < 0) return s;
      // For this message the upper half of wParam is the buffer size, not a qualifier. The cast
      // back to unsigned matters for large buffers: 40000 arrives as -25536 and becomes 40000
      // again. CopyText refuses a size of 0.
      return CopyText(text, reinterpret_cast<char*>(lParam), static_cast<uint16_t>(q));
    }
    case PIXMSG_TAGGETLENGTH: {
      auto* out = reinterpret_cast<int32_t*>(lParam);
      if (!out) return PIX_ERR_PARAM;
      return tags.GetLength(tag, *out);
    }
    case PIXMSG_TAGGETPOINTER: {
      auto* out = reinterpret_cast<void**>(lParam);
      if (!out) return PIX_ERR_PARAM;
      return tags.GetPointer(tag, q, *out);
    }
    case PIXMSG_TAGSETASCII: {
      std::string_view text;
      if (!BoundedText(reinterpret_cast<const char*>(lParam), text)) return PIX_ERR_PARAM;
      return SetWithHook(f, tag, 0, [&](TagStore& t) { return t.SetText(tag, text); });
    }
    case PIXMSG_TAGSETLONG:
      // Here lParam is the number itself, so there is no pointer to check.
      return SetWithHook(f, tag, q, [&](TagStore& t) { return t.SetLong(tag, q, lParam); });
    case PIXMSG_TAGSETRATIONAL: {
      const auto* in = reinterpret_cast<const PixRational*>(lParam);
      if (!in) return PIX_ERR_PARAM;
      return SetWithHook(f, tag, q, [&](TagStore& t) { return t.SetRational(tag, q, *in); });
    }
    case PIXMSG_TAGSETPOINTER:
      return SetWithHook(f, tag, q, [&](TagStore& t) {
        return t.SetPointer(tag, q, reinterpret_cast<void*>(lParam));
      });
    case PIXMSG_TAGSETLENGTH:
      return PIX_ERR_UNSUPPORTED;
    case PIXMSG_TAGSETDEFAULT:
      // Going back to the default is a change like any other, so the driver's hook sees it too.
      return SetWithHook(f, tag, 0, [&](TagStore& t) { return t.SetDefault(tag); });
    case PIXMSG_TAGGETTYPE: {
      auto* out = reinterpret_cast<uint16_t*>(lParam);
      if (!out) return PIX_ERR_PARAM;
      return tags.GetType(tag, *out);
    }
    case PIXMSG_TAGSAVEFILE:
    case PIXMSG_TAGRESTOREFILE: {
      std::string_view section, path;
      // In these two messages wParam is the address of the section name, so the tag and qualifier
      // split from it above mean nothing here.
      if (!BoundedText(reinterpret_cast<const char*>(wParam), section) ||
          !BoundedText(reinterpret_cast<const char*>(lParam), path) || section.empty() ||
          path.empty())
        return PIX_ERR_PARAM;
      if (id == PIXMSG_TAGSAVEFILE) return tags.SaveToIni(std::string(path), std::string(section));
      // Values are read into a copy, so a restore that fails halfway leaves the live store as it
      // was.
      TagStore restored = tags;
      if (const pix_status s = restored.RestoreFromIni(std::string(path), std::string(section)); s < 0)
        return s;
      // The driver is asked about every tag in the store, not just those found in the file. Unlike
      // SetWithHook, a refusal puts back that tag alone, and the message still returns PIX_OK.
      const TagStore before = tags;
      tags = std::move(restored);
      // The driver applies each restored value; one it refuses goes back.
      if (f.driver)
        for (const uint16_t t : tags.Tags())
          if (f.driver->AfterTagSet(t, 0) < 0) tags.CopyValuesFrom(before, t);
      return PIX_OK;
    }
    case PIXMSG_CHOICEGETCOUNT: {
      auto* out = reinterpret_cast<uint16_t*>(lParam);
      if (!out) return PIX_ERR_PARAM;
      return tags.ChoiceCount(tag, *out);
    }
    case PIXMSG_CHOICEGETLONG: {
      auto* out = reinterpret_cast<intptr_t*>(lParam);
      if (!out) return PIX_ERR_PARAM;
      return tags.ChoiceLong(tag, q, *out);
    }
    case PIXMSG_CHOICEGETRATIONAL: {
      auto* out = reinterpret_cast<PixRational*>(lParam);
      if (!out) return PIX_ERR_PARAM;
      return tags.ChoiceRational(tag, q, *out);
    }
    case PIXMSG_CHOICEGETASCII: {
      std::string text;
      if (const pix_status s = tags.ChoiceText(tag, q, text); s < 0) return s;
      // The qualifier picks the choice, so the message has no room for a buffer size. The caller's
      // buffer must therefore hold PIX_TEXT_MAX + 1 bytes.
      return CopyText(text, reinterpret_cast<char*>(lParam), PIX_TEXT_MAX + 1);
    }
    case PIXMSG_CHOICEGETASCIILEN: {
      auto* out = reinterpret_cast<int32_t*>(lParam);
      if (!out) return PIX_ERR_PARAM;
      std::string text;
      // The length leaves out the closing zero byte, so a caller sizing a buffer has to add one.
      if (const pix_status s = tags.ChoiceText(tag, q, text); s < 0) return s;
      *out = static_cast<int32_t>(text.size());
      return PIX_OK;
    }
    case PIXMSG_CHOICEGETFLAGS: {
      auto* out = reinterpret_cast<uint32_t*>(lParam);
      if (!out) return PIX_ERR_PARAM;
      return tags.ChoiceFlags(tag, *out);
    }
    default:
      return PIX_ERR_UNSUPPORTED;
  }
}


// Whether linking `filter` to `next` would make the chain loop or grow past
// its limit.
bool LinkAllowed(const PixFilter& filter, const PixFilter& next) {
  // The walk starts at the new neighbour and follows its links. With A already linked to B,
  // linking B to A starts at A, reaches B and is refused; linking a filter to itself fails at the
  // first step. The count also ends the walk if the links ahead already form a ring.
  const PixFilter* f = &next;
  for (size_t n = 0; f; ++n) {
    if (f == &filter || n >= kMaxChainLength) return false;
    f = FilterOf(&f->next);
  }
  return true;
}

}  // namespace

// Both ranges include their ends. An id inside them that TagMessage has no case for gets
// PIX_ERR_UNSUPPORTED and is not passed along the chain.
bool IsTagMessage(uint32_t id) {
  return (id >= 0x310 && id <= 0x347) || (id >= 0x410 && id <= 0x415);
}

void StorePageInfo(TagStore& tags, const PixPageInfo& p) {
  // A tag that is already defined keeps its type; the given type is for tags the store does not
  // know yet.
  const auto number = [&](uint16_t tag, intptr_t value, uint16_t type) {
    if (!tags.IsDefined(tag)) tags.Define(tag, type);
    tags.StoreLong(tag, 0, value);
  };
  const auto rational = [&](uint16_t tag, PixRational value) {
    if (!tags.IsDefined(tag)) tags.Define(tag, PIX_TYPE_RATIONAL);
    // The read-only mark and the choices are dropped first so that they cannot stand in the way of
    // the page's value. Neither is put back afterwards.
    tags.SetReadOnly(tag, false);
    tags.ClearChoices(tag);
    tags.SetRational(tag, 0, value);
  };
  number(TAG_IMAGEWIDTH, p.width, PIX_TYPE_LONG);
  number(TAG_IMAGELENGTH, p.length, PIX_TYPE_LONG);
  number(TAG_BITSPERSAMPLE, p.bits_per_sample, PIX_TYPE_SHORT);
  number(TAG_COMPRESSION, p.compression, PIX_TYPE_LONG);
  number(TAG_PHOTOMETRICINTERPRETATION, p.photometric, PIX_TYPE_SHORT);
  number(TAG_ORIENTATION, p.orientation, PIX_TYPE_SHORT);
  number(TAG_SAMPLESPERPIXEL, p.samples_per_pixel, PIX_TYPE_SHORT);
  rational(TAG_XRESOLUTION, p.x_resolution);
  rational(TAG_YRESOLUTION, p.y_resolution);
  number(TAG_PLANARCONFIGURATION, p.planar, PIX_TYPE_SHORT);
  number(TAG_BYTESPERLINE, p.bytes_per_line, PIX_TYPE_LONG);
}

void LoadPageInfo(const TagStore& tags, PixPageInfo& p) {
  const auto number = [&](uint16_t tag, int32_t& field) {
    intptr_t v = 0;
    // A field keeps its earlier value when the tag cannot be read or does not fit 32 bits, as with
    // 3,000,000,000, so the caller should fill the structure beforehand.
    if (tags.GetLong(tag, 0, v) >= 0 && v >= INT32_MIN && v <= INT32_MAX)
      field = static_cast<int32_t>(v);
  };
  number(TAG_IMAGEWIDTH, p.width);
  number(TAG_IMAGELENGTH, p.length);
  number(TAG_BITSPERSAMPLE, p.bits_per_sample);
  number(TAG_COMPRESSION, p.compression);
  number(TAG_PHOTOMETRICINTERPRETATION, p.photometric);
  number(TAG_ORIENTATION, p.orientation);
  number(TAG_SAMPLESPERPIXEL, p.samples_per_pixel);
  tags.GetRational(TAG_XRESOLUTION, 0, p.x_resolution);
  tags.GetRational(TAG_YRESOLUTION, 0, p.y_resolution);
  number(TAG_PLANARCONFIGURATION, p.planar);
  number(TAG_BYTESPERLINE, p.bytes_per_line);
}

// Bytes in one line with all samples of a pixel side by side, or 0 when a value is out of range,
// which callers have to tell apart from a real length.
int64_t LineBytes(const PixPageInfo& p) {
  if (p.width <= 0 || p.width > kMaxImageDimension || p.bits_per_sample <= 0 ||
      p.bits_per_sample > 16 || p.samples_per_pixel <= 0 || p.samples_per_pixel > 4)
    return 0;
  const int64_t bits = int64_t{p.width} * p.bits_per_sample * p.samples_per_pixel;
  // Adding 7 rounds up to whole bytes: 10 pixels of one bit give 17 / 8 = 2 bytes.
  return (bits + 7) / 8;
}

// Writes what the message carries into the receiver's tags before calling its entry, so the
// receiver can already read the page size, barcode or text as tags while it handles the message.
pix_status Deliver(const PixDrvHandle& to, uint32_t message, intptr_t wParam, intptr_t lParam) {
  PixFilter* f = FilterOf(&to);
  if (!f) return PIX_ERR_HANDLE;
  TagStore& tags = f->Tags();
  switch (MessageId(message)) {
    case PIXMSG_DRVSDATA:
    case PIXMSG_DRVEZONE:
      // Without page data the tags stay as they are, and the message is delivered all the same.
      if (lParam) StorePageInfo(tags, *reinterpret_cast<const PixPageInfo*>(lParam));
      break;
    case PIXMSG_BARCODE:
      if (const auto* b = reinterpret_cast<const PixBarcodeInfo*>(lParam)) {
        tags.StoreLong(TAG_BARDATA_TYPE, 0, b->type);
        tags.StoreLong(TAG_BARDATA_XPOSITION, 0, b->x);
        tags.StoreLong(TAG_BARDATA_YPOSITION, 0, b->y);
        std::string_view text;
        if (BoundedText(b->text, text)) tags.StoreText(TAG_BARDATA_TEXT, text);
      }
      break;
    case PIXMSG_TEXTDATA: {
      std::string_view text;
      // A text that is missing or too long is not stored, but this does not stop the delivery.
      if (BoundedText(reinterpret_cast<const char*>(lParam), text)) tags.StoreText(TAG_TEXTDATA, text);
      break;
    }
    default:
      break;
  }
  // The switch looks at the id alone; the receiver gets the message value whole.
  return f->entry(f, message, wParam, lParam);
}

pix_status DefaultHandling(PixFilter& f, uint32_t message, intptr_t wParam, intptr_t lParam,
                           bool& forward) {
  // Cleared first, so that only the cases below that name a message of the data flow turn it on.
  // The delivery itself is left to PixPassOn.
  forward = false;
  const uint32_t id = MessageId(message);
  if (IsTagMessage(id)) return TagMessage(f, id, wParam, lParam);
  switch (id) {
    case PIXMSG_DRVLINK:
    case PIXMSG_DRVLINKBARCODE: {
      const auto* next = reinterpret_cast<const PixDrvHandle*>(wParam);
      // A null or empty handle is the way to unlink: the filter becomes the end of its chain.
      if (!next || !next->entry) {
        f.next = PixDrvHandle{};
        return PIX_OK;
      }
      PixFilter* target = FilterOf(next);
      if (!target) return PIX_ERR_HANDLE;
      // The check comes before the assignment, so a refused link leaves the present one in place.
      if (!LinkAllowed(f, *target)) return PIX_ERR_PARAM;
      // The handle is copied, so the caller's structure need not outlive the call.
      f.next = *next;
      return PIX_OK;
    }
    case PIXMSG_DRVLOADED:
    case PIXMSG_DEFINETAGS:
    case PIXMSG_DRVEDRIVER:
    case PIXMSG_DRVSTOP:
      // These concern this filter alone and are answered without going further down the chain.
      return PIX_OK;
    case PIXMSG_DRVESTACK:
    case PIXMSG_DRVSDATA:
    case PIXMSG_DRVDATA:
    case PIXMSG_DRVEZONE:
    case PIXMSG_DRVCLOSE:
    case PIXMSG_BARCODE:
    case PIXMSG_TEXTDATA:
      // Page and data messages, and the notices that go with them, have to reach every later
      // filter, so they are marked for forwarding.
      forward = true;
      return PIX_OK;
    case PIXMSG_DRVSETDIALOG:
    case PIXMSG_DRVCONFIGURE:
    case PIXMSG_DRVPREVIEW:
    case PIXMSG_DRVVENDORTEXT:
    case PIXMSG_DRVPAGELOADED:
      return PIX_ERR_UNSUPPORTED;
    default:
      // An unknown id counts as handled and stops here.
      return PIX_OK;
  }
}

// The entry shared by drivers built on the kit: it enters the filter, lets the driver handle the
// message, leaves, and then passes the message on unless the driver failed or cleared pass_on.
// When it is passed on, the caller gets the status of PixPassOn in place of the driver's.
pix_status KitDriverEntry(PixFilter* instance, uint32_t message, intptr_t wParam,
                          intptr_t lParam) {
  if (!IsLiveFilter(instance) || !instance->driver) return PIX_ERR_HANDLE;
  PixTagHandle tags = nullptr;
  PixEnter(instance, message, wParam, lParam, &tags, 0);
  bool pass_on = true;
  pix_status result;
  // No exception leaves the driver: it becomes the status the call has.
  try {
    result = instance->driver->Handle(*instance, message, wParam, lParam, pass_on);
  } catch (const std::bad_alloc&) {
    result = PIX_ERR_NOMEM;
  } catch (...) {
    result = PIX_ERR_SOFTWARE;
  }
  // Placed after the catch blocks, so the depth goes down again even when the driver threw.
  PixLeave(instance, tags);
  if (result < 0 || !pass_on) return result;
  return PixPassOn(instance, message, wParam, lParam);
}

}  // namespace vd::pixkit

using vd::pixkit::FilterOfScope;
using vd::pixkit::IsLiveFilter;

// Hands out the address of the filter's scope as the tag handle. The tag calls below find their
// way back from it through FilterOfScope, and nested enters get the same handle.
pix_status PixEnter(PixFilter* filter, uint32_t, intptr_t, intptr_t, PixTagHandle* tags,
                    intptr_t) {
  if (!IsLiveFilter(filter) || !tags) return PIX_ERR_HANDLE;
  ++filter->depth;
  *tags = &filter->scope;
  return PIX_OK;
}

pix_status PixLeave(PixFilter* filter, PixTagHandle tags) {
  if (!IsLiveFilter(filter) || tags != &filter->scope) return PIX_ERR_HANDLE;
  // Each leave undoes one enter, and a surplus one does not take the depth below zero. A handle
  // from another filter is refused above.
  if (filter->depth > 0) --filter->depth;
  return PIX_OK;
}

// Does the kit's own work for a message on this filter, then delivers it to the next one. The try
// block also covers the delivery, so an exception from further down the chain comes back as a
// status.
pix_status PixPassOn(PixFilter* filter, uint32_t message, intptr_t wParam, intptr_t lParam) {
  if (!IsLiveFilter(filter)) return PIX_ERR_HANDLE;
  try {
    bool forward = false;
    const pix_status status = vd::pixkit::DefaultHandling(*filter, message, wParam, lParam, forward);
    // Reaching the end of the chain is no error: a forwarded message with no next filter returns
    // the PIX_OK it already has.
    if (!forward || status < 0 || !filter->next.entry) return status;
    return vd::pixkit::Deliver(filter->next, message, wParam, lParam);
  } catch (const std::bad_alloc&) {
    return PIX_ERR_NOMEM;
  } catch (...) {
    return PIX_ERR_SOFTWARE;
  }
}

// Goes straight to the next filter and skips the default handling on this one, which is how it
// differs from PixPassOn. With nothing linked it reports success.
pix_status PixSendNext(PixFilter* filter, uint32_t message, intptr_t wParam, intptr_t lParam) {
  if (!IsLiveFilter(filter)) return PIX_ERR_HANDLE;
  if (!filter->next.entry) return PIX_OK;
  return vd::pixkit::Deliver(filter->next, message, wParam, lParam);
}

pix_status PixDataCall(PixTagHandle tags, uint32_t message, intptr_t wParam, intptr_t lParam) {
  if (!FilterOfScope(tags)) return PIX_ERR_HANDLE;
  if (vd::pixkit::MessageId(message) != PIXMSG_DRVDATA) return PIX_ERR_PARAM;
  // A size of 0 may come without an address; a positive size needs one.
  if (wParam < 0 || (wParam > 0 && lParam == 0)) return PIX_ERR_PARAM;
  return PIX_OK;
}

pix_status PixTagDefine(PixTagHandle tags, int32_t, uint32_t tag, uint16_t type) {
  PixFilter* f = FilterOfScope(tags);
  if (!f) return PIX_ERR_HANDLE;
  // Checked before the narrowing, since 65537 would otherwise turn into tag 1.
  if (tag == 0 || tag > 0xFFFF) return PIX_ERR_PARAM;
  try {
    return f->Tags().Define(static_cast<uint16_t>(tag), type);
  } catch (...) {
    return PIX_ERR_NOMEM;
  }
}

namespace {

// A tag call from a plug-in: the instance's store, or an error status.
template <typename Call>
pix_status WithTags(PixTagHandle tags, uint32_t tag, Call&& call) {
  // The handle is resolved on every call, so one that no longer belongs to a filter gives
  // PIX_ERR_HANDLE. Anything thrown by the store ends here as PIX_ERR_NOMEM and does not cross
  // into the plug-in.
  PixFilter* f = FilterOfScope(tags);
  if (!f) return PIX_ERR_HANDLE;
  if (tag == 0 || tag > 0xFFFF) return PIX_ERR_PARAM;
  try {
    return call(f->Tags(), static_cast<uint16_t>(tag));
  } catch (...) {
    return PIX_ERR_NOMEM;
  }
}

// Keeps the low 16 bits, so an index has to lie between -32768 and 32767; 65536 would come out as
// 0.
int16_t Qualifier(int32_t index) { return static_cast<int16_t>(index); }

}  // namespace

pix_status PixTagGetLong(PixTagHandle tags, uint32_t tag, int32_t index, intptr_t* value) {
  // The result pointer is checked before the handle, so a call with both wrong reports
  // PIX_ERR_PARAM.
  if (!value) return PIX_ERR_PARAM;
  return WithTags(tags, tag, [&](vd::pixkit::TagStore& t, uint16_t n) {
    return t.GetLong(n, Qualifier(index), *value);
  });
}

pix_status PixTagGetRational(PixTagHandle tags, uint32_t tag, int32_t index, PixRational* value) {
  if (!value) return PIX_ERR_PARAM;
  return WithTags(tags, tag, [&](vd::pixkit::TagStore& t, uint16_t n) {
    return t.GetRational(n, Qualifier(index), *value);
  });
}

pix_status PixTagGetText(PixTagHandle tags, uint32_t tag, size_t size, char* buffer) {
  if (!buffer || size == 0) return PIX_ERR_PARAM;
  return WithTags(tags, tag, [&](vd::pixkit::TagStore& t, uint16_t n) {
    std::string text;
    if (const pix_status s = t.GetText(n, text); s < 0) return s;
    // A short buffer gets the beginning of the text along with PIX_ERR_BUFFER.
    return vd::pixkit::CopyText(text, buffer, size);
  });
}

pix_status PixTagGetPointer(PixTagHandle tags, uint32_t tag, int32_t index, void** value) {
  if (!value) return PIX_ERR_PARAM;
  return WithTags(tags, tag, [&](vd::pixkit::TagStore& t, uint16_t n) {
    return t.GetPointer(n, Qualifier(index), *value);
  });
}

// Writes straight to the store and not through SetWithHook, so a driver can set tags from inside
// its own AfterTagSet without being called again.
pix_status PixTagSetLong(PixTagHandle tags, uint32_t tag, int32_t index, intptr_t value) {
  return WithTags(tags, tag, [&](vd::pixkit::TagStore& t, uint16_t n) {
    return t.StoreLong(n, Qualifier(index), value);
  });
}

pix_status PixTagSetRational(PixTagHandle tags, uint32_t tag, int32_t index,
                             const PixRational* value) {
  if (!value) return PIX_ERR_PARAM;
  return WithTags(tags, tag, [&](vd::pixkit::TagStore& t, uint16_t n) {
    return t.SetRational(n, Qualifier(index), *value);
  });
}

pix_status PixTagSetText(PixTagHandle tags, uint32_t tag, const char* text) {
  std::string_view view;
  // Measured before the store is touched, so an overlong or missing text changes nothing.
  if (!vd::pixkit::BoundedText(text, view)) return PIX_ERR_PARAM;
  return WithTags(tags, tag, [&](vd::pixkit::TagStore& t, uint16_t n) {
    return t.StoreText(n, view);
  });
}

pix_status PixTagSetPointer(PixTagHandle tags, uint32_t tag, int32_t index, void* value) {
  return WithTags(tags, tag, [&](vd::pixkit::TagStore& t, uint16_t n) {
    return t.SetPointer(n, Qualifier(index), value);
  });
}

void PixFilterSetUser(PixFilter* filter, void* user) {
  // A filter that is no longer live is ignored without a report.
  if (IsLiveFilter(filter)) filter->user = user;
}

void* PixFilterGetUser(PixFilter* filter) {
  // Null can mean that no pointer was set or that the filter is not live.
  return IsLiveFilter(filter) ? filter->user : nullptr;
}
