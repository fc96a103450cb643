#include "kit/WorkThread.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/Event.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kBlock = 10;     // waits for the gate
constexpr int32_t kSlow = 11;      // takes 100 ms
constexpr int32_t kEarly = 12;     // releases its sender (twice), then waits for the gate
constexpr int32_t kStopSelf = 30;  // stops the worker from inside
constexpr int32_t kRecord = 100;

// What the worker touches lives outside the object, so a test may destroy the
// object while a command is still running.
struct Probe {
  std::mutex mutex;
  std::vector<int32_t> ids;
  std::vector<uintptr_t> p1s;
  platform::Event entered{true, false};
  platform::Event gate{true, false};
  platform::Event started{true, false};
  platform::Event left{true, false};
  std::atomic<bool> slowDone{false};
  bool stopInStart = false;
};

class CTestWorker : public CWorkThread {
 public:
  explicit CTestWorker(std::shared_ptr<Probe> probe, const char* name = "TestWorker")
      : CWorkThread(name), probe_(std::move(probe)) {}

 protected:
  void OnStart() override {
    if (probe_->stopInStart) Stop();
    probe_->started.Set();
  }
  void OnMessage(CMsg* msg) override {
    const std::shared_ptr<Probe> keep = probe_;  // the object may go while a command blocks
    Probe& p = *keep;
    {
      std::lock_guard<std::mutex> lock(p.mutex);
      p.ids.push_back(msg->id);
      p.p1s.push_back(msg->p1);
    }
    if (msg->id == kEarly) {
      ReleaseSender(msg);
      ReleaseSender(msg);
    }
    if (msg->id == kBlock || msg->id == kEarly) {
      p.entered.Set();
      p.gate.Wait();
      p.left.Set();
    } else if (msg->id == kSlow) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      p.slowDone = true;
    } else if (msg->id == kStopSelf) {
      Stop();
    }
  }

 private:
  std::shared_ptr<Probe> probe_;  // shared: see Probe
};

// The handled commands without the kit's stop wake-up, which OnMessage may see.
std::vector<int32_t> Ids(Probe& p) {
  std::lock_guard<std::mutex> lock(p.mutex);
  std::vector<int32_t> ids;
  for (int32_t id : p.ids)
    if (id != MSGID_STOP) ids.push_back(id);
  return ids;
}

TEST(CWorkThread, RingHolds64WhileBusyKeepsOrderAndRefills) {
  auto probe = std::make_shared<Probe>();
  CTestWorker w(probe);
  w.Start();
  ASSERT_TRUE(w.PostMsg(kBlock));
  ASSERT_TRUE(probe->entered.Wait(5000));
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(w.PostMsg(kRecord + i)) << i;
  EXPECT_FALSE(w.PostMsg(kRecord + 64));
  EXPECT_FALSE(w.SendMsg(kRecord + 64));  // full: refused at once, no wait
  probe->gate.Set();
  const auto t0 = Clock::now();
  while (Ids(*probe).size() < 65 && Clock::now() - t0 < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Drained: accepted again, and a Send waits for everything queued before it.
  EXPECT_TRUE(w.SendMsg(kRecord + 65));
  std::vector<int32_t> want{kBlock};
  for (int i = 0; i < 64; ++i) want.push_back(kRecord + i);
  want.push_back(kRecord + 65);
  EXPECT_EQ(Ids(*probe), want);
  w.Stop();
}

TEST(CWorkThread, SendReturnsAfterOnMessageWithPointerSizedParameters) {
  auto probe = std::make_shared<Probe>();
  CTestWorker w(probe);
  EXPECT_FALSE(w.SendMsg(kSlow));  // not started
  w.Start();
  EXPECT_TRUE(probe->started.Wait(5000));
  const uintptr_t big = static_cast<uintptr_t>(0x123456789ABCDEF0ull);
  EXPECT_TRUE(w.Send(CMsg(kSlow, big)));
  EXPECT_TRUE(probe->slowDone);
  std::lock_guard<std::mutex> lock(probe->mutex);
  EXPECT_EQ(probe->p1s.back(), big);
}

// A command may let its sender go before it ends: Send returns true while
// the command still runs, and the next command still waits for its end.
// Releasing twice, or a posted command, changes nothing.
TEST(CWorkThread, ReleasedSenderGoesOnWhileItsCommandRuns) {
  auto probe = std::make_shared<Probe>();
  CTestWorker w(probe);
  w.Start();
  EXPECT_TRUE(w.SendMsg(kEarly));
  ASSERT_TRUE(probe->entered.Wait(5000));
  EXPECT_FALSE(probe->left.Wait(0)) << "the command is still running";
  std::atomic<bool> nextDone{false};
  std::thread next([&] {
    EXPECT_TRUE(w.SendMsg(kRecord));
    nextDone = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(nextDone.load()) << "ran before the released command ended";
  probe->gate.Set();
  next.join();
  EXPECT_TRUE(probe->left.Wait(0));
  EXPECT_TRUE(w.PostMsg(kEarly));
  EXPECT_TRUE(w.SendMsg(kRecord + 1));
  EXPECT_EQ(Ids(*probe), (std::vector<int32_t>{kEarly, kRecord, kEarly, kRecord + 1}));
  w.Stop();
}

TEST(CWorkThread, StopDuringLongCommandFinishesItDiscardsRestReleasesSenders) {
  auto probe = std::make_shared<Probe>();
  CTestWorker w(probe);
  w.Start();
  ASSERT_TRUE(w.PostMsg(kBlock));
  ASSERT_TRUE(probe->entered.Wait(5000));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.PostMsg(kRecord + i));
  std::atomic<int> sendResult{-1};
  std::thread sender([&] { sendResult = w.SendMsg(kRecord + 9) ? 1 : 0; });
  std::thread stopper([&] { w.Stop(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  probe->gate.Set();
  stopper.join();
  sender.join();
  // Either discarded (false) or refused because the worker had already gone (false).
  EXPECT_EQ(sendResult, 0);
  EXPECT_EQ(Ids(*probe), std::vector<int32_t>{kBlock});
  EXPECT_FALSE(w.PostMsg(kRecord));
}

// Commands whose parameter owns a heap record: the worker frees it when it
// handles the command, the discard hook when the command is thrown away.
std::atomic<int> g_discarded{0};
void CountDiscard(const CMsg& msg) {
  if (msg.id == kRecord) {
    delete reinterpret_cast<int*>(msg.p1);
    ++g_discarded;
  }
}

class COwningWorker : public CTestWorker {
 public:
  explicit COwningWorker(std::shared_ptr<Probe> probe) : CTestWorker(std::move(probe)) {
    SetDiscardHook(&CountDiscard);
  }

 protected:
  void OnMessage(CMsg* msg) override {
    CTestWorker::OnMessage(msg);
    if (msg->id == kRecord) delete reinterpret_cast<int*>(msg->p1);
  }
};

TEST(CWorkThread, DiscardedCommandsFreeWhatTheyOwn) {
  // Queued behind a blocking command when Stop comes.
  {
    g_discarded = 0;
    auto probe = std::make_shared<Probe>();
    COwningWorker w(probe);
    w.Start();
    ASSERT_TRUE(w.PostMsg(kBlock));
    ASSERT_TRUE(probe->entered.Wait(5000));
    ASSERT_TRUE(w.PostMsg(kRecord, reinterpret_cast<uintptr_t>(new int(1))));
    ASSERT_TRUE(w.PostMsg(kRecord, reinterpret_cast<uintptr_t>(new int(2))));
    std::thread stopper([&] { w.Stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    probe->gate.Set();
    stopper.join();
    EXPECT_EQ(g_discarded, 2);
  }
  // Still queued when the object is destroyed without a Stop.
  {
    g_discarded = 0;
    auto probe = std::make_shared<Probe>();
    auto w = std::make_unique<COwningWorker>(probe);
    w->Start();
    ASSERT_TRUE(w->PostMsg(kBlock));
    ASSERT_TRUE(probe->entered.Wait(5000));
    ASSERT_TRUE(w->PostMsg(kRecord, reinterpret_cast<uintptr_t>(new int(3))));
    std::thread releaser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      probe->gate.Set();
    });
    w->Stop();
    w.reset();
    releaser.join();
    EXPECT_EQ(g_discarded, 1);
  }
}

TEST(CWorkThread, StopTwiceStartAfterStopAndNeverStarted) {
  auto probe = std::make_shared<Probe>();
  {
    CTestWorker never(probe);
    const auto t0 = Clock::now();
    never.Stop();
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1000));
    EXPECT_FALSE(never.PostMsg(kRecord));
  }
  CTestWorker w(probe);
  w.Start();
  ASSERT_TRUE(w.SendMsg(kRecord));
  w.Stop();
  const auto t0 = Clock::now();
  w.Stop();
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1000));
  w.Start();  // a stopped worker is never started again
  EXPECT_FALSE(w.PostMsg(kRecord));
  EXPECT_FALSE(w.SendMsg(kRecord));
  EXPECT_EQ(Ids(*probe), std::vector<int32_t>{kRecord});
}

TEST(CWorkThread, StopRightAfterStartReallyStops) {
  for (int round = 0; round < 50; ++round) {
    auto probe = std::make_shared<Probe>();
    CTestWorker w(probe);
    w.Start();
    const auto t0 = Clock::now();
    w.Stop();
    ASSERT_LT(Clock::now() - t0, std::chrono::seconds(5)) << round;
    EXPECT_FALSE(w.PostMsg(kRecord)) << round;
  }
}

TEST(CWorkThread, StopFromTheWorkerItself) {
  auto probe = std::make_shared<Probe>();
  CTestWorker w(probe);
  w.Start();
  EXPECT_TRUE(w.SendMsg(kStopSelf));
  const auto t0 = Clock::now();
  w.Stop();  // already stopping: returns at once
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1000));
  // The worker ends on its own; posting then fails.
  while (w.PostMsg(kRecord) && Clock::now() - t0 < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(w.PostMsg(kRecord));
}

TEST(CWorkThread, StopFromOnStartEndsTheWorker) {
  auto probe = std::make_shared<Probe>();
  probe->stopInStart = true;
  CTestWorker w(probe);
  w.Start();
  ASSERT_TRUE(probe->started.Wait(5000));
  const auto t0 = Clock::now();
  while (w.PostMsg(kRecord) && Clock::now() - t0 < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(w.PostMsg(kRecord));
  EXPECT_TRUE(Ids(*probe).empty());
}

TEST(CWorkThread, LogLines) {
  auto probe = std::make_shared<Probe>();
  testing::internal::CaptureStderr();
  std::string self;
  {
    CTestWorker w(probe, "RenderThread");
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(&w) & 0xFFFFFFFFu));
    self = buf;
    w.Start();
    w.SendMsg(kRecord);
    w.Stop();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  for (const std::string& line : {
           std::string("[CWorkThread::Start:209]RenderThread:started\r\n"),
           "[CWorkThread::Run:171][" + self + "]RenderThread:start run\r\n",
           std::string("[CWorkThread::Stop:217]RenderThread:stop\r\n"),
           std::string("[CWorkThread::Run:194]RenderThread:end run\r\n"),
           std::string("[CWorkThread::Stop:238]RenderThread:stopped\r\n"),
           "[CWorkThread::~CWorkThread:127][" + self + "]RenderThread was deleted\r\n",
       })
    EXPECT_NE(err.find(line), std::string::npos) << line << "\nin:\n" << err;
}

// A worker stuck past Stop's 10-second limit: the owner goes on and deletes the
// object; the worker, once free, must touch neither the object nor freed kit state
// (the sanitizer build catches a use after free here).
TEST(CWorkThread, WorkerOutlivingStopTimeOutTouchesNothingFreed) {
  auto probe = std::make_shared<Probe>();
  std::atomic<int> sendResult{-1};
  std::thread sender;
  {
    auto w = std::make_unique<CTestWorker>(probe);
    w->Start();
    ASSERT_TRUE(w->PostMsg(kBlock));
    ASSERT_TRUE(probe->entered.Wait(5000));
    ASSERT_TRUE(w->PostMsg(kRecord));
    sender = std::thread([&sendResult, raw = w.get()] { sendResult = raw->SendMsg(kRecord + 1) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto t0 = Clock::now();
    w->Stop();
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(9900));
  }
  sender.join();  // its command was discarded when the object went
  EXPECT_EQ(sendResult, 0);
  probe->gate.Set();
  ASSERT_TRUE(probe->left.Wait(5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it run to its end
  EXPECT_EQ(Ids(*probe), std::vector<int32_t>{kBlock});
}

}  // namespace
