/*
 * Binds a widget to a renderer view and shows the pictures the render thread presents into it. The
 * constructor registers the view with a sink that runs on the render thread and only posts each
 * picture back to this window as kMsgPresented. OnAppMessage takes the picture on the GUI thread,
 * keeps it alive in held_ and wraps its bytes in picture_ for paintEvent to draw. Show and resize
 * events ask for a new render through ScheduleRender, which folds a burst of such events into one
 * queued request.
 */
#include "app/controls/PlaceHolder.h"

#include <QMetaObject>
#include <QPainter>

#include "renderer/RenderPosting.h"

namespace controls {
namespace {

using PictureRef = std::shared_ptr<const platform::PresentedPicture>;

// A function-local static shared by every placeholder; while it holds an empty function,
// ScheduleRender falls back to PostRender.
CPlaceHolder::RenderRequest& RenderRequestSlot() {
  static CPlaceHolder::RenderRequest request;
  return request;
}

}  // namespace

CPlaceHolder::CPlaceHolder(QWidget* parent) : CQVStatic(parent), platform::ui::MessageTarget(this) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The sink captures the window id rather than this, so it reaches the placeholder only through a
  // posted message that is handled on the GUI thread.
  const platform::ui::WindowId self = Id();
  // Runs on the render thread: only post the picture on.
  view_ =
      platform::RegisterView(static_cast<std::uint32_t>(width()), static_cast<std::uint32_t>(height()),
                             [self](platform::ViewId, PictureRef picture) {
                               if (!picture) return;
                               platform::ui::PostWindowMessage(
                                   self, kMsgPresented, 0, 0,
                                   platform::ui::MessageBlock::Own(std::make_unique<PictureRef>(std::move(picture))));
                             });
}

CPlaceHolder::~CPlaceHolder() {
  // Waits while the sink runs, so no post starts after this.
  platform::UnregisterView(view_);
}

bool CPlaceHolder::Create(const QString& text, const QRect& rect, QWidget* parent, int id) {
  if (!CQVStatic::Create(text, rect, parent, id)) return false;
  platform::SetViewClientSize(view_, static_cast<std::uint32_t>(width()), static_cast<std::uint32_t>(height()));
  return true;
}

void CPlaceHolder::SetRenderRequest(RenderRequest request) { RenderRequestSlot() = std::move(request); }

void CPlaceHolder::OnAppMessage(platform::ui::AppMessage& msg) {
  if (msg.id != kMsgPresented) return;
  // Take hands over the posted block; a missing block or a null picture is dropped.
  std::unique_ptr<PictureRef> ref = msg.block.Take<PictureRef>();
  if (!ref || !*ref) return;
  const platform::PresentedPicture& pic = **ref;
  // Widened to size_t before multiplying; for example, a 640x480 picture needs 640 * 480 * 4 =
  // 1,228,800 bytes, and a shorter buffer is ignored.
  const std::size_t bytes = static_cast<std::size_t>(pic.width) * pic.height * 4;
  if (pic.width == 0 || pic.height == 0 || pic.bgra.size() < bytes) return;
  held_ = std::move(*ref);
  // BGRA bytes are Qt's 32-bit pixels on a little-endian machine; no copy.
  picture_ = QImage(held_->bgra.data(), static_cast<int>(pic.width), static_cast<int>(pic.height),
                    static_cast<qsizetype>(pic.width) * 4, QImage::Format_RGB32);
  update();  // a repaint only: a new picture never asks for another one
}

void CPlaceHolder::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintPanel(p);
  if (!picture_.isNull()) p.drawImage(rect(), picture_);
}

void CPlaceHolder::resizeEvent(QResizeEvent* e) {
  CQVStatic::resizeEvent(e);
  platform::SetViewClientSize(view_, static_cast<std::uint32_t>(width()), static_cast<std::uint32_t>(height()));
  if (isVisible()) ScheduleRender();
}

void CPlaceHolder::showEvent(QShowEvent* e) {
  CQVStatic::showEvent(e);
  ScheduleRender();
}

void CPlaceHolder::ScheduleRender() {
  if (renderPending_) return;
  renderPending_ = true;
  // Once the current burst of resizes and shows is over.
  QMetaObject::invokeMethod(
      this,
      [this] {
        renderPending_ = false;
        if (RenderRequestSlot())
          RenderRequestSlot()();
        else
          PostRender();
      },
      Qt::QueuedConnection);
}

}  // namespace controls
