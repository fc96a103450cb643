// Two pieces of work side by side: f on a second thread while g runs on the
// caller's; both always finish before RunBoth returns.
#pragma once

#include <system_error>
#include <thread>

template <class F, class G>
void RunBoth(F&& f, G&& g) {
  std::thread other;
  try {
    other = std::thread(f);
  } catch (const std::system_error&) {  // no thread to be had: one after the other
    f();
    g();
    return;
  }
  struct Joiner {
    std::thread& t;
    ~Joiner() { t.join(); }  // also when g throws
  } joiner{other};
  g();
}
