// Quorvan: the interactive program.
#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include "app/QuorvanApp.h"
#include "app/res/Resources.h"
#include "app/res/StringTableData.h"
#include "platform/ui/StringTable.h"

namespace {

// Without a display Qt would end the process with a long diagnostic; say it in one line.
bool HaveDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  if (!HaveDisplay()) {
    std::fprintf(stderr, "Quorvan: no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n");
    return 2;
  }
  QApplication qapp(argc, argv);
  QvInitResources();
  platform::ui::InstallStringTable(kQvStringTable, kQvStringCount);
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  int result = 0;
  {
    CQuorvanApp app;
    if (!app.InitInstance(arguments)) return 1;
    result = qapp.exec();
  }
  return result;
}
