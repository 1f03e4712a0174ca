/*
 * Builds the viewer's window and passes what the user does in it to session_, which holds the
 * page, position, zoom and rotation. A handler changes the session and then calls Refresh, which
 * copies the session's state back into the scroll bars and fields and schedules repaints, so the
 * widgets are views of that state. Painting goes through a drawing context over an image that is
 * then copied to the widget. Edit windows write back to the session as they are destroyed, so they
 * have to go before the session does or takes another document.
 */
#include "folvex/com/viewer_qt/viewer_frame_qt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <vector>

#include "folvex/com/viewer_qt/viewer_dialogs_qt.h"
#include "folvex/cos/security/sec_handler.h"
#include "folvex/render/render_dc_gdi.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_qimage.h"

namespace folvex::com {
namespace {

namespace gdi = vd::gdi;

// The status bar's height, as the frame leaves it below the panes.
constexpr int kStatusHeight = 30;
// Thumbnail scrolling: one line, one page.
constexpr int kThumbLine = 1, kThumbPage = 4;
constexpr int kMinSideWidth = 15;

// Paints through a drawing context over an image of the widget's size.
template <typename Paint>
QImage PaintedImage(const QWidget& widget, const QColor& background, Paint&& paint) {
  QImage image(widget.size(), QImage::Format_RGB32);
  // A widget without width or height gives a null image, which can be neither filled nor drawn on.
  if (image.isNull()) return image;
  image.fill(background);
  const gdi::HDC hdc = gdi::GdiCreateSurfaceDC(gdi::GdiSurfaceOfQImage(image),
                                               gdi::GdiScreenCaps(image.width(), image.height()));
  // Without a context the caller still gets the plain background. The context's owner goes out of
  // scope before the image is returned.
  if (hdc != gdi::kNoHandle) {
    auto dc = PdfGdiRenderDc::Own(hdc);
    paint(dc.get());
  }
  return image;
}

// What the user is told about a linked file that is there but does not
// open: an encryption the library does not read is named as such.
QString OpenFailureText(const std::string& name, int status) {
  const QString file = QString::fromStdString(name);
  if (status == kPdfSecUnsupported)
    return QStringLiteral("The file %1 is encrypted in a way this viewer cannot read").arg(file);
  return QStringLiteral("The file %1 could not be opened").arg(file);
}

}  // namespace

// The page display: paints the session's page, shows a cross over links,
// passes clicks and keys to the frame.
class PdfViewerFrame::Display final : public QWidget {
 public:
  explicit Display(PdfViewerFrame* frame) : QWidget(frame), frame_(frame) {
    setObjectName(QStringLiteral("PDF Display Window Class"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would come only while a button is down, and the cursor would
    // not change on hovering.
    setMouseTracking(true);
    // Qt then skips erasing the background, which paintEvent covers with its full-size image
    // anyway.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QImage image = PaintedImage(*this, palette().color(QPalette::Base),
                                      [&](PdfRenderDc* dc) { frame_->session_.PaintPage(dc); });
    QPainter(this).drawImage(0, 0, image);
  }
  void resizeEvent(QResizeEvent*) override {
    // The session needs the new size first, since Refresh sets the scroll bars from its layout.
    frame_->session_.SetWindow(width(), height());
    frame_->Refresh();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    setCursor(frame_->session_.AnnotAt(at.x(), at.y()) ? Qt::CrossCursor : Qt::ArrowCursor);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    frame_->OnClick(at.x(), at.y());
  }
  // Qt delivers the second press of a double click here instead of to mousePressEvent; the first
  // press has already gone through OnClick.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    frame_->OnDoubleClick(at.x(), at.y());
  }
  void keyPressEvent(QKeyEvent* event) override { frame_->KeyOnDisplay(event); }

 private:
  PdfViewerFrame* frame_;
};

// An annotation's edit window: when it goes, its text and place are kept in
// the session's summary of the annotation.
class PdfViewerFrame::AnnotEdit final : public QPlainTextEdit {
 public:
  AnnotEdit(ViewerSession* session, int32_t page, size_t index, QWidget* parent)
      : QPlainTextEdit(parent), session_(session), page_(page), index_(index) {
    setObjectName(QStringLiteral("annotationEdit"));
  }
  // Runs while the widget part is still whole, so text and geometry can be read. QRect::right() is
  // the last pixel inside, so one is added to store an outer edge: left 10 and width 40 give
  // right() 49, stored as 50. The page is the one remembered at opening, because the session may
  // already show another.
  ~AnnotEdit() override {
    const QRect r = geometry();
    session_->StoreEdit(page_, index_, toPlainText().toStdString(), {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  }

 private:
  ViewerSession* session_;
  int32_t page_;
  size_t index_;
};

// The thumbnail strip of the side pane.
class PdfViewerFrame::Thumbs final : public QWidget {
 public:
  explicit Thumbs(PdfViewerFrame* frame) : QWidget(frame), frame_(frame) {
    setObjectName(QStringLiteral("thumbnails"));
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QImage image = PaintedImage(*this, Qt::white, [&](PdfRenderDc* dc) { frame_->session_.PaintThumbs(dc); });
    QPainter(this).drawImage(0, 0, image);
  }
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    if (frame_->session_.ClickThumb(at.x(), at.y())) frame_->Refresh();
  }

 private:
  PdfViewerFrame* frame_;
};

// Only builds and connects the widgets; there is nothing to display until Show has handed the
// session a document.
PdfViewerFrame::PdfViewerFrame(const std::string& path, PdfViewerDialogs* dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("Frame Window"));
  // Titled with the path it was opened for, also when a link brings
  // another file into it: Open finds it by that title.
  setWindowTitle(QString::fromStdString(path));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  outer->addWidget(splitter, 1);

  // The side pane: the mode list over the bookmark tree or the thumbnails.
  side_ = new QWidget(splitter);
  side_->setObjectName(QStringLiteral("Side WINDOW"));
  side_->setMinimumWidth(kMinSideWidth);
  side_->setAutoFillBackground(true);
  auto* sideLayout = new QVBoxLayout(side_);
  sideMode_ = new QComboBox(side_);
  sideMode_->setObjectName(QStringLiteral("sideModeList"));
  sideMode_->addItems({QStringLiteral("Bookmarks"), QStringLiteral("Thumbnails")});
  sideLayout->addWidget(sideMode_);
  sideStack_ = new QStackedWidget(side_);
  sideLayout->addWidget(sideStack_, 1);
  tree_ = new QTreeWidget(sideStack_);
  tree_->setObjectName(QStringLiteral("SysTreeView32"));
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  sideStack_->addWidget(tree_);
  auto* thumbPage = new QWidget(sideStack_);
  auto* thumbLayout = new QHBoxLayout(thumbPage);
  thumbLayout->setContentsMargins(0, 0, 0, 0);
  thumbs_ = new Thumbs(this);
  // The constructor made the frame the parent; this moves the strip into its page of the stack,
  // while its frame_ pointer still reaches the session.
  thumbs_->setParent(thumbPage);
  thumbBar_ = new QScrollBar(Qt::Vertical, thumbPage);
  thumbBar_->setObjectName(QStringLiteral("thumbnailScrollBar"));
  thumbBar_->setSingleStep(kThumbLine);
  thumbBar_->setPageStep(kThumbPage);
  thumbLayout->addWidget(thumbs_, 1);
  thumbLayout->addWidget(thumbBar_);
  sideStack_->addWidget(thumbPage);

  // The display with its scroll bars.
  auto* view = new QWidget(splitter);
  auto* grid = new QGridLayout(view);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  display_ = new Display(this);
  display_->setParent(view);
  vertical_ = new QScrollBar(Qt::Vertical, view);
  vertical_->setObjectName(QStringLiteral("verticalScrollBar"));
  horizontal_ = new QScrollBar(Qt::Horizontal, view);
  horizontal_->setObjectName(QStringLiteral("horizontalScrollBar"));
  grid->addWidget(display_, 0, 0);
  grid->addWidget(vertical_, 0, 1);
  grid->addWidget(horizontal_, 1, 0);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 3);

  // The status bar: page text, page field, zoom field, rotation list.
  status_ = new QWidget(this);
  status_->setObjectName(QStringLiteral("msctls_statusbar32"));
  status_->setFixedHeight(kStatusHeight);
  auto* statusLayout = new QHBoxLayout(status_);
  statusLayout->setContentsMargins(2, 0, 2, 0);
  pageText_ = new QLabel(status_);
  pageText_->setObjectName(QStringLiteral("pageText"));
  pageField_ = new QLineEdit(status_);
  pageField_->setObjectName(QStringLiteral("pageField"));
  pageField_->setAlignment(Qt::AlignCenter);
  zoomField_ = new QLineEdit(status_);
  zoomField_->setObjectName(QStringLiteral("zoomField"));
  zoomField_->setAlignment(Qt::AlignCenter);
  zoomField_->setFixedWidth(6 * fontMetrics().averageCharWidth() + 8);
  rotation_ = new QComboBox(status_);
  rotation_->setObjectName(QStringLiteral("rotationList"));
  // OnRotation multiplies the entry's index by 90, so the order here must stay in steps of 90 from
  // 0.
  rotation_->addItems({QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")});
  statusLayout->addWidget(pageText_, 1);
  statusLayout->addWidget(pageField_);
  statusLayout->addWidget(zoomField_);
  statusLayout->addWidget(rotation_);
  outer->addWidget(status_);

  // actionTriggered comes from user actions and not from setValue, so Refresh can set both bars
  // without setting off these handlers.
  connect(vertical_, &QScrollBar::actionTriggered, this, [this](int action) { OnVerticalAction(action); });
  connect(horizontal_, &QScrollBar::actionTriggered, this, [this](int action) { OnHorizontalAction(action); });
  connect(pageField_, &QLineEdit::returnPressed, this, [this] { OnPageField(); });
  connect(zoomField_, &QLineEdit::returnPressed, this, [this] { OnZoomField(); });
  connect(rotation_, &QComboBox::activated, this, [this](int entry) { OnRotation(entry); });
  connect(sideMode_, &QComboBox::activated, this, [this](int mode) { OnSideMode(mode); });
  // This signal also fires when code changes the current item, which is why BuildBookmarks blocks
  // the tree's signals.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { OnBookmark(item); });
  connect(thumbBar_, &QScrollBar::valueChanged, this, [this](int first) {
    session_.SetThumbFirst(first);
    thumbs_->update();
  });
}

// The edit windows are descendants of this widget, and QWidget's destructor would delete them only
// after the member session_ is gone. Closing them here lets them store their text while it still
// exists.
PdfViewerFrame::~PdfViewerFrame() { CloseEdits(); }

// The window title doubles as the path given to the session, so it has to remain the path set by
// the constructor. On failure the status is returned and the widgets are left untouched.
int PdfViewerFrame::Show(std::shared_ptr<SharedDocument> document) {
  if (const int status = session_.Show(std::move(document), windowTitle().toStdString()); status != 0)
    return status;
  BuildBookmarks();
  session_.SetWindow(display_->width(), display_->height());
  Refresh();
  return 0;
}

void PdfViewerFrame::BuildBookmarks() {
  // Clearing the tree can change its current item, which would otherwise reach OnBookmark in the
  // middle of the rebuild.
  const QSignalBlocker quiet(tree_);
  tree_->clear();
  std::vector<QTreeWidgetItem*> last;  // the last item of each level
  const auto& marks = session_.bookmarks();
  for (size_t i = 0; i < marks.size(); ++i) {
    // An item's parent is the latest item one level up. A depth that skips levels is pulled in:
    // depths 0, 2 put the second item directly below the first, since last then holds one entry.
    const size_t depth = std::min(static_cast<size_t>(marks[i].depth), last.size());
    auto* item = depth == 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(last[depth - 1]);
    item->setText(0, QString::fromStdString(marks[i].title));
    // OnBookmark hands this index back to the session, so it must match the order of
    // session_.bookmarks().
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    // Dropping this level and the deeper ones keeps later items from being hung below a branch
    // that has ended.
    last.resize(depth);
    last.push_back(item);
  }
  tree_->expandAll();
}

void PdfViewerFrame::Refresh() {
  // A call that arrives while the widgets are being set returns at once, so updates cannot
  // recurse.
  if (refreshing_) return;
  refreshing_ = true;
  // The edit windows of a page go when another page is shown.
  if (editsPage_ != -1 && editsPage_ != session_.page()) CloseEdits();
  const ViewerLayout layout = session_.Layout();
  const ViewerPosition& at = session_.position();
  // A scroll bar's maximum is inclusive: a range of 10 units runs from 0 to 9, and an empty one is
  // held at 0.
  vertical_->setRange(0, std::max(layout.verticalRange() - 1, 0));
  vertical_->setPageStep(std::max(layout.unitsPerPage(), 1));
  vertical_->setValue(layout.verticalPosition(at));
  horizontal_->setRange(0, layout.horizontalRange(at.page));
  horizontal_->setSingleStep(kViewerLine);
  horizontal_->setPageStep(kViewerHorizontalPage);
  horizontal_->setValue(at.left);
  {
    // This bar reports through valueChanged, which code triggers too. Unblocked, a shrinking range
    // would clamp the old value and write it into the session before thumbFirst() is read.
    const QSignalBlocker quiet(thumbBar_);
    thumbBar_->setRange(0, session_.thumbRange());
    thumbBar_->setValue(session_.thumbFirst());
  }
  pageText_->setText(QString::fromStdString(session_.PageText()));
  // Text the user is still typing is left alone.
  if (!zoomField_->hasFocus()) zoomField_->setText(QString::fromStdString(ViewerZoomText(session_.zoom())));
  rotation_->setCurrentIndex(ViewerRotationEntry(session_.rotation()));
  display_->update();
  thumbs_->update();
  refreshing_ = false;
}

// Qt sends this after moving the slider position but before changing the value. The session works
// out the new place by its own layout rules rather than by the bar's arithmetic.
void PdfViewerFrame::OnVerticalAction(int action) {
  const ViewerLayout layout = session_.Layout();
  const ViewerPosition at = session_.position();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: session_.MoveTo(layout.LineDown(at)); break;
    case QAbstractSlider::SliderSingleStepSub: session_.MoveTo(layout.LineUp(at)); break;
    case QAbstractSlider::SliderPageStepAdd: session_.MoveTo(layout.PageDown(at)); break;
    case QAbstractSlider::SliderPageStepSub: session_.MoveTo(layout.PageUp(at)); break;
    // While dragging, value() is still the old one, so the slider's position is read.
    case QAbstractSlider::SliderMove: session_.MoveTo(layout.Thumb(at, vertical_->sliderPosition())); break;
    default: return;
  }
  Refresh();
  // Qt takes the slider position as the value once this handler returns. Setting it to what
  // Refresh chose keeps the bar from jumping to its own step.
  vertical_->setSliderPosition(vertical_->value());
}

void PdfViewerFrame::OnHorizontalAction(int action) {
  const ViewerLayout layout = session_.Layout();
  const ViewerPosition at = session_.position();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: session_.MoveTo(layout.Horizontal(at, kViewerLine)); break;
    case QAbstractSlider::SliderSingleStepSub: session_.MoveTo(layout.Horizontal(at, -kViewerLine)); break;
    case QAbstractSlider::SliderPageStepAdd: session_.MoveTo(layout.Horizontal(at, kViewerHorizontalPage)); break;
    case QAbstractSlider::SliderPageStepSub: session_.MoveTo(layout.Horizontal(at, -kViewerHorizontalPage)); break;
    case QAbstractSlider::SliderMove:
      session_.MoveTo(layout.HorizontalThumb(at, horizontal_->sliderPosition()));
      break;
    default: return;
  }
  Refresh();
  // As for the vertical bar, this keeps Qt from overwriting the place the session chose.
  horizontal_->setSliderPosition(horizontal_->value());
}

void PdfViewerFrame::OnPageField() {
  const auto page = ViewerPageFieldRequest(pageField_->text().toStdString(), session_.pageCount());
  // An entry that yields no page, or the page already shown, leaves the position as it is.
  if (page && *page != session_.page()) session_.ShowPage(*page);
  Refresh();
  display_->setFocus();
}

void PdfViewerFrame::OnZoomField() {
  const auto zoom = ViewerZoomFieldRequest(zoomField_->text().toStdString());
  if (zoom && static_cast<float>(*zoom) != session_.zoom()) session_.SetZoom(*zoom);
  // Focus must leave the field before Refresh, which skips a focused zoom field. This way a
  // refused entry is replaced by the zoom in force.
  display_->setFocus();
  Refresh();
}

void PdfViewerFrame::OnRotation(int entry) {
  // Entry 2 gives 180 degrees.
  session_.SetRotation(entry * 90);
  Refresh();
}

void PdfViewerFrame::OnSideMode(int mode) {
  sideStack_->setCurrentIndex(mode == 1 ? 1 : 0);
  Refresh();
}

void PdfViewerFrame::OnBookmark(QTreeWidgetItem* item) {
  // The tree reports null when no item is current any more.
  if (item == nullptr) return;
  if (session_.ChooseBookmark(static_cast<size_t>(item->data(0, Qt::UserRole).toInt()))) Refresh();
}

void PdfViewerFrame::OnClick(int x, int y) {
  std::string file;
  // True means the session dealt with the click and its state needs showing. Otherwise a filled-in
  // name is a link to another file, which the frame opens; an empty one means there is nothing to
  // do.
  if (session_.Click(x, y, &file)) Refresh();
  else if (!file.empty()) OpenLinkedFile(file);
}

// Opens an edit window over the annotation hit, sized by its kind unless a place was stored
// before. Kinds not in the switch leave before anything is created.
void PdfViewerFrame::OnDoubleClick(int x, int y) {
  size_t index = 0;
  const ViewerAnnot* annot = session_.AnnotAt(x, y, &index);
  if (annot == nullptr) return;
  const auto r = session_.WindowRect(*annot);
  const int width = r[2] - r[0], height = r[3] - r[1];
  QRect place;
  switch (annot->subtype) {
    case 5: place = QRect(r[0], r[1], width, height); break;  // free text: over its rectangle
    case 7:  // line: centred on it, ten times as wide and half as high again
      // A line with corners (100, 50) and (120, 60) is 20 by 10, so its window is 200 by 15,
      // centred on (110, 55).
      place = QRect(0, 0, width * 10, height + height / 2);
      place.moveCenter(QPoint((r[0] + r[2]) / 2, (r[1] + r[3]) / 2));
      break;
    case 8:
    case 9: place = QRect(r[0], r[1], width * 5, width * 5); break;  // square, circle: a square five widths wide
    default: return;
  }
  // All zeros means no place has been stored. Stored right and bottom are outer edges while QRect
  // takes the last pixels inside, so one comes off each: 10, 20, 50, 40 gives a window 40 by 20.
  if (annot->placement != std::array<int32_t, 4>{})
    place = QRect(QPoint(annot->placement[0], annot->placement[1]), QPoint(annot->placement[2] - 1, annot->placement[3] - 1));
  // Refresh compares this with the session's page to know when the edit windows must go.
  editsPage_ = session_.page();
  // As a child of the display, the window has its geometry in display pixels, the same coordinates
  // its destructor stores.
  auto* edit = new AnnotEdit(&session_, session_.page(), index, display_);
  edit->setWindowTitle(QString::fromStdString(annot->title));
  edit->setPlainText(QString::fromStdString(annot->contents));
  edit->setGeometry(place);
  edit->show();
  edit->setFocus();
  edits_.emplace_back(edit);
}

// Deleting each window runs its destructor, which stores text and place in the session, so the
// session must still hold the document they were opened on. Resetting the page to -1 tells Refresh
// that none are open.
void PdfViewerFrame::CloseEdits() {
  for (auto& edit : edits_) delete edit.data();
  edits_.clear();
  editsPage_ = -1;
}

// Checks and opens the file before touching what is shown, so a missing or unreadable one costs
// the user only an error box and leaves the edit windows open.
void PdfViewerFrame::OpenLinkedFile(const std::string& name) {
  namespace fs = std::filesystem;
  // A name is looked for in the folder of the document shown.
  fs::path found(name);
  // With /a/b/doc.pdf shown, the name c.pdf becomes /a/b/c.pdf; an absolute name is used as it
  // stands.
  if (found.is_relative()) found = fs::path(session_.path()).parent_path() / found;
  std::error_code error;
  // Given an error code, the check returns false for a path it cannot examine instead of throwing.
  if (name.empty() || !fs::is_regular_file(found, error)) {
    dialogs_->ShowError(this, QStringLiteral("Error"),
                        QStringLiteral("The Specified file %1 does not exist").arg(QString::fromStdString(name)));
    return;
  }
  int status = 0;
  auto document = SharedDocument::Open(found.string(), {}, true, &status);
  if (!document) {
    dialogs_->ShowError(this, QStringLiteral("Error"), OpenFailureText(name, status));
    return;
  }
  // The windows refer to annotations by page and index, which would mean something else in the new
  // document, so they must store their text before Show replaces the old one.
  CloseEdits();
  if (session_.Show(std::move(document), found.string()) == 0) {
    BuildBookmarks();
    Refresh();
    return;
  }
  Refresh();
}

void PdfViewerFrame::KeyOnDisplay(QKeyEvent* event) {
  const ViewerLayout layout = session_.Layout();
  const ViewerPosition at = session_.position();
  switch (event->key()) {
    case Qt::Key_PageDown: session_.MoveTo(layout.PageDown(at)); break;
    case Qt::Key_PageUp: session_.MoveTo(layout.PageUp(at)); break;
    case Qt::Key_Down: session_.MoveTo(layout.LineDown(at)); break;
    case Qt::Key_Up: session_.MoveTo(layout.LineUp(at)); break;
    case Qt::Key_Right: session_.MoveTo(layout.Horizontal(at, kViewerLine)); break;
    case Qt::Key_Left: session_.MoveTo(layout.Horizontal(at, -kViewerLine)); break;
    // An ignored event goes on to the parent widget, so keys not handled here remain available to
    // the windows around.
    default: event->ignore(); return;
  }
  Refresh();
}

// Takes keys that a focused child other than the display has ignored, so they scroll the page too.
void PdfViewerFrame::keyPressEvent(QKeyEvent* event) { KeyOnDisplay(event); }

void PdfViewerFrame::closeEvent(QCloseEvent* event) {
  event->accept();
  // The frame deletes itself once control is back in the event loop, so it must be allocated with
  // new, and pointers to it are not valid after closing. Deleting it at once would destroy it
  // inside its own handler.
  deleteLater();
}

}  // namespace folvex::com
