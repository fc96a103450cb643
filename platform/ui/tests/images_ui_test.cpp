/*
 * Checks that LoadPng returns the embedded pictures by id with their size, pixels and alpha format
 * intact, and a null image for an id with no picture.
 */
#include <gtest/gtest.h>

#include "platform/ui/Images.h"

using namespace platform::ui;

namespace {

TEST(Images, PicturesKeepTheirFormat) {
  const QImage rgb = LoadPng(7);
  ASSERT_FALSE(rgb.isNull());
  EXPECT_EQ(rgb.size(), QSize(3, 2));
  EXPECT_FALSE(rgb.hasAlphaChannel());
  EXPECT_EQ(rgb.pixelColor(2, 1), QColor(10, 20, 30));

  const QImage rgba = LoadPng(8);
  ASSERT_FALSE(rgba.isNull());
  EXPECT_EQ(rgba.format(), QImage::Format_ARGB32);  // not premultiplied
  EXPECT_EQ(qAlpha(rgba.pixel(0, 0)), 128);
  EXPECT_EQ(qRed(rgba.pixel(0, 0)), 255);
}

TEST(Images, AnUnknownIdGivesANullImage) { EXPECT_TRUE(LoadPng(9999).isNull()); }

}  // namespace
