#include "platform/os/Thread.h"

#include <system_error>

#include "platform/os/Event.h"
#include "platform/os/ThreadMessages.h"

namespace platform {

struct Thread::State {
  Event ended{true, false};
  DWORD exitCode = 0;
};

Thread::Thread() = default;

Thread::~Thread() {
  // Destroyed by its own body (an object that deletes itself on its thread):
  // joining would wait for itself, and a joinable std::thread would abort.
  if (thread_.joinable() && id_ == GetCurrentThreadId())
    thread_.detach();
  else
    Join();
}

bool Thread::Start(std::function<DWORD()> body) {
  if (thread_.joinable() || !body) return false;
  const DWORD id = detail::AllocateThreadId();
  // The queue opens here, before the body runs, so a post right after Start is kept.
  detail::OpenMessageQueue(id);
  auto state = std::make_shared<State>();
  try {
    thread_ = std::thread([id, state, body = std::move(body)]() {
      detail::SetCurrentThreadId(id);
      state->exitCode = body();
      detail::CloseMessageQueue(id);
      state->ended.Set();
    });
  } catch (const std::system_error&) {
    detail::CloseMessageQueue(id);
    return false;
  }
  state_ = std::move(state);
  id_ = id;
  return true;
}

DWORD Thread::Join() {
  if (!thread_.joinable()) return state_ ? state_->exitCode : 0;
  if (id_ == GetCurrentThreadId()) return 0;
  thread_.join();
  return state_->exitCode;
}

void Thread::Detach() {
  if (thread_.joinable()) thread_.detach();
}

bool Thread::Ended() const { return state_ && state_->ended.Wait(0); }

}  // namespace platform
