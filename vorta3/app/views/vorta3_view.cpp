/*
 * Shows one page of a document in a scrollable window and turns commands and mouse drags into
 * zoom, rotation, panning or a marked area. Painting, scroll ranges and mark arithmetic all start
 * from the document's page and settings plus the viewport size, so a change to the settings needs
 * SetMSettingPage afterwards to take effect on screen. Zoom and single-page rotation are written
 * twice, to the page list's record and to the live settings. Mark points are kept in window
 * pixels, which is why scrolling shifts them and resizing or a command drops them. Results leave
 * through signals.
 */
#include "vorta3/app/views/vorta3_view.h"

#include <QDragEnterEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "vorta3/app/print/print_commands.h"
#include "vorta3/app/shell/page_zoom.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/app/views/page_painter.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pages/page_list_undo.h"

namespace vorta3 {
namespace {

// A scroll-bar line and page, in window pixels.
constexpr int kScrollLine = 25;
constexpr int kScrollPage = 100;

// The full-screen menu's last item: Esc, which ends a review scan or full screen.
constexpr int kCommandEscape = 32834;
constexpr int kTextEndReview = 728, kTextLeaveFullScreen = 687;

// Without an application object the view counts as idle, so it still paints and takes commands.
int ScanState() { return CurrentApp() ? CurrentApp()->m_nScanState : kScanIdle; }

}  // namespace

// The viewport is declared opaque, so Qt does not erase it first and paintEvent has to cover every
// pixel itself, also when there is no page. The change callback captures this view and replaces
// whatever callback the document held before.
CVorta3View::CVorta3View(CVorta3Doc& doc, QWidget* parent) : QAbstractScrollArea(parent), m_doc(doc) {
  setFrameShape(QFrame::NoFrame);
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  horizontalScrollBar()->setSingleStep(kScrollLine);
  verticalScrollBar()->setSingleStep(kScrollLine);
  horizontalScrollBar()->setPageStep(kScrollPage);
  verticalScrollBar()->setPageStep(kScrollPage);
  m_doc.m_onChanged = [this] { SetMSettingPage(); };
  UpdateScrollRanges();
}

// A review scan does not count as busy: the page can still be zoomed and rotated while it is
// reviewed.
bool CVorta3View::Busy() const { return ScanState() != kScanIdle && ScanState() != kScanReview; }

bool CVorta3View::Marking() const { return CurrentApp() && CurrentApp()->m_nMousePoint == ID_MOUSE_MARK; }

// Built anew on each call from the current placement and scroll values, so mouse points are
// converted with what is on screen now.
PageInWindow CVorta3View::Frame() const {
  const QSize client = viewport()->size();
  return {PlacePage(m_doc.page(), m_doc.settings(), client), client, horizontalScrollBar()->value(),
          verticalScrollBar()->value()};
}

// An empty mark, with both points equal, is not sorted out here but passed on to MarkedPageArea.
std::optional<PixRect> CVorta3View::MarkedArea() const {
  if (!Marking() || !m_doc.page()) return std::nullopt;
  return MarkedPageArea(m_markStart, m_markEnd, Frame());
}

// Equal start and end points mean that nothing is marked. The early return keeps markCleared from
// being sent when there was no mark to clear.
void CVorta3View::ClearSelection() {
  if (!Marking() || m_markEnd == m_markStart) return;
  m_markEnd = m_markStart;
  viewport()->update();
  emit markCleared();
}

void CVorta3View::SetMSettingPage() {
  UpdateScrollRanges();
  viewport()->update();
}

// The range is the part of the drawn page that does not fit: 1200 pixels drawn in a window 800
// wide give 0 to 400, and a page smaller than the window gives 0 to 0. Qt pulls a scroll value
// beyond the new range back into it.
void CVorta3View::UpdateScrollRanges() {
  const QSize client = viewport()->size();
  const PagePlacement p = PlacePage(m_doc.page(), m_doc.settings(), client);
  horizontalScrollBar()->setRange(0, std::max(0, p.drawnWidth - client.width()));
  verticalScrollBar()->setRange(0, std::max(0, p.drawnHeight - client.height()));
}

void CVorta3View::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const bool dark = ScanState() == kScanReview || (CurrentApp() && CurrentApp()->IsFullScreen());
  if (!m_doc.page()) {
    painter.fillRect(viewport()->rect(), dark ? Qt::black : QColor(0x80, 0x80, 0x80));
    return;
  }
  // The same black or grey as the fill used above when there is no page.
  VorPixmSettingsSet(m_doc.settings(), 4148, 0, dark ? 0 : 0x808080, 0);
  // Both start at 1, so a page for which the calls leave them untouched is treated as bilevel. A
  // page with 8 bits and 1 sample is not.
  intptr_t bits = 1, samples = 1;
  VorPixmPageGet(m_doc.page(), 258, &bits);
  VorPixmPageGet(m_doc.page(), 277, &samples);
  const bool bilevel = bits == 1 && samples == 1;
  // While busy both settings are 4 whatever the page. Otherwise a bilevel page gets 4 and 0, and
  // other pages get 0 and 80.
  VorPixmSettingsSet(m_doc.settings(), 4098, 0, Busy() || bilevel ? 4 : 0, 0);
  VorPixmSettingsSet(m_doc.settings(), 4100, 0, Busy() ? 4 : (bilevel ? 0 : 80), 0);
  painter.drawImage(0, 0, PaintPageWindow(m_doc.page(), m_doc.settings(), viewport()->size(),
                                          horizontalScrollBar()->value(), verticalScrollBar()->value()));
  if (Marking() && m_markEnd != m_markStart) {
    // A dotted frame that inverts what it covers stays visible on black and
    // white pages alike.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // White has all colour bits set, which is what makes the XOR an inversion; a black pen would
    // leave no trace.
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // Normalized because a drag up or to the left gives a rectangle of negative size.
    painter.drawRect(QRect(m_markStart, m_markEnd).normalized());
  }
}

// The page may be placed differently in the new size, so the old window points would no longer
// frame the same part of it.
void CVorta3View::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  ClearSelection();
  UpdateScrollRanges();
}

void CVorta3View::scrollContentsBy(int dx, int dy) {
  // The marked frame stays on the same part of the page.
  const QPoint moved(dx, dy);
  // Qt passes the movement of the contents, opposite to the scroll value: going from 100 to 130
  // gives dy = -30, and the mark moves up by 30.
  m_markStart += moved;
  m_markEnd += moved;
  viewport()->update();
}

int CVorta3View::GetMagnification() const {
  return PageMagnification(m_doc.page(), m_doc.settings(), viewport()->size());
}

// Changes the live settings only. The zoom in the page record stays, and neither the scroll ranges
// nor the window are refreshed here.
void CVorta3View::ResetZoomToFitPage() {
  if (m_doc.settings()) ApplyPageZoom(m_doc.settings(), kZoomFitPage);
}

// Also the gate of OnCommand: a new command handled there does nothing until it is enabled here.
bool CVorta3View::IsCommandEnabled(int command) const {
  if (!m_doc.page() || Busy()) return false;
  if (IsListRotation(command)) return true;
  const PageInfo* record = g_PageManager.GetAt(m_doc.index());
  const int zoom = record ? record->nZoom : kZoomFitPage;
  switch (command) {
    case ID_FIT_WIDTH: return zoom != kZoomFitWidth;
    case ID_FIT_PAGE: return FitKindOf(zoom) != 0;
    case ID_ZOOM_IN: return GetMagnification() < kMaxZoomPercent;
    case ID_ZOOM_OUT: return GetMagnification() > kMinZoomPercent;
    case ID_ROTATE_LEFT:
    case ID_ROTATE_RIGHT: return true;
    // Unlike the other zoom commands, this one is refused during a review scan.
    case ID_ACTUAL_SIZE: return ScanState() == kScanIdle && zoom != kZoomActual;
    default: return false;
  }
}

// Scrolling returns to the top left, since the old offsets belong to the old zoom.
void CVorta3View::StorePageZoom(int zoom) {
  g_PageManager.SetInt(m_doc.index(), kTagZoom, zoom);
  ApplyPageZoom(m_doc.settings(), zoom);
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  SetMSettingPage();
}

void CVorta3View::OnCommand(int command) {
  if (!IsCommandEnabled(command)) return;
  ClearSelection();
  if (IsListRotation(command)) {
    RotateListPages(command);
    return;
  }
  switch (command) {
    case ID_FIT_WIDTH: StorePageZoom(kZoomFitWidth); break;
    case ID_FIT_PAGE: StorePageZoom(kZoomFitPage); break;
    case ID_ACTUAL_SIZE: StorePageZoom(kZoomActual); break;
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT: {
      const PageInfo* record = g_PageManager.GetAt(m_doc.index());
      const int zoom = record ? record->nZoom : kZoomFitPage;
      // A stored ratio or actual size is stepped from exactly. A fit zoom has no ratio of its own,
      // so the step starts from the percentage now shown, such as 37/100.
      const Ratio now = IsZoomRatio(zoom) || zoom == kZoomActual ? RatioOf(zoom) : Ratio{GetMagnification(), 100};
      StorePageZoom(StepZoom(now, command == ID_ZOOM_IN));
      break;
    }
    case ID_ROTATE_LEFT:
    case ID_ROTATE_RIGHT: {
      // Orientation runs in a ring from 1 to 4: right turns 4 into 1, left turns 1 into 4. Values
      // outside the ring are brought back into it by the <= and >= tests, or step towards it.
      intptr_t orientation = 1;
      VorPixmSettingsGet(m_doc.settings(), 274, 0, &orientation);
      if (command == ID_ROTATE_LEFT)
        orientation = orientation <= 1 ? 4 : orientation - 1;
      else
        orientation = orientation >= 4 ? 1 : orientation + 1;
      g_PageManager.SetInt(m_doc.index(), kTagOrientation, static_cast<int>(orientation));
      VorPixmSettingsSet(m_doc.settings(), 274, 0, orientation, 0);
      SetMSettingPage();
      break;
    }
    default: break;
  }
}

// Needs the command numbers in the order all, odd, even, with the left group below the right one.
// The even-left command has offset 2 and so gets mode 2. Call it only for commands that
// IsListRotation accepts, or the index leaves the table.
void CVorta3View::RotateListPages(int command) {
  // Page-list modes: 3 all, 1 odd, 2 even page numbers.
  static constexpr int kModes[] = {3, 1, 2};
  const bool left = command <= ID_ROTATE_EVEN_LEFT;
  const int mode = kModes[command - (left ? ID_ROTATE_ALL_LEFT : ID_ROTATE_ALL_RIGHT)];
  if (left)
    g_PageManager.RotateLeft(mode);
  else
    g_PageManager.RotateRight(mode);
  emit pagesRotated();
}

void CVorta3View::mousePressEvent(QMouseEvent* event) {
  // Sent before the button test, so a press of any button makes this view the active one.
  emit activated(this);
  if (event->button() != Qt::LeftButton || !m_doc.page() || !m_doc.settings()) return;
  const QPoint at = event->position().toPoint();
  if (Marking()) {
    // A press outside the page starts at the nearest point of the page.
    m_markStart = m_markEnd = ClampToPage(at, Frame());
    m_bMarking = true;
    viewport()->update();
    return;
  }
  m_bPanning = true;
  m_lastDrag = at;
  m_savedCursor = viewport()->cursor();
  viewport()->setCursor(Qt::ClosedHandCursor);
}

void CVorta3View::mouseMoveEvent(QMouseEvent* event) {
  const QPoint now = event->position().toPoint();
  // The press decided between marking and panning; switching the pointer mode during a drag does
  // not change it.
  if (m_bMarking) {
    m_markEnd = ClampToPage(now, Frame());
    viewport()->update();
    return;
  }
  if (!m_bPanning) return;
  // Subtracting makes the page follow the hand: a move 10 pixels to the right lowers the scroll
  // value by 10.
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (now.x() - m_lastDrag.x()));
  verticalScrollBar()->setValue(verticalScrollBar()->value() - (now.y() - m_lastDrag.y()));
  m_lastDrag = now;
}

void CVorta3View::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || (!m_bMarking && !m_bPanning)) return;
  if (m_bMarking) {
    m_markEnd = ClampToPage(event->position().toPoint(), Frame());
    m_bMarking = false;
    viewport()->update();
  }
  if (m_bPanning) {
    m_bPanning = false;
    viewport()->setCursor(m_savedCursor);
  }
  // Sent last, when the mark is final and the drag flags are reset. It follows a pan or a finished
  // mark as well as a plain click.
  emit pageClicked();
}

void CVorta3View::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  emit activated(this);
}

void CVorta3View::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CVorta3View::dropEvent(QDropEvent* event) {
  QStringList files;
  // Entry accepts any URL, so remote ones are dropped here; the list sent may be empty.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  emit filesDropped(files);
}

// Full-screen mode has no menu bar: the page offers its commands itself.
void CVorta3View::contextMenuEvent(QContextMenuEvent* event) {
  if (!CurrentApp() || !CurrentApp()->IsFullScreen()) return;
  const int escapeText = ScanState() == kScanReview ? kTextEndReview : kTextLeaveFullScreen;
  // Pairs of command and text number; command 0 stands for a separator.
  const std::pair<int, int> items[] = {
      {32814, 716}, {0, 0},       {ID_FIT_PAGE, 717},  {ID_ZOOM_IN, 718},          {ID_ZOOM_OUT, 719},
      {ID_FIT_WIDTH, 720},        {ID_ROTATE_LEFT, 721}, {ID_ROTATE_ALL_LEFT, 722}, {ID_ROTATE_RIGHT, 723},
      {ID_ROTATE_ALL_RIGHT, 724}, {0, 0},              {ID_NEXT_PAGE, 725},        {ID_PREV_PAGE, 726},
      {0, 0},                     {32799, 727},        {0, 0},                     {kCommandEscape, escapeText}};
  QMenu menu(this);
  for (const auto& [command, text] : items) {
    if (command == 0) {
      menu.addSeparator();
      continue;
    }
    menu.addAction(QString::fromUtf8(GetLocalize().GetMessageText(text)))->setData(command);
  }
  // The choice goes out as a signal because some entries, such as next page, are not handled by
  // this view's OnCommand. A dismissed menu gives null and sends nothing.
  if (const QAction* chosen = menu.exec(event->globalPos())) emit commandChosen(chosen->data().toInt());
}

}  // namespace vorta3
