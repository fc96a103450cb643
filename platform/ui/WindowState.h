// Maximising and restoring a top-level window. Where a window manager that
// keeps a maximised state runs, it does the work; a bare X server has nobody
// to do it, so there the window is laid over the screen's available area by
// hand and later put back where it was.
#pragma once

class QWidget;

namespace platform::ui {

// Maximised, by the window system or by hand.
bool IsMaximized(const QWidget* window);
// Maximises the window, or restores it when it is maximised.
void ToggleMaximized(QWidget* window);

}  // namespace platform::ui
