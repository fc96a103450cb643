/*
 * Wraps the base file chooser so it starts in the saved project folder, and afterwards stores the
 * chosen file's folder as the new project folder.
 */
#include "app/QVDocManager.h"

#include <QDir>

#include "app/FolderSettings.h"
#include "platform/ui/PathTexts.h"

CQVDocManager::~CQVDocManager() = default;

bool CQVDocManager::DoPromptFileName(QString& fileName, const QString& title, bool openDialog) {
  // The chooser opens in the project folder, with the proposed name in it.
  const QString folder = ProjectFolder();
  QString proposal = fileName;
  // A bare name is joined to the folder ("a.qv" with "/p" gives "/p/a.qv"), and an empty name
  // becomes the folder itself. Cancelling leaves both the name and the folder unchanged.
  if (!folder.isEmpty() && !proposal.isEmpty() && !proposal.contains(QLatin1Char('/'))) {
    proposal = QDir(folder).filePath(proposal);
  } else if (proposal.isEmpty()) {
    proposal = folder;
  }
  QString chosen = proposal;
  if (!platform::ui::DocManager::DoPromptFileName(chosen, title, openDialog)) return false;
  fileName = chosen;
  SetProjectFolder(platform::ui::SplitPathTexts(chosen).folder);
  return true;
}
