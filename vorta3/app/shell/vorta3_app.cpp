/*
 * Holds the application's state for page display, layout, file intake, settings and yielding to
 * the event loop. Commands end in ShowPage, which loads one group of pages, as many as there are
 * page windows, from the global page list and hands them to the host. m_nFirstPage marks the
 * loaded group, and moving it outside the wanted group forces a reload. m_nPageCount is a copy of
 * the list's length that has to be refreshed after the list changes. The scan state decides which
 * of these actions may run.
 */
#include "vorta3/app/shell/vorta3_app.h"

#include <string_view>

#include "platform/profile.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pages/pdf_page_access.h"

namespace vorta3 {
namespace {

CVorta3App* g_app = nullptr;
EventPump g_pump = nullptr;

// A message box with a text of the table, owned by the main window.
void ShowText(const std::string& text) { GetMessageBoxPort().Show(nullptr, text, "", MB_OK); }

}  // namespace

CVorta3App* CurrentApp() { return g_app; }

std::string PageNotLoadedText(std::string_view reference) {
  return std::string(GetLocalize().GetMessageText(65)) + "\n" + std::string(reference);
}

CVorta3App::CVorta3App() { g_app = this; }

// The pointer is cleared only if it still names this object, so destroying an older object leaves
// a newer one current.
CVorta3App::~CVorta3App() {
  if (g_app == this) g_app = nullptr;
}

// The host hears only of crossings between idle and not idle; a change from one busy state to
// another is stored silently. The state is stored first, so a host that asks back sees the new
// value.
void CVorta3App::SetScanState(int state) {
  const bool changed = (state == kScanIdle) != (m_nScanState == kScanIdle);
  m_nScanState = state;
  if (changed && m_pHost) m_pHost->OnScanStateChanged(state);
}

// ---- page windows -------------------------------------------------------------------

void CVorta3App::ClearDisplayedImage() {
  WriteAppLog("ClearDisplayedImage in");
  if (m_pHost)
    for (int i = 0; i < m_nWindows; ++i) m_pHost->ReleasePage(i);
  WriteAppLog("ClearDisplayedImage out");
}

// Returns 0 on success and -1 for a bad index, an empty name or a failed load. The loaded page has
// one owner: the host's document takes it, or it is freed here when there is no host.
int CVorta3App::LoadPageIntoWindow(int window, int index) {
  if (index < 0 || index >= g_PageManager.GetCount()) return -1;
  const char* reference = g_PageManager.GetFileName(index);
  const std::string name = reference ? reference : "";
  PIXM_PAGE page = nullptr;
  if (name.empty() || GetPixmPagefromFile(name, page) != 0 || !page) return -1;
  if (m_pHost)
    m_pHost->SetDocImageInfo(window, name, page, index);
  else
    VorPixmPageFree(page);
  return 0;
}

// Shows the group that contains page n, counted from 0, and activates n's window. With keepGroup,
// a group that is already loaded is not read again. Scan states other than idle and review, and
// negative n, are ignored.
void CVorta3App::ShowPage(int n, bool keepGroup) {
  if ((m_nScanState != kScanIdle && m_nScanState != kScanReview) || n < 0) return;
  const int windows = m_nWindows > 0 ? m_nWindows : 1;
  // Rounds down to the start of the group: page 5 with two windows gives 4, so pages 4 and 5 are
  // shown.
  const int first = windows * (n / windows);
  if (!keepGroup || windows * (m_nFirstPage / windows) != first) {
    ClearDisplayedImage();
    m_nFirstPage = first;
    m_nPageCount = g_PageManager.GetCount();
    // A page that cannot be loaded is reported and dropped; the next page
    // moves into its window, so no window ever shows a broken page.
    for (int e = 0; e < windows && first + e < g_PageManager.GetCount();) {
      // Each pass either fills a window or shortens the list, so the loop ends. With two windows
      // and first at 2, a broken page 3 is removed and the old page 4 is tried for window 1.
      const int i = first + e;
      if (LoadPageIntoWindow(e, i) == 0) {
        ++e;
        continue;
      }
      const char* reference = g_PageManager.GetFileName(i);
      ShowText(PageNotLoadedText(reference ? reference : ""));
      g_PageManager.RemoveAt(i);
    }
    m_nPageCount = g_PageManager.GetCount();
  }
  if (!m_pHost) return;
  m_pHost->ActivatePageWindow(n % windows);
  // Dropped pages can leave this index past the end of the list, and the title is then built from
  // an empty reference.
  const int shown = first + n % windows;
  const char* reference = shown < g_PageManager.GetCount() ? g_PageManager.GetFileName(shown) : nullptr;
  m_pHost->SetMainTitle(MainTitle(reference ? reference : ""));
}

// Takes a page number counted from 1. With five pages, 9 is reported and becomes 5, and 0 is
// reported and becomes 1.
void CVorta3App::GoToPage(int page) {
  const int count = g_PageManager.GetCount();
  if (count < page || page <= 0) {
    ShowText(GetLocalize().FormatMessageText(132, {count}));
    page = count < page ? count : 1;
  }
  if (m_pHost) m_pHost->SetWaitCursor(true);
  // Always lies in a later group than page - 1, so ShowPage reloads even if the page is already on
  // screen.
  m_nFirstPage = page + m_nWindows;
  ShowPage(page - 1, true);
  if (m_pHost) {
    m_pHost->SetThumbnailSelection(page - 1);
    m_pHost->SetWaitCursor(false);
  }
}

// Group start plus active window: with four windows, first page 4 and window 1 active, the result
// is 5. m_nWindows must not be zero.
int CVorta3App::GetCurrentPageIndex() const {
  const int active = m_pHost ? m_pHost->GetActiveWindowIndex() : 0;
  return m_nWindows * (m_nFirstPage / m_nWindows) + active;
}

bool CVorta3App::IsCommandEnabled(int command) const {
  const int n = m_nWindows;
  const int group = n * (m_nFirstPage / n);
  const bool idle = m_nScanState == kScanIdle;
  const bool idleOrReview = idle || m_nScanState == kScanReview;
  switch (command) {
    // During a running review Next stays enabled at the end of the list, because OnCommand then
    // asks the scan for another page. Otherwise a further group must exist: first page 4 with two
    // windows and six pages gives 6 < 6, so it is disabled.
    case ID_NEXT_PAGE: return idleOrReview && (m_bReviewRunning || m_nFirstPage + n < m_nPageCount);
    case ID_PREV_PAGE: return idleOrReview && (m_bReviewRunning || (m_nPageCount != 0 && group > 0));
    case ID_LAST_PAGE: return idle && m_nFirstPage + n < m_nPageCount;
    case ID_FIRST_PAGE: return idle && group > 0;
    case ID_GOTO_PAGE: return idle && g_PageManager.GetCount() >= 2;
    case ID_VIEW_ONE:
    case ID_VIEW_TWO:
    case ID_VIEW_FOUR: return idle;
    default: return false;
  }
}

void CVorta3App::OnCommand(int command) {
  const int n = m_nWindows;
  const int live = g_PageManager.GetCount();
  const auto select = [&](int item) {
    if (m_pHost) m_pHost->SetThumbnailSelection(item);
  };
  switch (command) {
    case ID_NEXT_PAGE:
      WriteAppLog("***OnNextPage in");
      if (m_nScanState != kScanIdle && m_nScanState != kScanReview) break;
      // Compares with the live list, since the scan may have added pages after m_nPageCount was
      // taken.
      if (m_bReviewRunning && m_nFirstPage + n >= live) {
        if (m_pHost) m_pHost->PostScanContinue();
        break;
      }
      if (m_nFirstPage + n < m_nPageCount) {
        ClearDisplayedImage();
        ShowPage(m_nFirstPage + n, true);
        // ShowPage has moved m_nFirstPage by now, so this selects the first page of the new group.
        select(m_nFirstPage);
      }
      WriteAppLog("OnNextPage out");
      break;
    case ID_PREV_PAGE:
      WriteAppLog("***OnPrevPage in");
      if (m_nScanState != kScanIdle && m_nScanState != kScanReview) break;
      if (m_bReviewRunning && m_pHost) m_pHost->ReviewPageBack();
      if (m_bReviewRunning && m_nFirstPage - n < 0) {
        if (live > 0) ShowText(GetLocalize().GetMessageText(597));
        break;
      }
      if (m_nPageCount != 0 && n * (m_nFirstPage / n) > 0) {
        ClearDisplayedImage();
        ShowPage(m_nFirstPage - n, true);
        select(m_nFirstPage);
      }
      WriteAppLog("OnPrevPage out");
      break;
    case ID_LAST_PAGE:
      if (m_nScanState == kScanIdle && m_nFirstPage + n < live) {
        ClearDisplayedImage();
        ShowPage(live - 1, true);
        select(live - 1);
      }
      break;
    case ID_FIRST_PAGE:
      if (m_nScanState == kScanIdle && m_nFirstPage - n >= 0) {
        ClearDisplayedImage();
        ShowPage(0, true);
        select(0);
      }
      break;
    case ID_VIEW_ONE: SetLayout(1, 1); break;
    case ID_VIEW_TWO: SetLayout(1, 2); break;
    case ID_VIEW_FOUR: SetLayout(2, 2); break;
    default: break;
  }
}

// Changes the number of page windows while keeping the current page within the group shown.
// Ignored unless the scan state is idle.
void CVorta3App::SetLayout(int rows, int columns) {
  if (m_nScanState != kScanIdle) return;
  // More page windows than now: each shows a page of its own, which the
  // user is warned about first.
  if (rows * columns > m_nWindows && m_warnMultiWindow) m_warnMultiWindow();
  const int n = m_nWindows;
  // Worked out with the old window count, before the members below change.
  int a = n * (m_nFirstPage / n) + (m_pHost ? m_pHost->GetActiveWindowIndex() : 0);
  // An active window may be empty: five pages in four windows, group 4 and window 3 give 7, which
  // becomes 4.
  if (m_nPageCount != 0 && a >= m_nPageCount) a = m_nPageCount - 1;
  // Must run before m_nWindows changes, because it releases exactly that many windows; going from
  // four to one would otherwise skip three.
  ClearDisplayedImage();
  m_nRows = rows;
  m_nColumns = columns;
  m_nWindows = rows * columns;
  if (m_pHost) m_pHost->SetPageWindowLayout(rows, columns);
  const int windows = m_nWindows;
  if (windows > 1 && m_pHost) m_pHost->ActivatePageWindow(a % windows);
  // One group past page a, so ShowPage cannot take the group as already loaded.
  m_nFirstPage = a + windows;
  ShowPage(windows > 1 ? windows * (a / windows) : a, true);
}

// ---- files into the page list --------------------------------------------------------

int CVorta3App::AddFilePages(const std::string& name) {
  const int count = GetFilePageCount(name, m_pPdfAccess);
  if (count == 1) {
    g_PageManager.AddPath(name.c_str());
  } else if (count > 1) {
    for (int page = 1; page <= count; ++page)
      g_PageManager.AddPath((name + "(" + std::to_string(page) + ")").c_str());
  }
  return count;
}

void CVorta3App::RefreshPageListState() {
  // Runs first so that the flags and counts below are read from the list as this call leaves it.
  g_PageManager.ApplyPasswordCache();
  m_nPageCount = g_PageManager.GetCount();
  m_nCanPrint = g_PageManager.CanPrint();
  m_nCanEditPages = g_PageManager.CanEditPages();
  m_nSingleEncryptedPdf = g_PageManager.IsSingleEncryptedPdf() ? 1 : 0;
  m_nEncryptedPdfFiles = g_PageManager.CountEncryptedPdfFiles();
  m_nPdfFiles = g_PageManager.CountPdfFiles();
}

int CVorta3App::AddFilePagesOrTell(const std::string& name) {
  const int added = AddFilePages(name);
  if (added > 0) return added;
  // A PDF file refused with its name told already needs no second box.
  if (IsPdfFile(name) && m_pPdfAccess != nullptr && m_pPdfAccess->RefusalTold()) return added;
  ShowText(PageNotLoadedText(name));
  return added;
}

// Returns false, with nothing added, unless the scan state is idle. A file that cannot be added is
// reported and the remaining ones still go in, so true does not mean that every file was added.
bool CVorta3App::AddFilesToPageList(const std::vector<std::string>& files) {
  if (m_nScanState != kScanIdle) {
    WriteAppLog("AddFilesToPageList refused while scanning");
    return false;
  }
  // Taken before the list grows, so the view comes back to the page the user was on.
  const int current = GetCurrentPageIndex();
  if (m_pHost) m_pHost->SetWaitCursor(true);
  for (const std::string& file : files) AddFilePagesOrTell(file);
  RefreshPageListState();
  m_nFirstPage = 100;
  ShowPage(current, true);
  if (m_pHost) {
    m_pHost->RefreshThumbnails(current);
    m_pHost->SetWaitCursor(false);
  }
  return true;
}

void CVorta3App::OpenCommandLineFiles() {
  if (m_arrFiles.empty()) return;
  if (m_pHost) m_pHost->SetWaitCursor(true);
  // Calls AddFilePages directly, so a file without pages gets no message box from this class.
  for (const std::string& file : m_arrFiles) AddFilePages(file);
  RefreshPageListState();
  // With one, two or four windows, 100 is never in the first group, so ShowPage(0, true) loads it.
  m_nFirstPage = 100;
  ShowPage(0, true);
  if (m_pHost) {
    m_pHost->RefreshThumbnails(0);
    m_pHost->SetWaitCursor(false);
  }
}

// ---- settings -----------------------------------------------------------------------------

void CVorta3App::LoadProfileSettings() {
  using vd::platform::GetProfileInt;
  m_nMousePoint = GetProfileInt("General", "MousePoint", 32815);
  m_nPrintFormat = GetProfileInt("General", "PrintFormat", 32786);
  m_nRows = GetProfileInt("General", "MViews", 1);
  m_nColumns = GetProfileInt("General", "NViews", 1);
  // Only the three layouts exist; anything else in an edited profile is one page.
  if (!((m_nRows == 1 && m_nColumns == 1) || (m_nRows == 1 && m_nColumns == 2) ||
        (m_nRows == 2 && m_nColumns == 2)))
    m_nRows = m_nColumns = 1;
  // Computed after the check above, so it is 1, 2 or 4 and can be used as a divisor.
  m_nWindows = m_nRows * m_nColumns;
  m_nJobNo = GetProfileInt("General", "JobNo", 1);
  m_nScanMailMaxSize = GetProfileInt("General", "ScanMail_MaxSize", 10000000);
  // The stored layout opens more than one page window: the user is warned
  // before they open (a client's session has nobody to warn).
  if (m_nWindows > 1 && !IsAPIMode() && m_warnMultiWindow) m_warnMultiWindow();
  m_nScanContinue = GetProfileInt("General", "ScanContinue", 1);
  m_nCompatibleBarcodeLog = GetProfileInt("General", "CompatibleVorta2Barcodelog", 0);
  m_nDuplexEnable = GetProfileInt("General", "DuplexEnable", 0);
}

// Of the values read by LoadProfileSettings, writes back the job number, the layout and
// ScanContinue. An empty windowPos leaves the stored position as it is.
void CVorta3App::SaveProfileSettings(bool thumbnailVisible, const std::string& windowPos) {
  using vd::platform::WriteProfileInt;
  WriteProfileInt("General", "JobNo", m_nJobNo);
  WriteProfileInt("General", "MViews", m_nRows);
  WriteProfileInt("General", "NViews", m_nColumns);
  WriteProfileInt("General", "ThumbNail", thumbnailVisible ? 1 : 0);
  if (!windowPos.empty()) vd::platform::WriteProfileString("Settings", "WindowPos", windowPos);
  WriteProfileInt("General", "ScanContinue", m_nScanContinue);
}

// ---- yield callbacks --------------------------------------------------------------------

int CVorta3App::Yield(const char* name) {
  // Pumping comes first, so a stop request raised by an event handled here is seen in this same
  // call.
  if (g_pump) g_pump();
  // The cancel code is returned once per request; later calls return 0 for as long as
  // m_bDirectedCancelToDriver stays set.
  if (m_bStopRequest && !m_bDirectedCancelToDriver) {
    m_bDirectedCancelToDriver = true;
    WriteAppLogS("***** %s m_bDirectedCancelToDriver = true! *****", name);
    return kYieldCancel;
  }
  return 0;
}

void SetEventPump(EventPump pump) { g_pump = pump; }

// Plain functions that find the object through g_app; without an application object they return 0
// and pump no events.
int VortaYield() { return g_app ? g_app->Yield("VortaYield") : 0; }
int VortaYieldEx() { return g_app ? g_app->Yield("VortaYieldEx") : 0; }

}  // namespace vorta3
