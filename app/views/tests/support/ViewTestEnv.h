// What the view tests share: the application with the program's pictures,
// strings and fonts, the user-interface test kit, a stand-in main window that
// records what is posted to it, a document, and a recorder of render commands.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "app/ResourceHelpers.h"
#include "app/controls/PlaceHolder.h"
#include "app/res/ResourceIds.h"
#include "app/res/Resources.h"
#include "app/res/StringTableData.h"
#include "app/views/ExportRunning.h"
#include "app/views/ProjectSource.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/tests/support/UiTestKit.h"
#include "renderer/RenderPosting.h"

namespace views::test {

using platform::ui::test::Click;
using platform::ui::test::DragOnScreen;
using platform::ui::test::Pump;

inline void InitViewTestApp(platform::ui::Language language = platform::ui::Language::English) {
  platform::ui::test::TestApp();
  static const bool once = [] {
    QvInitResources();
    platform::ui::InstallStringTable(kQvStringTable, kQvStringCount);
    for (int id : {IDR_FONT_BLACK, IDR_FONT_BOLD, IDR_FONT_MEDIUM, IDR_FONT_REGULAR}) LoadFontResource(id);
    return true;
  }();
  (void)once;
  platform::ui::SetUiLanguage(language);
}

// A fixture's first member, so the application exists before the others.
struct AppInit {
  explicit AppInit(platform::ui::Language language = platform::ui::Language::English) { InitViewTestApp(language); }
};

// Registers itself as the application's main window and keeps what reaches it.
class MainWindowRecorder : public platform::ui::test::RecorderWindow<> {
 public:
  MainWindowRecorder() : RecorderWindow(platform::ui::test::RecorderRole::MainWindow) {}
};

class FakeDocument : public IProjectSource {
 public:
  const ProjectData& Project() const override { return project; }
  bool ViewMode() const override { return viewMode; }
  ProjectData project;
  bool viewMode = false;
};

// Takes the render commands for its lifetime. The picture windows' own
// requests for a render on showing and resizing are theirs (tested with the
// placeholder), not the panel's, and are left out.
class RenderRecorder {
 public:
  RenderRecorder() {
    SetRenderHook([this](const RenderCall& c) { calls.push_back(c); });
    controls::CPlaceHolder::SetRenderRequest([] {});
  }
  ~RenderRecorder() {
    controls::CPlaceHolder::SetRenderRequest({});
    SetRenderHook({});
    SetExportRunningQuery({});
  }
  std::vector<RenderCall> Of(int32_t id) const {
    std::vector<RenderCall> out;
    for (const auto& c : calls)
      if (c.id == id) out.push_back(c);
    return out;
  }
  std::vector<RenderCall> calls;
};

inline QImage Render(QWidget& w) {
  w.ensurePolished();
  return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace views::test
