// The kit's texts for its status codes, and the drivers' own texts.
#include <cstring>
#include <string>

#include "imagingkit/driver_registry.h"

namespace vd::pixkit {

namespace {

struct CodeText {
  int32_t code;
  const char* text;
};

// Searched from the top by StatusText. A code without a row is no error: PixErrorText then builds
// a text from the number.
constexpr CodeText kTexts[] = {
    {PIX_ERR_NOPAPER, "No paper in the scanner"},
    {PIX_ERR_FEEDER_EMPTY, "The document feeder is empty"},
    {PIX_ERR_PAPER_OUT, "No more pages in the document feeder"},
    {PIX_ERR_END_OF_BATCH, "The page limit of the batch was reached"},
    {PIX_ERR_NO_MORE_PAGES, "The scanner reports no further document"},
    {PIX_ERR_SOFTWARE, "Internal error in a driver"},
    {PIX_ERR_JOB_SEPARATION, "The scanner stopped at a separation sheet"},
    {PIX_ERR_SCANNER, "The scanner reported a fault"},
    {PIX_ERR_NOMEM, "Not enough memory"},
    {PIX_ERR_PARAM, "Invalid parameter or data"},
    {PIX_ERR_TAG_UNKNOWN, "The driver does not support this tag"},
    {PIX_ERR_TAG_TYPE, "The tag has another type"},
    {PIX_ERR_TAG_VALUE, "The value is not allowed for this tag"},
    {PIX_ERR_TAG_READONLY, "The tag cannot be changed"},
    {PIX_ERR_NO_CHOICES, "The tag has no choices"},
    {PIX_ERR_NOT_LOADED, "No driver is loaded"},
    {PIX_ERR_NOT_SOURCE, "The driver does not produce pages"},
    {PIX_ERR_PIPE, "The pipe names an unknown driver or is too long"},
    {PIX_ERR_HANDLE, "Invalid driver handle"},
    {PIX_ERR_READ, "Read error"},
    {PIX_ERR_WRITE, "Write error"},
    {PIX_ERR_BUFFER, "The buffer is too small"},
    {PIX_ERR_OPEN, "The file cannot be opened"},
    {PIX_ERR_NOTFOUND, "Not found"},
    {PIX_ERR_FORMAT, "The file is damaged or of an unknown format"},
    {PIX_ERR_UNSUPPORTED, "The driver does not support this request"},
    {PIX_ERR_PAGE_NUMBER, "No such page in the file"},
    {PIX_ERR_SEQUENCE, "The request is not allowed at this time"},
    {PIX_ERR_LIMIT, "The image exceeds a limit of the imaging kit"},
    {PIX_ERR_PLUGIN, "A plug-in module is missing or of another version"},
    {PIX_ERR_CANCEL, "Cancelled"},
};

// Cuts the text to fit and always terminates it: "Write error" into 6 bytes gives "Write" and the
// zero. The size must be at least 1, or size - 1 would wrap round.
void Copy(const std::string& text, char* buffer, size_t size) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

const char* StatusText(int32_t code) {
  for (const CodeText& t : kTexts)
    if (t.code == code) return t.text;
  return nullptr;
}

}  // namespace vd::pixkit

// Detail codes are answered by the driver behind the handle, all others by the kit's table. The
// handle matters only for detail codes, and on an error return the buffer is left untouched.
pix_status PixErrorText(intptr_t, const PixDrvHandle* handle, pix_status status, char* buffer,
                        size_t size) {
  using namespace vd::pixkit;
  if (!buffer || size == 0) return PIX_ERR_PARAM;
  // Unsigned, so the shift brings in zeros. A negative int32_t would keep its sign bits and not
  // compare equal to 0xFF80. For 0xFF800005 the high half matches and the driver is asked for text
  // 5.
  const uint32_t u = static_cast<uint32_t>(status);
  if ((u >> 16) == 0xFF80u) {
    // The driver's own text for a detail code.
    PixFilter* f = FilterOf(handle);
    // FilterOf rejects null handles and instances that are no longer live; an instance without a
    // kit driver object has no ErrorText to ask.
    if (!f || !f->driver) return PIX_ERR_NOTFOUND;
    const std::string text = f->driver->ErrorText(static_cast<uint16_t>(u & 0xFFFF));
    // An empty text means the driver does not know the detail code.
    if (text.empty()) return PIX_ERR_NOTFOUND;
    Copy(text, buffer, size);
    return PIX_OK;
  }
  const int32_t code = PixStatusCode(status);
  if (code == 0) {
    Copy("No error", buffer, size);
    return PIX_OK;
  }
  const char* text = StatusText(code);
  Copy(text ? std::string(text) : "Imaging kit error " + std::to_string(code), buffer, size);
  return PIX_OK;
}
