#include "vorta3/app/views/thumbnail_model.h"

#include <QFileInfo>

#include "vorta3/app/shell/page_zoom.h"
#include "vorta3/app/views/page_painter.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pages/page_list_undo.h"

namespace vorta3 {

int CThumbnailModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : g_PageManager.GetCount();
}

QVariant CThumbnailModel::data(const QModelIndex& index, int role) const {
  const char* reference = g_PageManager.GetFileName(index.row());
  if (!reference) return {};
  if (role == Qt::DisplayRole) return QFileInfo(QString::fromUtf8(reference)).fileName();
  if (role == Qt::ToolTipRole) return QString::fromUtf8(reference);
  if (role != Qt::DecorationRole) return {};
  auto it = m_cache.find(index.row());
  if (it == m_cache.end()) it = m_cache.emplace(index.row(), QPixmap::fromImage(DrawThumbnail(reference))).first;
  return it->second;
}

void CThumbnailModel::Refresh() {
  beginResetModel();
  m_cache.clear();
  endResetModel();
}

QImage DrawThumbnail(const std::string& reference) {
  PIXM_PAGE page = nullptr;
  QImage image;
  if (GetPixmPagefromFile(reference, page) != 0 || !page) {
    image = QImage(kThumbWidth, kThumbHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
  }
  PIXM_SETTINGS settings = nullptr;
  VorPixmSettingsNew(&settings, 1);
  ApplyPageZoom(settings, kZoomFitPage);
  VorPixmSettingsSet(settings, 4148, 0, 0xFFFFFF, 0);
  VorPixmSettingsSet(settings, 4098, 0, 4, 0);
  VorPixmSettingsSet(settings, 4100, 0, 80, 0);
  image = PaintPageWindow(page, settings, QSize(kThumbWidth, kThumbHeight), 0, 0);
  VorPixmSettingsFree(settings);
  VorPixmPageFree(page);
  return image;
}

}  // namespace vorta3
