// What a drop on the main window opens: the first one or two movies, or a
// project file met before two movies were found (then only that project).
#pragma once

#include <QString>
#include <QStringList>

struct DropChoice {
  QStringList movies;  // at most two, in the order dropped
  QString project;     // a ".zxvr" file, when one decides the drop
};

DropChoice ChooseDroppedFiles(const QStringList& files);
