// A window the renderer presents into (the preview and the lens pictures).
// It registers itself as a drawing window (platform/gpu/GpuTarget.h); pass
// ViewHandle() to the render commands that take windows (RC_INITIALIZE,
// RC_INIT_SUB_VIEWS, RC_INIT_CALIB_VIEWS). Each presented picture is posted
// here from the render thread; the placeholder keeps the newest and repaints
// with it, drawn over its whole area. It asks the render thread for a picture
// (RC_RENDER, posted, never waited for) only when it is shown or resized, one
// request per burst, never because a picture arrived, so painting and
// rendering never drive each other in a loop.
#pragma once

#include <QImage>
#include <functional>
#include <memory>

#include "app/controls/QVStatic.h"
#include "platform/gpu/GpuTarget.h"
#include "platform/ui/WindowMessages.h"

namespace controls {

class CPlaceHolder : public CQVStatic, public platform::ui::MessageTarget {
  Q_OBJECT
 public:
  // Posted to the placeholder itself, carrying the presented picture.
  static constexpr std::uint32_t kMsgPresented = 0x8100;

  explicit CPlaceHolder(QWidget* parent = nullptr);
  ~CPlaceHolder() override;

  // Places the window as CQVStatic::Create does and gives the renderer its
  // size at once: a hidden window gets its resize event only when shown, and
  // a binding made before that (RC_INIT_CALIB_VIEWS) must see the real size.
  bool Create(const QString& text, const QRect& rect, QWidget* parent, int id);

  platform::ViewId ViewHandle() const { return view_; }
  // The newest presented picture (null before the first).
  const QImage& LastPicture() const { return picture_; }

  // How a render is asked for; the default posts RC_RENDER to the render
  // thread. Tests put their own in (an empty function restores the default).
  using RenderRequest = std::function<void()>;
  static void SetRenderRequest(RenderRequest request);

  void OnAppMessage(platform::ui::AppMessage& msg) override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void ScheduleRender();

  platform::ViewId view_ = 0;
  std::shared_ptr<const platform::PresentedPicture> held_;  // owns picture_'s bytes
  QImage picture_;
  bool renderPending_ = false;
};

}  // namespace controls
