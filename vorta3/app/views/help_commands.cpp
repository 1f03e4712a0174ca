#include "vorta3/app/views/help_commands.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/paths.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"

namespace vorta3 {
namespace {

constexpr const char* kVersion = "3.0";
constexpr int kAboutCaption = 600;
constexpr int kOkText = 83;

}  // namespace

std::filesystem::path HelpFilePath(const std::filesystem::path& folder, const std::string& language) {
  const std::string letter = language.empty() ? "E" : language.substr(0, 1);
  return folder / ("Vorta3" + letter + ".html");
}

bool OpenHelp() {
  const auto file = HelpFilePath(vd::platform::ProgramFolder(), GetLocalize().GetLocaleLanguage());
  WriteAppLogS("OnHelp %s", file.c_str());
  return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(file.string())});
}

void ShowAboutDialog(QWidget* owner) {
  QDialog dialog(owner);
  dialog.setWindowTitle(QString::fromUtf8(GetLocalize().GetMessageText(kAboutCaption)));
  auto* layout = new QVBoxLayout(&dialog);
  auto* name = new QLabel(QStringLiteral("%1 Version %2").arg(QString::fromLatin1(kAppTitle), kVersion), &dialog);
  name->setObjectName("1010");
  layout->addWidget(name);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8(GetLocalize().GetMessageText(kOkText)));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  dialog.exec();
}

}  // namespace vorta3
