/*
 * Passes tag, choice and tag-file calls to the kit facade and turns their results into the
 * program's own types. The getters let the facade write into a local copy or buffer and hand the
 * result to the caller according to the returned status, where a negative status means failure.
 * Callers pick a driver by role through the handle functions and pass it to the other calls, which
 * keep no state of their own.
 */
#include "vorta3/services/scanner/driver_tags.h"

#include <vector>

#include "vorta3/services/kit/kit_facade.h"

namespace vorta3::services {

namespace {

// The facade's calls take the handle as they received it from the program.
PixDrvHandle* H(const PixDrvHandle& handle) { return const_cast<PixDrvHandle*>(&handle); }

}  // namespace

// These return references to the facade's own handles, not copies, so a handle held by reference
// shows later loads and unloads.
PixDrvHandle& ScannerDriverHandle() { return g_ScannerDriver; }
PixDrvHandle& OutputPipeHandle() { return g_OutputPipe; }
PixDrvHandle& PageSourceHandle() { return g_PageSource; }
PixDrvHandle& PdfWriterHandle() { return g_PdfWriterFilter; }

// A call that the facade does not make (a maker tag on another maker's
// scanner) leaves the caller's value as it was.
pix_status TagGetLong(const PixDrvHandle& driver, uint16_t tag, intptr_t& value, int16_t qualifier) {
  // Starts from the caller's value, and the facade writes only to this copy, so a failed call
  // cannot leave a half-written result behind.
  intptr_t v = value;
  const pix_status s = VorPixTagGetLong(H(driver), tag, qualifier, &v);
  if (s >= 0) value = v;
  return s;
}

// A failed read gives the fallback and drops the status, so a caller that must tell a failure from
// a real value equal to the fallback needs TagGetLong.
intptr_t TagLongOr(const PixDrvHandle& driver, uint16_t tag, intptr_t fallback) {
  intptr_t v = fallback;
  return TagGetLong(driver, tag, v) < 0 ? fallback : v;
}

pix_status TagSetLong(const PixDrvHandle& driver, uint16_t tag, intptr_t value, int16_t qualifier) {
  return VorPixTagSetLong(H(driver), tag, qualifier, value);
}

pix_status TagGetRational(const PixDrvHandle& driver, uint16_t tag, PixRational& value) {
  PixRational v = value;
  const pix_status s = VorPixTagGetRational(H(driver), tag, 0, &v);
  if (s >= 0) value = v;
  return s;
}

pix_status TagGetText(const PixDrvHandle& driver, uint16_t tag, std::string& text, uint16_t max_bytes) {
  // An empty buffer would have no last byte for the terminator set below.
  if (max_bytes == 0) return PIX_ERR_PARAM;
  std::vector<char> buffer(max_bytes, '\0');
  const pix_status s = VorPixTagGetAscii(H(driver), tag, buffer.size(), buffer.data());
  // PIX_ERR_BUFFER is let through: the part that fitted goes into `text` and the negative status
  // is still returned. Any other failure leaves `text` untouched.
  if (s < 0 && s != PIX_ERR_BUFFER) return s;
  // Ends the text even if the facade filled the whole buffer; with max_bytes 4, at most 3
  // characters come back.
  buffer.back() = '\0';
  text = buffer.data();
  return s;
}

pix_status TagSetPointer(const PixDrvHandle& driver, uint16_t tag, void* value) {
  return VorPixTagSetPointer(H(driver), tag, 0, value);
}

pix_status TagSetText(const PixDrvHandle& driver, uint16_t tag, const std::string& text) {
  return VorPixTagSetAscii(H(driver), tag, text.c_str());
}

pix_status TagSetDefault(const PixDrvHandle& driver, uint16_t tag) { return VorPixTagSetDefault(H(driver), tag); }

pix_status ChoiceCount(const PixDrvHandle& driver, uint16_t tag, uint16_t& count) {
  uint16_t n = 0;
  const pix_status s = VorPixChoiceGetCount(H(driver), tag, &n);
  count = s >= 0 ? n : count;
  return s;
}

pix_status ChoiceFlags(const PixDrvHandle& driver, uint16_t tag, uint32_t& flags) {
  uint32_t f = 0;
  const pix_status s = VorPixChoiceGetFlags(H(driver), tag, &f);
  if (s >= 0) flags = f;
  return s;
}

pix_status ChoiceLong(const PixDrvHandle& driver, uint16_t tag, int16_t choice, intptr_t& value) {
  intptr_t v = value;
  const pix_status s = VorPixChoiceGetLong(H(driver), tag, choice, &v);
  if (s >= 0) value = v;
  return s;
}

pix_status ChoiceRational(const PixDrvHandle& driver, uint16_t tag, int16_t choice, PixRational& value) {
  PixRational v = value;
  const pix_status s = VorPixChoiceGetRational(H(driver), tag, choice, &v);
  if (s >= 0) value = v;
  return s;
}

pix_status ChoiceText(const PixDrvHandle& driver, uint16_t tag, int16_t choice, std::string& text) {
  std::vector<char> buffer(PIX_TEXT_MAX + 1, '\0');
  const pix_status s = VorPixChoiceGetAscii(H(driver), tag, choice, buffer.data(), buffer.size());
  // Unlike TagGetText, every negative status, PIX_ERR_BUFFER included, leaves `text` as it was.
  if (s < 0) return s;
  buffer.back() = '\0';
  text = buffer.data();
  return s;
}

pix_status TagSaveFile(const PixDrvHandle& driver, const std::string& section, const std::string& file) {
  return VorPixTagSaveFile(H(driver), section.c_str(), file.c_str());
}

pix_status TagRestoreFile(const PixDrvHandle& driver, const std::string& section, const std::string& file) {
  return VorPixTagRestoreFile(H(driver), section.c_str(), file.c_str());
}

}  // namespace vorta3::services
