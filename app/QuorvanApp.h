// The application object: the process-wide things every window relies on (the
// private fonts, the named mutexes guarding shared memory, the render thread),
// the profile and its folders, the document manager and the main frame.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

#include "platform/ui/Command.h"
#include "platform/ui/EndSignals.h"
#include "platform/ui/Fonts.h"

class CMainFrame;
class CQVDocManager;
class CQuorvanDoc;

class CQuorvanApp : public platform::ui::CommandTarget {
 public:
  // Needs the QApplication. Registers the fonts, creates the named mutexes and
  // starts the render thread; failures here are not fatal.
  CQuorvanApp();
  // Stops the render thread, waits until the media server has let go of every
  // shared block (bounded: it is gone by then), removes the fonts.
  ~CQuorvanApp() override;
  CQuorvanApp(const CQuorvanApp&) = delete;
  CQuorvanApp& operator=(const CQuorvanApp&) = delete;

  // Profile, document template and manager, main frame, command line, folder
  // settings. False ends the program before the event loop.
  bool InitInstance(const QStringList& arguments);

  bool OnCommand(int id) override;
  void OnAppAbout();

  CMainFrame* Frame() const { return frame.get(); }
  CQuorvanDoc* Document() const;
  CQVDocManager* DocManager() const { return docManager.get(); }

  // Fills in "ProjectPath" (documents folder + "ZEPTIX_360_TALVEN/", created),
  // "InputPath" and "OutputPath" (the project folder) where they are empty.
  static void SeedFolderSettings();

 private:
  std::array<platform::ui::FontHandle, 4> fontHandles{};
  std::unique_ptr<CQVDocManager> docManager;
  std::unique_ptr<CMainFrame> frame;
  // A kill, a Ctrl-C or a logout ends the program as closing its window does.
  std::unique_ptr<platform::ui::EndSignals> endSignals;
};
