// Status codes the syntax toolkit returns (0 is success everywhere).
#pragma once

namespace folvex {

inline constexpr int kPdfOk = 0;
inline constexpr int kPdfBadArgument = 5;
inline constexpr int kPdfNoMemory = -108;
// The permissions of an encrypted document opened without owner rights
// forbid the change.
inline constexpr int kPdfNotPermitted = -9007;

// Stack.
inline constexpr int kPdfStackEmpty = -3270;
inline constexpr int kPdfStackBadKind = -3271;

// Filters.
inline constexpr int kPdfFilterLzw = -2010;
inline constexpr int kPdfFilterUnknown = -2011;
// Decoded data ended early or was corrupt; what was decoded before the damage
// is still handed out with this status.
inline constexpr int kPdfFilterDamaged = -2012;
// The chain holds more filters than we follow.
inline constexpr int kPdfFilterChainTooLong = -2013;

// File layer.
inline constexpr int kPdfFileNoStructure = -102;  // no header, %%EOF or usable startxref
inline constexpr int kPdfFileTokenError = 1;      // a cross-reference table token cannot be read
inline constexpr int kPdfFileShortRead = -1;
// An object lies at an offset past the ten digits of a cross-reference table
// entry (9,999,999,999 bytes): the table cannot name it.
inline constexpr int kPdfFileOffsetTooLarge = -607;

}  // namespace folvex
