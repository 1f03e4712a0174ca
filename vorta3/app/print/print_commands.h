// The print, clipboard and pointer-mode commands of the application: print
// a page range of the page list, choose the print format and the printer,
// copy the page or a marked area to the clipboard, and switch the page
// views between panning and marking. The dialogs, the clipboard and the
// cursors are reached through IPrintPorts, so the rules run without a
// display.
#pragma once

#include <optional>
#include <string>

#include "imagingkit/pixm_paint.h"
#include "vorta3/app/shell/command_group.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/services/print/page_printer.h"

namespace vorta3 {

inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_PRINT_ACTUAL_SIZE = 32786;
inline constexpr int ID_PRINT_FIT = 32787;
inline constexpr int ID_PRINT_ONE_TO_ONE = 32788;
inline constexpr int ID_MOUSE_PAN = 32815;
inline constexpr int ID_MOUSE_MARK = 32816;
inline constexpr int ID_SELECT_PAGE = 32818;

// The pointer pictures of the page views.
inline constexpr int kCursorPan = 135;
inline constexpr int kCursorMark = 162;
inline constexpr int kCursorReview = 198;

class IPrintPorts {
 public:
  virtual ~IPrintPorts() = default;
  struct PrintChoice {
    int from = 1;
    int to = 1;
    PrinterBlob devMode;
    PrinterBlob devNames;
  };
  // The print dialog for pages 1..pageCount, starting from the printer
  // selection in `choice`; false when the user cancels.
  virtual bool AskPrint(int pageCount, PrintChoice& choice) = 0;
  // The printer setup dialog over the selection; false when cancelled.
  virtual bool AskPrinterSetup(PrinterBlob& devMode, PrinterBlob& devNames) = 0;
  enum class Copy { kCopied, kNothing, kPageFailed, kBitmapFailed };
  // Puts the page of `reference`, turned by `orientation` (1-4) as it is
  // shown, on the clipboard: the whole page, or the area (pixels of the
  // turned page) when one is given. kNothing when the area holds nothing of
  // the page; the failures say whether the page or its picture failed.
  virtual Copy CopyToClipboard(const std::string& reference, const std::optional<PixRect>& area,
                               int orientation) = 0;
  virtual void SetViewCursor(int cursor) = 0;
};

class CPrintCommands final : public ICommandGroup {
 public:
  CPrintCommands(CVorta3App& app, print::IPagePrinter& printer, IPrintPorts& ports);

  bool Handles(int command) const override;
  bool IsCommandEnabled(int command) const override;
  bool IsCommandCheckable(int command) const override;
  bool IsCommandChecked(int command) const override;
  void OnCommand(int command) override;

  void OnFilePrint();
  void OnPrintFormat(int command);
  void OnFilePrintSetup();
  void OnEditCopy();
  void OnSelectPage();
  void OnMousePoint(int command);
  // Pan, mark, or the review scan's pointer, as the state says.
  void SetViewCursor();
  int ViewCursor() const;

  // The page view's marking: an area marked with the mouse ends the
  // whole-page mark, and so does a click that marks nothing.
  void SetMarkedArea(const PixRect& area);
  void OnPageClick();
  // The marking was taken away (zoom, turn, another window); a whole-page
  // mark stays.
  void ClearMarkedArea() { m_marked.reset(); }
  bool WholePageMarked() const { return m_bWholePage; }

 private:
  CVorta3App& m_app;
  print::IPagePrinter& m_printer;
  IPrintPorts& m_ports;
  bool m_bWholePage = false;
  std::optional<PixRect> m_marked;
};

}  // namespace vorta3
