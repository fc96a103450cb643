// The base of the program's own dialogs: a frameless window the program paints
// itself, moved by dragging its top 30 pixels (the title strip). It receives
// posted window messages (its sliders report there) and the commands of its
// buttons; a command it does not know stops here and never reaches the window
// behind it. Enter and Escape become the IDOK and IDCANCEL commands.
#pragma once

#include <QDialog>

#include "app/views/TitleDrag.h"
#include "platform/ui/Command.h"
#include "platform/ui/WindowMessages.h"

class CBaseDlg : public QDialog, public platform::ui::MessageTarget, public platform::ui::CommandTarget {
  Q_OBJECT
 public:
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;
  static constexpr int kTitleHeight = 30;

  CBaseDlg(QWidget* parent, int width, int height);
  ~CBaseDlg() override;

  void OnAppMessage(platform::ui::AppMessage& msg) override;
  bool OnCommand(int id) override;

  // The keyboard's OK and Cancel go through OnCommand like the buttons.
  void accept() override;
  void reject() override;

 protected:
  // Arms a drag for a left press in the title strip; other presses go on.
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool DragArmed() const { return drag_.Armed(); }

  // Ends a modal dialog with `result`; hides and (WA_DeleteOnClose) deletes a
  // modeless one.
  void Finish(int result);
  // Moves the dialog to the middle of `owner`'s frame; stays put without one.
  void CentreOn(const QWidget* owner);

 private:
  views::TitleDrag drag_;
  bool finishing_ = false;
};
