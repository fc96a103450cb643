// The caption-and-menu row: where its buttons stand, which presses start a
// window drag, the popup menus' items and when Save is offered.
#pragma once

#include <span>

#include "app/views/LayoutRect.h"

namespace views {

constexpr int kTitleBandHeight = 30;
constexpr int kMenuItemWidth = 220;
constexpr int kMenuItemHeight = 30;

struct MenuViewPlaces {
  LayoutRect minimizeButton;
  LayoutRect maximizeButton;
  LayoutRect closeButton;
  LayoutRect fileMenuButton;
  LayoutRect helpMenuButton;
  LayoutRect titleBand;
};

MenuViewPlaces CalcMenuViewLayout(const LayoutRect& client);

// A press at (x, y) lies in the title band: the band's bottom row and below do not.
bool IsInTitleBand(const LayoutRect& client, int x, int y);

struct MenuItemDef {
  int commandId;
  int stringId;
};

// The items appended at run time to the File and Help popups, in order.
std::span<const MenuItemDef> FileMenuItems();
std::span<const MenuItemDef> HelpMenuItems();
// The string drawn for a popup item's command id; 0 for an id outside the menus.
int MenuItemStringId(int commandId);

// Save Project and Save Project as are offered only with a movie A and outside view mode.
bool IsSaveEnabled(bool sourceAPathEmpty, bool viewMode);
bool IsSaveCommand(int commandId);

}  // namespace views
