// The thumbnail pane in the main window's thumbnail bar: every page of the
// page list as an item labelled with its page reference, its picture drawn
// lazily (only items that come into view, each once). A click or Enter shows
// the page, the context menu offers deleting pages and replacing them by
// scanning, and dragging an item onto another moves the page inside its file.
#pragma once

#include <QListView>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace vorta3 {

class CThumbnailModel;

inline constexpr int kCommandDeletePages = 32835;
inline constexpr int kCommandReplacePagesByScan = 32836;
inline constexpr int kThumbnailList = 1000;

// What the pane asks of the main window.
class IThumbnailHost {
 public:
  virtual ~IThumbnailHost() = default;
  virtual bool IsScanning() const = 0;
  // The page windows show page `index` (its group kept).
  virtual void ShowPage(int index) = 0;
  virtual bool IsFullScreen() const = 0;
  virtual void ToggleThumbnailBar() = 0;
  // A command chosen in the context menu.
  virtual void OnPageCommand(int command) = 0;
  // Item `from` dropped on item `to`, in front of it when `before`; the
  // main window decides whether the page may move.
  virtual void MovePage(int from, int to, bool before) = 0;
};

// Draws one page's thumbnail.
using ThumbnailDraw = std::function<QImage(const std::string& reference)>;

class CThumbnailListctrl final : public QListView {
 public:
  CThumbnailListctrl(CThumbnailModel& model, ThumbnailDraw draw, QWidget* parent);
  // Draws the pictures of the items in view that have none yet.
  void RedrawThumnails(int reason = 0);
  // Where a drop at `pos` (viewport coordinates) lands: the target item and
  // whether in front of it; target -1 beside the items.
  std::pair<int, bool> DropTarget(QPoint pos) const;
  // Makes the items (and the list) wide enough for the widest label, up to
  // a limit past which the middle of a label is left out.
  void FitLabels();
  // The same for a label added at `row`, measuring only that one.
  void FitLabel(int row);

  std::function<void(QMouseEvent*)> onClick;
  std::function<void()> onDoubleClick;
  std::function<void()> onEnter;
  std::function<void(int from, int to, bool before)> onDrop;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CThumbnailModel& model_;
  ThumbnailDraw draw_;
};

class CThumbnailDialog final : public QWidget {
 public:
  CThumbnailDialog(IThumbnailHost& host, QWidget* parent = nullptr, ThumbnailDraw draw = {});
  ~CThumbnailDialog() override;

  int ClearList();
  void ClearFileNames() { names_.clear(); }
  void AddItem(const std::string& name);
  void Rebuild();
  void Update() { Rebuild(); }
  // The page list again, item `n` selected; 0 when the list has no pages.
  int Refresh(int n);
  void AddPage(const std::string& name, int draw = 0);
  // The picture of the item `name` while a scan runs (drawn from the page in
  // hand, not read from the file), and none again once the scan ended.
  void KeepPicture(const std::string& name, const QImage& picture);
  void ForgetPictures();
  // "name(1)" .. "name(count)".
  void AddPages(const std::string& file, int count);
  int SelectItem(int n);
  void SetSelection(int n);
  // 1 when item n's file is a ".tif" or ".pdf" file.
  int IsMultiPageFile(int n) const;
  void UpdateMultiPageFlag() { multiPage_ = IsMultiPageFile(selected_) == 1; }
  bool MultiPageFlag() const { return multiPage_; }
  int SelectedIndex() const { return selected_; }
  int ItemCount() const;

  CThumbnailListctrl* List() const { return list_; }
  // The context menu's two commands.
  std::unique_ptr<QMenu> ContextMenu();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnClick(QMouseEvent* event);
  void ShowSelected(int index);
  // The pane is never narrower than its list: the dock around it follows.
  void FitToList();

  IThumbnailHost& host_;
  std::unique_ptr<CThumbnailModel> model_;
  CThumbnailListctrl* list_ = nullptr;
  std::vector<std::string> names_;
  int selected_ = 0;
  bool ready_ = false;
  bool multiPage_ = false;
};

}  // namespace vorta3
