// What the panels read of the document: the project record and the view-mode
// flag. The document implements it; tests hand the views a plain one.
#pragma once

#include "app/core/ProjectData.h"

class IProjectSource {
 public:
  virtual ~IProjectSource() = default;
  virtual const ProjectData& Project() const = 0;
  virtual bool ViewMode() const = 0;
};
