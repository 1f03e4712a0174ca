// The thumbnail strip's items: one per page of the page list, each drawn
// (80 x 100) only when the list first shows it, then kept.
#pragma once

#include <QAbstractListModel>
#include <QPixmap>
#include <map>

namespace vorta3 {

inline constexpr int kThumbWidth = 80;
inline constexpr int kThumbHeight = 100;

class CThumbnailModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Forgets every drawn thumbnail and re-reads the page list.
  void Refresh();
  int DrawnCount() const { return static_cast<int>(m_cache.size()); }

 private:
  mutable std::map<int, QPixmap> m_cache;
};

// The page's thumbnail: the whole page fitted into 80 x 100 by the kit.
QImage DrawThumbnail(const std::string& reference);

}  // namespace vorta3
