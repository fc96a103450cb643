/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls of onEnd through a non-blocking pipe. The handler
 * writes the signal number as one byte to the write end, kept in a global it can reach. A
 * QSocketNotifier on the read end runs Drain, passing each byte to onEnd. Handlers are installed
 * only once the pipe and notifier exist; the destructor restores the defaults before closing the
 * pipe.
 */
#include "platform/ui/EndSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform::ui {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// -1 means no pipe, and the handler then writes nothing.
volatile sig_atomic_t gWriteFd = -1;

void OnSignal(int signal) {
  // write may change errno under the interrupted code, so it is restored afterwards.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // Nothing else is safe here; a full pipe already holds an end request.
  if (gWriteFd >= 0) (void)!::write(gWriteFd, &byte, 1);
  errno = saved;
}

}  // namespace

EndSignals::EndSignals(std::function<void(int)> onEnd) : onEnd_(std::move(onEnd)) {
  // If the pipe cannot be made, no notifier or handler is set and Installed() stays false.
  if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
    fds_[0] = fds_[1] = -1;
    return;
  }
  gWriteFd = fds_[1];
  notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

EndSignals::~EndSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
  // Reset before the pipe is closed, so a late signal cannot write to a closed or reused
  // descriptor.
  gWriteFd = -1;
  notifier_.reset();
  for (int fd : fds_)
    if (fd >= 0) ::close(fd);
}

void EndSignals::Drain() {
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = ::read(fds_[0], bytes, sizeof bytes);
    // The read end is non-blocking, so an emptied pipe makes read return -1 and ends the loop
    // instead of blocking.
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i)
      if (onEnd_) onEnd_(bytes[i]);
  }
}

}  // namespace platform::ui
