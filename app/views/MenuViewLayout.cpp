/*
 * Holds the caption row's fixed geometry, the static item tables behind both popups and the Save
 * rule; both the popup and the menu view read their menu items and string ids from here.
 */
#include "app/views/MenuViewLayout.h"

#include <array>

#include "app/res/ResourceIds.h"

namespace views {

MenuViewPlaces CalcMenuViewLayout(const LayoutRect& c) {
  MenuViewPlaces p;
  p.minimizeButton = RectAt(c.right - 115, c.top + 5, 28, 18);
  p.maximizeButton = RectAt(c.right - 82, c.top + 5, 26, 18);
  p.closeButton = RectAt(c.right - 51, c.top + 5, 46, 18);
  p.fileMenuButton = RectAt(c.left + 5, c.bottom - 20, 70, 20);
  p.helpMenuButton = RectAt(c.left + 80, c.bottom - 20, 60, 20);
  // The title band is the top 30 rows, the same ones IsInTitleBand accepts.
  p.titleBand = {c.left, c.top, c.right, c.top + kTitleBandHeight};
  return p;
}

bool IsInTitleBand(const LayoutRect& c, int x, int y) {
  // Half-open: with top 0, y 29 is in and y 30 is not.
  return x >= c.left && x < c.right && y >= c.top && y < c.top + kTitleBandHeight;
}

namespace {
constexpr std::array<MenuItemDef, 5> kFileItems{{
    {ID_OPEN_MOVIES, IDS_OPEN_MOVIES},
    {ID_FILE_OPEN, IDS_OPEN_PROJECT},
    {ID_FILE_SAVE, IDS_SAVE_PROJECT},
    {ID_FILE_SAVE_AS, IDS_SAVE_PROJECT_AS},
    {ID_APP_EXIT, IDS_EXIT},
}};
constexpr std::array<MenuItemDef, 1> kHelpItems{{{ID_APP_ABOUT, IDS_ABOUT}}};
}  // namespace

std::span<const MenuItemDef> FileMenuItems() { return kFileItems; }
std::span<const MenuItemDef> HelpMenuItems() { return kHelpItems; }

int MenuItemStringId(int commandId) {
  // A linear search of both tables, where the first match wins; an unknown id gives 0, which
  // DrawItem treats as no text.
  for (const auto& item : kFileItems)
    if (item.commandId == commandId) return item.stringId;
  for (const auto& item : kHelpItems)
    if (item.commandId == commandId) return item.stringId;
  return 0;
}

// A movie A path with view mode off gives true; an empty path or view mode gives false.
bool IsSaveEnabled(bool sourceAPathEmpty, bool viewMode) { return !sourceAPathEmpty && !viewMode; }

bool IsSaveCommand(int commandId) { return commandId == ID_FILE_SAVE || commandId == ID_FILE_SAVE_AS; }

}  // namespace views
