#include "app/QVDocManager.h"

#include <QDir>

#include "platform/ui/PathTexts.h"
#include "platform/ui/Profile.h"

CQVDocManager::~CQVDocManager() = default;

bool CQVDocManager::DoPromptFileName(QString& fileName, const QString& title, bool openDialog) {
  // The chooser opens in the project folder, with the proposed name in it.
  const QString folder = platform::ui::GetProfileString("Settings", "ProjectPath");
  QString proposal = fileName;
  if (!folder.isEmpty() && !proposal.isEmpty() && !proposal.contains(QLatin1Char('/'))) {
    proposal = QDir(folder).filePath(proposal);
  } else if (proposal.isEmpty()) {
    proposal = folder;
  }
  QString chosen = proposal;
  if (!platform::ui::DocManager::DoPromptFileName(chosen, title, openDialog)) return false;
  fileName = chosen;
  platform::ui::WriteProfileString("Settings", "ProjectPath", platform::ui::SplitPathTexts(chosen).folder);
  return true;
}
