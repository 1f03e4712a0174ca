/*
 * Writes diagnostic lines to a rotating log file, filtered by a process-wide level that starts at
 * 0, so nothing is logged until the level is set. Level, folder and clock live in one
 * mutex-guarded object, which the setters change and the line writer copies from before it touches
 * the disk. The printf-style functions share one formatting template, while the tag and paint
 * functions build their own strings. Every path ends in `WriteLine`, which makes the final level
 * check.
 */
#include "vorta3/services/common/app_log.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "platform/log_file.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/text_codec.h"

namespace vorta3 {

namespace {

using vd::platform::Clock;

struct TagName {
  int tag;
  const char* name;
};

// Names of the imaging-kit tags, sorted by number. 1792 and 1793 carry two
// names because two tag families share the numbers; the gap in 1792 is the
// ideographic space (U+3000), written in UTF-8.
constexpr TagName kTagNames[] = {
    {254, "  TAG_NEWSUBFILE"},
    {256, "  TAG_IMAGEWIDTH"},
    {257, "  TAG_IMAGELENGTH"},
    {258, "  TAG_BITSPERSAMPLE"},
    {259, "  TAG_COMPRESSION"},
    {262, "  TAG_PHOTOMETRICINTERPRETATION"},
    {266, "  TAG_FILLORDER"},
    {270, "  TAG_IMAGEDESCRIPTION"},
    {273, "  TAG_STRIPOFFSETS"},
    {274, "  TAG_ORIENTATION"},
    {275, "  TAG_SCANORIENTATION"},
    {276, "  TAG_DATAORIENTATION"},
    {277, "  TAG_SAMPLESPERPIXEL"},
    {278, "  TAG_ROWSPERSTRIP"},
    {279, "  TAG_STRIPBYTECOUNTS"},
    {282, "  TAG_XRESOLUTION"},
    {283, "  TAG_YRESOLUTION"},
    {284, "  TAG_PLANARCONFIGURATION"},
    {286, "  TAG_XPOSITION"},
    {287, "  TAG_YPOSITION"},
    {290, "  TAG_GRAYRESPONSEUNIT"},
    {291, "  TAG_GRAYRESPONSECURVE"},
    {292, "  TAG_GROUP3OPTIONS"},
    {293, "  TAG_GROUP4OPTIONS"},
    {296, "  TAG_RESUNIT"},
    {297, "  TAG_TIFFPAGENUMBER"},
    {301, "  TAG_COLORRESPONSECURVES"},
    {305, "  TAG_SOFTWARE"},
    {317, "  TAG_PREDICTOR"},
    {318, "  TAG_WHITEPOINT"},
    {319, "  TAG_PRIMARYCHROMATICITIES"},
    {320, "  TAG_COLORMAP"},
    {322, "  TAG_TILEWIDTH"},
    {323, "  TAG_TILELENGTH"},
    {324, "  TAG_TILEOFFSETS"},
    {325, "  TAG_TILEBYTECOUNTS"},
    {1280, "  TAG_DITHER"},
    {1281, "  TAG_CONTRAST"},
    {1282, "  TAG_BRIGHTNESS"},
    {1283, "  TAG_FEEDER"},
    {1284, "  TAG_MAXPAGES"},
    {1285, "  TAG_MAXTIME"},
    {1286, "  TAG_VERSION"},
    {1287, "  TAG_BUFSIZE"},
    {1288, "  TAG_BELL"},
    {1289, "  TAG_DESTINATION"},
    {1290, "  TAG_SCANNERID"},
    {1291, "  TAG_PLATENLENGTH"},
    {1292, "  TAG_KFACTOR"},
    {1293, "  TAG_SCANAHEAD"},
    {1294, "  TAG_PAGESIZE"},
    {1295, "  TAG_GAMMA"},
    {1296, "  TAG_EMPHASIS"},
    {1297, "  TAG_MIXEDSCAN"},
    {1298, "  TAG_MORE_SETTINGS"},
    {1299, "  TAG_YIELDPROC"},
    {1300, "  TAG_SCANTYPE"},
    {1301, "  TAG_SCANAHEAD_PAGES"},
    {1302, "  TAG_RESPONSECURVE"},
    {1303, "  TAG_TRCMAP8"},
    {1525, "  TAG_SHARPNESS"},
    {1664, "  TAG_OUTPUTNAME"},
    {1668, "  TAG_APPEND"},
    {1673, "  TAG_BYTESPERLINE"},
    {1674, "  TAG_ORIGINALIMAGEWIDTH"},
    {1680, "  TAG_EXTENDED_DIALOG"},
    {1681, "  TAG_PREVIEW_CALLBACK"},
    {1682, "  TAG_WIA_DIALOG"},
    {1792, "  TAG_QEF_TYPE ?\xE3\x80\x80TAG_ZEL_AUTOSTARTDELAY ? "},
    {1793, "  TAG_QEF_OCRLANGUAGE ? TAG_ZEL_BLANKSKIP ? "},
    {1794, "  TAG_ZEL_BLANKSKIP_THRESHOLD"},
    {1796, "  TAG_QEF_JPEG"},
    {1797, "  TAG_ZEL_REVERSESCANTYPE"},
    {1798, "  TAG_ZEL_GAMMA_TABLERED_BACK"},
    {1799, "  TAG_ZEL_GAMMA_TABLEGREEN_BACK"},
    {1800, "  TAG_ZEL_GAMMA_TABLEBLUE_BACK"},
    {1801, "  TAG_ZEL_GAMMA_TABLEGRAY_BACK"},
    {1803, "  TAG_ZEL_AUTONEWFILE"},
    {1804, "  TAG_ZEL_PANELTYPE"},
    {1805, "  TAG_ZEL_PANELMODE"},
    {1806, "  TAG_ZEL_PRESCANMODE"},
    {1807, "  TAG_ZEL_PRESCAN"},
    {1808, "  TAG_PARTIAL_LENGTH"},
    {1811, "  TAG_ZEL_BORDERMODE"},
    {1813, "  TAG_ZEL_PATCH_ORIENTATION"},
    {1814, "  TAG_ZEL_DETECTPATCHTYPE"},
    {1816, "  TAG_ZEL_OPTIONUNIT"},
    {1817, "  TAG_ZEL_SCANNER_PRODUCT_INFO"},
    {1818, "  TAG_ZEL_SCANNERBUTTON"},
    {1819, "  TAG_ZEL_FILTER_MEDIAN"},
    {1821, "  TAG_ZEL_FILTER_CROP_DETECT"},
    {1823, "  TAG_ZEL_COLOR_ENHANCE"},
    {1825, "  TAG_FEEDORDER"},
    {1827, "  TAG_SCAN_IO_ORIENTATION"},
    {1828, "  TAG_ZEL_SMOOTHING"},
    {1829, "  TAG_ZEL_SCANNEDPAGECOUNT"},
    {1830, "  TAG_ZEL_FEEDCOUNT"},
    {1831, "  TAG_ZEL_FOLDLARGESIZE"},
    {1837, "  TAG_ZEL_DOCUMENT_DETECTED"},
    {1838, "  TAG_ZEL_ENDORSER_BACKSLASH_CHAR"},
    {1839, "  TAG_ZEL_DETECTPAGESIZE_METHOD"},
    {1840, "  TAG_ZEL_RECOGNIZE_DIRECTION"},
    {1841, "  TAG_ZEL_RECOGNIZED_ANGLE"},
    {1842, "  TAG_ZEL_DETECTPAGESIZE_OPTION"},
    {1843, "  TAG_ZEL_DUPLEX_ORIENTATION"},
    {1844, "  TAG_ZEL_FEEDER_DOUBLEDETECT_ULTRASONIC"},
    {1845, "  TAG_ZEL_DETECT_STAPLE"},
    {1846, "  TAG_ZEL_SCANNER_PANELCOUNTER"},
    {1847, "  TAG_ZEL_SCANNER_TOTALCOUNTER"},
    {1848, "  TAG_ZEL_TEXTENHANCE_MODE"},
    {1850, "  TAG_ZEL_TEXTENHANCE_BRIGHTNESS"},
    {1851, "  TAG_ZEL_ASC_BRIGHTNESS"},
    {1885, "  TAG_ZEL_SCAN_MIXTURE"},
    {1886, "  TAG_ZEL_EMBOSS_ENHANCE"},
    {1887, "  TAG_ZEL_FEEDER_MAXDOCWIDTH"},
    {1920, "  TAG_WINDOW_AUTOREAD"},
    {2311, "  TAG_FILETYPE"},
    {2314, "  TAG_OPENATTRIBUTE"},
    {4096, "  TAG_SCALE_X"},
    {4097, "  TAG_SCALE_Y"},
    {4098, "  TAG_NAMETEMPSUFFIX"},
    {4099, "  TAG_NAMEPATTERNFRONT"},
    {4100, "  TAG_NAMEPATTERNBACK"},
    {4101, "  TAG_NAMEVARIABLEFRONT"},
    {4102, "  TAG_NAMEVARIABLEBACK"},
    {4103, "  TAG_PAGENUMBER"},
    {4104, "  TAG_FILENAME"},
    {4105, "  TAG_TEMPNAME"},
    {4106, "  TAG_DIRNAME"},
    {4107, "  TAG_NAMEFILEROOT"},
    {4108, "  TAG_NAMESCHEMA"},
    {4385, "  TAG_PIXM_DOC"},
    {4881, "  TAG_INSERTMODE"},
};

// The mutex guards the three fields below it. The clock is borrowed, not owned, so whoever sets it
// must keep it alive until another one is set.
struct LogTarget {
  std::mutex mutex;
  int level = 0;
  std::filesystem::path folder;  // empty: the private temporary folder
  const Clock* clock = nullptr;  // null: the real clock
};

// A function-local static is built on first use, and C++ makes that thread-safe, so logging works
// even from the initialisers of other static objects.
LogTarget& Target() {
  static LogTarget target;
  return target;
}

// Any level except 0 lets a line through, negative ones included. A null text is passed on and
// comes out as an empty line.
void WriteLine(const char* text) {
  LogTarget& t = Target();
  std::filesystem::path folder;
  const Clock* clock;
  {
    // The lock covers only the copying, so a slow disk does not hold up threads that merely ask
    // for the level. The mutex is not recursive: calling `GetAppLogLevel` or a setter inside this
    // block would deadlock.
    std::lock_guard lock(t.mutex);
    if (t.level == 0) return;
    folder = t.folder;
    clock = t.clock != nullptr ? t.clock : &vd::platform::SystemClock();
  }
  // The private folder is looked up for each line and not stored in the target, so an empty
  // `folder` there keeps meaning "use the default".
  if (folder.empty()) {
    const auto tmp = vd::platform::PrivateTempFolder();
    if (!tmp) return;  // no private folder: the line is dropped
    folder = *tmp;
  }
  vd::platform::RotatingLogOptions options;
  options.folder = folder;
  options.base_name = "Vorta3App";
  options.max_bytes = kAppLogMaxBytes;
  options.generations = kAppLogGenerations;
  // The log object lives for one line only and is built from the values copied above, so a new
  // folder or clock takes effect with the next line.
  vd::platform::RotatingLog(options, *clock).AppendLine(text);
}

// Formats one printf-style line into the fixed buffer; a longer result is cut
// at a character boundary.
template <typename... Args>
void WriteFormatted(const char* format, Args... args) {
  // Saves the formatting work while logging is off. `WriteLine` tests the level again, since
  // another thread may change it in between.
  if (GetAppLogLevel() == 0 || format == nullptr) return;
  std::array<char, kAppLogFormatBytes> buffer{};
  // `snprintf` returns the length the whole text would have had, not what it stored. A result of
  // 2047 just fits beside the NUL; 2048 means that the last byte was lost.
  const int n = std::snprintf(buffer.data(), buffer.size(), format, args...);
  // A negative result is a formatting error, and the buffer cannot be relied on then, so the line
  // is dropped.
  if (n < 0) return;
  std::string line(buffer.data());
  // Only a cut line is trimmed. With 2045 ASCII bytes and a three-byte character, the buffer keeps
  // two bytes of that character, and both are removed here.
  if (static_cast<std::size_t>(n) >= buffer.size()) vd::platform::Utf8DropIncompleteTail(line);
  WriteLine(line.c_str());
}

}  // namespace

// The result is a snapshot; the level may change as soon as the lock is released.
int GetAppLogLevel() {
  std::lock_guard lock(Target().mutex);
  return Target().level;
}

void SetAppLogLevel(int level) {
  std::lock_guard lock(Target().mutex);
  Target().level = level;
}

// The profile value is stored as it is, without a range check, and also returned to the caller.
int LoadAppLogLevel() {
  const int level = vd::platform::GetProfileInt("General", "APP_LOG", 0);
  SetAppLogLevel(level);
  return level;
}

// Both values change under one lock, so a line written at the same time never pairs the new folder
// with the old clock.
void SetAppLogTarget(const std::filesystem::path& folder, const Clock* clock) {
  std::lock_guard lock(Target().mutex);
  Target().folder = folder;
  Target().clock = clock;
}

// Chooses the folder the same way as `WriteLine`, and the file name must stay in step with the
// `base_name` there. It only builds the path; the file need not exist yet.
std::filesystem::path GetAppLogPath() {
  std::filesystem::path folder;
  {
    std::lock_guard lock(Target().mutex);
    folder = Target().folder;
  }
  if (folder.empty()) {
    const auto tmp = vd::platform::PrivateTempFolder();
    if (!tmp) return {};
    folder = *tmp;
  }
  return folder / "Vorta3App.log";
}

// Needs no level test of its own, because `WriteLine` makes it.
void WriteAppLog(const char* text) { WriteLine(text); }

// The pointer must lead to NUL-terminated char text, despite its untyped parameter.
void WriteAppLogString(const void* text) { WriteLine(static_cast<const char*>(text)); }

// A null for `%s` is undefined behaviour in printf, so the string variants drop the whole line
// instead.
void WriteAppLogS(const char* format, const char* s) {
  if (s != nullptr) WriteFormatted(format, s);
}

void WriteAppLogSS(const char* format, const char* s1, const char* s2) {
  if (s1 != nullptr && s2 != nullptr) WriteFormatted(format, s1, s2);
}

void WriteAppLogSSS(const char* format, const char* s1, const char* s2, const char* s3) {
  if (s1 != nullptr && s2 != nullptr && s3 != nullptr) WriteFormatted(format, s1, s2, s3);
}

// Integer values go to printf as int: the program's formats use %d and %x.
void WriteAppLogD(const char* format, long d) { WriteFormatted(format, static_cast<int>(d)); }

void WriteAppLogDD(const char* format, long d1, long d2) {
  WriteFormatted(format, static_cast<int>(d1), static_cast<int>(d2));
}

// The values stay unsigned, so 4000000000 with `%u` prints as such and does not turn negative.
void WriteAppLogDDD(const char* format, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3) {
  WriteFormatted(format, d1, d2, d3);
}

// A null string drops the number as well; no partial line is written.
void WriteAppLogSD(const char* format, const char* s, long d) {
  if (s != nullptr) WriteFormatted(format, s, static_cast<int>(d));
}

void WriteAppLogSDD(const char* format, const char* s, long d1, long d2) {
  if (s != nullptr) WriteFormatted(format, s, static_cast<int>(d1), static_cast<int>(d2));
}

// The binary search finds the first entry whose number is not below `tag`, so a row added out of
// order could make existing names unfindable. For 255 it stops at 256, which differs, and the
// result is null. Names are string literals and stay valid for the whole run.
const char* AppLogTagName(int tag) {
  const auto it = std::lower_bound(std::begin(kTagNames), std::end(kTagNames), tag,
                                   [](const TagName& t, int n) { return t.tag < n; });
  // The end test must come first: 9999 lies past the last row, and there is no entry to read.
  return it != std::end(kTagNames) && it->tag == tag ? it->name : nullptr;
}

// Table names begin with two spaces, so they are appended without a separator: "set" with 9999
// gives "set  TAG=9999". The line is a `std::string`, so the formatting buffer's limit does not
// apply.
void WriteAppLogTag(const char* text, int tag, const char* path) {
  if (GetAppLogLevel() == 0 || text == nullptr) return;
  std::string line(text);
  if (const char* name = AppLogTagName(tag)) {
    line += name;
  } else {
    line += "  TAG=" + std::to_string(tag);
  }
  // 4104 is TAG_FILENAME in the table; for other tags the path is ignored. Null is spelled out
  // because appending a null pointer to a `std::string` is undefined.
  if (tag == 4104) {
    line += " File=";
    line += path != nullptr ? path : "(null)";
  }
  WriteLine(line.c_str());
}

void DumpPixmRectPaint(const char* text, const void* window, const void* dc, const void* page,
                       const void* settings, int index, const AppLogRect* dest,
                       const AppLogRect* clip, const void* buffer, long buffer_size,
                       std::uint32_t option, std::uint32_t rop, const void* callback) {
  if (GetAppLogLevel() < 2 || text == nullptr) return;
  // Zeros stand in for a missing rectangle, so the line keeps its layout.
  const AppLogRect none;
  const AppLogRect& d = dest != nullptr ? *dest : none;
  const AppLogRect& c = clip != nullptr ? *clip : none;
  // `%lx` takes an unsigned long, so pointers are converted to numbers. They are printed, never
  // followed.
  const auto addr = [](const void* p) {
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p));
  };
  // The formatted part stays under about 430 characters even with 64-bit values. The caller's text
  // is joined on afterwards, so its length cannot push the numbers out of the buffer.
  char groups[512];
  std::snprintf(groups, sizeof groups,
                "HWND=0x%lx HDC=0x%lx PIXM_PAGE=0x%lx PIXM_SETTINGS=0x%lx"
                " Index=%d rcDest=(%ld,%ld,%ld,%ld) rcClip(%ld,%ld,%ld,%ld)"
                " Buffer=0x%lx BufSize=%ld Option=0x%x Rop=0x%x CallBack=0x%lx",
                addr(window), addr(dc), addr(page), addr(settings), index, d.left, d.top,
                d.right, d.bottom, c.left, c.top, c.right, c.bottom, addr(buffer), buffer_size,
                option, rop, addr(callback));
  const std::string line = std::string(text) + groups;
  WriteLine(line.c_str());
}

}  // namespace vorta3
