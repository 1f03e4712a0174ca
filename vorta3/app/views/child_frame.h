// A page window: a frameless pane of the main window's page area holding one
// document and its view. Panes cannot be moved, sized or closed by the user;
// the main frame tiles them by their window index.
#pragma once

#include <QMdiSubWindow>
#include <memory>

#include "vorta3/app/shell/vorta3_doc.h"
#include "vorta3/app/views/vorta3_view.h"

namespace vorta3 {

class CChildFrame : public QMdiSubWindow {
  Q_OBJECT
 public:
  CChildFrame(int index, QWidget* parent);
  ~CChildFrame() override;

  int index() const { return m_nIndex; }
  CVorta3Doc& document() { return *m_doc; }
  CVorta3View* view() const { return m_view; }

  // The pane's rectangle in a page area of `area` for a layout of rows x
  // columns: equal integer cells, the last row and column taking the rest.
  static QRect CellRect(QRect area, int index, int rows, int columns);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  int m_nIndex;
  std::unique_ptr<CVorta3Doc> m_doc;
  CVorta3View* m_view;
};

}  // namespace vorta3
