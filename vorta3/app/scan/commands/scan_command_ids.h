// The commands of the Scan and Settings menus that scan or set up scanning,
// by their menu numbers, and the rule that enables each.
#pragma once

namespace vorta3 {

inline constexpr int ID_SCAN_SETTINGS = 32780;
inline constexpr int ID_TIFF_SETTINGS = 32783;
inline constexpr int ID_PDF_SETTINGS = 32784;
inline constexpr int ID_JPEG_SETTINGS = 32785;
inline constexpr int ID_SCAN_PAGE = 32789;
inline constexpr int ID_SCAN_BATCH = 32790;
inline constexpr int ID_SCAN_PRINT = 32791;
inline constexpr int ID_SCAN_MAIL = 32792;
inline constexpr int ID_SCAN_STOP = 32793;
inline constexpr int ID_SELECT_SCANNER = 32798;
inline constexpr int ID_MULTISTREAM_SETTINGS = 32806;
inline constexpr int ID_DATALOG_SETTINGS = 32807;
inline constexpr int ID_OCR_SETTINGS = 32830;
inline constexpr int ID_SCAN_CONTINUE = 32847;
inline constexpr int ID_APPEND_PAGE = 32802;
inline constexpr int ID_REPLACE_PAGE = 32837;
// Commands of other menus that share the idle rule.
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FOLDER_LIMITS = 32817;
inline constexpr int ID_REVIEW_SCAN = 32832;
inline constexpr int ID_IDLE_32846 = 32846;

// The shared update handler of commands that need an idle program: enabled
// exactly when no scan runs.
inline bool IsEnabledWhenIdle(int scanState) { return scanState == 0; }

}  // namespace vorta3
