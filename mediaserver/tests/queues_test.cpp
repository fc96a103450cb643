// Packet and frame queues: growth by steps, first-in first-out order across
// growth, and ownership (every held packet freed exactly once).
#include <gtest/gtest.h>

#include <cstring>

#include "mediaserver/FrameQueue.h"
#include "mediaserver/PacketQueue.h"

namespace {

int g_freed = 0;
void CountFree(void*, uint8_t* data) {
  ++g_freed;
  av_free(data);
}

// A packet whose data is a counted buffer holding the value v.
AvPacketPtr CountedPacket(int v) {
  AvPacketPtr p = MakeAvPacket();
  auto* data = static_cast<uint8_t*>(av_mallocz(16 + AV_INPUT_BUFFER_PADDING_SIZE));
  std::memcpy(data, &v, sizeof(v));
  p->buf = av_buffer_create(data, 16, CountFree, nullptr, 0);
  p->data = data;
  p->size = 16;
  return p;
}

int ValueOf(const AVPacket* p) {
  int v;
  std::memcpy(&v, p->data, sizeof(v));
  return v;
}

}  // namespace

TEST(PacketQueue, GrowsByItsStepAndKeepsOrder) {
  g_freed = 0;
  {
    CAVPacketQueue q(16, 16);
    AvPacketPtr out;
    EXPECT_FALSE(q.PopFront(out));
    EXPECT_EQ(q.Back(), nullptr);
    EXPECT_FALSE(q.Push(AvPacketPtr()));
    const struct {
      int pushes;
      uint32_t capacity;
    } growth[] = {{16, 16}, {17, 32}, {32, 32}, {33, 48}};
    int pushed = 0;
    for (const auto& g : growth) {
      while (pushed < g.pushes) ASSERT_TRUE(q.Push(CountedPacket(pushed++)));
      EXPECT_EQ(q.Capacity(), g.capacity);
      EXPECT_EQ(q.Count(), static_cast<uint32_t>(g.pushes));
      EXPECT_EQ(ValueOf(q.Back()), g.pushes - 1);
    }
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(q.PopFront(out));
      EXPECT_EQ(ValueOf(out.get()), i);
    }
    out.reset();
    EXPECT_EQ(g_freed, 10);
    q.Clear();
    EXPECT_EQ(q.Count(), 0u);
    EXPECT_EQ(q.Capacity(), 48u);
    EXPECT_EQ(g_freed, 33);
    for (int i = 0; i < 5; ++i) q.Push(CountedPacket(100 + i));
  }
  EXPECT_EQ(g_freed, 38);  // destruction frees what is still held, once
}

TEST(PacketQueue, PushRefLeavesTheCallersPacket) {
  g_freed = 0;
  AvPacketPtr mine = CountedPacket(7);
  {
    CAudioPacketQueue q(2, 2);
    ASSERT_TRUE(q.PushRef(mine.get()));
    AvPacketPtr out;
    ASSERT_TRUE(q.PopFront(out));
    EXPECT_EQ(out->data, mine->data);  // shared data
  }
  EXPECT_EQ(g_freed, 0);
  EXPECT_EQ(ValueOf(mine.get()), 7);
  mine.reset();
  EXPECT_EQ(g_freed, 1);
}

TEST(FrameQueue, HoldsItsOwnCopyAtEveryCountAcrossGrowth) {
  CAVFrameQueue q;
  EXPECT_EQ(q.Capacity(), 130u);
  AvFramePtr popped;
  EXPECT_FALSE(q.Pop(popped));
  EXPECT_EQ(q.Back(), nullptr);
  EXPECT_FALSE(q.Push(nullptr));
  // A decoder's own output: sample data without reference-counted buffers,
  // the same memory reused for every frame.
  float samples[2][64];
  AvFramePtr f = MakeAvFrame();
  f->format = AV_SAMPLE_FMT_FLTP;
  f->nb_samples = 64;
  f->sample_rate = 48000;
  av_channel_layout_default(&f->ch_layout, 2);
  f->data[0] = reinterpret_cast<uint8_t*>(samples[0]);
  f->data[1] = reinterpret_cast<uint8_t*>(samples[1]);
  f->linesize[0] = sizeof(samples[0]);
  f->extended_data = f->data;
  const int total = 262;  // past the first growth (130 -> 258) and the second
  for (int i = 0; i < total; ++i) {
    for (int c = 0; c < 2; ++c) {
      for (int s = 0; s < 64; ++s) samples[c][s] = static_cast<float>(i * 1000 + c * 100 + s);
    }
    ASSERT_TRUE(q.Push(f.get()));
    ASSERT_NE(q.Back()->data[0], f->data[0]);
  }
  EXPECT_EQ(q.Count(), static_cast<uint32_t>(total));
  EXPECT_EQ(q.Capacity(), 386u);
  samples[0][0] = -1.0f;  // the pusher's data changes; the queued copies do not
  for (int i = 0; i < total; ++i) {
    ASSERT_TRUE(q.Pop(popped));
    const auto* c0 = reinterpret_cast<const float*>(popped->data[0]);
    const auto* c1 = reinterpret_cast<const float*>(popped->data[1]);
    ASSERT_EQ(c0[0], static_cast<float>(i * 1000));
    ASSERT_EQ(c1[63], static_cast<float>(i * 1000 + 163));
  }
  EXPECT_FALSE(q.Pop(popped));
  for (int i = 0; i < 3; ++i) q.Push(f.get());
  q.Clear();
  EXPECT_EQ(q.Count(), 0u);
  EXPECT_EQ(q.Capacity(), 386u);
  av_channel_layout_uninit(&f->ch_layout);
}
