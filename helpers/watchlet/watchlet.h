// watchlet: calls back once when another process has ended.
//
// The process is named by a pidfd (pidfd_open(2)) that stays the caller's:
// watchlet never closes it, and it must stay open until
// Terminatewatchletlication has returned. The callback runs once, on the
// watcher's own thread; it must not wait for the thread that terminates the
// watcher. A callback that terminates its own watcher is detected and does
// not wait for itself.
#pragma once

#include <cstdint>

extern "C" {

using WatchletExitCallback = void (*)(std::int32_t value);

// A new watcher handle, or null when the watcher cannot be set up (no
// memory, no event, no thread, or a descriptor that is not a process
// handle); nothing is left behind then.
void* Startwatchletlication(int process_fd, WatchletExitCallback callback, std::int32_t value);

// Stops the watcher, waits for its thread (a running callback included),
// frees the handle and returns 0. Null is refused with -1.
int Terminatewatchletlication(void* watcher);
}
