// The facade over the kit's page model and image-file layer, and the logged
// memory helpers.
#include <algorithm>
#include <cstring>
#include <string>

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/kit/kit_checked.h"

namespace vorta3 {

namespace {

// Page and file calls report errors without a driver.
using kit_detail::Checked;

// Puts a log line before each call to the kit's page model and image-file layer and hands the
// resulting status to Checked under the kit call's name. Store is the common path of the two
// page-store wrappers and tests the page and buffer before the kit sees them. The getters add a
// second line with the value once the call has succeeded. Image-file documents are made from an
// environment, so VorPixIFEnvNew has to come before VorPixIFNew. The memory helpers at the end
// work without the kit and keep their string results within the given size.
pix_status Store(const char* name, PIXM_PAGE page, const void* buffer, size_t count, bool huge) {
  WriteAppLog((std::string("\tVor") + name).c_str());
  // The page is tested before the buffer, so only the first missing argument is logged. The -1 is
  // made here and returned directly, without passing through Checked.
  if (page == nullptr) {
    WriteAppLog((std::string("\t") + name + " pPage==NULL ERROR").c_str());
    return -1;
  }
  if (buffer == nullptr) {
    WriteAppLog((std::string("\t") + name + " lpcBuffer==NULL ERROR").c_str());
    return -1;
  }
  // `huge` picks the kit function and `name` is only for the log, so both must be changed together
  // in the callers.
  return Checked(huge ? PixmPageStoreHuge(page, buffer, count) : PixmPageStore(page, buffer, count),
                 name);
}

}  // namespace

// ---- page model ---------------------------------------------------------------

pix_status VorPixmInitialize() {
  WriteAppLog("\tVorPixmInitialize");
  return Checked(PixmInitialize(), "PixmInitialize");
}

pix_status VorPixmDone() {
  WriteAppLog("\tVorPixmDone");
  return Checked(PixmDone(), "PixmDone");
}

pix_status VorPixmPageNew(PIXM_PAGE* page) {
  WriteAppLog("\tVorPixmPageNew");
  return Checked(PixmPageNew(page), "PixmPageNew");
}

pix_status VorPixmPageFree(PIXM_PAGE page) {
  WriteAppLog("\tVorPixmPageFree");
  return Checked(PixmPageFree(page), "PixmPageFree");
}

pix_status VorPixmPageSet(PIXM_PAGE page, uint32_t tag, intptr_t value) {
  WriteAppLogTag("\tVorPixmPageSet", static_cast<int>(tag & 0xFFFF), nullptr);
  return Checked(PixmPageSet(page, tag, value), "PixmPageSet");
}

pix_status VorPixmPageGet(PIXM_PAGE page, uint32_t tag, intptr_t* value) {
  WriteAppLogTag("\tVorPixmPageGet", static_cast<int>(tag & 0xFFFF), nullptr);
  const pix_status s = Checked(PixmPageGet(page, tag, value), "PixmPageGet");
  // Logged only after success, when the kit has had the chance to fill *value. It is logged as a
  // number, cut to the width of long, even if the tag stands for a pointer.
  if (s >= 0 && value != nullptr) WriteAppLogD("\tVorPixmPageGet Value=%d", static_cast<long>(*value));
  return s;
}

pix_status VorPixmPageStore(PIXM_PAGE page, const void* buffer, size_t count) {
  // Given without "Vor", because Store adds that prefix for the entry line and uses the bare name
  // in its error lines.
  return Store("PixmPageStore", page, buffer, count, false);
}

pix_status VorPixmPageStoreHuge(PIXM_PAGE page, const void* buffer, size_t count) {
  return Store("PixmPageStoreHuge", page, buffer, count, true);
}

pix_status VorPixmPageEnd(PIXM_PAGE page) {
  WriteAppLog("\tVorPixmPageEnd");
  return Checked(PixmPageEnd(page), "PixmPageEnd");
}

pix_status VorPixmSettingsNew(PIXM_SETTINGS* settings, intptr_t mode) {
  WriteAppLog("\tVorPixmSettingsNew");
  return Checked(PixmSettingsNew(settings, mode), "PixmSettingsNew");
}

pix_status VorPixmSettingsFree(PIXM_SETTINGS settings) {
  WriteAppLog("\tVorPixmSettingsFree");
  return Checked(PixmSettingsFree(settings), "PixmSettingsFree");
}

pix_status VorPixmSettingsSet(PIXM_SETTINGS settings, uint32_t tag, int32_t qualifier,
                              intptr_t value, intptr_t value2) {
  WriteAppLogTag("\tVorPixmSettingsSet", static_cast<int>(tag & 0xFFFF), nullptr);
  return Checked(PixmSettingsSet(settings, tag, qualifier, value, value2), "PixmSettingsSet");
}

pix_status VorPixmSettingsGet(PIXM_SETTINGS settings, uint32_t tag, int32_t qualifier,
                              intptr_t* value) {
  WriteAppLogTag("\tVorPixmSettingsGet", static_cast<int>(tag & 0xFFFF), nullptr);
  const pix_status s = Checked(PixmSettingsGet(settings, tag, qualifier, value), "PixmSettingsGet");
  // A null `value` is still passed to the kit; the test only keeps this log line from reading
  // through it.
  if (s >= 0 && value != nullptr) {
    WriteAppLogD("\tVorPixmSettingsGet Value=%d", static_cast<long>(*value));
  }
  return s;
}

pix_status VorPixmSettingsCopy(PIXM_SETTINGS to, PIXM_SETTINGS from) {
  WriteAppLog("\tVorPixmSettingsCopy");
  return Checked(PixmSettingsCopy(to, from), "PixmSettingsCopy");
}

// Logs the full set of arguments, then paints. `window` is used for the log only and is not passed
// to the kit.
pix_status VorPixmRectPaint(const void* window, PixSurface* surface, PIXM_PAGE page,
                            PIXM_SETTINGS settings, int32_t index, const PixRect* dest,
                            const PixRect* clip, void* buffer, size_t buffer_size, uint32_t option,
                            uint32_t rop, void* callback) {
  // Copies a rectangle into the log's own type, field by field; a null one gives an empty
  // AppLogRect so that the copy can be made without a test at each use.
  const auto to_log = [](const PixRect* r) {
    return r ? AppLogRect{r->left, r->top, r->right, r->bottom} : AppLogRect{};
  };
  const AppLogRect log_dest = to_log(dest), log_clip = to_log(clip);
  // A null rectangle is logged as null and not as its empty copy, so the log tells "none given"
  // from "all zero". Dumping before the paint keeps the arguments on record if the call fails.
  DumpPixmRectPaint("\tVorPixmRectPaint", window, surface, page, settings, index,
                    dest ? &log_dest : nullptr, clip ? &log_clip : nullptr, buffer,
                    static_cast<long>(buffer_size), option, rop, callback);
  return Checked(PixmRectPaint(surface, page, settings, index, dest, clip, buffer, buffer_size,
                               option, rop, callback),
                 "PixmRectPaint");
}

// ---- image-file layer ---------------------------------------------------------------

pix_status VorPixIFEnvNew(PixIFEnv** env) {
  WriteAppLog("\t\tVorPixIFEnvNew");
  return Checked(PixIFEnvNew(env), "PixIFEnvNew");
}

pix_status VorPixIFEnvFree(PixIFEnv* env) {
  WriteAppLog("\tVorPixIFEnvFree");
  return Checked(PixIFEnvFree(env), "PixIFEnvFree");
}

pix_status VorPixIFEnvAdd(PixIFEnv* env, const char* formats) {
  // A null `formats` is shown as an empty text in the log but reaches the kit as null.
  WriteAppLogS("\tVorPixIFEnvAdd LPSTR=%s", formats ? formats : "");
  return Checked(PixIFEnvAdd(env, formats), "PixIFEnvAdd");
}

pix_status VorPixIFNew(PixIFDoc** doc, PixIFEnv* env) {
  WriteAppLog("\t\tVorPixIFNew");
  return Checked(PixIFNew(doc, env), "PixIFNew");
}

pix_status VorPixIFFree(PixIFDoc* doc) {
  WriteAppLog("\t\tVorPixIFFree");
  return Checked(PixIFFree(doc), "PixIFFree");
}

pix_status VorPixIFDocOpen(PixIFDoc* doc) {
  WriteAppLog("\tVorPixIFDocOpen");
  return Checked(PixIFDocOpen(doc), "PixIFDocOpen");
}

pix_status VorPixIFDocPageCount(PixIFDoc* doc) {
  WriteAppLog("\tVorPixIFDocPageCount");
  // There is no output argument, so whatever the kit reports comes back in the return value alone;
  // test for a negative result before using it as a count.
  return Checked(PixIFDocPageCount(doc), "PixIFDocPageCount");
}

pix_status VorPixtTagSetAscii(PixtTagEntry* entry, const char* text) {
  WriteAppLog("\t\tVorPixtTagSetAscii");
  return Checked(PixtTagSetAscii(entry, text), "PixtTagSetAscii");
}

pix_status VorPixtTagSetOneLong(PixtTagEntry* entry, intptr_t value) {
  WriteAppLog("\t\tVorPixtTagSetOneLong");
  return Checked(PixtTagSetOneLong(entry, value), "PixtTagSetOneLong");
}

// ---- memory helpers -----------------------------------------------------------------

void* VorPixMemSet(void* buffer, int fill, size_t count) {
  WriteAppLog("\tVorPixMemSet");
  // A null buffer is skipped and returned as null. `count` is taken on trust: the caller must make
  // sure that the buffer is that long.
  if (buffer != nullptr) std::memset(buffer, fill, count);
  return buffer;
}

// Copies as much of `src` as fits and always terminates: "hello" into a size of 4 gives "hel". A
// null `src` gives an empty string.
char* VorPixMemStrcpy(char* dest, size_t size, const char* src) {
  WriteAppLog("\tVorPixMemStrcpy");
  // Without room for even the terminator nothing is written; this also keeps size - 1 below from
  // wrapping.
  if (dest == nullptr || size == 0) return dest;
  const size_t n = src ? std::min(std::strlen(src), size - 1) : 0;
  // memmove, so `src` may overlap `dest`, for example when a string is shifted within its own
  // buffer.
  if (n) std::memmove(dest, src, n);
  dest[n] = '\0';
  return dest;
}

// Here `size` is the whole of `dest`, not the room left. Appending "defghij" to "abc" with size 8
// finds 3 bytes used, copies 4 and gives "abcdefg".
char* VorPixMemStrcat(char* dest, size_t size, const char* src) {
  WriteAppLog("\tVorPixMemStrcat");
  if (dest == nullptr || size == 0) return dest;
  // The search stops at `size`, so a buffer without a terminator is not read past its end.
  const size_t used = ::strnlen(dest, size);
  if (used >= size) {  // not terminated within its size: terminate at the end
    dest[size - 1] = '\0';
    return dest;
  }
  // `used` is below `size` here, so the remaining room cannot wrap; it is 0 when the buffer is
  // full. Taking the length before the move also lets a string be appended to itself.
  const size_t n = src ? std::min(std::strlen(src), size - 1 - used) : 0;
  if (n) std::memmove(dest + used, src, n);
  dest[used + n] = '\0';
  return dest;
}

}  // namespace vorta3
