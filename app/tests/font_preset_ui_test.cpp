/*
 * Checks the font helpers. Presets 0 to 8 map to one face with a set weight and pixel height, and
 * other numbers give no font. Font resources 181 to 184 register that face when their file exists,
 * while 180 and 185 give no handle. Drawing wraps text within its rectangle unless it is asked for
 * a single line.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QPainter>

#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "platform/ui/tests/support/TestApp.h"

namespace {

TEST(FontPreset, PresetsGiveFaceWeightAndPixelHeight) {
  struct Case {
    int preset, height;
    QFont::Weight weight;
  } cases[] = {
      {0, 14, QFont::Normal}, {1, 12, QFont::Normal}, {2, 16, QFont::Medium},
      {3, 14, QFont::Medium}, {4, 10, QFont::Medium}, {5, 18, QFont::Bold},
      {6, 14, QFont::Bold},   {7, 12, QFont::Bold},   {8, 12, QFont::Black},
  };
  for (const Case& c : cases) {
    // Underline is requested only for preset 3, and the check below expects it only there.
    const std::optional<QFont> f = CreateFontPreset(c.preset, c.preset == 3);
    ASSERT_TRUE(f.has_value()) << c.preset;
    EXPECT_EQ(f->family(), "Noto Sans CJK TC");
    EXPECT_EQ(f->pixelSize(), c.height) << c.preset;
    EXPECT_EQ(f->weight(), c.weight) << c.preset;
    EXPECT_EQ(f->underline(), c.preset == 3);
    EXPECT_TRUE(f->styleStrategy() & QFont::PreferAntialias);
  }
  EXPECT_FALSE(CreateFontPreset(9, false).has_value());
  EXPECT_FALSE(CreateFontPreset(-1, false).has_value());
}

TEST(FontPreset, FontResourcesRegisterTheFourFaces) {
  platform::ui::test::TestApp();
  // Ids just outside 181 to 184 give no handle.
  EXPECT_EQ(LoadFontResource(180), 0);
  EXPECT_EQ(LoadFontResource(185), 0);
  for (int id = 181; id <= 184; ++id) {
    if (!QFile::exists(FontResourceFile(id))) {
      EXPECT_EQ(LoadFontResource(id), 0);  // a missing face gives no handle; text falls back
      continue;
    }
    const platform::ui::FontHandle h = LoadFontResource(id);
    ASSERT_NE(h, 0) << id;
    // The handle minus one is used as the font database's application font id.
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(h - 1).contains("Noto Sans CJK TC")) << id;
    // Removed so that later tests start without the face registered.
    platform::ui::RemovePrivateFont(h);
  }
}

// Counts the rows in [top, bottom) that hold any pixel with red above 128, which here means the
// white text.
int InkRows(const QImage& img, int top, int bottom) {
  int rows = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if (qRed(img.pixel(x, y)) > 128) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

TEST(FontPreset, DrawTextWrapsUnlessSingleLine) {
  platform::ui::test::TestApp();
  const QString text = "Save changes & more words here";
  auto draw = [&](int flags, int preset) {
    QImage img(120, 200, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setPen(Qt::white);
    EXPECT_EQ(DrawTextWithFont(text, p, QRect(0, 0, 120, 200), flags, preset, false), 1);
    return img;
  };
  const QImage single = draw(DT_SINGLELINE, 0);
  const QImage wrapped = draw(DT_LEFT, 0);
  EXPECT_GT(InkRows(single, 0, 20), 0);
  EXPECT_EQ(InkRows(single, 25, 200), 0);           // one line only
  EXPECT_GT(InkRows(wrapped, 25, 200), 0);          // the rest wrapped below
  EXPECT_GT(InkRows(draw(DT_LEFT, 9), 0, 200), 0);  // no such preset: the painter's own font
}

}  // namespace
