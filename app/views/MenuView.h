// The caption-and-menu row of the frameless main window: the program icon and
// title band (drag it to move the window; the menu strip below does not), the
// minimise, maximise/restore and close buttons, and the File and Help menu
// buttons with their popups. A double-click anywhere in the row maximises or
// restores the window, also during an export, when the maximise button does
// nothing. Menu commands go to the main window as posted WM_COMMAND messages;
// the window buttons act on the top-level window.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <vector>

#include "app/controls/BmpButton.h"
#include "app/controls/MenuButton.h"
#include "app/views/MenuPopup.h"
#include "app/views/TitleDrag.h"
#include "platform/ui/Command.h"

class IProjectSource;

class CMenuView : public QWidget, public platform::ui::CommandTarget {
  Q_OBJECT
 public:
  explicit CMenuView(QWidget* parent = nullptr);
  ~CMenuView() override;

  // The document that decides whether Save is offered (not owned; may be null).
  void SetDocument(const IProjectSource* doc) { document_ = doc; }
  void OnUpdate(int) {}

  // The File or Help popup as it is shown, its Save items greyed or not.
  void BuildFileMenu(CMenuPopup& popup) const;
  void BuildHelpMenu(CMenuPopup& popup) const;

  // A command by id (a button's click, a chosen menu item).
  bool HandleCommand(int id, int code);
  bool OnCommand(int id) override;

  // The window and menu buttons, all on or all off.
  void EnableButtons(bool enable);

  controls::CBmpButton closeButton;
  controls::CBmpButton maximizeButton;
  controls::CBmpButton minimizeButton;
  controls::CMenuButton fileMenuButton;
  controls::CMenuButton helpMenuButton;
  QPoint dragStart;  // screen point of the last press in the title band
  QPixmap appIcon;   // 16 x 16

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void ShowPopup(bool file);
  void ToggleMaximized();
  void InitMenuPopup(CMenuPopup& popup) const;

  const IProjectSource* document_ = nullptr;
  views::TitleDrag drag_;
};
