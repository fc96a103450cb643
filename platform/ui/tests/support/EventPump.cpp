#include "platform/ui/tests/support/EventPump.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

namespace platform::ui::test {

namespace {

const QEvent::Type kMarker = static_cast<QEvent::Type>(QEvent::registerEventType());

// Sees every event the thread delivers while it exists, so a round can tell
// whether anything but its marker happened. Timer ticks do not count: a
// running animation is not something left to deliver.
class DeliveryWatch : public QObject {
 public:
  DeliveryWatch() { QCoreApplication::instance()->installEventFilter(this); }
  ~DeliveryWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

  void StartRound() {
    markerSeen = false;
    others = 0;
    QCoreApplication::postEvent(&target_, new QEvent(kMarker), Qt::LowEventPriority);
  }
  bool eventFilter(QObject* receiver, QEvent* e) override {
    if (receiver == &target_ && e->type() == kMarker) {
      markerSeen = true;
    } else if (e->type() != QEvent::Timer) {
      ++others;
    }
    return false;
  }

  bool markerSeen = false;
  int others = 0;

 private:
  QObject target_;  // the marker's receiver
};

}  // namespace

bool Pump(int timeoutMs) {
  if (!QCoreApplication::instance()) return true;  // no application, no events
  const QDeadlineTimer deadline(timeoutMs);
  DeliveryWatch watch;
  do {
    watch.StartRound();
    while (!watch.markerSeen && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (watch.markerSeen && watch.others == 0) return true;
  } while (!deadline.hasExpired());
  ADD_FAILURE() << "posted events kept coming for " << timeoutMs << " ms";
  return false;
}

void RunFor(int ms) { QTest::qWait(ms); }

}  // namespace platform::ui::test
