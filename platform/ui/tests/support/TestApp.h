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

// Runs posted events until `done` or about two seconds have passed.
template <class Pred>
bool ProcessEventsUntil(Pred done) {
  for (int i = 0; i < 200 && !done(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
  }
  return done();
}

}  // namespace platform::ui::test
