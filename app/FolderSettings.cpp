/*
 * Keeps each folder as a profile string under one section and key. It passes the value through
 * WithClosingSlash both when writing and when reading, so a value stored without the slash still
 * comes back closed.
 */
#include "app/FolderSettings.h"

#include "platform/ui/PathTexts.h"
#include "platform/ui/Profile.h"

namespace {
const QString kSection = QStringLiteral("Settings");

QString Folder(const char* key) {
  return platform::ui::WithClosingSlash(platform::ui::GetProfileString(kSection, QLatin1String(key)));
}

void SetFolder(const char* key, const QString& folder) {
  platform::ui::WriteProfileString(kSection, QLatin1String(key), platform::ui::WithClosingSlash(folder));
}
}  // namespace

QString ProjectFolder() { return Folder("ProjectPath"); }
QString InputFolder() { return Folder("InputPath"); }
QString OutputFolder() { return Folder("OutputPath"); }

void SetProjectFolder(const QString& folder) { SetFolder("ProjectPath", folder); }
void SetInputFolder(const QString& folder) { SetFolder("InputPath", folder); }
void SetOutputFolder(const QString& folder) { SetFolder("OutputPath", folder); }
