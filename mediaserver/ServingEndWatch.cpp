/*
 * Turns the three end signals into a signalfd and puts it in one epoll set with the client
 * descriptor, so that set becomes readable on either. On any failure the mask is undone, and fd()
 * falls back to clientFd.
 */
#include "mediaserver/ServingEndWatch.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>

#include "kit/DebugLog.h"

namespace {

bool Watch(int epoll, int fd) {
  struct epoll_event ev {};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev) == 0;
}

}  // namespace

CServingEndWatch::CServingEndWatch(int clientFd) : clientFd_(clientFd) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  // A failed mask leaves epoll_ empty, so fd() returns clientFd.
  if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  signals_.reset(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
  platform::UniqueFd epoll(::epoll_create1(EPOLL_CLOEXEC));
  if (!signals_ || !epoll || !Watch(epoll.get(), signals_.get()) || (clientFd >= 0 && !Watch(epoll.get(), clientFd))) {
    DebugLog("CServingEndWatch::CServingEndWatch", 30, "the end signals cannot be watched\r\n");
    // Without the watch the signals end the process as they would have.
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    signals_.reset();
    return;
  }
  epoll_ = std::move(epoll);
}
