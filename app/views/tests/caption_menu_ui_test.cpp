// The caption-and-menu row: its popups (Save greyed as the project says), the
// commands it passes on, the window buttons and its layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "app/AppMessages.h"
#include "app/views/MenuView.h"
#include "app/views/tests/support/ViewTestEnv.h"

using namespace views::test;

namespace {

class CaptionMenu : public ::testing::Test {
 protected:
  AppInit init;
  // The recorder collects what is posted to the main window; each Take returns what was posted
  // since the last one.
  MainWindowRecorder main;
};

// Flattens a built File menu into (id, greyed) pairs so the whole menu compares in one check.
std::vector<std::pair<int, bool>> FileItems(const CMenuView& view) {
  CMenuPopup popup;
  view.BuildFileMenu(popup);
  std::vector<std::pair<int, bool>> out;
  for (const auto& item : popup.Items()) out.push_back({item.id, item.grayed});
  return out;
}

// Save and Save As are greyed unless movie A has a path and view mode is off; the other items are
// never greyed.
TEST_F(CaptionMenu, SaveGreyedWithoutMovieAOrInViewMode) {
  FakeDocument doc;
  CMenuView view;
  view.SetDocument(&doc);
  using Items = std::vector<std::pair<int, bool>>;
  const Items greyed{{ID_OPEN_MOVIES, false},
                     {ID_FILE_OPEN, false},
                     {ID_FILE_SAVE, true},
                     {ID_FILE_SAVE_AS, true},
                     {ID_APP_EXIT, false}};
  EXPECT_EQ(FileItems(view), greyed) << "no movie A";

  doc.project.source[0].path = "/m/a.mp4";
  doc.project.source[1].path = "/m/b.mp4";
  Items offered = greyed;
  // Only items 2 and 3 (Save and Save As) change.
  offered[2].second = offered[3].second = false;
  EXPECT_EQ(FileItems(view), offered);

  doc.viewMode = true;
  EXPECT_EQ(FileItems(view), greyed) << "view mode";

  CMenuPopup help;
  view.BuildHelpMenu(help);
  ASSERT_EQ(help.Items().size(), 1u);
  EXPECT_EQ(help.Items()[0].id, ID_APP_ABOUT);
  EXPECT_FALSE(help.Items()[0].grayed);
}

TEST_F(CaptionMenu, PopupItemLooks) {
  CMenuPopup popup;
  popup.AppendItem(ID_OPEN_MOVIES);
  popup.AppendItem(ID_FILE_SAVE);
  popup.AppendItem(ID_APP_EXIT);
  popup.EnableItem(ID_FILE_SAVE, false);
  popup.SetSelected(2);
  // Three items of 30 pixels each make the 90-pixel height: the rows start at 0, 30 and 60.
  EXPECT_EQ(popup.size(), QSize(220, 90));
  const QImage image = Render(popup);
  EXPECT_EQ(image.pixel(200, 15), qRgb(0, 0, 0)) << "a plain item is black";
  EXPECT_EQ(image.pixel(200, 29), qRgb(255, 255, 255)) << "a white line under each item";
  EXPECT_EQ(image.pixel(200, 45), qRgb(0, 0, 0)) << "a greyed item is black";
  // The selected item, index 2, covers rows 60 to 89.
  EXPECT_EQ(image.pixel(1, 61), qRgb(120, 0, 0)) << "the selected item's rim";
  EXPECT_EQ(image.pixel(200, 75), qRgb(150, 0, 0)) << "the selected item";
  // The greyed text is dark grey, the others white.
  auto brightest = [&](int top) {
    int best = 0;
    for (int y = top; y < top + 29; ++y)
      for (int x = 10; x < 200; ++x) best = std::max(best, qGray(image.pixel(x, y)));
    return best;
  };
  // The brightest pixel gives the text colour: above 200 for a plain item, from 21 to 60 for the
  // greyed one.
  EXPECT_GT(brightest(0), 200);
  EXPECT_LE(brightest(30), 60);
  EXPECT_GT(brightest(30), 20);
}

TEST_F(CaptionMenu, GreyedItemCannotBeChosen) {
  CMenuPopup popup;
  popup.AppendItem(ID_FILE_SAVE);
  popup.EnableItem(ID_FILE_SAVE, false);
  popup.SetSelected(0);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  popup.show();
  // Return on a greyed selection must leave the popup open.
  QCoreApplication::sendEvent(&popup, &enter);
  EXPECT_TRUE(popup.isVisible());
  popup.close();
}

TEST_F(CaptionMenu, MenuCommandsArePostedToTheMainWindow) {
  CMenuView view;
  // Each menu id must post exactly one WM_COMMAND that carries it.
  for (int id : {ID_OPEN_MOVIES, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_APP_ABOUT, ID_APP_EXIT}) {
    view.HandleCommand(id, 0);
    const auto posted = main.Take();
    ASSERT_EQ(posted.size(), 1u) << id;
    EXPECT_EQ(posted[0].id, WM_COMMAND);
    EXPECT_EQ(CommandIdOf(posted[0].wParam), id);
  }
  view.HandleCommand(ID_DUMMY_FILE, 0);
  view.HandleCommand(ID_EXPORT, 0);
  EXPECT_TRUE(main.Take().empty()) << "ids outside the menus are swallowed";

  view.HandleCommand(IDC_CAPTION_CLOSE, 0);
  const auto posted = main.Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].id, WM_CLOSE);
}

TEST_F(CaptionMenu, WindowButtonsActOnTheTopLevelWindow) {
  QWidget frame;
  frame.resize(800, 600);
  CMenuView* view = new CMenuView(&frame);
  view->setGeometry(0, 0, 800, 50);
  frame.show();
  view->HandleCommand(IDC_CAPTION_MAXIMIZE, 0);
  EXPECT_TRUE(frame.isMaximized());
  view->HandleCommand(IDC_CAPTION_MAXIMIZE, 0);
  EXPECT_FALSE(frame.isMaximized());

  // The query is process-wide state, so the test clears it again at the end.
  views::SetExportRunningQuery([] { return true; });
  view->HandleCommand(IDC_CAPTION_MAXIMIZE, 0);
  EXPECT_FALSE(frame.isMaximized()) << "no maximising during an export";
  // A double-click on the band still maximises while the query reports an export.
  platform::ui::test::DoubleClick(view, {400, 10});
  EXPECT_TRUE(frame.isMaximized()) << "a double-click still does";
  views::SetExportRunningQuery({});
}

TEST_F(CaptionMenu, OnlyTheTitleBandMovesTheWindow) {
  QWidget frame(nullptr, Qt::FramelessWindowHint);
  frame.setGeometry(100, 100, 800, 600);
  CMenuView* view = new CMenuView(&frame);
  view->setGeometry(0, 0, 800, 50);
  frame.show();
  // A move one pixel short of the drag distance must not move the window.
  const int shake = QApplication::startDragDistance() - 1;
  // Rows 0 to 29 are the title band; from row 30 down is the menu strip, which never drags.
  struct Case {
    const char* name;
    QPoint at, delta;
    bool moves;
  } cases[] = {
      {"band", {300, 10}, {60, 40}, true},
      {"band's last row", {300, 29}, {-30, 20}, true},
      {"strip's first row", {300, 30}, {60, 40}, false},
      {"strip", {400, 45}, {60, 40}, false},
      {"band, a shake", {300, 10}, {shake, 0}, false},
  };
  for (const Case& c : cases) {
    frame.move(100, 100);
    DragOnScreen(view, c.at, c.delta);
    // The window ends either offset by exactly the drag's delta or back where it started.
    EXPECT_EQ(frame.pos(), c.moves ? QPoint(100, 100) + c.delta : QPoint(100, 100)) << c.name;
  }
}

TEST_F(CaptionMenu, ButtonsPlacedAndBandColoured) {
  CMenuView view;
  view.show();
  view.resize(800, 50);
  // At width 800 the close button stands 5 pixels from the right edge: 800 - 46 - 5 = 749.
  EXPECT_EQ(view.closeButton.geometry(), QRect(749, 5, 46, 18));
  EXPECT_EQ(view.fileMenuButton.geometry(), QRect(5, 30, 70, 20));
  EXPECT_EQ(view.helpMenuButton.geometry(), QRect(80, 30, 60, 20));
  const QImage image = Render(view);
  EXPECT_EQ(image.pixel(400, 15), qRgb(40, 40, 40));
  EXPECT_EQ(image.pixel(799, 49), qRgb(40, 40, 40));
  // (6, 31) lies just inside the File button's box, which starts at (5, 30).
  EXPECT_EQ(image.pixel(6, 31), qRgb(60, 60, 60)) << "the File button's box";
}

}  // namespace
