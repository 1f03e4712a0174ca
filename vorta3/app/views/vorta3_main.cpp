// Vorta3: the document-capture program.
#include <QApplication>

#include <clocale>
#include <string>
#include <vector>

#include "platform/replacement_file.h"
#include "vorta3/app/views/vorta3_startup.h"
#include "vorta3/services/common/qt_message_box.h"

int main(int argc, char** argv) {
  // Any write past a file-size limit fails and is told, from the start:
  // not only once a writer plug-in is loaded.
  vd::platform::IgnoreFileSizeSignal();
  // Arguments before Qt sees them: each one a name, byte for byte.
  const std::vector<std::string> args(argv + 1, argv + argc);
  QApplication application(argc, argv);
  application.setApplicationName("Vorta3");
  // Qt took the whole locale from the environment. Our own numbers never
  // depend on it, but the scanner backends and engines loaded into the
  // process read and write theirs with the C library: they keep the C
  // notation. Texts, collation and messages follow the user.
  std::setlocale(LC_NUMERIC, "C");
  vorta3::QtMessageBoxPort boxes;
  vorta3::SetMessageBoxPort(&boxes);
  int exit_code = 0;
  vorta3::Vorta3Program program;
  if (!program.InitInstance(args, exit_code)) {
    vorta3::SetMessageBoxPort(nullptr);
    return exit_code;
  }
  const int result = QApplication::exec();
  vorta3::SetMessageBoxPort(nullptr);
  return result;
}
