// Helpshow: opens a document of the suite (the manual) in the user's
// language. Windowless; its only window is the error box of a failed
// PATCH launch. Exit code 0 in every case.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "helpers/helpshow/desktop_launch.h"
#include "helpers/helpshow/helpshow_plan.h"

namespace {

bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

void ShowError(int result) {
  std::string text = "Error=" + std::to_string(result);
  if (!HaveDisplay()) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  int argc = 1;
  char name[] = "Helpshow";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QMessageBox::information(nullptr, QString(), QString::fromStdString(text));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vd::helpshow;
  // The whole command line after the program name is the argument.
  std::string argument;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) argument += ' ';
    argument += argv[i];
  }
  Plan plan = MakePlan(argument, InstalledFolder(), LanguageLetter(UserLocale()));
  if (!plan.patch) {
    OpenDocumentDetached(plan.document);  // a failure here is silent
    return 0;
  }
  if (OpenDocument(plan.document) > 32) return 0;
  int result = StartProgram(plan.program, plan.document);
  if (result <= 32) ShowError(result);
  return 0;
}
