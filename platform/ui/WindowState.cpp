#include "platform/ui/WindowState.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::ui {

namespace {

// Where the normal geometry of a window maximised by hand is kept.
constexpr char kRestoreGeometry[] = "qvRestoreGeometry";

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  const Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> GetProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                            xcb_atom_t type, uint32_t items) {
  return Reply<xcb_get_property_reply_t>(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, items), nullptr));
}

// The first 32-bit item of a property, 0 when there is none.
uint32_t FirstItem(const xcb_get_property_reply_t* r) {
  if (r == nullptr || r->format != 32 || xcb_get_property_value_length(r) < 4) return 0;
  return *static_cast<const uint32_t*>(xcb_get_property_value(r));
}

// A window manager runs on the X server (its check window is alive and names
// itself) and says it knows the maximised state.
bool X11WindowManagerMaximizes(QWidget* window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (c == nullptr) return true;
  const Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(window->winId())), nullptr));
  if (!tree) return true;
  const xcb_window_t root = tree->root;
  const xcb_atom_t check = InternAtom(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_atom_t supported = InternAtom(c, "_NET_SUPPORTED");
  const xcb_atom_t maximized = InternAtom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
  if (check == XCB_ATOM_NONE || supported == XCB_ATOM_NONE || maximized == XCB_ATOM_NONE) return false;
  // A manager that has gone leaves its properties behind on the root window.
  const uint32_t wm = FirstItem(GetProperty(c, root, check, XCB_ATOM_WINDOW, 1).get());
  if (wm == 0 || FirstItem(GetProperty(c, wm, check, XCB_ATOM_WINDOW, 1).get()) != wm) return false;
  const auto atoms = GetProperty(c, root, supported, XCB_ATOM_ATOM, 4096);
  if (!atoms || atoms->format != 32) return false;
  const auto* list = static_cast<const xcb_atom_t*>(xcb_get_property_value(atoms.get()));
  const int count = xcb_get_property_value_length(atoms.get()) / 4;
  for (int i = 0; i < count; ++i)
    if (list[i] == maximized) return true;
  return false;
}

bool WindowSystemMaximizes(QWidget* window) {
  // Other platforms (and the offscreen one of the tests) maximise by themselves.
  return QGuiApplication::platformName() != QLatin1String("xcb") || X11WindowManagerMaximizes(window);
}

bool MaximizedByHand(const QWidget* window) { return window->property(kRestoreGeometry).isValid(); }

}  // namespace

bool IsMaximized(const QWidget* window) {
  return window != nullptr && (window->isMaximized() || MaximizedByHand(window));
}

void ToggleMaximized(QWidget* window) {
  if (window == nullptr) return;
  if (MaximizedByHand(window)) {
    const QRect normal = window->property(kRestoreGeometry).toRect();
    window->setProperty(kRestoreGeometry, QVariant());
    window->setGeometry(normal);
  } else if (window->isMaximized()) {
    window->showNormal();
  } else if (WindowSystemMaximizes(window)) {
    window->showMaximized();
  } else {
    const QScreen* screen = window->screen();
    if (screen == nullptr) return;
    window->setProperty(kRestoreGeometry, window->geometry());
    window->setGeometry(screen->availableGeometry());
  }
}

}  // namespace platform::ui
