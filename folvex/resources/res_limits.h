// Every bound the graphics-resource readers put on hostile input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "folvex/cos/image/image_limits.h"

namespace folvex::limits {

// Functions nested inside one another through /Functions of stitching
// functions; deeper ones are not read (the record keeps them as values).
inline constexpr int kMaxResFunctionDepth = 32;

// Nested parts (functions, colour spaces) one record reads in all, so that
// parts shared many times over cannot multiply the work.
inline constexpr size_t kMaxResParts = 4096;

// Colour spaces nested inside one another (an Indexed base that is a
// Separation whose alternate is ...), inline or by reference.
inline constexpr int kMaxResColorSpaceDepth = 8;

// Objects one resource record owns (its own, functions, profiles, lookups).
inline constexpr size_t kMaxResOwnedObjects = 4096;

// Elements one array value walk visits.
inline constexpr size_t kMaxResArrayItems = 65536;

// Highest index of an Indexed colour space.
inline constexpr int32_t kMaxIndexedHival = 255;

// Colorants of one DeviceN space: the colour layer's kMaxDeviceNColorants,
// since what is read here is converted there.

// Values one /Decode array holds (two per colour component).
inline constexpr size_t kMaxDecodeValues = 2 * static_cast<size_t>(kMaxDeviceNColorants);

// Bytes of one inline image's data searched for its end.
inline constexpr size_t kMaxInlineImageBytes = size_t{64} << 20;

// Tokens of one inline image dictionary.
inline constexpr size_t kMaxInlineImageKeys = 256;

// Code ranges read from one ToUnicode CMap.
inline constexpr size_t kMaxToUnicodeRanges = 65536;

// Codespace, CID and notdef entries read from one embedded CMap text.
inline constexpr size_t kMaxCMapStreamEntries = 65536;

// Codes of ToUnicode ranges one rebuilt character map visits (ranges may
// overlap and repeat; the map itself has at most 65535 values).
inline constexpr size_t kMaxCmapCodeVisits = size_t{1} << 20;

// Name records kept when an embedded TrueType program is rebuilt: their
// strings must stay addressable by the table's 16-bit offsets.
inline constexpr size_t kMaxTrueTypeNameRecords = 512;

// Bytes of one embedded font program decoded for rebuilding.
inline constexpr size_t kMaxFontProgramBytes = size_t{64} << 20;

// How long a drawing waits at the font registry's limit for another
// drawing to give a font back, in milliseconds. Pinned fonts are given back
// only when the application unregisters their pages, so the wait must end:
// past it the font is made ready beyond the limit (faces in memory take no
// shared resource).
inline constexpr int kFontRegistryWaitMs = 2000;

}  // namespace folvex::limits
