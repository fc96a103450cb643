// The one QApplication of a test program, made on first use (offscreen in CTest).
#pragma once

#include <QApplication>

namespace platform::ui::test {

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "ui_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // lives to the end of the program
  return *app;
}

}  // namespace platform::ui::test
