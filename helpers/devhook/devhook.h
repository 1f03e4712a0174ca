// Devhook: the still-image utility library the suite loads by name
// ("Devhook.dll", Devhook.so beside the programs). It keeps the launch
// registrations of applications that scanners start, in the profile store's
// key tree "StillImage", section "Launch Applications": one string value per
// application name holding the program's path.
#pragma once

extern "C" {

// Removes the launch registration of `name` (a NUL-terminated text). 0 when
// it is gone (also when there was none), -1 when the store could not be
// changed or the name is null.
int StiUnregisterLaunchApplication(const char* name);

// Size of the output buffer of GetStiTwainDSName, terminator included.
inline constexpr int kStiDataSourceNameChars = 1024;

// The scanning data source that serves the still-image device `device`:
// the device's own name, which is how scanners are known to the catalogue.
// Copies it into `out` (kStiDataSourceNameChars bytes) and returns nonzero;
// 0 (with `out` empty when given) for a missing or empty device name or one
// that does not fit.
int GetStiTwainDSName(char* out, const char* device);
}

namespace vd::devhook {
inline constexpr const char* kKeyTree = "StillImage";
inline constexpr const char* kLaunchSection = "Launch Applications";
}  // namespace vd::devhook
