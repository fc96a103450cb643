/*
 * Lists the generated pictures as rows of id, width, height, alpha flag and drawing function, and
 * turns one row into a QImage. RenderPicture makes a canvas of the row's size, clears it, gives
 * the row's function an antialiased painter with the same width and height, and returns the result
 * in straight ARGB when alpha is set. RenderAppIcon does the same for the square application icon
 * at any requested size. The rows only bind arguments, such as the hover state or the StepGlyph,
 * to drawing functions defined elsewhere.
 */
#include "Pictures.h"

#include <QPainter>

namespace qvgen {
namespace {

// Captureless lambdas turn into the plain function pointers of the table.
#define QV_PIC(body) [](QPainter& p, int w, int h) { body; }

// Rows give id, width, height and alpha, then the function. Most controls come as a pair of
// neighbouring ids, the normal state first and the hover state second, e.g. 134 and 135 for
// roll-plus. The about picture and the caption buttons have alpha false, and each of them fills
// its whole area itself.
const std::vector<PictureRecipe> kCatalog = {
    {128, 420, 232, false, QV_PIC(DrawAboutPicture(p, w, h))},
    {129, 100, 28, true, QV_PIC(DrawTextButton(p, w, h, false))},
    {130, 100, 28, true, QV_PIC(DrawTextButton(p, w, h, true))},
    {134, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::RollPlus, false))},
    {135, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::RollPlus, true))},
    {136, 20, 20, true, QV_PIC(DrawCheckBox(p, w, h, true))},
    {137, 46, 18, false, QV_PIC(DrawCaptionClose(p, w, h, false))},
    {138, 46, 18, false, QV_PIC(DrawCaptionClose(p, w, h, true))},
    {139, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::RollMinus, false))},
    {140, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::RollMinus, true))},
    {141, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::TiltPlus, false))},
    {142, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::TiltPlus, true))},
    {143, 8, 16, true, QV_PIC(DrawSliderThumb(p, w, h))},
    {144, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::DistancePlus, false))},
    {145, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::DistancePlus, true))},
    {146, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::PanMinus, false))},
    {147, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::PanMinus, true))},
    {148, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::Linked, false))},
    {149, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::Linked, true))},
    {150, 26, 18, false, QV_PIC(DrawCaptionMaximize(p, w, h, false))},
    {151, 26, 18, false, QV_PIC(DrawCaptionMaximize(p, w, h, true))},
    {152, 28, 18, false, QV_PIC(DrawCaptionMinimize(p, w, h, false))},
    {153, 28, 18, false, QV_PIC(DrawCaptionMinimize(p, w, h, true))},
    {154, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::DistanceMinus, false))},
    {155, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::DistanceMinus, true))},
    {156, 58, 56, true, QV_PIC(DrawStatus(p, w, h, Status::Invalid))},
    {157, 58, 56, true, QV_PIC(DrawStatus(p, w, h, Status::Ok))},
    {158, 20, 20, true, QV_PIC(DrawPanelToggle(p, w, h, true, false))},
    {159, 20, 20, true, QV_PIC(DrawPanelToggle(p, w, h, true, true))},
    {160, 20, 20, true, QV_PIC(DrawPanelToggle(p, w, h, false, false))},
    {161, 20, 20, true, QV_PIC(DrawPanelToggle(p, w, h, false, true))},
    {162, 16, 18, true, QV_PIC(DrawPause(p, w, h))},
    {163, 16, 18, true, QV_PIC(DrawPlay(p, w, h))},
    {164, 61, 488, true, QV_PIC(DrawBusySprite(p, w, h))},
    {165, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::PanPlus, false))},
    {166, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::PanPlus, true))},
    {167, 14, 14, true, QV_PIC(DrawSeekThumb(p, w, h))},
    {168, 16, 16, true, QV_PIC(DrawRadio(p, w, h, true))},
    {169, 6, 16, true, QV_PIC(DrawCutMark(p, w, h, false))},
    {170, 6, 16, true, QV_PIC(DrawCutMark(p, w, h, true))},
    {171, 20, 20, true, QV_PIC(DrawCheckBox(p, w, h, false))},
    {172, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::Unlinked, false))},
    {173, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::Unlinked, true))},
    {174, 16, 16, true, QV_PIC(DrawRadio(p, w, h, false))},
    {175, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::TiltMinus, false))},
    {176, 28, 28, true, QV_PIC(DrawStepButton(p, w, h, StepGlyph::TiltMinus, true))},
    {177, 58, 56, true, QV_PIC(DrawStatus(p, w, h, Status::Warning))},
    {178, 60, 25, true, QV_PIC(DrawVideoSiteLogo(p, w, h))},
};

#undef QV_PIC

}  // namespace

// The table is a namespace-scope object, so the returned reference stays valid for the whole run.
const std::vector<PictureRecipe>& PictureCatalog() { return kCatalog; }

QImage RenderPicture(const PictureRecipe& recipe) {
  QImage image(recipe.width, recipe.height, recipe.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  // Opaque pictures start black; pictures with alpha start fully transparent, so any pixel the
  // drawing leaves alone stays see-through.
  image.fill(recipe.alpha ? QColor(Qt::transparent) : QColor(Qt::black));
  {
    // The painter lives only inside these braces, so it has ended and all drawing is finished
    // before the image is converted or returned.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    recipe.draw(p, recipe.width, recipe.height);
  }
  // Stored straight (not premultiplied): the program premultiplies after loading.
  return recipe.alpha ? image.convertToFormat(QImage::Format_ARGB32) : image;
}

// The icon always has alpha: it starts transparent and, like the alpha pictures, is returned as
// straight ARGB.
QImage RenderAppIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawAppIcon(p, size);
  }
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace qvgen
