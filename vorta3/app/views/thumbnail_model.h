// The thumbnail pane's items: one per page, in page order, each with its
// page reference and an 80 x 100 picture slot that stays blank until the
// list draws it (once, when the item first shows).
#pragma once

#include <QAbstractListModel>
#include <QPixmap>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorta3 {

inline constexpr int kThumbWidth = 80;
inline constexpr int kThumbHeight = 100;

class CThumbnailModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  // A dragged item travels as its row, marked with this process: a drop
  // from anywhere else is not a move inside the list.
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  static std::optional<int> DraggedRow(const QMimeData* data);
  static QByteArray DragData(int row);

  // Every item and picture gone.
  void Clear();
  // A new last item with a blank picture.
  void AddItem(const std::string& reference);
  const std::string& Text(int row) const { return items_[static_cast<size_t>(row)].reference; }
  bool IsDrawn(int row) const { return items_[static_cast<size_t>(row)].drawn; }
  void SetPicture(int row, const QImage& picture);
  // A picture for the item of `reference`, now and whenever the item is
  // made again, until ForgetPictures.
  void KeepPicture(const std::string& reference, const QImage& picture);
  void ForgetPictures() { kept_.clear(); }

 private:
  struct Item {
    std::string reference;
    QPixmap picture;
    bool drawn = false;
  };
  std::vector<Item> items_;
  std::map<std::string, QPixmap> kept_;
  QPixmap blank_;
};

// The page's thumbnail: the whole page fitted into 80 x 100 by the kit; a
// white picture when the page cannot be read.
QImage DrawThumbnail(const std::string& reference);

}  // namespace vorta3
