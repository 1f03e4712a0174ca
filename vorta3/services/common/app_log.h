// Vorta3's diagnostic log, "Vorta3App.log" in the private temporary folder,
// rotated into "Vorta3App0.log" .. "Vorta3App4.log" past 512 KB. Written only
// while the logging level (General\APP_LOG) is not 0; every line is on disk
// before the call returns.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/clock.h"

namespace vorta3 {

// ---- logging level and where the log goes ----------------------------------

// The process-wide logging level: 0 off, 1 lines, 2 also page-paint dumps.
int GetAppLogLevel();
void SetAppLogLevel(int level);
// Reads General\APP_LOG (default 0) from the application profile into the level.
int LoadAppLogLevel();

// Points the log at another folder and clock (tests); an empty folder goes
// back to the private temporary folder, a null clock to the real one.
void SetAppLogTarget(const std::filesystem::path& folder, const vd::platform::Clock* clock);
// The current log file's path (empty when there is no private folder).
std::filesystem::path GetAppLogPath();

// ---- lines -------------------------------------------------------------------

inline constexpr std::uint64_t kAppLogMaxBytes = 524288;
inline constexpr int kAppLogGenerations = 5;
// printf-style lines are formatted into this many bytes (with the NUL).
inline constexpr std::size_t kAppLogFormatBytes = 2048;

// One line; a null text writes an empty line without prefix.
void WriteAppLog(const char* text);
void WriteAppLogString(const void* text);

// printf-style lines. Nothing is written when the level is 0, the format is
// null, or (where the values are strings) a string is null. Formats are the
// program's own literals, never user or file text.
void WriteAppLogS(const char* format, const char* s);
void WriteAppLogSS(const char* format, const char* s1, const char* s2);
void WriteAppLogSSS(const char* format, const char* s1, const char* s2, const char* s3);
void WriteAppLogD(const char* format, long d);
void WriteAppLogDD(const char* format, long d1, long d2);
void WriteAppLogDDD(const char* format, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3);
void WriteAppLogSD(const char* format, const char* s, long d);
void WriteAppLogSDD(const char* format, const char* s, long d1, long d2);

// ---- tag lines and dumps ----------------------------------------------------

// The imaging-kit tag's name as the log writes it ("  TAG_IMAGEWIDTH", or
// "  TAG=%d" for a tag without a name).
const char* AppLogTagName(int tag);
// The caller's text, the tag's name and, for tag 4104, " File=" and the path.
void WriteAppLogTag(const char* text, int tag, const char* path);

struct AppLogRect {
  long left = 0, top = 0, right = 0, bottom = 0;
};

// One line describing a call of the kit's page painting; only at level 2 and
// above. Handles are printed as addresses.
void DumpPixmRectPaint(const char* text, const void* window, const void* dc, const void* page,
                       const void* settings, int index, const AppLogRect* dest,
                       const AppLogRect* clip, const void* buffer, long buffer_size,
                       std::uint32_t option, std::uint32_t rop, const void* callback);

}  // namespace vorta3
