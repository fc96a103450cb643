// The render thread when a command outlasts Stop's time-out (a driver stuck
// in a draw) and the owner destroys the object meanwhile: the renderer and
// its expander must stay alive until that command ends, and go with the worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "renderer/BaseExpander.h"
#include "renderer/RenderThread.h"

namespace {

std::atomic<bool> g_release{false};
std::atomic<bool> g_inside{false};
std::atomic<bool> g_destroyed{false};
std::atomic<bool> g_destroyedWhileInside{false};
std::thread::id g_destroyedOn;

// An expander whose zoom blocks until released; no device objects at all.
class StuckExpander : public CBaseExpander {
 public:
  StuckExpander() : CBaseExpander(0, 1.0f) {}
  ~StuckExpander() override {
    if (g_inside) g_destroyedWhileInside = true;
    g_destroyedOn = std::this_thread::get_id();
    g_destroyed = true;
  }
  void Zoom(float) override {
    g_inside = true;
    while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    g_inside = false;
  }
  void ResetPanTiltZoom() override {}
  void MoveView(float, float) override {}
  void SetViewPosition(float, float) override {}
  void SetZoom(float) override {}
  void Reserved17(int32_t, int32_t) override {}
  void Reserved18(int32_t) override {}

 protected:
  HRESULT initialize(platform::GpuDevice*) override { return S_OK; }
  HRESULT drawPanorama(const RenderContext*, int) override { return S_OK; }
};

template <class F>
bool WaitFor(F done, int ms) {
  for (int k = 0; k < ms / 2 && !done(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return done();
}

TEST(RenderThreadStop, ACommandOutlastingStopKeepsTheRendererUntilItEnds) {
  auto* t = new CRenderThread;
  t->Renderer()->AdoptExpander(new StuckExpander, 0);
  t->Start();
  ASSERT_TRUE(t->PostMsg(RC_ZOOM, 1, 10));
  ASSERT_TRUE(WaitFor([] { return g_inside.load(); }, 5000));
  // Lens offsets queued behind it are discarded by the stop; their heap records
  // go with them (the sanitizer build's leak check sees one left behind).
  for (uint8_t lens = 0; lens < 2; ++lens)
    ASSERT_TRUE(t->PostMsg(RC_SET_LENS_OFFSET, reinterpret_cast<uintptr_t>(new LensOffsetRecord{lens, 1, 10, 2, 10})));
  t->Stop();  // gives up after its time-out: the command is still running
  delete t;
  EXPECT_FALSE(g_destroyed) << "the expander was freed under a running command";
  g_release = true;
  ASSERT_TRUE(WaitFor([] { return g_destroyed.load(); }, 5000));
  EXPECT_FALSE(g_destroyedWhileInside);
  EXPECT_NE(g_destroyedOn, std::this_thread::get_id()) << "freed by the worker, on its own thread";
  // Let the detached worker finish before the process ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

}  // namespace
