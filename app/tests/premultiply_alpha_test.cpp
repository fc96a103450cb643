/*
 * Tests PremultiplyAlpha: ARGB32 colours are scaled by alpha/255 and truncated, and the format
 * stays ARGB32, while images with no straight alpha are left unchanged.
 */
#include <gtest/gtest.h>

#include "app/ResourceHelpers.h"

namespace {

// For example, 255*128/255 gives 128 exactly, while 100*1/255 is about 0.39 and truncates to 0.
TEST(PremultiplyAlpha, ColoursScaleByAlphaTruncated) {
  struct Case {
    QRgb in, out;
  } cases[] = {
      {qRgba(200, 100, 50, 0), qRgba(0, 0, 0, 0)},           // alpha 0 -> black
      {qRgba(200, 100, 50, 255), qRgba(200, 100, 50, 255)},  // alpha 255 unchanged
      {qRgba(255, 255, 255, 128), qRgba(128, 128, 128, 128)},
      {qRgba(255, 1, 254, 254), qRgba(254, 0, 253, 254)},  // 255*254/255, 1*254/255 -> 0, 254*254/255 = 253.0
      {qRgba(100, 101, 102, 1), qRgba(0, 0, 0, 1)},
  };
  QImage image(int(std::size(cases)), 2, QImage::Format_ARGB32);  // two rows: walked by the row pitch
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, cases[x].in);
  PremultiplyAlpha(image);
  EXPECT_EQ(image.format(), QImage::Format_ARGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < image.width(); ++x) EXPECT_EQ(image.pixel(x, y), cases[x].out) << x << "," << y;
}

TEST(PremultiplyAlpha, PicturesWithoutAlphaAreLeftAlone) {
  // Format_ARGB32_Premultiplied is already premultiplied, so it is expected to come back unchanged
  // like the formats without alpha.
  for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_ARGB32_Premultiplied}) {
    QImage image(3, 3, f);
    image.fill(QColor(200, 100, 50, 128));
    // copy() gives before its own pixels, so the comparison is against the image as it was before
    // the call.
    const QImage before = image.copy();
    PremultiplyAlpha(image);
    EXPECT_EQ(image, before) << f;
  }
}

}  // namespace
