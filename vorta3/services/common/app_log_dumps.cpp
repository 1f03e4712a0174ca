/*
 * Turns client-API parameter views into log text, one `WriteAppLog` call per line. Each dump
 * returns at once when logging is off or the view is null, then writes a header and its labelled
 * fields through small formatting helpers. The code keeps no state and holds no lock across a
 * dump, so lines from other threads may fall between its lines.
 */
#include "vorta3/services/common/app_log_dumps.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "vorta3/services/common/app_log.h"

namespace vorta3 {

namespace {

void Line(const std::string& text) { WriteAppLog(text.c_str()); }

std::string Num(const char* label, long value) { return label + std::to_string(value); }

// `width` is a minimum, filled with zeros: with 4, the value 0x4 gives "0004" while 0x12345 stays
// "12345". No "0x" is added.
std::string Hex(const char* label, unsigned long value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lx", width, value);
  return label + std::string(buf);
}

// Building a `std::string` from null is undefined, so null becomes the word NULL. An empty string
// stays empty.
std::string Text(const char* label, const char* value) {
  return label + std::string(value != nullptr ? value : "NULL");
}

// Password lines say only whether a password is set; its text never reaches
// the log.
std::string Password(const char* label, bool set) {
  return label + std::string(set ? "(set)" : "NULL");
}

}  // namespace

void DumpVtAPIScanInfo(const VtAPIScanInfoView* info) {
  if (GetAppLogLevel() == 0 || info == nullptr) return;
  Line("VtAPIScanInfo Parameters is...");
  Line(Num("\tdwSize           = ", info->dwSize));
  Line(Text("\tszProfile        = ", info->szProfile));
  Line(Num("\tbScanContinue    = ", info->bScanContinue));
  Line(Num("\tbShowDriver      = ", info->bShowDriver));
  Line(Num("\tbOverWrite       = ", info->bOverWrite));
  Line(Num("\tnStartPage       = ", info->nStartPage));
  Line(Password("\tszOwnerPassword  = ", info->has_owner_password));
  Line(Password("\tszUserPassword   = ", info->has_user_password));
  Line(Hex("\tdwAuthorityFlags = ", info->dwAuthorityFlags, 4));
  Line(Hex("\tdwCallbackFunc   = ", info->dwCallbackFunc, 4));
  Line(Hex("\tdwParam1         = ", info->dwParam1, 4));
  Line(Num("\tlMaxScanPages    = ", info->lMaxScanPages));
}

void DumpVtAPITagInfo(const TagInfoView* info) {
  if (GetAppLogLevel() == 0 || info == nullptr) return;
  Line("TagInfo Parameters is...");
  Line(Num("\tdwSize    = ", info->dwSize));
  Line(Num("\tdwTagID   = ", info->dwTagID));
  Line(Num("\tnIndex    = ", info->nIndex));
  Line(Num("\tlValue    = ", info->lValue));
  Line(Text("\tlpText    = ", info->lpText));
  Line(Num("\tlNum      = ", info->lNum));
  Line(Num("\tlDenom    = ", info->lDenom));
}

void DumpVtAPIListInfo(const ListInfoView* info) {
  if (GetAppLogLevel() == 0 || info == nullptr) return;
  Line("ListInfo Parameters is...");
  Line(Num("\tdwSize    = ", info->dwSize));
  Line(Num("\tnCount   = ", info->nCount));
  // The count comes from the client; never walk past the entries really there
  // nor write an unbounded number of lines.
  const long count = info->nCount < 0 ? 0 : std::min(info->nCount, kMaxDumpedListEntries);
  // Declared outside the loop because the closing line needs to know how far it got.
  long shown = 0;
  for (; shown < count; ++shown) {
    if (info->entries == nullptr) {
      // One NULL line is written for each claimed entry, up to the limit, so a count of 2 without
      // an array gives two such lines.
      Line("\tlpVtApiListFactorinfo    = NULL");
      continue;
    }
    if (static_cast<std::size_t>(shown) >= info->entries->size()) break;
    const ListInfoEntryView& e = (*info->entries)[static_cast<std::size_t>(shown)];
    Line(Text("\tstring    = ", e.string));
    Line(Num("\tdwlen    = ", e.dwlen));
    Line(Num("\tnum    = ", e.num));
  }
  // With a count of 1000000 and one real entry, the loop is capped at 4096, breaks at 1, and
  // 999999 is reported. A negative count writes no entries and no remainder.
  if (info->nCount > shown) Line(Num("\tentries not shown = ", info->nCount - shown));
}

void DumpVtAPIBarcodeOcrSetting(const BarcodeOcrSettingView* info) {
  if (GetAppLogLevel() == 0 || info == nullptr) return;
  // Treats an empty file name like a missing one, so both are logged as NULL and not as a blank.
  const auto name = [](const char* s) { return s != nullptr && *s != '\0' ? s : nullptr; };
  Line("BarcodeOcrSetting Parameters is...");
  Line(Num("\tBarcodeEnable    = ", info->BarcodeEnable));
  Line(Num("\tOcrEnable        = ", info->OcrEnable));
  Line(Text("\tBarcodeFileName  = ", name(info->BarcodeFileName)));
  Line(Text("\tOcrFileName      = ", name(info->OcrFileName)));
}

void DumpVtAPIPDFInfo(const PDFInfoView* info) {
  if (GetAppLogLevel() == 0 || info == nullptr) return;
  Line("PDFInfo Parameters is...");
  Line(Num("\tbEncryption     = ", info->bEncryption));
  Line(Num("\tbUEncryption    = ", info->bUEncryption));
  Line(Num("\tbOEncryption    = ", info->bOEncryption));
  Line(Password("\tszOwnerPassward = ", info->has_owner_password));
  Line(Password("\tszUserPassward  = ", info->has_user_password));
  Line(Num("\tAuthority       = ", info->Authority));
  Line(Num("\tLevel\t        = ", info->Level));
  // Where long has 64 bits, a negative flag value would print sixteen digits; the mask keeps the
  // low 32 bits, so -1 appears as ffffffff. Width 1 means no padding.
  Line(Hex("\tlFlag           = ", static_cast<unsigned long>(info->lFlag) & 0xFFFFFFFFul, 1));
}

void DumpVtAPIDropOutInfo(const DropOutInfoView* info) {
  if (GetAppLogLevel() == 0 || info == nullptr) return;
  Line("DropOutInfo Parameters is...");
  Line(Num("\tdwSize     = ", info->dwSize));
  Line(Num("\tlRange    = ", info->lRange));
  // Goes out in decimal, unlike the flag fields of the other dumps: 0xFF0000 appears as 16711680.
  Line(Num("\tlRGB    = ", info->lRGB));
}

}  // namespace vorta3
