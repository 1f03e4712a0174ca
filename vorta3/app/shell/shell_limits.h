// Limits on what reaches the application shell from outside: the command
// line and the hand-off messages of a second copy.
#pragma once

#include <cstddef>

namespace vorta3 {

// Names one hand-off may carry; the rest of a longer list is refused.
inline constexpr std::size_t kMaxHandOffNames = 4096;

// A full file name of this many bytes or more is refused (the program's
// 260-character name limit).
inline constexpr std::size_t kMaxFileNameBytes = 260;

// A driver name longer than this is no catalogue name.
inline constexpr std::size_t kMaxDriverNameBytes = 1024;

// Attempts, 100 ms apart, at reaching a running copy whose lock is held but
// whose socket is not up yet (it is still starting).
inline constexpr int kHandOffConnectAttempts = 30;

}  // namespace vorta3
