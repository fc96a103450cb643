/*
 * Computes each child rectangle of the preview panel from the client size cx x cy, the text-button
 * picture bw x bh and the panel-toggle picture pw x ph. The bottom row holds Export and Effect,
 * the top rows hold Reset, Calibration, the radios and the toggle, and the 16:9 preview fills the
 * space between them. CalcSphereBufferSize turns the preview rectangle into render-buffer sizes.
 */
#include "app/views/QuorvanViewLayout.h"

namespace views {

QuorvanViewPlaces CalcQuorvanViewLayout(int cx, int cy, int bw, int bh, int pw, int ph) {
  QuorvanViewPlaces p;
  p.exportButton = RectAt(cx - bw - 10, cy - bh - 10, bw, bh);
  p.effectButton = RectAt(cx - 2 * bw - 20, cy - bh - 10, bw, bh);

  // The panel is narrow below 2 * bw + 440: with bw 120, a width of 679 is narrow, so the seek bar
  // moves above the buttons and the reserved band becomes bh + 65.
  p.narrow = cx < 2 * bw + 440;
  if (p.narrow) {
    p.seekBar = RectAt(36, cy - bh - 65, cx - 46, kSeekBarHeight);
    p.reservedBand = bh + 65;
  } else {
    // Ends 10 pixels left of the Effect button.
    p.seekBar = RectAt(36, cy - bh - 27, cx - 2 * bw - 66, kSeekBarHeight);
    p.reservedBand = 65;
  }
  p.playButton = RectAt(10, p.seekBar.top + (bh - kPlayButtonHeight) / 2, kPlayButtonWidth, kPlayButtonHeight);

  const int top0 = bh + 51;
  const int available = cy - top0 - p.reservedBand;
  int w = cx - 20;
  if (w < 20) w = 20;
  // The fit tries full width first. Example: cx 800 with 400 available gives w 780 and h 438,
  // which is too tall, so h becomes 400 and w 711, centred at x 44.
  int h = 9 * w / 16;
  if (h <= available) {
    p.preview = RectAt(10, top0 + (available - h) / 2, w, h);
  } else {
    h = available;
    w = 16 * available / 9;
    p.preview = RectAt((cx - w) / 2, top0, w, h);
  }

  p.resetButton = RectAt(cx - bw - 10, ph + 20, bw, bh);
  p.calibrationButton = RectAt(cx - 2 * bw - 20, ph + 20, bw, bh);
  p.frontBackRadio = RectAt(10, 20, kRadioWidth, kRadioHeight);
  // At a cx of 225 or less, the Up-Down radio drops to a second row at y 41.
  p.upDownRadio = cx > 225 ? RectAt(bw + 20, 20, kRadioWidth, kRadioHeight) : RectAt(10, 41, kRadioWidth, kRadioHeight);
  p.panelButton = cx > pw ? RectAt(cx - pw - 2, 2, pw, ph) : RectAt(2, 2, pw, ph);
  return p;
}

bool CalcSphereBufferSize(const LayoutRect& preview, SphereBufferSize& out) {
  const int w = preview.Width();
  const int h = preview.Height();
  if (w <= 0 || h <= 0) return false;
  // The panorama is twice the preview's width wide and as tall as the preview is wide.
  out = {w, h, 2 * w, w};
  return true;
}

}  // namespace views
