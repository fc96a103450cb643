// Replies that reach no owner allocate no event record. Counts the heap
// allocations made on the PipeManage thread, so it has a program of its own.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include <gtest/gtest.h>

#include "medialink/PipeManageThread.h"
#include "medialink/tests/support/EventRecorder.h"
#include "medialink/tests/support/FakeServer.h"
#include "tests/TestEnv.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<std::thread::id> g_watched{};
std::atomic<int> g_allocations{0};

void CountIfWatched() {
  if (g_counting.load(std::memory_order_relaxed) && std::this_thread::get_id() == g_watched.load()) ++g_allocations;
}
}  // namespace

void* operator new(std::size_t size) {
  CountIfWatched();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  CountIfWatched();
  return std::malloc(size ? size : 1);
}
// The compiler pairs the library's operator new with free here and warns;
// both sides of this pair are the malloc-based replacements above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void NoteThread(unsigned type, void* data, void* user) {
  g_watched = std::this_thread::get_id();
  mltest::EventRecorder::Callback(type, data, user);
}

TEST(PipeNoCallback, RepliesAllocateNoRecordWithoutAnOwner) {
  qvtest::ScopedRuntimeDir runtime;
  const DWORD id = static_cast<DWORD>(::getpid());
  mltest::FakeServer server(id);
  ASSERT_TRUE(server.Start());
  mltest::EventRecorder events;
  CPipeManageThread pipe;
  pipe.SetConnectRetry(50, 20);
  pipe.SetCallback(&NoteThread, &events);
  ASSERT_TRUE(pipe.Start());
  ASSERT_TRUE(pipe.Connect(id));
  ASSERT_TRUE(events.WaitCount(1));

  const MovieInfo info{};
  const SeekReply seek{{1, 2}};
  const AudioSyncResult sync{};
  const FileOpenReply opened{};
  auto sendAll = [&] {
    server.SendReply(ReqGetMovieInfo, &info, sizeof info);
    server.SendReply(ReqOpenFiles, &opened, sizeof opened);
    server.SendReply(ReqSeek, &seek, sizeof seek);
    server.SendReply(ReqExportStart);
    server.SendReply(ReqAudioSync, &sync, sizeof sync);
    server.SendReply(ReqExportFrame);
    server.SendReply(ReqPlayNextFrame);
  };

  // With an owner: seven records (five of them allocated here).
  events.Clear();
  g_allocations = 0;
  g_counting = true;
  sendAll();
  ASSERT_TRUE(events.WaitCount(7));
  g_counting = false;
  EXPECT_GE(g_allocations.load(), 6);  // the records, and the recorder's copies

  // Without: the replies are consumed and freed, nothing is allocated for them.
  pipe.SetCallback(nullptr, nullptr);
  g_allocations = 0;
  g_counting = true;
  sendAll();
  // Give the reader time to pass them on, then let an ignored message through
  // the same queue: once it is handled, so are the seven.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(pipe.SendMsg(0x8019, 0));
  g_counting = false;
  pipe.SetCallback(&NoteThread, &events);
  events.Clear();
  server.SendReply(RepThumbnailStored);
  ASSERT_TRUE(events.WaitCount(1));
  auto e = events.Events();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].type, PIPE_EV_THUMBNAIL_STORED);
  EXPECT_EQ(g_allocations.load(), 0);
  pipe.Disconnect();
  pipe.Stop();
}

}  // namespace
