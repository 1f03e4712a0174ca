#include "vorta3/services/scanner/driver_tags.h"

#include <vector>

namespace vd::services {

namespace {

intptr_t Word(uint16_t tag, int16_t qualifier) {
  return static_cast<intptr_t>(static_cast<uint32_t>(tag) |
                               static_cast<uint32_t>(static_cast<uint16_t>(qualifier)) << 16);
}

intptr_t Address(const void* p) { return reinterpret_cast<intptr_t>(p); }

}  // namespace

PixDrvHandle& ScannerDriverHandle() {
  static PixDrvHandle handle{};
  return handle;
}

PixDrvHandle& OutputPipeHandle() {
  static PixDrvHandle handle{};
  return handle;
}

PixDrvHandle& PageSourceHandle() {
  static PixDrvHandle handle{};
  return handle;
}

PixDrvHandle& PdfWriterHandle() {
  static PixDrvHandle handle{};
  return handle;
}

pix_status TagGetLong(const PixDrvHandle& driver, uint16_t tag, intptr_t& value, int16_t qualifier) {
  intptr_t v = 0;
  const pix_status s = PixDrvSend(&driver, PIXMSG_TAGGETLONG, Word(tag, qualifier), Address(&v));
  if (s >= 0) value = v;
  return s;
}

pix_status TagSetLong(const PixDrvHandle& driver, uint16_t tag, intptr_t value, int16_t qualifier) {
  return PixDrvSend(&driver, PIXMSG_TAGSETLONG, Word(tag, qualifier), value);
}

pix_status TagGetRational(const PixDrvHandle& driver, uint16_t tag, PixRational& value) {
  PixRational v{};
  const pix_status s = PixDrvSend(&driver, PIXMSG_TAGGETRATIONAL, Word(tag, 0), Address(&v));
  if (s >= 0) value = v;
  return s;
}

pix_status TagGetText(const PixDrvHandle& driver, uint16_t tag, std::string& text, uint16_t max_bytes) {
  if (max_bytes == 0) return PIX_ERR_PARAM;
  std::vector<char> buffer(max_bytes, '\0');
  const pix_status s = PixDrvSend(&driver, PIXMSG_TAGGETASCII, Word(tag, static_cast<int16_t>(max_bytes)),
                                  Address(buffer.data()));
  if (s < 0 && s != PIX_ERR_BUFFER) return s;
  buffer.back() = '\0';
  text = buffer.data();
  return s;
}

pix_status TagSetPointer(const PixDrvHandle& driver, uint16_t tag, void* value) {
  return PixDrvSend(&driver, PIXMSG_TAGSETPOINTER, Word(tag, 0), Address(value));
}

pix_status TagSetText(const PixDrvHandle& driver, uint16_t tag, const std::string& text) {
  return PixDrvSend(&driver, PIXMSG_TAGSETASCII, Word(tag, 0), Address(text.c_str()));
}

pix_status TagSetDefault(const PixDrvHandle& driver, uint16_t tag) {
  return PixDrvSend(&driver, PIXMSG_TAGSETDEFAULT, tag, 0);
}

pix_status ChoiceCount(const PixDrvHandle& driver, uint16_t tag, uint16_t& count) {
  uint16_t n = 0;
  const pix_status s = PixDrvSend(&driver, PIXMSG_CHOICEGETCOUNT, Word(tag, 0), Address(&n));
  if (s >= 0) count = n;
  return s;
}

pix_status ChoiceFlags(const PixDrvHandle& driver, uint16_t tag, uint32_t& flags) {
  uint32_t f = 0;
  const pix_status s = PixDrvSend(&driver, PIXMSG_CHOICEGETFLAGS, Word(tag, 0), Address(&f));
  if (s >= 0) flags = f;
  return s;
}

pix_status ChoiceLong(const PixDrvHandle& driver, uint16_t tag, int16_t choice, intptr_t& value) {
  intptr_t v = 0;
  const pix_status s = PixDrvSend(&driver, PIXMSG_CHOICEGETLONG, Word(tag, choice), Address(&v));
  if (s >= 0) value = v;
  return s;
}

pix_status ChoiceRational(const PixDrvHandle& driver, uint16_t tag, int16_t choice, PixRational& value) {
  PixRational v{};
  const pix_status s = PixDrvSend(&driver, PIXMSG_CHOICEGETRATIONAL, Word(tag, choice), Address(&v));
  if (s >= 0) value = v;
  return s;
}

pix_status ChoiceText(const PixDrvHandle& driver, uint16_t tag, int16_t choice, std::string& text) {
  std::vector<char> buffer(PIX_TEXT_MAX + 1, '\0');
  const pix_status s = PixDrvSend(&driver, PIXMSG_CHOICEGETASCII, Word(tag, choice), Address(buffer.data()));
  if (s < 0) return s;
  buffer.back() = '\0';
  text = buffer.data();
  return s;
}

pix_status TagSaveFile(const PixDrvHandle& driver, const std::string& section, const std::string& file) {
  return PixDrvSend(&driver, PIXMSG_TAGSAVEFILE, Address(section.c_str()), Address(file.c_str()));
}

pix_status TagRestoreFile(const PixDrvHandle& driver, const std::string& section, const std::string& file) {
  return PixDrvSend(&driver, PIXMSG_TAGRESTOREFILE, Address(section.c_str()), Address(file.c_str()));
}

}  // namespace vd::services
