// Limits the base layer puts on what it reads from disk or the environment.
// Every file the layer parses may have been damaged or written by someone
// else, so each bound has a name here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vd::platform {

// INI and profile files are small settings files; anything larger is not one
// of ours and is refused rather than parsed.
inline constexpr std::size_t kMaxIniFileBytes = 16u * 1024u * 1024u;

// Longest single line of an INI or profile file that is parsed.
inline constexpr std::size_t kMaxIniLineBytes = 64u * 1024u;

// Largest value (string or binary) the profile store accepts or returns.
inline constexpr std::size_t kMaxProfileValueBytes = 1024u * 1024u;

// Attempts at a fresh unique temporary name before giving up.
inline constexpr int kMaxTempNameAttempts = 100;

// Symbolic links followed to the file a replacement writes; a longer chain
// is a loop.
inline constexpr std::size_t kMaxSymlinkHops = 40;

// Longest name a named mutex may carry (the lock file's name is derived from it).
inline constexpr std::size_t kMaxMutexNameBytes = 200;
// And a named event.
inline constexpr std::size_t kMaxEventNameBytes = 200;

// Largest text the CP932 and UTF-16 converters take in one call.
inline constexpr std::size_t kMaxConvertBytes = 64u * 1024u * 1024u;

// Output kept from a helper program started to answer a question (a
// one-line setting); anything longer is cut.
inline constexpr std::size_t kMaxProgramOutputBytes = 64u * 1024u;

}  // namespace vd::platform
