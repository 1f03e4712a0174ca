/*
 * Holds the rows behind a list view: a page reference for each, a picture, and whether that
 * picture has been drawn. Rows start with a shared blank picture unless kept_ already has one for
 * the reference, and SetPicture fills them later. Clear drops the rows but leaves kept_, so a
 * rebuilt list gets its kept pictures back without drawing. The drag text is written and read
 * here, so both ends agree on its form.
 */
#include "vorta3/app/views/thumbnail_model.h"

#include <QFileInfo>
#include <QMimeData>
#include <unistd.h>

#include "vorta3/app/views/page_painter.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_files.h"

namespace vorta3 {

namespace {

constexpr const char* kDragFormat = "application/x-vorta3-thumbnail";

}  // namespace

// The list is flat: only the invalid root index has rows below it.
int CThumbnailModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant CThumbnailModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Item& item = items_[static_cast<size_t>(index.row())];
  const QString reference = QString::fromStdString(item.reference);
  switch (role) {
    case Qt::DisplayRole: return QFileInfo(reference).fileName();
    case Qt::ToolTipRole: return reference;
    case Qt::DecorationRole: return item.drawn ? item.picture : blank_;
    default: return {};
  }
}

Qt::ItemFlags CThumbnailModel::flags(const QModelIndex& index) const {
  // An invalid index stands for the empty space around the items.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList CThumbnailModel::mimeTypes() const { return {kDragFormat}; }

QByteArray CThumbnailModel::DragData(int row) {
  // Row 3 dragged in process 4711 travels as "4711:3".
  return QByteArray::number(static_cast<qint64>(::getpid())) + ":" + QByteArray::number(row);
}

QMimeData* CThumbnailModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setData(kDragFormat, DragData(indexes.front().row()));
  return data;
}

std::optional<int> CThumbnailModel::DraggedRow(const QMimeData* data) {
  if (data == nullptr || !data->hasFormat(kDragFormat)) return std::nullopt;
  const QList<QByteArray> parts = data->data(kDragFormat).split(':');
  bool pidOk = false, rowOk = false;
  // Text that is no number parses as 0, which is not this process's id, so it is refused here.
  if (parts.size() != 2 || parts[0].toLongLong(&pidOk) != ::getpid()) return std::nullopt;
  const int row = parts[1].toInt(&rowOk);
  if (!pidOk || !rowOk || row < 0) return std::nullopt;
  // Only negative rows are refused above; the caller must compare the row with its own count.
  return row;
}

void CThumbnailModel::Clear() {
  beginResetModel();
  items_.clear();
  endResetModel();
}

void CThumbnailModel::AddItem(const std::string& reference) {
  if (blank_.isNull()) {
    blank_ = QPixmap(kThumbWidth, kThumbHeight);
    blank_.fill(Qt::white);
  }
  const int row = rowCount();
  // Views must be told the new row's number before items_ grows: with 4 items, the new one is row
  // 4.
  beginInsertRows({}, row, row);
  if (const auto kept = kept_.find(reference); kept != kept_.end()) {
    // A kept picture counts as drawn, so the list will not draw over it.
    items_.push_back({reference, kept->second, true});
  } else {
    items_.push_back({reference, {}, false});
  }
  endInsertRows();
}

void CThumbnailModel::KeepPicture(const std::string& reference, const QImage& picture) {
  kept_[reference] = QPixmap::fromImage(picture);
  // The search goes on after a match because the same reference may stand in several rows.
  for (int row = 0; row < rowCount(); ++row)
    if (items_[static_cast<size_t>(row)].reference == reference) SetPicture(row, picture);
}

void CThumbnailModel::SetPicture(int row, const QImage& picture) {
  // The row is not checked; it must be below rowCount().
  Item& item = items_[static_cast<size_t>(row)];
  item.picture = QPixmap::fromImage(picture);
  item.drawn = true;
  const QModelIndex at = index(row, 0);
  emit dataChanged(at, at, {Qt::DecorationRole});
}

QImage DrawThumbnail(const std::string& reference) {
  PIXM_PAGE page = nullptr;
  QImage image;
  if (GetPixmPagefromFile(reference, page) == 0 && page) {
    image = Page2BitMapFit(page, QSize(kThumbWidth, kThumbHeight));
    VorPixmPageFree(page);
  }
  // Covers a failed read and a failed fit alike, so the caller never gets a null image.
  if (image.isNull()) {
    image = QImage(kThumbWidth, kThumbHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  return image;
}

}  // namespace vorta3
