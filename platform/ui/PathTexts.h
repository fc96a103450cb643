// A QString path split by platform::SplitPathParts (platform/os/PathParts.h
// holds the rules and their edges), its parts as texts.
#pragma once

#include <QString>

namespace platform::ui {

struct PathTexts {
  QString folder;    // up to and including the last '/'; empty without one
  QString fileName;  // all after the folder
  QString name;      // the file name before its last '.'; all of it without one
  QString ext;       // after that '.', without it
  bool hasExtension = false;
};

PathTexts SplitPathTexts(const QString& path);

// `folder` closed with a '/' (unchanged when it ends in one); empty stays empty.
QString WithClosingSlash(const QString& folder);

}  // namespace platform::ui
