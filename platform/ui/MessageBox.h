// Message boxes behind a small interface, so tests can answer them.
#pragma once

#include <QString>

class QWidget;

namespace platform::ui {

enum class MbIcon { None, Exclamation, Information, Error, Question };
enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MbResult { Ok, Cancel, Yes, No };

class MessageBoxes {
 public:
  virtual ~MessageBoxes();
  virtual MbResult Show(QWidget* parent, const QString& text, const QString& caption, MbIcon icon,
                        MbButtons buttons) = 0;
};

// The installed implementation; the Qt one unless SetBoxes installed another.
MessageBoxes& Boxes();
void SetBoxes(MessageBoxes* boxes);  // not owned; null restores the Qt one

// The answer a box gives when it is closed without a choice (Escape, window close).
MbResult CloseAnswer(MbButtons buttons);

// The application's name, the caption of AppMessageBox: the program's file
// name without its extension ("Quorvan"), as for an application that is given
// no name of its own. It is not the main window's title.
QString AppName();

// A box over the main window with the application's name as caption.
MbResult AppMessageBox(const QString& text, MbIcon icon = MbIcon::Exclamation, MbButtons buttons = MbButtons::Ok);

// The main window (MainWindowId) as a widget, or null. User-interface thread only.
QWidget* MainWindowWidget();

}  // namespace platform::ui
