// The document manager whose project file dialogs start in, and remember, the
// project folder ("ProjectPath").
#pragma once

#include "platform/ui/DocManager.h"

class CQVDocManager : public platform::ui::DocManager {
 public:
  using platform::ui::DocManager::DocManager;
  ~CQVDocManager() override;

  bool DoPromptFileName(QString& fileName, const QString& title, bool openDialog) override;
};
