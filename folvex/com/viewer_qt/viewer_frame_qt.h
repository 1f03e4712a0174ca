// The viewer's frame over Qt Widgets: the side pane (bookmark tree or
// thumbnails) on the left, the page display with its scroll bars on the
// right, and the status bar with the page, zoom and rotation fields. The
// state and every decision are the session's; these widgets only pass
// events to it and show what it paints.
#pragma once

#include <QWidget>

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "folvex/com/viewer_session.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace folvex::com {

class PdfViewerDialogs;

class PdfViewerFrame final : public QWidget {
 public:
  PdfViewerFrame(const std::string& path, PdfViewerDialogs* dialogs, QWidget* parent = nullptr);
  ~PdfViewerFrame() override;

  // Shows page 0 of the document at the frame's path; ViewerSession::Show's status.
  int Show(std::shared_ptr<SharedDocument> document);
  const ViewerSession& session() const { return session_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class Display;
  class Thumbs;
  class AnnotEdit;

  void BuildBookmarks();
  // Shows the session's state: the page, the scroll bars, the fields.
  void Refresh();
  void OnVerticalAction(int action);
  void OnHorizontalAction(int action);
  void OnPageField();
  void OnZoomField();
  void OnRotation(int entry);
  void OnSideMode(int mode);
  void OnBookmark(QTreeWidgetItem* item);
  void OnClick(int x, int y);
  // A double click on a free text, line, square or circle annotation opens
  // an edit window with its contents.
  void OnDoubleClick(int x, int y);
  // Closes the edit windows (those of the page left, or all).
  void CloseEdits();
  void OpenLinkedFile(const std::string& name);
  void KeyOnDisplay(QKeyEvent* event);

  PdfViewerDialogs* dialogs_;
  ViewerSession session_;
  QWidget* side_ = nullptr;
  QComboBox* sideMode_ = nullptr;
  QStackedWidget* sideStack_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  Thumbs* thumbs_ = nullptr;
  QScrollBar* thumbBar_ = nullptr;
  Display* display_ = nullptr;
  QScrollBar* vertical_ = nullptr;
  QScrollBar* horizontal_ = nullptr;
  QWidget* status_ = nullptr;
  QLineEdit* pageField_ = nullptr;
  QLineEdit* zoomField_ = nullptr;
  QComboBox* rotation_ = nullptr;
  QLabel* pageText_ = nullptr;
  bool refreshing_ = false;
  int32_t editsPage_ = -1;  // the page the open edit windows belong to
  std::vector<QPointer<AnnotEdit>> edits_;
};

}  // namespace folvex::com
