/*
 * Holds the project data and the view-mode flag. Each setter compares first and calls Touch only
 * on a real change, so the modified flag tracks actual edits. Loading parses the bytes and maps
 * them to a ProjectData, which is adopted only after every movie is found. Saving maps the data
 * back, using the target path that OnSaveDocument keeps during the save. Opening a file posts
 * WM_APP_OPEN_SOURCES so the frame opens the movies.
 */
#include "app/QuorvanDoc.h"

#include <QFileInfo>

#include <span>
#include <vector>

#include "app/AppMessages.h"
#include "app/core/NewProjectName.h"
#include "app/core/ProjectFile.h"
#include "app/core/ProjectMapping.h"
#include "app/core/ProjectTime.h"
#include "kit/DebugLog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Profile.h"
#include "platform/ui/WindowMessages.h"

CQuorvanDoc::~CQuorvanDoc() = default;

void CQuorvanDoc::SetSourceInfo(const SourceFileInfo& info, int index) {
  // Indices other than 0 and 1 are ignored.
  if (index < 0 || index > 1) return;
  SourceFileInfo& stored = projectData.source[index];
  if (stored == info) return;
  // Filling in the sizes the server reports for a newly opened movie is no
  // change of the user's.
  const bool hadSize = stored.width != 0 && stored.height != 0;
  stored = info;
  if (hadSize) Touch();
}

void CQuorvanDoc::SetExportSettings(const ExportSettings& settings) {
  if (projectData.exportSettings == settings) return;
  projectData.exportSettings = settings;
  Touch();
}

void CQuorvanDoc::SetEffectSettings(const EffectSettings& settings) {
  if (projectData.effect == settings) return;
  projectData.effect = settings;
  Touch();
}

void CQuorvanDoc::SetCalibration(const CalibrationSettings& settings) {
  if (projectData.calibration == settings) return;
  projectData.calibration = settings;
  Touch();
}

void CQuorvanDoc::SetCutPosition(bool start, uint16_t position, uint16_t range) {
  // Touch is called only when ApplyCutPosition reports that the marks moved.
  if (ApplyCutPosition(projectData, start, position, range)) Touch();
}

// Clamping the cut does not mark the project modified; only the result is passed on.
bool CQuorvanDoc::FitCutToSources() { return ::FitCutToSources(projectData); }

void CQuorvanDoc::SetLayout(int32_t layout) {
  if (projectData.layout == layout) return;
  projectData.layout = layout;
  Touch();
}

void CQuorvanDoc::RescaleTime(Rational64& value, int64_t newDen) { ::RescaleTime(value, newDen); }

// Clears the path and takes a title from a name not yet used in the project folder. It then resets
// the data and view mode and marks the project unmodified.
void CQuorvanDoc::ResetAsNewProject() {
  SetPathName(QString(), false);
  const std::string folder = platform::ui::GetProfileString("Settings", "ProjectPath").toStdString();
  const std::string name =
      NewProjectName(folder, [](const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); });
  SetTitle(QString::fromStdString(PathWithoutExtension(name)));
  projectData = ProjectData();
  viewMode = 0;
  SetModifiedFlag(false);
}

bool CQuorvanDoc::OnNewDocument() {
  if (!Document::OnNewDocument()) return false;
  ResetAsNewProject();
  return true;
}

bool CQuorvanDoc::OnOpenDocument(const QString& path) {
  if (!Document::OnOpenDocument(path)) return false;
  platform::ui::PostWindowMessage(platform::ui::MainWindowId(), WM_APP_OPEN_SOURCES, 0, 0);
  return true;
}

// savingTo holds the target only while the base save runs, so StoreDocumentBytes can pass that
// path to ProjectToRecord.
bool CQuorvanDoc::OnSaveDocument(const QString& path) {
  savingTo = path;
  const bool ok = Document::OnSaveDocument(path);
  savingTo.clear();
  return ok;
}

bool CQuorvanDoc::LoadDocumentBytes(const QByteArray& bytes) {
  ProjectFileRecord record;
  const auto status = ProjectFile::Parse(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), &record);
  // On a parse failure the user is told, false is returned, and projectData is left untouched.
  if (status != ProjectFileStatus::Ok) {
    DebugLog("CQuorvanDoc::LoadDocumentBytes", __LINE__, "project file refused: %s\r\n", ProjectFileStatusText(status));
    platform::ui::AppMessageBox("This project file is broken!", platform::ui::MbIcon::Exclamation);
    return false;
  }
  ProjectData loaded = RecordToProject(record);
  // A project whose movie is gone opens nothing: the document stays whole.
  for (const SourceFileInfo& source : loaded.source) {
    const QString moviePath = QString::fromStdString(source.path);
    if (!QFileInfo(moviePath).isFile()) {
      platform::ui::AppMessageBox(QString("%1 is not exist!").arg(moviePath), platform::ui::MbIcon::Exclamation);
      return false;
    }
  }
  projectData = loaded;
  // OnOpenSources recomputes view mode from the paths afterwards.
  viewMode = 0;
  return true;
}

bool CQuorvanDoc::StoreDocumentBytes(QByteArray& bytes) {
  std::vector<uint8_t> out;
  const auto status = ProjectFile::Build(ProjectToRecord(projectData, savingTo.toStdString()), &out);
  if (status != ProjectFileStatus::Ok) {
    DebugLog("CQuorvanDoc::StoreDocumentBytes", __LINE__, "project not written: %s\r\n", ProjectFileStatusText(status));
    return false;
  }
  bytes = QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
  return true;
}
