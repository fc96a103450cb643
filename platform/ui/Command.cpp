/*
 * Routes command ids: SendCommand asks each widget from the sender up its parent chain that is
 * also a CommandTarget, then one application-wide target held in a file-local pointer, which that
 * target's destructor clears.
 */
#include "platform/ui/Command.h"

#include <QWidget>

namespace platform::ui {
namespace {
CommandTarget* appTarget = nullptr;
}

CommandTarget::~CommandTarget() {
  if (appTarget == this) appTarget = nullptr;
}

bool SendCommand(QWidget* from, int id) {
  for (QWidget* w = from; w != nullptr; w = w->parentWidget()) {
    // A target returning false lets the walk go on to the next parent.
    if (auto* target = dynamic_cast<CommandTarget*>(w); target != nullptr && target->OnCommand(id)) return true;
  }
  return appTarget != nullptr && appTarget->OnCommand(id);
}

void SetAppCommandTarget(CommandTarget* target) { appTarget = target; }
CommandTarget* AppCommandTarget() { return appTarget; }

}  // namespace platform::ui
