// Renders every view offscreen in English and Japanese with a project open and
// writes the pictures to QV_SCREENSHOT_DIR when it is set (for looking at them);
// checks that every text of the panels fits where it is drawn.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>

#include "app/views/AboutDlg.h"
#include "app/views/LeftView.h"
#include "app/views/MenuView.h"
#include "app/views/QuorvanView.h"
#include "app/views/tests/support/ViewTestEnv.h"

using namespace views::test;
using platform::ui::Language;

namespace {

// The widget is rendered on every call, whether or not QV_SCREENSHOT_DIR is set. A PNG called
// name.png is written only when the variable is non-empty, after mkpath creates the folder with
// any missing parents.
void Save(QWidget& w, const QString& name) {
  const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
  const QImage image = Render(w);
  if (!dir.isEmpty()) {
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
  }
}

// Each test runs once per language listed in INSTANTIATE_TEST_SUITE_P. init is a member
// initializer, so the language is applied before the test body starts. Suffix keeps the two
// languages' files apart.
class Screens : public ::testing::TestWithParam<Language> {
 protected:
  AppInit init{GetParam()};
  QString Suffix() const { return GetParam() == Language::Japanese ? "_ja" : "_en"; }
};

TEST_P(Screens, Panels) {
  FakeDocument doc;
  // Source 0 gets a long name with an ampersand and spaces, and source 1 a short one, so both
  // kinds of name are drawn at both panel widths.
  doc.project.source[0].path = "/home/user/Videos/R&D test drive 2024-05-01 front lens.MP4";
  doc.project.source[1].path = "/home/user/Videos/B.MP4";
  // Times are ticks over a 90000 rate: 90000 * 3725 / 90000 is 3725 s (1:02:05), source 1 is 3800
  // s (1:03:20), and the cut ends at 3000 s (50:00), inside both sources.
  doc.project.source[0].duration = {90000 * 3725, 90000};
  doc.project.source[1].duration = {90000 * 3800, 90000};
  doc.project.cutEnd = {90000 * 3000, 90000};

  CLeftView left;
  left.SetDocument(&doc);
  left.resize(400, 570);
  // The panel is filled and enabled once at 400 wide; the 240-wide picture only resizes it, so the
  // same content is drawn narrower.
  left.OnUpdate(0);
  left.EnableControls(true);
  Save(left, "left_400x570" + Suffix());
  left.resize(240, 570);
  Save(left, "left_240x570" + Suffix());

  CQuorvanView right;
  right.SetDocument(&doc);
  right.resize(700, 570);
  right.OnUpdate(0);
  right.ShowControlsForMode(true, false);
  Save(right, "preview_700x570" + Suffix());
  right.resize(600, 500);
  Save(right, "preview_600x500" + Suffix());
  // The document's mode changes before OnUpdate and before the controls are switched. The view is
  // then sized back to 700 x 570, so the two 700 x 570 pictures differ only in mode.
  doc.viewMode = true;
  right.OnUpdate(0);
  right.ShowControlsForMode(true, true);
  right.resize(700, 570);
  Save(right, "preview_view_mode_700x570" + Suffix());

  CMenuView menu;
  menu.SetDocument(&doc);
  menu.resize(800, 50);
  Save(menu, "menu_800x50" + Suffix());
  CMenuPopup file;
  menu.BuildFileMenu(file);
  // The file popup is pictured with item 1 selected.
  file.SetSelected(1);
  Save(file, "file_menu" + Suffix());
  CMenuPopup help;
  menu.BuildHelpMenu(help);
  Save(help, "help_menu" + Suffix());

  CAboutDlg about;
  Save(about, "about" + Suffix());
}

TEST_P(Screens, MenuAndAboutTextsFit) {
  // Menu entries in font preset 3 may be 220 - 10 = 210 pixels wide, File 70 and Help 60. For the
  // entries, a failure message includes the string id.
  const QFont menuFont = *CreateFontPreset(3, false);
  for (int id : {IDS_OPEN_MOVIES, IDS_OPEN_PROJECT, IDS_SAVE_PROJECT, IDS_SAVE_PROJECT_AS, IDS_EXIT, IDS_ABOUT})
    EXPECT_LE(QFontMetrics(menuFont).horizontalAdvance(platform::ui::LoadString(id)), 220 - 10) << id;
  for (int id : {IDS_FILE}) EXPECT_LE(QFontMetrics(menuFont).horizontalAdvance(platform::ui::LoadString(id)), 70);
  EXPECT_LE(QFontMetrics(menuFont).horizontalAdvance(platform::ui::LoadString(IDS_HELP)), 60);
  // Each About dialog line must fit 245 pixels in the preset it is measured with: 3 for the
  // version, 1 for the rights, 5 for more info, and 1 with the flag set for the web site.
  CAboutDlg about;
  EXPECT_LE(QFontMetrics(*CreateFontPreset(3, false)).horizontalAdvance(about.VersionText()), 245);
  EXPECT_LE(QFontMetrics(*CreateFontPreset(1, false)).horizontalAdvance(platform::ui::LoadString(IDS_RIGHTS)), 245);
  EXPECT_LE(QFontMetrics(*CreateFontPreset(5, false)).horizontalAdvance(platform::ui::LoadString(IDS_MORE_INFO)), 245);
  EXPECT_LE(QFontMetrics(*CreateFontPreset(1, true)).horizontalAdvance(platform::ui::LoadString(IDS_WEB_SITE)), 245);
}

// Test names end in English or Japanese instead of a parameter index.
INSTANTIATE_TEST_SUITE_P(Languages, Screens, ::testing::Values(Language::English, Language::Japanese),
                         [](const auto& info) { return info.param == Language::English ? "English" : "Japanese"; });

}  // namespace
