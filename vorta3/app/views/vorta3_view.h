// The view of a page window: paints its document's page through the kit at
// the page's zoom, scrolls it by scroll bars, wheel and dragging, and carries
// the zoom and rotate commands of the shown page.
#pragma once

#include <QAbstractScrollArea>
#include <QCursor>
#include <QPoint>
#include <optional>

#include "imagingkit/pixm_paint.h"
#include "vorta3/app/views/page_marking.h"
#include "vorta3/app/shell/vorta3_doc.h"

namespace vorta3 {

inline constexpr int ID_FIT_WIDTH = 32774;
inline constexpr int ID_FIT_PAGE = 32775;
inline constexpr int ID_ZOOM_IN = 32776;
inline constexpr int ID_ZOOM_OUT = 32777;
inline constexpr int ID_ROTATE_LEFT = 32778;
inline constexpr int ID_ROTATE_RIGHT = 32779;
inline constexpr int ID_ACTUAL_SIZE = 32808;
// Turning pages of the list: all, odd, even pages left; the same right.
inline constexpr int ID_ROTATE_ALL_LEFT = 32822;
inline constexpr int ID_ROTATE_ODD_LEFT = 32823;
inline constexpr int ID_ROTATE_EVEN_LEFT = 32824;
inline constexpr int ID_ROTATE_ALL_RIGHT = 32825;
inline constexpr int ID_ROTATE_ODD_RIGHT = 32826;
inline constexpr int ID_ROTATE_EVEN_RIGHT = 32827;
constexpr bool IsListRotation(int command) {
  return command >= ID_ROTATE_ALL_LEFT && command <= ID_ROTATE_EVEN_RIGHT;
}

class CVorta3View : public QAbstractScrollArea {
  Q_OBJECT
 public:
  CVorta3View(CVorta3Doc& doc, QWidget* parent);

  CVorta3Doc& document() { return m_doc; }
  // The zoom in percent now shown; -1 without a page.
  int GetMagnification() const;
  void ResetZoomToFitPage();
  bool IsCommandEnabled(int command) const;
  void OnCommand(int command);
  // Re-reads the document's page: scroll ranges and a repaint.
  void SetMSettingPage();
  // In marking mode: takes the marked frame away (the end comes back to the
  // start) and tells the copy command nothing is marked.
  void ClearSelection();
  // The marked area in pixels of the page turned as shown; none when
  // nothing with width and height is marked.
  std::optional<PixRect> MarkedArea() const;

 signals:
  void activated(CVorta3View* view);
  void filesDropped(const QStringList& files);
  // Pages of the list were turned: every page window re-reads its page's values.
  void pagesRotated();
  // The left button went up on the page: `MarkedArea` holds what is marked
  // now (in panning mode nothing), and a whole-page mark ends.
  void pageClicked();
  // The marking was taken away without a click.
  void markCleared();
  // A command of the full-screen context menu, for the main window.
  void commandChosen(int command);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void UpdateScrollRanges();
  void StorePageZoom(int zoom);
  void RotateListPages(int command);
  bool Busy() const;
  bool Marking() const;
  PageInWindow Frame() const;

  CVorta3Doc& m_doc;
  bool m_bPanning = false;
  QPoint m_lastDrag;
  QCursor m_savedCursor;  // the mode's pointer, back when panning ends
  // The marked rectangle's corners in window pixels, and whether the left
  // button is down marking it.
  QPoint m_markStart;
  QPoint m_markEnd;
  bool m_bMarking = false;
};

}  // namespace vorta3
