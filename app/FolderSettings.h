// The folders the profile remembers (section "Settings"): where the project
// file choosers start ("ProjectPath"), where movie A is chosen from
// ("InputPath") and where exports go ("OutputPath"). Each is stored and given
// back closed with a '/', so a file name can follow it directly; empty while
// none is set.
#pragma once

#include <QString>

QString ProjectFolder();
QString InputFolder();
QString OutputFolder();

void SetProjectFolder(const QString& folder);
void SetInputFolder(const QString& folder);
void SetOutputFolder(const QString& folder);
