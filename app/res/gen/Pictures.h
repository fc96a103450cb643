#pragma once
// Drawing of every picture the program carries. Each function paints one picture of the given size
// into a painter whose target is already cleared (transparent for pictures with alpha).
#include <QImage>

#include <vector>

class QPainter;

namespace qvgen {

struct PictureRecipe {
  int id;
  int width;
  int height;
  bool alpha;  // RGBA when true, RGB otherwise
  void (*draw)(QPainter&, int w, int h);
};

// Every PNG picture, in id order.
const std::vector<PictureRecipe>& PictureCatalog();

// Renders one picture: a Format_ARGB32 image (alpha) or Format_RGB32 image (no alpha) of the listed size.
QImage RenderPicture(const PictureRecipe& recipe);

// The program icon at a square size (16 or 32), with alpha.
QImage RenderAppIcon(int size);

// Pieces of the catalogue, one file each.
void DrawTextButton(QPainter& p, int w, int h, bool hot);
void DrawCaptionClose(QPainter& p, int w, int h, bool hot);
void DrawCaptionMaximize(QPainter& p, int w, int h, bool hot);
void DrawCaptionMinimize(QPainter& p, int w, int h, bool hot);

enum class StepGlyph {
  RollPlus,
  RollMinus,
  PanPlus,
  PanMinus,
  TiltPlus,
  TiltMinus,
  DistancePlus,
  DistanceMinus,
  Linked,
  Unlinked
};
void DrawStepButton(QPainter& p, int w, int h, StepGlyph glyph, bool hot);

void DrawCheckBox(QPainter& p, int w, int h, bool checked);
void DrawRadio(QPainter& p, int w, int h, bool checked);
void DrawSliderThumb(QPainter& p, int w, int h);
void DrawSeekThumb(QPainter& p, int w, int h);
void DrawCutMark(QPainter& p, int w, int h, bool start);
void DrawPanelToggle(QPainter& p, int w, int h, bool maximize, bool hot);
void DrawPlay(QPainter& p, int w, int h);
void DrawPause(QPainter& p, int w, int h);

enum class Status { Ok, Warning, Invalid };
void DrawStatus(QPainter& p, int w, int h, Status status);
void DrawBusySprite(QPainter& p, int w, int h);
void DrawVideoSiteLogo(QPainter& p, int w, int h);
void DrawAppIcon(QPainter& p, int size);
void DrawAboutPicture(QPainter& p, int w, int h);

}  // namespace qvgen
