/*
 * Shows the page list as a column of thumbnails and turns mouse, key and drop input into calls on
 * the host. The list control draws only the rows in view and reports input through its callbacks;
 * the pane around it sets those callbacks, keeps the page names and fills the model from them.
 * Items must be laid out before RedrawThumnails runs, since it judges by their places. A drop
 * changes nothing here: the host moves the page, and the rows change when the pane is filled
 * again.
 */
#include "vorta3/app/views/thumbnail_pane.h"

#include <algorithm>

#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QScrollBar>

#include "platform/text_codec.h"
#include "vorta3/app/views/thumbnail_model.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/pages/page_list_undo.h"

namespace vorta3 {

namespace {

constexpr int kMargin = 5;
constexpr int kDeletePagesText = 693, kReplacePagesText = 598;
// Room around a thumbnail and its label, and the widest label shown whole.
constexpr int kItemMargin = 16;
constexpr int kMaxLabelWidth = 320;

}  // namespace

// ---- the list ---------------------------------------------------------------------------------

CThumbnailListctrl::CThumbnailListctrl(CThumbnailModel& model, ThumbnailDraw draw, QWidget* parent)
    : QListView(parent), model_(model), draw_(draw ? std::move(draw) : DrawThumbnail) {
  setViewMode(QListView::IconMode);
  setFlow(QListView::TopToBottom);
  setWrapping(false);
  setUniformItemSizes(true);
  setResizeMode(QListView::Adjust);
  setIconSize(QSize(kThumbWidth, kThumbHeight));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setMovement(QListView::Snap);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setModel(&model_);
  setTextElideMode(Qt::ElideMiddle);
  // Without a horizontal bar the list has to be wide enough by itself, which FitLabels sees to
  // through the minimum width.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FitLabels();
  QPalette colours = palette();
  colours.setColor(QPalette::Base, QColor(128, 128, 128));
  setPalette(colours);
  // Scrolling brings undrawn rows into view, so each move of the bar draws them.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { RedrawThumnails(); });
}

// Draws the rows that are both undrawn and inside the viewport. Reading a page is the costly step,
// and the drawn flag makes it happen once per row, so calling this often is cheap.
void CThumbnailListctrl::RedrawThumnails(int) {
  const QRect shown = viewport()->rect();
  for (int row = 0; row < model_.rowCount(); ++row) {
    if (model_.IsDrawn(row)) continue;
    if (!visualRect(model_.index(row, 0)).intersects(shown)) continue;
    model_.SetPicture(row, draw_(model_.Text(row)));
  }
}

// Sizes all cells by the widest label, within limits. A widest label of 150 gives 150 + 16 = 166;
// one of 400 is cut to 320 and gives 336, and its text is elided in the middle. Labels narrower
// than the picture leave the width at 80 + 16 = 96.
void CThumbnailListctrl::FitLabels() {
  const QFontMetrics metrics(font());
  int widest = kThumbWidth;
  for (int row = 0; row < model_.rowCount(); ++row)
    widest = std::max(widest, metrics.horizontalAdvance(model_.data(model_.index(row, 0), Qt::DisplayRole).toString()));
  const int width = std::min(widest, kMaxLabelWidth) + kItemMargin;
  setGridSize(QSize(width, kThumbHeight + metrics.height() + kItemMargin));
  setMinimumWidth(width + verticalScrollBar()->sizeHint().width() + 2 * frameWidth());
}

// Measures just the one row, and measures all of them again only if it does not fit. In a grid 166
// wide, a label of 140 needs 156 and changes nothing; one of 200 needs 216 and widens the grid.
void CThumbnailListctrl::FitLabel(int row) {
  const QFontMetrics metrics(font());
  const int wanted = metrics.horizontalAdvance(model_.data(model_.index(row, 0), Qt::DisplayRole).toString());
  if (std::min(wanted, kMaxLabelWidth) + kItemMargin > gridSize().width()) FitLabels();
}

// Gives the row under the point and whether the point is in its upper half, or -1 over empty
// space. For an item from y 0 to 129 the centre is 64, so 63 means before it and 64 after it.
std::pair<int, bool> CThumbnailListctrl::DropTarget(QPoint pos) const {
  const QModelIndex target = indexAt(pos);
  if (!target.isValid()) return {-1, false};
  return {target.row(), pos.y() < visualRect(target).center().y()};
}

void CThumbnailListctrl::mousePressEvent(QMouseEvent* event) {
  // The base class selects the item first, so that onClick can still clear the selection.
  QListView::mousePressEvent(event);
  if (onClick) onClick(event);
}

void CThumbnailListctrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  if (onDoubleClick) onDoubleClick();
}

void CThumbnailListctrl::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onEnter) {
    onEnter();
    return;
  }
  QListView::keyPressEvent(event);
  if (event->key() == Qt::Key_Escape) event->accept();  // the pane stays
}

void CThumbnailListctrl::dragEnterEvent(QDragEnterEvent* event) {
  if (CThumbnailModel::DraggedRow(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void CThumbnailListctrl::dragMoveEvent(QDragMoveEvent* event) {
  // The base class may accept or refuse the drag by its own rules, so the answer below is given
  // after it and is the one that counts.
  QListView::dragMoveEvent(event);  // the drop indicator
  if (CThumbnailModel::DraggedRow(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void CThumbnailListctrl::dropEvent(QDropEvent* event) {
  // The page moves in its file (or not at all); the list follows the page
  // list afterwards, so the view never moves the item itself.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  const std::optional<int> dragged = CThumbnailModel::DraggedRow(event->mimeData());
  const auto [target, before] = DropTarget(event->position().toPoint());
  // DraggedRow does not know the row count, so the upper bound is checked here. A drop on empty
  // space has target -1 and moves nothing.
  if (!dragged || *dragged >= model_.rowCount() || target < 0 || !onDrop) return;
  onDrop(*dragged, target, before);
}

void CThumbnailListctrl::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // A larger viewport can uncover rows that have not been drawn.
  RedrawThumnails();
}

// ---- the pane ---------------------------------------------------------------------------------

CThumbnailDialog::CThumbnailDialog(IThumbnailHost& host, QWidget* parent, ThumbnailDraw draw)
    : QWidget(parent), host_(host), model_(std::make_unique<CThumbnailModel>()) {
  list_ = new CThumbnailListctrl(*model_, std::move(draw), this);
  list_->setObjectName(QString::number(kThumbnailList));
  list_->onClick = [this](QMouseEvent* event) { OnClick(event); };
  list_->onDoubleClick = [this] {
    // Outside full-screen mode a double click does no more than its first click did.
    if (host_.IsFullScreen()) host_.ToggleThumbnailBar();
  };
  list_->onEnter = [this] {
    const QModelIndexList chosen = list_->selectionModel()->selectedIndexes();
    if (!chosen.isEmpty()) ShowSelected(chosen.front().row());
  };
  list_->onDrop = [this](int from, int to, bool before) {
    // A page dropped on itself stays where it is, whichever half was hit.
    if (from != to) host_.MovePage(from, to, before);
  };
  // Set once the list exists; until then the methods that test it leave the list and model alone.
  ready_ = true;
  FitToList();
}

// Leaves the margin on both sides: a list at least 200 wide needs a pane of 210.
void CThumbnailDialog::FitToList() { setMinimumWidth(list_->minimumWidth() + 2 * kMargin); }

CThumbnailDialog::~CThumbnailDialog() = default;

int CThumbnailDialog::ItemCount() const { return model_->rowCount(); }

void CThumbnailDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (ready_) list_->setGeometry(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin));
}

int CThumbnailDialog::ClearList() {
  if (ready_) model_->Clear();
  return ready_ ? 1 : 0;
}

void CThumbnailDialog::AddItem(const std::string& name) {
  if (ready_) model_->AddItem(name);
}

// Fills the model again from names_. With no names it returns before clearing, so Refresh clears
// the list itself in that case.
void CThumbnailDialog::Rebuild() {
  if (!ready_ || names_.empty()) return;
  ClearList();
  // Painting is held back so that the half-filled list is not shown.
  list_->setUpdatesEnabled(false);
  for (const std::string& name : names_) AddItem(name);
  list_->FitLabels();
  FitToList();
  list_->setUpdatesEnabled(true);
  list_->doItemsLayout();  // the items' places, so only those in view are drawn
  list_->RedrawThumnails(0);
}

// Takes the names afresh from the page manager, rebuilds the rows and selects row n. Returns 0
// only when there are no pages; an n out of range selects nothing but still gives 1.
int CThumbnailDialog::Refresh(int n) {
  const int count = g_PageManager.GetCount();
  names_.clear();
  if (count == 0) {
    ClearList();
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    const char* name = g_PageManager.GetFileName(i);
    // A missing name still gets a row, so row numbers and page numbers stay in step.
    names_.emplace_back(name ? name : "");
  }
  Rebuild();
  SelectItem(n);
  return 1;
}

void CThumbnailDialog::KeepPicture(const std::string& name, const QImage& picture) {
  model_->KeepPicture(name, picture);
}

void CThumbnailDialog::ForgetPictures() { model_->ForgetPictures(); }

void CThumbnailDialog::AddPage(const std::string& name, int draw) {
  // The name is recorded as well as shown, otherwise the next Rebuild would lose the page.
  names_.push_back(name);
  AddItem(name);
  if (ready_) {
    list_->FitLabel(ItemCount() - 1);
    FitToList();
  }
  // The new row needs its place before the redraw can tell whether it is in view.
  list_->doItemsLayout();
  list_->RedrawThumnails(draw);
}

void CThumbnailDialog::AddPages(const std::string& file, int count) {
  // Page numbers in references start at 1: "scan.tif" with 3 pages adds "scan.tif(1)" to
  // "scan.tif(3)".
  for (int page = 1; page <= count; ++page) AddPage(file + "(" + std::to_string(page) + ")", 0);
}

// Selects and scrolls to the row without asking the host to show the page, unlike ShowSelected.
// Returns 0 and changes nothing when n is out of range.
int CThumbnailDialog::SelectItem(int n) {
  if (!ready_ || n < 0 || n >= ItemCount()) return 0;
  const QModelIndex item = model_->index(n, 0);
  // The selected item is the pane's current one, whoever selected it.
  selected_ = n;
  list_->selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
  list_->scrollTo(item);
  // If the row was already in view, the scroll bar does not move and its signal draws nothing, so
  // the drawing is asked for here.
  list_->RedrawThumnails();
  return 1;
}

void CThumbnailDialog::SetSelection(int n) {
  if (n < 0 || n >= ItemCount()) return;
  SelectItem(n);
}

// Goes by the ending of the file name alone, in either case, and does not open the file. A
// one-page .pdf therefore gives 1, and a name ending in .tiff gives 0.
int CThumbnailDialog::IsMultiPageFile(int n) const {
  if (n < 0 || n >= ItemCount()) return 0;
  const std::string file = FileOfReference(model_->Text(n));
  return vd::platform::EndsWithIgnoreCase(file, ".tif") || vd::platform::EndsWithIgnoreCase(file, ".pdf") ? 1 : 0;
}

std::unique_ptr<QMenu> CThumbnailDialog::ContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  for (const auto& [text, command] : {std::pair{kDeletePagesText, kCommandDeletePages},
                                     std::pair{kReplacePagesText, kCommandReplacePagesByScan}}) {
    // Each action carries its command number as data, which OnClick reads back from the chosen
    // one.
    menu->addAction(QString::fromUtf8(GetLocalize().GetMessageText(text)))->setData(command);
  }
  return menu;
}

void CThumbnailDialog::ShowSelected(int index) {
  selected_ = index;
  host_.ShowPage(index);
  // Focus goes back to the list after the page is shown, so the keys keep working there.
  list_->setFocus();
}

void CThumbnailDialog::OnClick(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  if (host_.IsScanning()) {
    // The base class has already selected the clicked item, so during a scan that selection is
    // taken back and no page is shown.
    list_->clearSelection();
    return;
  }
  const QModelIndex item = list_->indexAt(event->position().toPoint());
  if (!item.isValid()) return;
  // Either button shows the page first, so a command from the menu comes after its page is on
  // show.
  ShowSelected(item.row());
  if (event->button() != Qt::RightButton) return;
  const std::unique_ptr<QMenu> menu = ContextMenu();
  // exec waits until the menu closes and returns null when nothing was chosen, in which case no
  // command is sent.
  if (const QAction* chosen = menu->exec(event->globalPosition().toPoint())) host_.OnPageCommand(chosen->data().toInt());
}

}  // namespace vorta3
