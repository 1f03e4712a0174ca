/*
 * Locates the manual, shows it through an external program and displays the about box. OpenHelp
 * does not wait for the opener: the outcome arrives later through the process's signals, and both
 * failure paths share one lambda that builds the message, logs the opener's words and calls
 * `failed`. Success is silent.
 */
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
constexpr int kTextManualNotOpened = 871;
// What of the end of the opener's complaint is read.
constexpr qint64 kMaxOpenerWordsBytes = 2000;

}  // namespace

std::filesystem::path HelpFilePath(const std::filesystem::path& folder, const std::string& language) {
  // An empty language falls back to "E", which also keeps the file name complete.
  const std::string letter = language.empty() ? "E" : language.substr(0, 1);
  return folder / ("Vorta3" + letter + ".html");
}

void OpenHelp(std::function<void(const std::string& reason)> failed, const std::string& opener) {
  const auto file = HelpFilePath(vd::platform::ProgramFolder(), GetLocalize().GetLocaleLanguage());
  WriteAppLogS("OnHelp %s", file.c_str());
  // The opener runs on its own; it ends when the manual is open, or at
  // once when nothing can show it.
  auto* process = new QProcess;
  process->setProgram(QString::fromStdString(opener));
  process->setArguments({QString::fromStdString(file.string())});
  process->setStandardOutputFile(QProcess::nullDevice());
  // Captures by value, since OpenHelp has returned by the time the finished handler runs.
  const auto tell = [failed, file](const QString& words) {
    std::string reason = std::string(GetLocalize().GetMessageText(kTextManualNotOpened)) + "\n" + file.string();
    // The opener's last line is its conclusion; the programs it tried on
    // the way go to the log only.
    const QStringList lines = words.trimmed().split('\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty()) reason += "\n\n" + lines.back().trimmed().toStdString();
    WriteAppLogS("OnHelp failed: %s", words.toStdString().c_str());
    if (failed) failed(reason);
  };
  // Only a failed start is handled here, because QProcess then never emits finished. Other errors,
  // such as a crash, are followed by finished, so handling them here too would report them twice.
  // The process has no parent, so each handler deletes it, deferred because its own signal is
  // still running.
  QObject::connect(process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    tell(process->errorString());
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::finished, process, [process, tell](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0)
      tell(QString::fromLocal8Bit(process->readAllStandardError().right(kMaxOpenerWordsBytes)));
    process->deleteLater();
  });
  // Started only after both handlers are connected, so that an early failure is not missed.
  process->start();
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
  // Blocks until the box is closed, which lets the dialog live on the stack and take its child
  // widgets with it.
  dialog.exec();
}

}  // namespace vorta3
