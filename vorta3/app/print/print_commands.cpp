/*
 * Carries out the print, copy and pointer-mode commands on the global page list, through the
 * printer and the ports. OnCommand sends an id to its handler without asking IsCommandEnabled, so
 * printing, copying and page selection test the scan state and the page list again themselves.
 * Selection, marking and clicks only set the whole-page mark or the marked area, and OnEditCopy
 * later reads them; setting one clears the other, so the two are never held together. Print format
 * and pointer mode live in the application object and are also written to the profile.
 */
#include "vorta3/app/print/print_commands.h"

#include <utility>

#include "platform/profile.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pages/page_manager.h"

namespace vorta3 {

namespace {

constexpr int kTextPrintFailed = 870;

// A range test, so the three format ids must stay consecutive (32786 to 32788) with no other
// command between them.
bool IsPrintFormat(int command) { return command >= ID_PRINT_ACTUAL_SIZE && command <= ID_PRINT_ONE_TO_ONE; }
bool IsMouseMode(int command) { return command == ID_MOUSE_PAN || command == ID_MOUSE_MARK; }

// The file part of the current page's reference.
std::string CurrentFile(const CVorta3App& app) {
  // A null name, as for an index with no page, becomes an empty string.
  const char* name = g_PageManager.GetFileName(app.GetCurrentPageIndex());
  std::string file = name != nullptr ? name : "";
  int page = 0;
  ExtractPageNumber(file, page);
  return file;
}

}  // namespace

// Only references are kept, so the application, the printer and the ports must outlive this
// object.
CPrintCommands::CPrintCommands(CVorta3App& app, print::IPagePrinter& printer, IPrintPorts& ports)
    : m_app(app), m_printer(printer), m_ports(ports) {}

bool CPrintCommands::Handles(int command) const {
  return command == ID_FILE_PRINT || command == ID_FILE_PRINT_SETUP || command == ID_EDIT_COPY ||
         command == ID_SELECT_PAGE || IsPrintFormat(command) || IsMouseMode(command);
}

bool CPrintCommands::IsCommandEnabled(int command) const {
  const bool idle = m_app.m_nScanState == kScanIdle;
  const bool pages = g_PageManager.GetCount() > 0;
  // Answered before the scan state and page list count, so format and pointer mode can be changed
  // during a scan or with an empty list.
  if (IsPrintFormat(command) || IsMouseMode(command)) return true;
  switch (command) {
    case ID_FILE_PRINT: return idle && pages && m_app.m_nCanPrint != 0;
    case ID_FILE_PRINT_SETUP: return idle && m_app.HasPrinterSelection() == 0;
    case ID_SELECT_PAGE: return idle && pages && m_app.m_nCanEditPages != 0;
    case ID_EDIT_COPY:
      // CanCopy is asked about the file, so the page number is taken off the reference first.
      if (!idle || !pages || g_PageManager.CanCopy(CurrentFile(m_app).c_str()) == 0) return false;
      // Panning cannot mark an area, so there the whole page must be marked. In marking mode the
      // command is offered even before an area exists; OnEditCopy then copies nothing.
      return m_app.m_nMousePoint != ID_MOUSE_PAN || m_bWholePage;
    default: return false;
  }
}

bool CPrintCommands::IsCommandCheckable(int command) const { return IsPrintFormat(command) || IsMouseMode(command); }

bool CPrintCommands::IsCommandChecked(int command) const {
  if (IsPrintFormat(command)) return m_app.m_nPrintFormat == command;
  if (IsMouseMode(command)) return m_app.m_nMousePoint == command;
  return false;
}

void CPrintCommands::OnCommand(int command) {
  if (IsPrintFormat(command)) return OnPrintFormat(command);
  if (IsMouseMode(command)) return OnMousePoint(command);
  switch (command) {
    case ID_FILE_PRINT: OnFilePrint(); break;
    case ID_FILE_PRINT_SETUP: OnFilePrintSetup(); break;
    case ID_EDIT_COPY: OnEditCopy(); break;
    case ID_SELECT_PAGE: OnSelectPage(); break;
    default: break;
  }
}

void CPrintCommands::OnFilePrint() {
  if (m_app.m_nScanState != kScanIdle) return;
  WriteAppLog("***OnButton OnFilePrint in");
  const int count = g_PageManager.GetCount();
  if (count <= 0) {
    WriteAppLog("OnButton OnFilePrint out NoFile");
    return;
  }
  IPrintPorts::PrintChoice choice;
  choice.from = 1;
  choice.to = count;
  choice.devMode = m_app.m_hDevMode;
  choice.devNames = m_app.m_hDevNames;
  // The choice goes in as all pages and the application's printer. A printer picked here serves
  // this job only, since nothing is written back to the application.
  if (!m_ports.AskPrint(count, choice)) {
    WriteAppLog("OnButton OnFilePrint out Dlg!=0");
    return;
  }
  // Swapped before the limits are applied: 5 to 2 becomes 2 to 5, and in a list of 5 a range of 0
  // to 9 then becomes 1 to 5.
  if (choice.from > choice.to) std::swap(choice.from, choice.to);
  // The dialog keeps to 1..count; a port that does not is held to it here.
  const int from = std::max(choice.from, 1);
  const int to = std::min(choice.to, count);
  m_printer.PrintPrePare(m_app.m_nPrintFormat);
  // Page numbers count from 1 and the list from 0, so the job is named after the first page
  // printed.
  if (const char* first = g_PageManager.GetFileName(from - 1)) m_printer.SetDocumentName(first);
  if (m_printer.PrintStartDoc(choice.devMode, choice.devNames, false) < 0) {
    WriteAppLog("PrintStartDoc Error");
    // The document is ended even when it did not start; the result is not needed, as the failure
    // is shown anyway.
    m_printer.PrintEndDoc();
    AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextPrintFailed), true);
    return;
  }
  bool failed = false;
  for (int n = from; n <= to; ++n) {
    const char* reference = g_PageManager.GetFileName(n - 1);
    PIXM_PAGE page = nullptr;
    // A page that cannot be loaded ends the job; the pages after it are not tried.
    if (reference == nullptr || GetPixmPagefromFile(reference, page) < 0 || page == nullptr) {
      failed = true;
      break;
    }
    const int printed = m_printer.PrintPage(page);
    // Freed before the result is looked at, so a failed page is released too.
    VorPixmPageFree(page);
    if (printed < 0) {
      failed = true;
      break;
    }
  }
  // Reached after a break as well, so a started document is ended on every path.
  if (m_printer.PrintEndDoc() < 0) failed = true;
  if (failed && !m_printer.Cancelled()) AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextPrintFailed), true);
  WriteAppLog("OnButton OnFilePrint out");
}

// The command id itself is the stored format, so changing an id would orphan values already saved
// in the profile.
void CPrintCommands::OnPrintFormat(int command) {
  m_app.m_nPrintFormat = command;
  vd::platform::WriteProfileInt("General", "PrintFormat", command);
}

void CPrintCommands::OnFilePrintSetup() {
  if (m_app.HasPrinterSelection() < 0) return;
  // The dialog works on copies, so a cancelled one leaves the application's selection as it was,
  // and an accepted one replaces both parts together.
  PrinterBlob devMode = m_app.m_hDevMode;
  PrinterBlob devNames = m_app.m_hDevNames;
  if (!m_ports.AskPrinterSetup(devMode, devNames)) return;
  m_app.m_hDevMode = std::move(devMode);
  m_app.m_hDevNames = std::move(devNames);
}

void CPrintCommands::OnEditCopy() {
  if (m_app.m_nScanState != kScanIdle || g_PageManager.GetCount() <= 0) return;
  const char* reference = g_PageManager.GetFileName(m_app.GetCurrentPageIndex());
  if (reference == nullptr) return;
  // The copy is the page as the user sees it, turned.
  const PageInfo* record = g_PageManager.GetAt(m_app.GetCurrentPageIndex());
  // A missing record or a value outside 1 to 4 counts as 1, unturned: 0 gives 1, 3 stays 3.
  const int orientation = record && record->nOrientation >= 1 && record->nOrientation <= 4 ? record->nOrientation : 1;
  IPrintPorts::Copy copied = IPrintPorts::Copy::kNothing;
  // The whole-page mark counts in either pointer mode, a marked area only in marking mode.
  // Otherwise the result stays kNothing, which shows no message.
  if (m_bWholePage) {
    copied = m_ports.CopyToClipboard(reference, std::nullopt, orientation);
  } else if (m_app.m_nMousePoint == ID_MOUSE_MARK && m_marked) {
    copied = m_ports.CopyToClipboard(reference, m_marked, orientation);
  }
  if (copied == IPrintPorts::Copy::kPageFailed) AppMessageBox(nullptr, GetLocalize().GetMessageText(356), true);
  if (copied == IPrintPorts::Copy::kBitmapFailed) AppMessageBox(nullptr, GetLocalize().GetMessageText(741), true);
}

void CPrintCommands::OnSelectPage() {
  if (m_app.m_nScanState != kScanIdle || g_PageManager.GetCount() <= 0) return;
  m_bWholePage = true;
  m_marked.reset();
}

void CPrintCommands::SetMarkedArea(const PixRect& area) {
  m_bWholePage = false;
  m_marked = area;
}

void CPrintCommands::OnPageClick() {
  m_bWholePage = false;
  m_marked.reset();
}

void CPrintCommands::OnMousePoint(int command) {
  // Set before SetViewCursor, which picks the pointer from this field.
  m_app.m_nMousePoint = command;
  vd::platform::WriteProfileInt("General", "MousePoint", command);
  SetViewCursor();
}

int CPrintCommands::ViewCursor() const {
  // A review scan overrides the pointer mode, which stays stored and shows again once the state
  // changes.
  if (m_app.m_nScanState == kScanReview) return kCursorReview;
  return m_app.m_nMousePoint == ID_MOUSE_PAN ? kCursorPan : kCursorMark;
}

void CPrintCommands::SetViewCursor() { m_ports.SetViewCursor(ViewCursor()); }

}  // namespace vorta3
