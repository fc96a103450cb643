/*
 * Computes the source panel's child rectangles from plain numbers: a 10-pixel margin, a 25-pixel
 * top band, the Audio Sync button's height at the bottom and one square side shared by both
 * lenses.
 */
#include "app/views/LeftViewLayout.h"

namespace views {

LensPreviewRects CalcPreviewRects(int index, const LayoutRect& client, int textHeight, int syncButtonHeight) {
  const int h = textHeight;
  const int i = index == 0 ? 0 : 1;
  const int x0 = client.left + 10;
  const int x1 = client.right - 10;
  const int y0 = client.top + 25;  // below the title band
  const int y1 = client.bottom - 10 - syncButtonHeight;
  const int w = x1 - x0;
  const int ht = y1 - y0;

  LensPreviewRects out;
  // Example: client (0,0,400,300), text 16, button 30 give w 380, ht 235, side 185 and top 25 + 25
  // + 13 = 63, so A is (10,63,195,248) and B starts at x 205.
  if (w > ht) {
    const int side = (w - 10) / 2;
    const int top = y0 + (ht - side) / 2 + (h + 10) / 2;
    const int left = x0 + i * (side + 10);
    out.preview = {left, top, left + side, top + side};
    out.label = {left, top - 10 - h, left + side, top - 10};
    return out;
  }

  // Stacked, each lens gets half the height, its label on top and its square 10 below; client
  // (0,0,250,500) gives half 217, side 181 and A's square (34,51,215,232).
  const int half = ht / 2;
  int side = half - h - 20;
  if (side <= w) {
    const int lt = y0 + i * half;
    const int pl = x0 + (w - side) / 2;
    out.label = {x0, lt, x1, lt + h};
    out.preview = {pl, lt + h + 10, pl + side, lt + h + 10 + side};
    return out;
  }

  // The column is narrower than the square: both squares meet at the middle line.
  side = w - 20 < 0 ? 20 : w - 20;
  const int pl = x0 + (w - side) / 2;
  // With w 180 (client width 200) the side becomes 160, A's square is (20,72,180,232) and B's
  // label starts at y 242.
  if (i == 0) {
    const int bottom = y0 + half - 10;
    const int top = bottom - side;
    out.preview = {pl, top, pl + side, bottom};
    out.label = {x0, top - 10 - h, x1, top - 10};
  } else {
    const int lt = y0 + half;
    out.label = {x0, lt, x1, lt + h};
    out.preview = {pl, lt + h + 10, pl + side, lt + h + 10 + side};
  }
  return out;
}

int CalcSourceColumnWidth(int height, int syncButtonHeight, int textHeight) {
  // The 35 is the 25-pixel top band plus the 10-pixel gap that CalcPreviewRects also removes;
  // height 500, button 30 and text 16 give 217 - 16 = 201.
  const int w = (height - syncButtonHeight - 35) / 2 - textHeight;
  return w < 1 ? 1 : w;
}

LeftViewButtonPlaces CalcLeftViewButtons(int cx, int cy, int syncButtonWidth, int syncButtonHeight,
                                         int panelButtonWidth) {
  LeftViewButtonPlaces p;
  // Audio Sync is centred and 10 pixels above the bottom, falling back to x 2 when the panel is no
  // wider than the button; the toggle stays 2 pixels from the right and top edges.
  p.syncX = cx > syncButtonWidth ? (cx - syncButtonWidth) / 2 : 2;
  p.syncY = cy - syncButtonHeight - 10;
  p.panelX = cx > panelButtonWidth ? cx - panelButtonWidth - 2 : 2;
  p.panelY = 2;
  return p;
}

}  // namespace views
