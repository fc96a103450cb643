// Command routing by id (menu items, buttons): a control's click sends its
// command id up through its parent widgets.
#pragma once

class QWidget;

namespace platform::ui {

// Widgets that own commands implement this.
class CommandTarget {
 public:
  virtual ~CommandTarget();
  virtual bool OnCommand(int id) = 0;  // true = handled
};

// Walks from `from` up through its parent widgets; the first CommandTarget that
// handles `id` wins. When none does, the application's target (if set) is asked
// last. False when nobody handled the command.
bool SendCommand(QWidget* from, int id);

// The application-wide handler asked after the window chain (File New / Open,
// About). Not owned; pass null to remove it.
void SetAppCommandTarget(CommandTarget* target);
CommandTarget* AppCommandTarget();

}  // namespace platform::ui
