#include "vorta3/app/views/child_frame.h"

#include <QCloseEvent>

namespace vorta3 {

CChildFrame::CChildFrame(int index, QWidget* parent)
    : QMdiSubWindow(parent, Qt::FramelessWindowHint), m_nIndex(index), m_doc(std::make_unique<CVorta3Doc>()) {
  m_view = new CVorta3View(*m_doc, this);
  setWidget(m_view);
  setWindowTitle(QStringLiteral("Window%1").arg(index + 1));
}

CChildFrame::~CChildFrame() {
  // The view goes first: the document calls back into it while it frees its page.
  m_doc->m_onChanged = nullptr;
  delete widget();
}

QRect CChildFrame::CellRect(QRect area, int index, int rows, int columns) {
  // Client coordinates as the window system gives them: right and bottom
  // are one past the last pixel.
  const int l = area.left(), t = area.top(), r = area.left() + area.width(), b = area.top() + area.height();
  const int row = index / columns, column = index % columns;
  const int cellHeight = (b - t + 1) / rows, cellWidth = (r - l + 1) / columns;
  const int top = t + row * cellHeight, left = l + column * cellWidth;
  const int bottom = row == rows - 1 ? b : top + cellHeight;
  const int right = column == columns - 1 ? r : left + cellWidth;
  return QRect(left, top, right - left, bottom - top);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  // A pane never closes itself; the main frame closes panes when the
  // layout changes.
  event->ignore();
}

}  // namespace vorta3
