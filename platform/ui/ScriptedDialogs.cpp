/*
 * Test doubles that record each message box and file chooser request and answer from a queue
 * filled in order. Each one saves the implementation active when it is constructed and restores it
 * when it is destroyed, so nested doubles must be destroyed in reverse order.
 */
#include "platform/ui/ScriptedDialogs.h"

namespace platform::ui {

ScriptedMessageBoxes::ScriptedMessageBoxes() : previous_(&Boxes()) { SetBoxes(this); }

ScriptedMessageBoxes::~ScriptedMessageBoxes() { SetBoxes(previous_); }

MbResult ScriptedMessageBoxes::Show(QWidget*, const QString& text, const QString& caption, MbIcon icon,
                                    MbButtons buttons) {
  // Recorded even when no answer is left.
  shown.push_back({text, caption, icon, buttons});
  if (answers.empty()) return CloseAnswer(buttons);
  const MbResult r = answers.front();
  answers.pop_front();
  return r;
}

ScriptedFileChoosers::ScriptedFileChoosers() : previous_(&Choosers()) { SetChoosers(this); }

ScriptedFileChoosers::~ScriptedFileChoosers() { SetChoosers(previous_); }

std::optional<QString> ScriptedFileChoosers::Next(Asked a) {
  asked.push_back(std::move(a));
  if (answers.empty()) return std::nullopt;
  // An empty answer is used up as a cancel, so it does not shift the later answers.
  const bool cancelled = !answers.front().has_value();
  const QString path = answers.front().value_or(QString());
  answers.pop_front();
  if (cancelled) return std::nullopt;
  return path;
}

std::optional<QString> ScriptedFileChoosers::Open(QWidget*, const QString& title, const QString& folder,
                                                  const std::vector<FileFilter>& filters) {
  return Next({Kind::Open, title, folder, filters});
}

std::optional<QString> ScriptedFileChoosers::Save(QWidget*, const QString& title, const QString& folder,
                                                  const std::vector<FileFilter>& filters) {
  return Next({Kind::Save, title, folder, filters});
}

std::optional<QString> ScriptedFileChoosers::Folder(QWidget*, const QString& title, const QString& folder) {
  // A folder chooser has no filters, so none are recorded.
  return Next({Kind::Folder, title, folder, {}});
}

}  // namespace platform::ui
