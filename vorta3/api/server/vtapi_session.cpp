// Sessions and page scans for a client: binding the client's window, the
// scanner requests, the session start with its profile, one page scanned
// into memory and handed over, and the profile the client asks to keep.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <span>
#include <string>

#include "platform/ipc/sealed_block.h"
#include "platform/profile.h"
#include "vorta3/api/server/vtapi_limits.h"
#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/app/scan/pipeline/scan_session.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/services/ocr/ocr_text.h"
#include "vorta3/settings/datalog/kestrel_link.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/app_log_dumps.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_buffer.h"
#include "vorta3/services/scanner/pxn_scanner.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/services/scanner/scanner_dialog.h"
#include "vorta3/settings/jobfile/profile_job_file.h"

namespace vorta3::api {
namespace {

// The scanner's zone runs write through a buffer of this size.
constexpr std::size_t kZoneBufferBytes = 8192;

// A turned page is written turned, and its orientation mark tells the turn
// that leads from the file back to the page as scanned (1-4 a quarter turn
// clockwise fewer than the value, 8, 5, 6 the same turns of a page written
// bottom-up). The display setting that shows the page as written: 1 plus
// the quarter turns clockwise.
int TurnAsWritten(intptr_t mark) {
  int back = 0;
  switch (mark) {
    case 2: case 8: back = 1; break;
    case 3: case 5: back = 2; break;
    case 4: case 6: back = 3; break;
    default: break;
  }
  return (4 - back) % 4 + 1;
}

std::optional<std::string> ReadText(const VtRequest& r) {
  std::optional<std::string> text;
  if (DecodeTextRequest(r.payload, text) != BlockError::kNone) return std::nullopt;
  return text;
}

void DumpScanInfo(const VtAPIScanInfo& info) {
  VtAPIScanInfoView view;
  view.dwSize = info.dwSize;
  view.szProfile = info.szProfile ? info.szProfile->c_str() : nullptr;
  view.bScanContinue = info.bScanContinue;
  view.bShowDriver = info.bShowDriver;
  view.bOverWrite = info.bOverWrite;
  view.nStartPage = info.nStartPage;
  view.has_owner_password = info.szOwnerPassword.has_value();
  view.has_user_password = info.szUserPassword.has_value();
  view.dwAuthorityFlags = info.dwAuthorityFlags;
  view.dwCallbackFunc = info.dwCallbackFunc;
  view.dwParam1 = info.dwParam1;
  view.lMaxScanPages = info.lMaxScanPages;
  DumpVtAPIScanInfo(&view);
}

void WriteSelectedScanner() {
  vd::platform::WriteProfileString("General", "SelectScanner", GetPxnScanner().GetReqScanner());
  vd::platform::WriteProfileString("General", "SelectPxn", GetPxnScanner().GetReqPxn());
}

}  // namespace

// ---- binding and scanner requests ---------------------------------------------------

int64_t CVtAPI::SetHWND(const VtRequest& r) {
  WriteAppLog("CVtAPI::SetHWND");
  // The connection is the client; the number only names its window for
  // dialog ownership.
  SetAPIMode(true, r.wParam);
  NotifyReady(m_hServerWindow, GetAppLogLevel());
  return 0;
}

int64_t CVtAPI::SelectScanner(const VtRequest&) {
  WriteAppLog("CVtAPI::SelectScanner");
  ScanMaybeUnload();
  std::string chosen = GetPxnScanner().GetReqScanner();
  if (chosen.empty()) chosen = vd::platform::GetProfileString("General", "SelectScanner", "");
  if (m_pDialogs && m_pDialogs->SelectScanner(chosen)) GetPxnScanner().SetReqScanner(chosen.c_str());
  WriteSelectedScanner();
  SendToClient(WM_VTAPI_SELECT_SCANNER, 0, 0);
  return 0;
}

int64_t CVtAPI::SetScanner(const VtRequest& r) {
  WriteAppLog("CVtAPI::SetScanner");
  const auto name = ReadText(r);
  // Only a driver of the scanner catalogue can be requested, never a file.
  if (!name || name->empty() || GetPxnScanner().SetReqPxn(name->c_str()) == 0) return VTAPI_ERR_PARAM;
  WriteSelectedScanner();
  return 0;
}

int64_t CVtAPI::ScannerSettings(const VtRequest&) {
  WriteAppLog("CVtAPI::ScannerSettings");
  const int result = ShowDriverSettings();
  SendToClient(WM_VTAPI_SCANNER_SETTINGS, 0, result);
  return result;
}

int CVtAPI::ShowDriverSettings() {
  // A batch with two streams shows the imprinter's settings too.
  SetImprinterOn(m_pRun && m_pRun->m_nMultiStream != 0);
  SetJpegQualityTag(m_ScanFileSetting.Jpeg.Quality);
  const int result = ShowScannerDialog(GetHWND(), m_CurrentPage);
  intptr_t quality = 0;
  if (GetJpegQualityTag(quality) >= 0) {
    m_ScanFileSetting.Jpeg.Quality = static_cast<int>(quality);
    m_ScanFileSetting.Jpeg.QType = JpegQualityToQType(static_cast<int>(quality));
  }
  SetImprinterOn(false);
  ResetMultiStream();
  return result;
}

int64_t CVtAPI::IsDiruroScanner(const VtRequest&) {
  if (!g_ScannerDriver.entry) return 0;
  std::array<char, VTAPI_TEXT_BYTES> vendor{};
  if (VorPixDrvSend(&g_ScannerDriver, PIXMSG_DRVVENDORTEXT, static_cast<intptr_t>(vendor.size() - 1),
                    reinterpret_cast<intptr_t>(vendor.data())) < 0)
    return 0;
  std::string text(vendor.data());
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text.find("DIRURO") != std::string::npos && text.find("DRAV") != std::string::npos ? 1 : 0;
}

int64_t CVtAPI::UnloadScanner(const VtRequest&) {
  WriteAppLog("CVtAPI::UnloadScanner");
  const int result = ScanMaybeUnload();
  SendToClient(WM_VTAPI_UNLOAD_SCANNER, 0, result);
  return result;
}

// ---- session start and profiles ------------------------------------------------------

int64_t CVtAPI::OnReady(const VtRequest& r) {
  WriteAppLog("CVtAPI::Ready Start");
  VtAPIScanInfo info;
  if (DecodeScanInfoRequest(r.payload, info) != BlockError::kNone) {
    SendToClient(WM_VTAPI_READY, 0, VTAPI_ERR_PARAM);
    return VTAPI_ERR_PARAM;
  }
  DumpScanInfo(info);
  // The passwords live only in wiped secret blocks, never in the copy.
  m_UserPassword = info.szUserPassword ? MakeSecret(*info.szUserPassword) : nullptr;
  m_OwnerPassword = info.szOwnerPassword ? MakeSecret(*info.szOwnerPassword) : nullptr;
  for (auto* text : {&info.szUserPassword, &info.szOwnerPassword}) {
    if (*text) std::fill((*text)->begin(), (*text)->end(), '\0');
    text->reset();
  }
  m_ScanInfo = std::move(info);
  m_nPagesLeft = m_ScanInfo.lMaxScanPages;
  m_dwPdfAuthority = m_ScanInfo.dwAuthorityFlags;
  m_nPreviewWindow = 0;
  m_nPreviewOption = 0;
  m_nBackground = 0xFFFFFF;
  int result = 0;
  if (const int loaded = ScanMaybeLoad(); loaded == kScanLoadNoDriverInClientMode) {
    // No scanner named yet: a client may name it after the session starts
    // (WM_VTAPI_SET_SCANNER), and its first scan loads it. Nothing failed.
    WriteAppLog("CVtAPI::Ready no scanner requested yet: none loaded");
  } else if (loaded < 0) {
    result = VTAPI_ERR_SCANNER_LOAD;
    TellScannerNotLoaded(loaded);
  }
  // The session's settings are the profile's in every case: a session
  // without them named every page of a batch alike.
  ReadProfile();
  SendToClient(WM_VTAPI_READY, 0, result);
  return result;
}

void CVtAPI::TellScannerNotLoaded(int status) {
  const CPxnScanner& pxn = GetPxnScanner();
  const std::string why = KitFailureMessage(kTextDriverNotLoaded, nullptr, status);
  std::string text = "Vorta3: the scanner \"" + std::string(pxn.GetReqScanner()) + "\" (driver \"" +
                     std::string(pxn.GetReqPxn()) + "\") could not be loaded, status " + std::to_string(status) +
                     ": " + why;
  std::replace(text.begin(), text.end(), '\n', ' ');
  WriteAppLogS("CVtAPI::Ready %s", text.c_str());
  // The program started by a client writes to the client's error output.
  std::fprintf(stderr, "%s\n", text.c_str());
}

int CVtAPI::ReadProfile() {
  CProfileJobFile profile;
  profile.SetFilePath(m_ScanInfo.szProfile.value_or(""));
  profile.SetSection(GetPxnScanner().GetReqPxnWOExt());
  profile.ReadSettingFile(m_ScanFileSetting);
  profile.ReadBarOCRLog(m_BarcodeOcrSetting);
  profile.ReadKeikoku(m_KeikokuSettings);
  profile.ReadOCR(m_OCRSettings);
  if (!m_ScanFileSetting.ScannerSettingFile.empty() && g_ScannerDriver.entry)
    LoadScannerTags(m_ScanFileSetting.ScannerSettingFile, true);
  return 0;
}

int64_t CVtAPI::MakeProfile(const VtRequest& r) {
  WriteAppLog("CVtAPI::MakeProfile");
  const auto path = ReadText(r);
  // Too long a path would be cut and another file written; a link or a
  // special file in its place is not the user's profile.
  if (!path || path->empty() || path->size() > kMaxProfilePathBytes) return VTAPI_ERR_PROFILE;
  struct stat info {};
  if (::lstat(path->c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return VTAPI_ERR_PROFILE;
  CProfileJobFile profile;
  profile.SetFilePath(*path);
  profile.SetSection(GetPxnScanner().GetReqPxnWOExt());
  const OCRSettings& o = m_OCRSettings;
  {
    // The four records in one change of the file (none when nothing
    // changed), and none of them when one cannot be written.
    CJobFile::Batch batch(profile);
    if (profile.WriteSettingFile(m_ScanFileSetting) < 0 || profile.WriteBarOCRLog(m_BarcodeOcrSetting) < 0 ||
        profile.WriteKeikoku(m_KeikokuSettings) < 0 ||
        profile.WriteOCR(o.Enable, o.Unit, o.Language, o.BeginX, o.BeginY, o.EndX, o.EndY) < 0) {
      batch.Abandon();
      return VTAPI_ERR_PROFILE;
    }
    if (batch.Commit() < 0) return VTAPI_ERR_PROFILE;
  }
  profile.ReadSettingFile(m_ScanFileSetting);
  if (SaveScannerTags(m_ScanFileSetting.ScannerSettingFile) < 0) return VTAPI_ERR_PROFILE;
  return 0;
}

namespace {

void DumpBarcodeOcrSetting(const char* line, const BarcodeOcrSetting& setting) {
  WriteAppLog(line);
  BarcodeOcrSettingView view;
  view.BarcodeEnable = setting.BarcodeEnable;
  view.OcrEnable = setting.OcrEnable;
  view.BarcodeFileName = setting.BarcodeFileName.c_str();
  view.OcrFileName = setting.OcrFileName.c_str();
  DumpVtAPIBarcodeOcrSetting(&view);
}

}  // namespace

int64_t CVtAPI::SetParamUI(const VtRequest& r) {
  WriteAppLog("CVtAPI::SetParamUI");
  // Each page edits one of the session's records in place; a cancel keeps
  // what the pages before it stored.
  const int result = RunSettingsWizard(static_cast<uint32_t>(r.wParam), [this](int page, bool hasPrevious) {
    if (!m_pDialogs) return WizardStep::kCancel;
    switch (page) {
      case 0: return m_pDialogs->FileSettingsPage(m_ScanFileSetting);
      case 1: {
        DumpBarcodeOcrSetting("DispBarOCRDataLogDlg() Start", m_BarcodeOcrSetting);
        const WizardStep step = m_pDialogs->DataLogPage(m_BarcodeOcrSetting, hasPrevious, IsSupportedBarcode());
        DumpBarcodeOcrSetting("DispBarOCRDataLogDlg() End", m_BarcodeOcrSetting);
        return step;
      }
      case 2: return m_pDialogs->FolderCapacityPage(m_KeikokuSettings, hasPrevious);
      default: return m_pDialogs->OcrPage(m_OCRSettings, hasPrevious);
    }
  });
  SendToClient(WM_VTAPI_SET_PARAM_UI, 0, result);
  return result;
}

// ---- scans ------------------------------------------------------------------------------

int CVtAPI::MapScanResult(int raw) const {
  // A write that failed is the scan's result, though the stop the failure
  // sent the scanner made the rest of the scan a cancel.
  if ((raw == 0 || raw == -1) && m_nLastError == VTAPI_ERR_WRITE) return VTAPI_ERR_WRITE;
  int mapped = raw == 1 ? 0 : raw == 0 ? m_nLastError : raw == -1 ? VTAPI_ERR_CANCELLED : raw;
  if (m_nScanCancel < 0) mapped = VTAPI_ERR_CANCELLED;
  return mapped;
}

int64_t CVtAPI::OnStartPage(const VtRequest&) {
  m_bBusy = true;
  const ClientOcrInUse ocr(OcrOfClient());
  const int raw = StartPage();
  m_bBusy = false;
  const int result = MapScanResult(raw);
  SendToClient(WM_VTAPI_NOTIFY_SCAN_RESULT, 0, result);
  return result;
}

int CVtAPI::StartPage() {
  WriteAppLog("StartPage in");
  SendToClient(WM_VTAPI_NOTIFY_SCAN_START, m_nBackground, 0);
  if (m_ScanInfo.bShowDriver != 0) {
    if (const int shown = ShowDriverSettings(); shown < 0) return shown;
  }
  m_nLastError = 0;
  m_nScanCancel = 0;
  m_nDirectedCancelToDriver = 0;
  // The data logs of the page: the client's files, no naming by their texts.
  std::optional<ActiveSession> active;
  if (m_pSession) {
    active.emplace(*m_pSession);
    CScanSession& session = *m_pSession;
    session.m_Barcode.SetEnable(m_BarcodeOcrSetting.BarcodeEnable);
    session.m_Barcode.SetFilePath(m_BarcodeOcrSetting.BarcodeFileName);
    session.m_Ocr.SetEnable(m_BarcodeOcrSetting.OcrEnable);
    session.m_Ocr.SetFilePath(m_BarcodeOcrSetting.OcrFileName);
    session.m_Barcode.SetNeed(0);
    session.m_Imprint.SetNeed(0);
    session.m_nOcrForNaming = 0;
    session.m_Ocr.SetSchemaFlag(0);
    session.m_Ocr.SetOcrFlag(m_OCRSettings.Enable);
    TellLogsWhatTheScannerReports(session, false);
    m_pRun->m_szOcrText.reset();
    if (session.m_Ocr.IsEnable() && session.m_Ocr.CheckFile() < 0) {
      WriteAppLog("StartPage:: OCR LOGFILE NOT READY");
      SetVortaError(-8009);
      return -8009;
    }
    if (session.m_Barcode.IsEnable() && session.m_Barcode.CheckFile() < 0) {
      WriteAppLog("StartPage:: BARCODE LOGFILE NOT READY");
      SetVortaError(-8008);
      return -8008;
    }
  }
  ScanOptions options;
  GetScanOptions(options);
  VorPixTagSetLong(&g_ScannerDriver, TAG_COMPRESSION, 0, 1);
  // Scanner to page sink, through the barcode collector when a log needs it.
  if (m_pSession) {
    if (m_pSession->PrepareBarcodeDataLog() < 0) {
      WriteAppLog("StartPage:: BARCODE DLL NOT FOUND");
      SetScanOptions(options);
      VorPixDrvLink(&g_ScannerDriver, nullptr);
      return SetVortaError(m_pRun->m_nLastScanError);
    }
  } else {
    VorPixDrvLink(&g_ScannerDriver, &g_PageSink);
  }
  const auto undo = [&] {
    UnloadBarcodeFilter(g_BarcodeFilter);
    VorPixDrvLink(&g_PageSink, nullptr);
    ResetMultiStream();
    SetScanOptions(options);
    VorPixDrvLink(&g_ScannerDriver, nullptr);
  };
  PIXM_PAGE page = nullptr;
  if (VorPixmPageNew(&page) < 0 || page == nullptr) {
    undo();
    SetVortaError(-8002);
    return -8002;
  }
  ReleaseCurrentPage();
  m_CurrentPage = page;
  if (const pix_status s = VorPixDrvInitialize(&g_PageSink, nullptr, page); s < 0) {
    undo();
    return SetVortaError(s);
  }
  SetCurrentDetectJobsep(0);
  intptr_t value = 0;
  if (VorPixTagGetLong(&g_ScannerDriver, TAG_SCANTYPE, 0, &value) >= 0 && value == 4)
    VorPixTagSetLong(&g_ScannerDriver, TAG_SCANTYPE, 0, 3);
  if (VorPixTagGetLong(&g_ScannerDriver, 1925, 0, &value) >= 0 && value != 0) VorPixTagSetLong(&g_ScannerDriver, 1925, 0, 0);
  VorPixTagSetLong(&g_ScannerDriver, 1793, 0, 0);
  VorPixTagSetLong(&g_ScannerDriver, TAG_SCANAHEAD, 0, 0);
  VorPixTagSetPointer(&g_ScannerDriver, TAG_YIELDPROC, 0, reinterpret_cast<void*>(&VtAPIYield));
  std::array<char, kZoneBufferBytes> zone{};
  const pix_status status = VorPixRunZone(&g_ScannerDriver, zone.data(), zone.size());
  VorPixTagSetPointer(&g_ScannerDriver, TAG_YIELDPROC, 0, nullptr);
  if (status < 0) {
    undo();
    return SetVortaError(status);
  }
  VorPixDrvLink(&g_PageSink, nullptr);
  UnloadBarcodeFilter(g_BarcodeFilter);
  if (m_OCRSettings.Enable != 0) {
    if (const int ocr = ExcuteOCR(page, false); ocr < 0) {
      StopScanDriver();
      undo();
      return SetVortaError(ocr);
    }
    const std::string* text = GetOcrText();
    if (m_pRun && text) m_pRun->m_szOcrText = *text;
  }
  const int handed = HandOverPage(page, "");
  if (handed < 0) {
    StopScanDriver();
    undo();
    return SetVortaError(handed);
  }
  // The page's lines in the data logs, under the name of a page kept in memory.
  if (m_pSession) {
    if (m_pSession->m_Ocr.IsEnable()) {
      m_pSession->m_Ocr.SetText(m_pRun->m_szOcrText);
      m_pSession->m_Ocr.WriteLog("ScanPage");
      m_pSession->m_Ocr.SetText(std::nullopt);
    }
    if (m_pSession->m_Barcode.IsEnable()) m_pSession->m_Barcode.WriteLog("ScanPage");
  }
  FreeOcrText();
  ResetMultiStream();
  SetScanOptions(options);
  VorPixDrvLink(&g_ScannerDriver, nullptr);
  WriteAppLog("StartPage out");
  return handed;
}

void CVtAPI::ReleaseCurrentPage() {
  if (m_CurrentPage) VorPixmPageFree(m_CurrentPage);
  m_CurrentPage = nullptr;
}

// ---- the page hand-over ----------------------------------------------------------------

int CVtAPI::HandOverPage(PIXM_PAGE page, const std::string& file) {
  ImageHeader header;
  header.texts[0] = file;
  // The page's barcode, OCR and imprinter texts, as its batch found them.
  if (m_pSession) {
    header.texts[1] = m_pSession->m_Barcode.GetText().value_or("");
    header.texts[2] = m_pRun->m_szOcrText.value_or("");
    header.texts[3] = m_pSession->m_Imprint.GetText().value_or("");
  }
  header.feederSide = GetCurrentFeederFace(g_ScannerDriver);
  vd::platform::UniqueFd pixels;
  intptr_t width = 0, height = 0, samples = 0, bits = 0, resolution = 0;
  VorPixmPageGet(page, TAG_IMAGEWIDTH, &width);
  VorPixmPageGet(page, TAG_IMAGELENGTH, &height);
  VorPixmPageGet(page, TAG_SAMPLESPERPIXEL, &samples);
  VorPixmPageGet(page, TAG_BITSPERSAMPLE, &bits);
  VorPixmPageGet(page, TAG_XRESOLUTION, &resolution);
  if (m_nPixelTransfer != 0) {
    PIXM_SETTINGS settings = nullptr;
    VorPixmSettingsNew(&settings, 0);
    VorPixmSettingsSet(settings, 286, 0, 0, 0);
    VorPixmSettingsSet(settings, 287, 0, 0, 0);
    intptr_t mark = 1;
    VorPixmPageGet(page, TAG_ORIENTATION, &mark);
    const int turn = TurnAsWritten(mark);
    VorPixmSettingsSet(settings, 274, 0, turn, 0);
    PageBufferDesc desc;
    const bool across = turn == 2 || turn == 4;
    desc.width = static_cast<int32_t>(across ? height : width);
    desc.lLength = static_cast<int32_t>(across ? width : height);
    // The bitmap is made straight in the block the client maps: its rows
    // are written once, with no page-sized buffer in between.
    if (DescribePageBuffer(page, desc) != 0) {
      VorPixmSettingsFree(settings);
      return VTAPI_ERR_MEMORY;
    }
    const std::size_t bytes = static_cast<std::size_t>(desc.lBpl) * static_cast<std::size_t>(desc.lLength);
    pixels = vd::platform::ipc::MakeSealedBlock(bytes, [&](std::span<uint8_t> block) {
      if (FillPageBuffer(page, settings, desc, block, false) != 0) return false;
      if (desc.samples * desc.bits == 24) {
        // The client gets red, green, blue; the kit's rows hold blue first.
        for (int32_t row = 0; row < desc.lLength; ++row) {
          uint8_t* line = block.data() + static_cast<std::size_t>(row) * desc.lBpl;
          for (int32_t x = 0; x < desc.width; ++x) std::swap(line[3 * x], line[3 * x + 2]);
        }
      }
      return true;
    });
    VorPixmSettingsFree(settings);
    if (!pixels) return VTAPI_ERR_MEMORY;
    header.width = static_cast<uint32_t>(desc.width);
    header.height = static_cast<uint32_t>(desc.lLength);
    header.bytesPerRow = static_cast<uint32_t>(desc.lBpl);
    header.samples = static_cast<uint32_t>(desc.samples);
    header.bits = static_cast<uint32_t>(desc.bits);
    resolution = desc.xResolution;
    header.hasPixels = true;
  } else {
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height);
    header.samples = static_cast<uint32_t>(samples);
    header.bits = static_cast<uint32_t>(bits);
    const uint64_t depth = static_cast<uint64_t>(samples * bits);
    const uint64_t rowBits = static_cast<uint64_t>(width) * (depth == 1 ? 1 : depth == 8 ? 8 : 24);
    // Rows as the pixel block lays them out (a multiple of 4 bytes) in both
    // text modes, so a client can size its buffer from either.
    header.bytesPerRow = static_cast<uint32_t>(((rowBits + 31) / 32) * 4);
  }
  const uint32_t numerator = static_cast<uint32_t>(resolution) & 0xFFFF;
  const uint32_t denominator = (static_cast<uint32_t>(resolution) >> 16) & 0xFFFF;
  header.dpi = denominator != 0 ? numerator / denominator : numerator;
  if (!m_pClient || !m_bAPIMode) return VTAPI_ERR_MEMORY;
  if (m_nScanCancel < 0) return 0;
  const std::vector<uint8_t> block = EncodeImageHeader(header, m_bWideChar);
  const int64_t answer = SendToClient(WM_VTAPI_NOTIFY_IMAGE, 0, VTAPI_IMAGE_HEADER_BYTES, block, std::move(pixels)).value_or(0);
  if (answer < 0) m_nScanCancel = -1;
  else DrawImage(m_nPreviewWindow, m_nPreviewOption);
  return static_cast<int>(answer);
}

}  // namespace vorta3::api
