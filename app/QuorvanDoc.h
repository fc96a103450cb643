// The one document: a project (two source movies, or one equirectangular movie
// in view mode) with every choice the user made for it.
#pragma once

#include <QString>

#include <cstdint>

#include "app/core/ProjectData.h"
#include "app/views/ProjectSource.h"
#include "platform/ui/Document.h"

class CQuorvanDoc : public platform::ui::Document, public IProjectSource {
 public:
  CQuorvanDoc() = default;
  ~CQuorvanDoc() override;

  const ProjectData& Project() const override { return projectData; }
  bool ViewMode() const override { return viewMode != 0; }

  ProjectData projectData;
  int32_t viewMode = 0;  // 1 while a single equirectangular movie is open

  // Each setter stores a changed value and then marks the project modified in
  // stitch mode and not modified in view mode; an equal value changes nothing.
  void SetSourceInfo(const SourceFileInfo& info, int index);
  void SetExportSettings(const ExportSettings& settings);
  ExportSettings GetExportSettings() const { return projectData.exportSettings; }
  void SetEffectSettings(const EffectSettings& settings);
  void SetCalibration(const CalibrationSettings& settings);
  // The cut at position / range of source A's (start) or B's (end) length; a
  // range of 0 changes nothing.
  void SetCutPosition(bool start, uint16_t position, uint16_t range);
  // Once the movies' lengths are known: keeps the cut inside them
  // (FitCutToSources). A project file may hold a cut its movies cannot have;
  // correcting it is no change of the user's, so the modified flag stays as
  // it was and the file is rewritten only when the user saves. True when the
  // cut changed.
  bool FitCutToSources();
  // The layout the frame chose (1 Front-Back, 0 Up-Down).
  void SetLayout(int32_t layout);
  virtual void RescaleTime(Rational64& value, int64_t newDen);

  // No path, the title of the first free "NewProject(n)" in the project
  // folder, the default project.
  void ResetAsNewProject();

  bool OnNewDocument() override;
  // A project whose movies are all there replaces the document and asks the
  // main window to open them; otherwise the document stays as it was.
  bool OnOpenDocument(const QString& path) override;
  bool OnSaveDocument(const QString& path) override;

 protected:
  bool LoadDocumentBytes(const QByteArray& bytes) override;
  bool StoreDocumentBytes(QByteArray& bytes) override;

 private:
  void Touch() { SetModifiedFlag(viewMode == 0); }

  QString savingTo;  // the file a save is writing, for the output path it records
};
