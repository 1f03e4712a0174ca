// Dumps of the client-API parameter blocks to the debug log: a header line and
// one line per field. The blocks themselves belong to the client API and the
// page list; their owners fill these views (which hold no password text, only
// whether one is set) and call the dumps. Nothing is written at level 0 or for
// a null view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorta3 {

struct VtAPIScanInfoView {
  long dwSize = 0;
  const char* szProfile = nullptr;
  int bScanContinue = 0, bShowDriver = 0, bOverWrite = 0, nStartPage = 0;
  bool has_owner_password = false, has_user_password = false;
  std::uint32_t dwAuthorityFlags = 0, dwCallbackFunc = 0, dwParam1 = 0;
  long lMaxScanPages = 0;
};

struct TagInfoView {
  long dwSize = 0, dwTagID = 0, nIndex = 0, lValue = 0;
  const char* lpText = nullptr;
  long lNum = 0, lDenom = 0;
};

struct ListInfoEntryView {
  const char* string = nullptr;
  long dwlen = 0;
  int num = 0;  // the entry's 16-bit number
};

struct ListInfoView {
  long dwSize = 0;
  long nCount = 0;
  // null when the block has no entry array
  const std::vector<ListInfoEntryView>* entries = nullptr;
};

struct BarcodeOcrSettingView {
  long BarcodeEnable = 0, OcrEnable = 0;
  const char* BarcodeFileName = nullptr;
  const char* OcrFileName = nullptr;
};

struct PDFInfoView {
  int bEncryption = 0, bUEncryption = 0, bOEncryption = 0;
  bool has_owner_password = false, has_user_password = false;
  int Authority = 0, Level = 0;
  long lFlag = 0;
};

struct DropOutInfoView {
  long dwSize = 0, lRange = 0, lRGB = 0;
};

// Entries of a list beyond this many are summed up in one line.
inline constexpr long kMaxDumpedListEntries = 4096;

void DumpVtAPIScanInfo(const VtAPIScanInfoView* info);
void DumpVtAPITagInfo(const TagInfoView* info);
void DumpVtAPIListInfo(const ListInfoView* info);
void DumpVtAPIBarcodeOcrSetting(const BarcodeOcrSettingView* info);
void DumpVtAPIPDFInfo(const PDFInfoView* info);
void DumpVtAPIDropOutInfo(const DropOutInfoView* info);

}  // namespace vorta3
