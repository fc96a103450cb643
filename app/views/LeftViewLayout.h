// Where the source panel puts its children. Pure arithmetic on the client
// rectangle and the measured heights; every division truncates toward zero.
#pragma once

#include "app/views/LayoutRect.h"

namespace views {

struct LensPreviewRects {
  LayoutRect preview;  // the lens picture window
  LayoutRect label;    // the file name above it
};

// The preview and label rectangles of lens `index` (0 = A, 1 = B) in a client
// rectangle, given the file-name text height and the Audio Sync button height.
// Wider than high: side by side; otherwise stacked, shrinking in a column
// narrower than the square would be.
LensPreviewRects CalcPreviewRects(int index, const LayoutRect& client, int textHeight, int syncButtonHeight);

// The source column width that fits two stacked squares exactly into a panel of
// `height`; never less than 1.
int CalcSourceColumnWidth(int height, int syncButtonHeight, int textHeight);

// Top-left corners of the Audio Sync button and of the panel toggle in a client
// area cx x cy, for buttons of the given picture sizes.
struct LeftViewButtonPlaces {
  int syncX = 0;
  int syncY = 0;
  int panelX = 0;
  int panelY = 0;
};
LeftViewButtonPlaces CalcLeftViewButtons(int cx, int cy, int syncButtonWidth, int syncButtonHeight,
                                         int panelButtonWidth);

}  // namespace views
