// Whether a program that was asked to end (a signal, a close) ends by itself
// in time and with exit status 0; one that does not is killed, so a failed
// test leaves nothing running.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "platform/os/Process.h"

namespace qvtest {

inline ::testing::AssertionResult EndsWithStatusZero(platform::Process& program, int timeoutMs) {
  int status = -1;
  if (!program.Wait(timeoutMs, &status)) {
    program.Kill(SIGKILL);
    program.Wait(10000);
    return ::testing::AssertionFailure() << "the program did not end";
  }
  if (!WIFEXITED(status))
    return ::testing::AssertionFailure() << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (WEXITSTATUS(status) != 0) return ::testing::AssertionFailure() << "exit status " << WEXITSTATUS(status);
  return ::testing::AssertionSuccess();
}

}  // namespace qvtest
