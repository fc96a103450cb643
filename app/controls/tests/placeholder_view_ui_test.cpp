/*
 * Tests how CPlaceHolder works with the renderer. The static render-request hook installed in
 * SetUp counts the frames a view asks for. platform::GetViewClientSize reads the size known for
 * the view's handle, and platform::DeliverToView hands a picture to a view through its queue, from
 * any thread. Pump and RunUntil let queued messages run before the checks.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/controls/PlaceHolder.h"
#include "app/controls/tests/support/ControlsTestEnv.h"
#include "platform/gpu/GpuTarget.h"

using namespace controls;
using namespace controls::test;

namespace {

// Counts its paintings.
class CountingPlaceHolder : public CPlaceHolder {
 public:
  using CPlaceHolder::CPlaceHolder;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* e) override {
    ++paints;
    CPlaceHolder::paintEvent(e);
  }
};

std::shared_ptr<const platform::PresentedPicture> Picture(int w, int h, std::uint8_t b, std::uint8_t g,
                                                          std::uint8_t r) {
  // Fills every pixel with the given blue, green and red, fully opaque, in BGRA order.
  auto pic = std::make_shared<platform::PresentedPicture>();
  pic->width = w;
  pic->height = h;
  // The size is computed in size_t, so w * h * 4 is not done in int.
  pic->bgra.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < pic->bgra.size(); i += 4) {
    pic->bgra[i] = b;
    pic->bgra[i + 1] = g;
    pic->bgra[i + 2] = r;
    pic->bgra[i + 3] = 255;
  }
  return pic;
}

class PlaceHolderTest : public ControlsTest {
 protected:
  void SetUp() override {
    CPlaceHolder::SetRenderRequest([this] { ++renders; });
  }
  // The hook is static and captures this, so it is cleared before the fixture goes away.
  void TearDown() override { CPlaceHolder::SetRenderRequest({}); }
  int renders = 0;
};

TEST_F(PlaceHolderTest, ShowingAndResizingAskForOneRenderEach) {
  QWidget window;
  window.resize(400, 300);
  CountingPlaceHolder view(&window);
  view.setGeometry(10, 10, 160, 90);
  EXPECT_EQ(renders, 0) << "nothing before it is shown";
  window.show();
  Pump();
  EXPECT_EQ(renders, 1);

  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(platform::GetViewClientSize(view.ViewHandle(), &w, &h));
  EXPECT_EQ(w, 160u);
  EXPECT_EQ(h, 90u);

  // Five resizes before one Pump count as one request, and the size known afterwards is the last
  // one, 204.
  for (int i = 0; i < 5; ++i) view.resize(200 + i, 100);  // one burst
  Pump();
  EXPECT_EQ(renders, 2);
  ASSERT_TRUE(platform::GetViewClientSize(view.ViewHandle(), &w, &h));
  EXPECT_EQ(w, 204u);
}

TEST_F(PlaceHolderTest, APresentedPictureRepaintsWithoutAskingForAnother) {
  QWidget window;
  window.resize(400, 300);
  CountingPlaceHolder view(&window);
  view.setGeometry(0, 0, 64, 36);
  window.show();
  Pump();
  const int rendersAfterShow = renders;
  const int paintsBefore = view.paints;

  // Presented from another thread, as the render thread does.
  std::thread presenter([id = view.ViewHandle()] { platform::DeliverToView(id, Picture(64, 36, 10, 200, 30)); });
  presenter.join();
  ASSERT_TRUE(RunUntil([&] { return !view.LastPicture().isNull(); }, 5000));
  Pump();

  EXPECT_GT(view.paints, paintsBefore) << "the new picture is painted";
  EXPECT_EQ(renders, rendersAfterShow) << "painting a picture never asks for a render";
  // The bytes B 10, G 200, R 30 read back as QColor(30, 200, 10).
  EXPECT_EQ(Render(&view).pixelColor(20, 20), QColor(30, 200, 10));

  // Painting again (an expose) asks for nothing either.
  view.repaint();
  Pump();
  EXPECT_EQ(renders, rendersAfterShow);
}

TEST_F(PlaceHolderTest, PicturesForAClosedViewAreDropped) {
  platform::ViewId id = 0;
  {
    CPlaceHolder view;
    id = view.ViewHandle();
    EXPECT_TRUE(platform::IsView(id));
    // Queued while the view lives, this picture is still pending when the view is destroyed.
    platform::DeliverToView(id, Picture(8, 8, 1, 2, 3));  // queued, never handled
  }
  EXPECT_FALSE(platform::IsView(id));
  // Once the view is gone, its handle is no longer a view and delivery reports false.
  EXPECT_FALSE(platform::DeliverToView(id, Picture(8, 8, 1, 2, 3)));
  Pump();  // the queued message finds no window; its picture is freed
}

TEST_F(PlaceHolderTest, ShortPictureIsIgnored) {
  CPlaceHolder view;
  auto pic = std::make_shared<platform::PresentedPicture>();
  pic->width = 100;
  pic->height = 100;
  // 16 bytes against the 100 * 100 * 4 = 40000 that a 100 x 100 picture needs.
  pic->bgra.resize(16);
  platform::DeliverToView(view.ViewHandle(), pic);
  Pump();
  EXPECT_TRUE(view.LastPicture().isNull());
}

}  // namespace

namespace {

// A dialog binds its views to the renderer before it is first shown; the
// renderer must see the size the view was created with, not a default.
TEST_F(PlaceHolderTest, CreatedHiddenItTellsTheRendererItsSizeAtOnce) {
  QWidget dialog;  // never shown
  CPlaceHolder view;
  // The dialog is never shown, so only Create can have sent the 145 x 146 size.
  ASSERT_TRUE(view.Create(QString(), QRect(20, 30, 145, 146), &dialog, 1));
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(platform::GetViewClientSize(view.ViewHandle(), &w, &h));
  EXPECT_EQ(w, 145u);
  EXPECT_EQ(h, 146u);
}

}  // namespace
