// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP: a kill, a
// Ctrl-C, a logout), turned into a call on the user-interface thread, so the
// program can end as its window's close does instead of dying where it
// stands. The handler only writes a byte to a pipe; a socket notifier reads
// it in the event loop.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform::ui {

class EndSignals : public QObject {
 public:
  // Installs the handlers; onEnd runs on this thread once per signal that
  // arrives. One instance at a time; its destructor puts the default
  // handling back.
  explicit EndSignals(std::function<void(int signal)> onEnd);
  ~EndSignals() override;
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  bool Installed() const { return notifier_ != nullptr; }

 private:
  void Drain();

  std::function<void(int)> onEnd_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform::ui
