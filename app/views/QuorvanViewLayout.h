// Where the preview panel puts its children. Pure arithmetic on the client size
// and the picture sizes; every division truncates toward zero.
#pragma once

#include "app/views/LayoutRect.h"

namespace views {

struct QuorvanViewPlaces {
  LayoutRect exportButton;  // Upload shares it
  LayoutRect effectButton;
  LayoutRect seekBar;
  LayoutRect playButton;  // Pause shares it
  LayoutRect preview;     // 16:9; may be empty or negative in a tiny panel
  LayoutRect resetButton;
  LayoutRect calibrationButton;
  LayoutRect frontBackRadio;
  LayoutRect upDownRadio;
  LayoutRect panelButton;  // maximise and restore share it
  int reservedBand = 0;    // the bottom band kept for buttons and seek bar
  bool narrow = false;     // the seek bar stands above the button row
};

constexpr int kSeekBarHeight = 28;
constexpr int kRadioWidth = 100;
constexpr int kRadioHeight = 16;
constexpr int kPlayButtonWidth = 16;
constexpr int kPlayButtonHeight = 18;

// bw x bh: the text buttons' picture; pw x ph: the panel toggle's picture.
QuorvanViewPlaces CalcQuorvanViewLayout(int cx, int cy, int bw, int bh, int pw, int ph);

// The sphere view's render buffers for a preview of width x height: false when
// either is 0 or less (nothing is asked of the renderer then).
struct SphereBufferSize {
  int viewWidth = 0;
  int viewHeight = 0;
  int panoramaWidth = 0;
  int panoramaHeight = 0;
};
bool CalcSphereBufferSize(const LayoutRect& preview, SphereBufferSize& out);

}  // namespace views
