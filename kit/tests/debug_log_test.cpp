/*
 * Checks the exact text DebugLog and LogException write to stderr, including the length cap. Also
 * checks the ThrowIf* helpers, which throw a pointer to a per-thread CQVUException record that
 * holds the place, line and failing value.
 */
#include "kit/DebugLog.h"

#include <latch>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kit/QVUException.h"

namespace {

// Wraps one call in gtest's stderr capture. Taking a function pointer means only capture-free
// lambdas can be passed.
std::string Logged(void (*emit)()) {
  testing::internal::CaptureStderr();
  emit();
  return testing::internal::GetCapturedStderr();
}

// A location prints as "[where:line]" directly before the message, and a null location prints
// nothing. LogException adds "[EXP]" and the record's value.
TEST(DebugLog, ExactTexts) {
  EXPECT_EQ(Logged([] {
              try {
                ThrowIfZero(0, "CPipeServer::Open", 98);
              } catch (CQVUException* e) {
                LogException(e);
              }
            }),
            "[EXP][CPipeServer::Open:98] value:0\r\n");
  EXPECT_EQ(Logged([] { DebugLog("CWorkThread::Stop", 217, "%s:stop\r\n", "RenderThread"); }),
            "[CWorkThread::Stop:217]RenderThread:stop\r\n");
  EXPECT_EQ(Logged([] { DebugLog(nullptr, 0, "alone %d\r\n", 5); }), "alone 5\r\n");
}

// 5000 characters are cut so that the whole output, prefix included, is 2047 bytes.
TEST(DebugLog, OverLongMessageIsCut) {
  const std::string out = Logged([] {
    const std::string big(5000, 'x');
    DebugLog("Where", 1, "%s", big.c_str());
  });
  EXPECT_EQ(out.size(), 2047u);
  EXPECT_EQ(out.rfind("[Where:1]xxx", 0), 0u);
}

TEST(QVUException, ChecksRaiseWithTheirValues) {
  struct Case {
    const char* what;
    void (*check)();
    bool raises;
    int32_t value;
  } const cases[] = {
      {"zero", [] { ThrowIfZero(0, "w", 1); }, true, 0},
      {"non-zero passes ThrowIfZero", [] { ThrowIfZero(7, "w", 1); }, false, 0},
      {"null pointer", [] { ThrowIfZero(static_cast<const char*>(nullptr), "w", 1); }, true, 0},
      {"pointer above 4 GiB is not cut", [] { ThrowIfZero(reinterpret_cast<void*>(uintptr_t{1} << 40), "w", 1); },
       false, 0},
      {"error code", [] { ThrowIfNonZero(-5, "w", 1); }, true, -5},
      {"negative", [] { ThrowIfNegative(-1, "w", 1); }, true, -1},
      {"not negative", [] { ThrowIfNotNegative(0, "w", 1); }, true, 0},
      {"negative passes ThrowIfNotNegative", [] { ThrowIfNotNegative(-3, "w", 1); }, false, 0},
  };
  for (const Case& c : cases) {
    bool raised = false;
    try {
      c.check();
    } catch (CQVUException* e) {
      raised = true;
      // Every throw hands out the same record that QVUExceptionRecord returns, not a new object.
      EXPECT_EQ(e, QVUExceptionRecord()) << c.what;
      // value holds the checked value, so -5 and -1 come back as they were passed.
      EXPECT_EQ(e->value, c.value) << c.what;
    }
    EXPECT_EQ(raised, c.raises) << c.what;
  }
}

// The latch makes each thread wait until both have thrown. If the record were shared, the second
// throw would overwrite the first before either copy.
TEST(QVUException, EachThreadKeepsItsOwnValues) {
  CQVUException seen[2] = {};
  // Both threads have thrown before either reads its record.
  std::latch bothThrown(2);
  auto worker = [&seen, &bothThrown](int i) {
    try {
      ThrowIfNonZero(int64_t{100 + i}, i ? "B::run" : "A::run", 10 + i);
    } catch (CQVUException* e) {
      bothThrown.arrive_and_wait();
      seen[i] = *e;
    }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  EXPECT_STREQ(seen[0].where, "A::run");
  EXPECT_EQ(seen[0].line, 10);
  EXPECT_EQ(seen[0].value, 100);
  EXPECT_STREQ(seen[1].where, "B::run");
  EXPECT_EQ(seen[1].line, 11);
  EXPECT_EQ(seen[1].value, 101);
}

}  // namespace
