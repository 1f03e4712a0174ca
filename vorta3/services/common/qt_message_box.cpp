#include "vorta3/services/common/qt_message_box.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace vorta3 {

namespace {

QWidget* Owner(WindowRef owner) { return const_cast<QWidget*>(static_cast<const QWidget*>(owner)); }

QString FromUtf8(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A busy pointer a long task has set never covers a question: the box is
// answered with the usual pointer, and the busy one comes back after it.
class UsualPointerWhileAsking {
 public:
  UsualPointerWhileAsking() {
    if (busy_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  UsualPointerWhileAsking(const UsualPointerWhileAsking&) = delete;
  UsualPointerWhileAsking& operator=(const UsualPointerWhileAsking&) = delete;
  ~UsualPointerWhileAsking() {
    if (busy_) QGuiApplication::restoreOverrideCursor();
  }

 private:
  const bool busy_ = QGuiApplication::overrideCursor() != nullptr;
};

}  // namespace

int QtMessageBoxPort::Show(WindowRef owner, std::string_view text, std::string_view caption,
                           unsigned type) {
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (type & 0xF) {
    case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MB_YESNOCANCEL:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      icon = QMessageBox::Question;
      break;
    case MB_YESNO:
      buttons = QMessageBox::Yes | QMessageBox::No;
      icon = QMessageBox::Question;
      break;
    default: break;
  }
  // A box without a caption of its own says which program it comes from.
  const QString title = caption.empty() ? QGuiApplication::applicationDisplayName() : FromUtf8(caption);
  QMessageBox box(icon, title, FromUtf8(text), buttons, Owner(owner));
  const UsualPointerWhileAsking pointer;
  switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Ok: return IDOK;
    default: return (type & 0xF) == MB_OK ? IDOK : IDCANCEL;  // closed without a button
  }
}

std::string QtMessageBoxPort::BrowseForFolder(WindowRef owner, std::string_view root,
                                              std::string_view title,
                                              std::string_view preselect) {
  const std::string_view start = !preselect.empty() ? preselect : root;
  const QString chosen = QFileDialog::getExistingDirectory(
      Owner(owner), FromUtf8(title), FromUtf8(start), QFileDialog::ShowDirsOnly);
  return chosen.toStdString();
}

}  // namespace vorta3
