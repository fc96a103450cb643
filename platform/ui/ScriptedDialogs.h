// Message boxes and file choosers that answer from a script, for tests. Each
// installs itself on construction and puts the previous one back on destruction.
#pragma once

#include <QString>

#include <deque>
#include <optional>
#include <vector>

#include "platform/ui/FileChooser.h"
#include "platform/ui/MessageBox.h"

namespace platform::ui {

class ScriptedMessageBoxes final : public MessageBoxes {
 public:
  struct Shown {
    QString text;
    QString caption;
    MbIcon icon;
    MbButtons buttons;
  };

  ScriptedMessageBoxes();
  ~ScriptedMessageBoxes() override;

  // Answers in order; with none left a box gives CloseAnswer(buttons).
  void Answer(MbResult result) { answers.push_back(result); }
  MbResult Show(QWidget* parent, const QString& text, const QString& caption, MbIcon icon, MbButtons buttons) override;

  std::deque<MbResult> answers;
  std::vector<Shown> shown;

 private:
  MessageBoxes* previous_;
};

class ScriptedFileChoosers final : public FileChoosers {
 public:
  enum class Kind { Open, Save, Folder };
  struct Asked {
    Kind kind;
    QString title;
    QString folder;
    std::vector<FileFilter> filters;
  };

  ScriptedFileChoosers();
  ~ScriptedFileChoosers() override;

  // Answers in order; nothing = the user cancelled; with none left: cancelled.
  void Answer(std::optional<QString> path) { answers.push_back(std::move(path)); }
  std::optional<QString> Open(QWidget* parent, const QString& title, const QString& folder,
                              const std::vector<FileFilter>& filters) override;
  std::optional<QString> Save(QWidget* parent, const QString& title, const QString& folder,
                              const std::vector<FileFilter>& filters) override;
  std::optional<QString> Folder(QWidget* parent, const QString& title, const QString& folder) override;

  std::deque<std::optional<QString>> answers;
  std::vector<Asked> asked;

 private:
  std::optional<QString> Next(Asked a);
  FileChoosers* previous_;
};

}  // namespace platform::ui
