/*
 * Scans pages in full-screen mode into temporary TIFF files and shows them as they come.
 * OnReviewScan prepares the windows, the file names and the driver's saved tags, then alternates
 * ScanReviewPass with AskSaveOrContinue until the user is done, and puts things back through one
 * common end step. The window commands work on the same state while a pass runs: OnEscape ends the
 * loop through endReview_ and the session's stop request, and OnScanContinue picks the page to
 * show through m_nFirstPageFlag. counter_ runs on across passes, so later pages join the list
 * behind earlier ones.
 */
#include "vorta3/app/scan/commands/review_scan.h"

#include <array>
#include <cstdio>

#include "platform/profile.h"
#include "vorta3/app/scan/pipeline/pipeline_limits.h"
#include "vorta3/app/scan/pipeline/writer_status.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

namespace {

constexpr int kTextPreparing = 702, kTextDone = 701, kTextPlacePage = 700, kTextScanning = 375;
constexpr int kTextSaveQuestion = 686, kTextAnotherPage = 589;
constexpr int kErrNoStatusWindow = -8002;
constexpr int kSaveAsCancelled = -8000;
constexpr uint32_t kTagDeskewRange = 5441, kTagColourMode = 5440, kTagPaperPath = 1403, kTagPageKind = 4193,
                   kTagAutoDeskew = 4176, kTagPanelMode = 1805, kTagRecognizeDirection = 1840;

std::string Text(int id) { return GetLocalize().GetMessageText(id); }

// Paper and feeder conditions: the kit's text is shown and the pass decides.
bool PaperCondition(pix_status status) {
  return status == PIX_ERR_FEEDER_EMPTY || status == PIX_ERR_PAPER_OUT || status == -4401 ||
         status == PIX_ERR_END_OF_BATCH || status == PIX_ERR_NO_MORE_PAGES;
}

// Sets a tag to the value of its choice at `index`.
void SetByIndex(uint32_t tag, int16_t index) {
  // A choice the driver does not offer leaves the tag as it is.
  intptr_t value = 0;
  if (VorPixChoiceGetLong(&g_ScannerDriver, tag, index, &value) >= 0)
    VorPixTagSetLong(&g_ScannerDriver, tag, 0, value);
}

}  // namespace

void CReviewScan::ShowKitText(pix_status status) {
  busy_.Hide();
  AppMessageBox(nullptr, KitFailureMessage(kTextScanNotCompleted, &g_ScannerDriver, status), false);
}

void CReviewScan::OnReviewScan() {
  CTempFileName temp(1);
  // Held until the function returns, so it covers every pass and question.
  const std::shared_ptr<void> awake = commands_.KeepAwake();
  if (app_.m_nScanState != kScanIdle) return;
  // Comes before anything is changed: a negative answer leaves the windows and the driver alone.
  if (IPageEditGuard* edits = app_.EditGuard(); edits && edits->SaveOrRevertEdits() < 0) return;
  commands_.BeginScanBatch(kScanIdle);
  if (ScanMaybeLoad() < 0) return;
  // Read before the change to one window below; the layout goes back to two or four from this
  // number.
  const int windows = app_.m_nWindows;
  const auto restoreLayout = [&] {
    if (windows == 2) host_.Layout(ID_VIEW_TWO);
    if (windows == 4) host_.Layout(ID_VIEW_FOUR);
  };
  app_.m_bReviewRunning = true;
  run_.m_nFirstPageFlag = 1;
  endReview_ = false;
  host_.Layout(ID_VIEW_ONE);
  if (!host_.IsFullScreen()) host_.SetFullScreen(true);
  run_.m_nMultiPage = 0;
  run_.m_nJpegQuality = vd::platform::GetProfileInt("General", "JPEG_Value", 75);
  counter_ = 0;
  // Everything the review scan changed goes back when it ends.
  const auto end = [&] {
    busy_.Hide();
    commands_.EndScanBatch();
    // The end step also serves exits from before the status window was opened.
    if (statusOpen_) host_.CloseStatus();
    statusOpen_ = false;
    if (host_.IsFullScreen()) {
      LoadScannerTags({}, false);
      VorPixTagSetLong(&g_ScannerDriver, kTagPanelMode, 0, 1);
      host_.SetFullScreen(false);
    }
    app_.m_bReviewRunning = false;
    run_.m_nFirstPageFlag = 1;
    restoreLayout();
    host_.HideBrightness();
    DeleteTempFiles();
  };
  if (!temp.made()) return end();
  // The pages' files: the temporary name's folder, title and extension.
  run_.m_csOutputFolder = GetFileDirectory(temp.path());
  run_.m_csExt = "tif";
  run_.m_csFileTitle = RemoveFileExtension(GetFileNameFromPath(temp.path()));
  if (commands_.BeginScanBatch(kScanReview) == 0) return end();
  host_.HideBrightness();
  if (!host_.OpenStatus(Text(kTextPreparing))) {
    ShowErrorCodeMessage(kErrNoStatusWindow);
    return end();
  }
  statusOpen_ = true;
  app_.m_nPageCount = 0;
  // Must come before the first pass, because each pass sets the driver's tags to their defaults;
  // the end step loads these again.
  SaveScannerTags({});
  for (;;) {
    // The result is not used: what happens next depends on endReview_ and on whether pages are
    // listed. A pass that failed after three pages still leads to the question about those three.
    ScanReviewPass();
    if (endReview_) break;
    if (g_PageManager.GetCount() == 0) {
      host_.StatusText(Text(kTextDone));
      break;
    }
    if (AskSaveOrContinue()) {
      host_.StatusText(Text(kTextDone));
      break;
    }
  }
  // The driver lets go of the output pipe before the pipe is unloaded, so it is not left linked to
  // one that is gone.
  VorPixDrvLink(&g_ScannerDriver, nullptr);
  VorPixDrvUnload(&g_OutputPipe);
  ReleaseScanChain();
  end();
}

bool CReviewScan::AskSaveOrContinue() {
  busy_.Hide();
  app_.RefreshPageListState();
  // Cancel keeps the pages and scans on, and No closes the list without saving. Cancelling Save As
  // counts as Cancel, so a user who backs out of it keeps the pages.
  const int answer = GetMessageBoxPort().Show(nullptr, Text(kTextSaveQuestion), "", MB_YESNOCANCEL);
  if (answer == IDCANCEL) return false;
  if (answer == IDYES && host_.SaveAs() == kSaveAsCancelled) return false;
  host_.CloseAll();
  return true;
}

void CReviewScan::OnEscape() {
  // With no pages listed there is nothing to ask, and the review scan ends at once.
  if (g_PageManager.GetCount() > 0 && !AskSaveOrContinue()) return;
  endReview_ = true;
  app_.m_bStopRequest = true;
  // The pass looks at this after its feeder check and then returns, and endReview_ ends the loop
  // around it.
  session_.RequestStop();
  if (statusOpen_) host_.StatusText(Text(kTextDone));
}

void CReviewScan::OnScanContinue() {
  WriteAppLog(" ScantoPresenCon in");
  // ListPage shows a page only while this flag is set and then clears it.
  run_.m_nFirstPageFlag = 1;
  if (statusOpen_) host_.StatusToCenter();
  WriteAppLog(" ScantoPresenCon out");
}

void CReviewScan::OnPageBack() {
  if (statusOpen_) host_.StatusToLowerRight();
}

// Folder "/tmp", title "a", counter 3 and extension "tif" give "/tmp/a0003.tif". Four digits are a
// minimum, so page 10000 still gets a name of its own.
std::string CReviewScan::PageName() const {
  std::array<char, 1024> name{};
  std::snprintf(name.data(), name.size(), "%s/%s%04d.%s", run_.m_csOutputFolder.c_str(), run_.m_csFileTitle.c_str(),
                counter_, run_.m_csExt.c_str());
  return name.data();
}

void CReviewScan::ListPage(const std::string& name) {
  // The list position and the number in the file name are the same, as both come from counter_
  // before it moves on.
  const int index = counter_;
  g_PageManager.InsertAt(index, name.c_str(), nullptr, nullptr);
  ++counter_;
  ++app_.m_nPageCount;
  // Hands the file to the temporary files that the end step deletes.
  AddTempFile(name);
  PIXM_PAGE page = nullptr;
  // A page that cannot be loaded is only left out of the display.
  if (GetPixmPagefromFile(name, page) != 0) page = nullptr;
  if (run_.m_nFirstPageFlag != 0) {
    run_.m_nFirstPageFlag = 0;
    app_.m_nFirstPage = index;
    if (pages_ && page) {
      pages_->SetDocImageInfo(0, name, page, index);
      // The window has the page now; null keeps the free below from touching it.
      page = nullptr;
    }
  }
  if (page) VorPixmPageFree(page);
  if (pages_) pages_->RefreshThumbnails(index);
}

int CReviewScan::ScanReviewPass() {
  app_.SetScanState(kScanReview);
  run_.m_nScanState = kScanReview;
  run_.m_nFirstPageFlag = 1;
  // A stop left from before would end this pass at its first check.
  session_.ClearStop();
  run_.SetLastScanError(0);
  busy_.Show();
  // Setting the defaults below would lose the deskew range, so it is read first and put back after
  // the other tags. It stays 0/1 if the driver cannot give it.
  PixRational deskew{0, 1};
  VorPixTagGetRational(&g_ScannerDriver, kTagDeskewRange, 0, &deskew);
  VorPixTagSetDefault(&g_ScannerDriver, 0);
  if (const pix_status s = VorPixDrvLoadInitPipe(nullptr, "ZERORURI", &g_OutputPipe, nullptr); s < 0) return s;
  // Colour pages at 200 dpi, JPEG-compressed, fed ahead.
  VorPixTagSetLong(&g_ScannerDriver, TAG_SCANTYPE, 0, 3);
  SetByIndex(kTagColourMode, 1);
  // If the colour mode reads 0 even after the choice above, the scan type goes back from 3 to 0. A
  // driver that cannot report the mode keeps 3.
  intptr_t colour = 0;
  if (VorPixTagGetLong(&g_ScannerDriver, kTagColourMode, 0, &colour) >= 0 && colour == 0)
    VorPixTagSetLong(&g_ScannerDriver, TAG_SCANTYPE, 0, 0);
  SetByIndex(kTagPaperPath, 1);
  const PixRational dpi{200, 1};
  VorPixTagSetRational(&g_ScannerDriver, TAG_XRESOLUTION, 0, &dpi);
  VorPixTagSetLong(&g_ScannerDriver, TAG_SAMPLESPERPIXEL, 0, 3);
  VorPixTagSetLong(&g_ScannerDriver, TAG_BITSPERSAMPLE, 0, 8);
  VorPixTagSetLong(&g_ScannerDriver, kTagPageKind, 0, 3);
  VorPixTagSetLong(&g_ScannerDriver, TAG_COMPRESSION, 0, 6);
  SetJpegQuality(g_ScannerDriver, 75);
  VorPixTagSetLong(&g_ScannerDriver, TAG_PHOTOMETRICINTERPRETATION, 0, 2);
  SetByIndex(kTagRecognizeDirection, 1);
  SetByIndex(kTagAutoDeskew, 1);
  VorPixTagSetRational(&g_ScannerDriver, kTagDeskewRange, 0, &deskew);
  VorPixTagSetLong(&g_ScannerDriver, kTagPanelMode, 0, 0);
  VorPixTagSetLong(&g_ScannerDriver, TAG_SCANAHEAD, 0, 1);
  VorPixTagSetPointer(&g_ScannerDriver, TAG_YIELDPROC, 0, reinterpret_cast<void*>(&VortaYield));
  VorPixTagSetPointer(&g_ScannerDriver, TAG_YIELDPROC_EX, 0, reinterpret_cast<void*>(&VortaYieldEx));
  if (const pix_status s = VorPixDrvLink(&g_ScannerDriver, &g_OutputPipe); s < 0) {
    ShowKitText(s);
    return s;
  }
  uint8_t feeder = 0;
  if (const pix_status s = GetFeederLoadedState(feeder); s < 0) {
    // A cancel is a normal end and needs no message.
    if (s == PIX_ERR_CANCEL) return 0;
    ShowKitText(s);
    return PaperCondition(s) ? 0 : s;
  }
  // Counts this pass only, unlike counter_. It tells an empty feeder at the start, where the user
  // is asked, from one that has run out, where the pass is over.
  int scanned = 0;
  for (;;) {
    host_.StatusText(Text(kTextPlacePage));
    if (feeder == 1) {
      int32_t state = 0;
      VorPixDrvPageLoaded(&g_ScannerDriver, 1, &state, false);
      if (session_.StopRequested()) return 0;
      if (state != 2) {
        // No first sheet: Yes looks at the feeder again, and No gives up the pass with -1.
        if (scanned > 0) return 0;
        busy_.Hide();
        if (GetMessageBoxPort().Show(nullptr, Text(kTextAnotherPage), "", MB_YESNO) == IDYES) continue;
        return -1;
      }
    } else if (scanned > 0) {
      // Without a feeder a pass is one page; the user is then asked whether to go on.
      return 0;
    }
    busy_.Show();
    host_.StatusToLowerRight();
    host_.StatusText(Text(kTextScanning));
    const std::string name = PageName();
    // Each page gets a file of its own, so nothing is appended.
    VorPixTagSetLong(&g_OutputPipe, TAG_APPEND, 0, 0);
    VorPixTagSetAscii(&g_OutputPipe, TAG_OUTPUTNAME, name.c_str());
    VorPixTagSetLong(&g_OutputPipe, TAG_FILETYPE, 0, kFileTypeTiff);
    std::array<char, pipeline::kZoneBufferBytes> zone{};
    pix_status status = VorPixRunZone(&g_ScannerDriver, zone.data(), zone.size());
    // The file is closed even after a failed run, and before ListPage reads it back.
    status = CloseWriterFile(status, g_OutputPipe);
    if (status == PIX_ERR_CANCEL) return 0;
    if (status < 0) {
      ShowKitText(status);
      // Without a feeder nothing comes by itself: trying again would ask
      // for ever, so the pass ends and the user is asked what to do.
      if (PaperCondition(status) && feeder != 1) return 0;
      // With a feeder the loop goes back to the paper check, which waits, asks or ends the pass.
      if (PaperCondition(status)) continue;
      return status;
    }
    // Reached only by a page that was written and closed. A failed page does not move counter_, so
    // the next try uses the same file name again.
    ListPage(name);
    ++scanned;
  }
}

}  // namespace vorta3
