// The caption-and-menu row: button places, the drag band, the popup items and when Save is offered.
#include <gtest/gtest.h>

#include <vector>

#include "app/views/MenuViewLayout.h"

using views::LayoutRect;
using views::RectAt;

namespace {

// Caption buttons line up from the right edge with 5-pixel gaps: close at 800 - 5 - 46 = 749,
// maximize at 749 - 5 - 26 = 718, minimize at 718 - 5 - 28 = 685. The menu buttons start at x 5 on
// row 30, with Help at 5 + 70 + 5 = 80.
TEST(MenuViewLayout, ButtonsOfAn800By50Row) {
  const auto p = views::CalcMenuViewLayout({0, 0, 800, 50});
  EXPECT_EQ(p.minimizeButton, RectAt(685, 5, 28, 18));
  EXPECT_EQ(p.maximizeButton, RectAt(718, 5, 26, 18));
  EXPECT_EQ(p.closeButton, RectAt(749, 5, 46, 18));
  EXPECT_EQ(p.fileMenuButton, RectAt(5, 30, 70, 20));
  EXPECT_EQ(p.helpMenuButton, RectAt(80, 30, 60, 20));
  EXPECT_EQ(p.titleBand, (LayoutRect{0, 0, 800, 30}));
}

TEST(MenuViewLayout, TitleBandExcludesItsBottomRow) {
  const LayoutRect client{0, 0, 800, 50};
  // The band covers rows 0 to 29; row 30, where the menu buttons start, is outside it.
  EXPECT_TRUE(views::IsInTitleBand(client, 0, 0));
  EXPECT_TRUE(views::IsInTitleBand(client, 400, 29));
  EXPECT_FALSE(views::IsInTitleBand(client, 400, 30));
  EXPECT_FALSE(views::IsInTitleBand(client, 400, 45));
}

TEST(MenuViewLayout, PopupItemsInOrder) {
  std::vector<int> file;
  for (const auto& item : views::FileMenuItems()) file.push_back(item.commandId);
  // The vector keeps the popup's order, so a reordered menu fails here as well as a changed id.
  EXPECT_EQ(file, (std::vector<int>{1035, 57601, 57603, 57604, 57665}));
  ASSERT_EQ(views::HelpMenuItems().size(), 1u);
  EXPECT_EQ(views::HelpMenuItems()[0].commandId, 57664);
  EXPECT_EQ(views::MenuItemStringId(57603), 240);
  EXPECT_EQ(views::MenuItemStringId(57664), 189);
  EXPECT_EQ(views::MenuItemStringId(32771), 0) << "the placeholder draws no text";
}

TEST(MenuViewLayout, SaveOfferedOnlyWithMovieAOutsideViewMode) {
  // Save is offered only when both flags are false. The only save commands among the listed items
  // are 57603 and 57604.
  EXPECT_TRUE(views::IsSaveEnabled(false, false));
  EXPECT_FALSE(views::IsSaveEnabled(true, false));
  EXPECT_FALSE(views::IsSaveEnabled(false, true));
  EXPECT_FALSE(views::IsSaveEnabled(true, true));
  for (int id : {57603, 57604}) EXPECT_TRUE(views::IsSaveCommand(id));
  for (int id : {1035, 57601, 57665, 57664}) EXPECT_FALSE(views::IsSaveCommand(id));
}

}  // namespace
