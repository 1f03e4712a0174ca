// Tag, choice and tag-file calls on a loaded driver through the kit facade,
// with values and texts in the program's own types, and the facade's driver
// handles by role: the scanner driver, the output pipe (file writer), the
// PDF writer filter and the page source.
#pragma once

#include <cstdint>
#include <string>

#include "imagingkit/pixkit.h"

namespace vorta3::services {

// The process-wide handles (entry null while nothing is loaded).
PixDrvHandle& ScannerDriverHandle();
PixDrvHandle& OutputPipeHandle();
PixDrvHandle& PdfWriterHandle();
// The page source of the page-source pipelines ("FROMPIXM").
PixDrvHandle& PageSourceHandle();

inline bool DriverLoaded(const PixDrvHandle& handle) { return handle.entry != nullptr; }

pix_status TagGetLong(const PixDrvHandle& driver, uint16_t tag, intptr_t& value, int16_t qualifier = 0);
// A tag's value, or `fallback` when it cannot be read.
intptr_t TagLongOr(const PixDrvHandle& driver, uint16_t tag, intptr_t fallback);
pix_status TagSetLong(const PixDrvHandle& driver, uint16_t tag, intptr_t value, int16_t qualifier = 0);
pix_status TagGetRational(const PixDrvHandle& driver, uint16_t tag, PixRational& value);
// The text of a tag, at most `max_bytes` - 1 bytes.
pix_status TagGetText(const PixDrvHandle& driver, uint16_t tag, std::string& text,
                      uint16_t max_bytes = 256);
pix_status TagSetPointer(const PixDrvHandle& driver, uint16_t tag, void* value);
pix_status TagSetText(const PixDrvHandle& driver, uint16_t tag, const std::string& text);
// Resets one tag (0: every tag) to the driver's default.
pix_status TagSetDefault(const PixDrvHandle& driver, uint16_t tag);

pix_status ChoiceCount(const PixDrvHandle& driver, uint16_t tag, uint16_t& count);
pix_status ChoiceFlags(const PixDrvHandle& driver, uint16_t tag, uint32_t& flags);
pix_status ChoiceLong(const PixDrvHandle& driver, uint16_t tag, int16_t choice, intptr_t& value);
pix_status ChoiceRational(const PixDrvHandle& driver, uint16_t tag, int16_t choice, PixRational& value);
pix_status ChoiceText(const PixDrvHandle& driver, uint16_t tag, int16_t choice, std::string& text);

// Saves / restores every tag of the driver to / from a section of an INI file.
pix_status TagSaveFile(const PixDrvHandle& driver, const std::string& section, const std::string& file);
pix_status TagRestoreFile(const PixDrvHandle& driver, const std::string& section, const std::string& file);

}  // namespace vorta3::services
