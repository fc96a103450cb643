// The embedded pictures: each id loads with the size and alpha mode the program draws it with.
#include "app/res/ResourceIds.h"
#include "app/res/Resources.h"
#include "support/ResourceIdsHeader.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <set>

namespace {

// One expected picture: the id it is embedded under, its pixel size, and whether it carries alpha.
struct PictureCase {
  int id;
  int width;
  int height;
  bool alpha;
};

// Not in id order. The declared-ids test checks this table against every IDB_ constant, so a new
// picture must be added here too.
const PictureCase kPictures[] = {
    {IDB_ABOUT, 420, 232, false},
    {IDB_BUTTON, 100, 28, true},
    {IDB_BUTTON_HOT, 100, 28, true},
    {IDB_ROLL_PLUS, 28, 28, true},
    {IDB_ROLL_PLUS_HOT, 28, 28, true},
    {IDB_CHECK_ON, 20, 20, true},
    {IDB_CHECK_OFF, 20, 20, true},
    {IDB_CLOSE, 46, 18, false},
    {IDB_CLOSE_HOT, 46, 18, false},
    {IDB_ROLL_MINUS, 28, 28, true},
    {IDB_ROLL_MINUS_HOT, 28, 28, true},
    {IDB_TILT_PLUS, 28, 28, true},
    {IDB_TILT_PLUS_HOT, 28, 28, true},
    {IDB_SLIDER_THUMB, 8, 16, true},
    {IDB_DISTANCE_PLUS, 28, 28, true},
    {IDB_DISTANCE_PLUS_HOT, 28, 28, true},
    {IDB_PAN_MINUS, 28, 28, true},
    {IDB_PAN_MINUS_HOT, 28, 28, true},
    {IDB_LINKED, 28, 28, true},
    {IDB_LINKED_HOT, 28, 28, true},
    {IDB_MAXIMIZE, 26, 18, false},
    {IDB_MAXIMIZE_HOT, 26, 18, false},
    {IDB_MINIMIZE, 28, 18, false},
    {IDB_MINIMIZE_HOT, 28, 18, false},
    {IDB_DISTANCE_MINUS, 28, 28, true},
    {IDB_DISTANCE_MINUS_HOT, 28, 28, true},
    {IDB_STATUS_INVALID, 58, 56, true},
    {IDB_STATUS_OK, 58, 56, true},
    {IDB_STATUS_WARNING, 58, 56, true},
    {IDB_PANEL_MAXIMIZE, 20, 20, true},
    {IDB_PANEL_MAXIMIZE_HOT, 20, 20, true},
    {IDB_PANEL_RESTORE, 20, 20, true},
    {IDB_PANEL_RESTORE_HOT, 20, 20, true},
    {IDB_PAUSE, 16, 18, true},
    {IDB_PLAY, 16, 18, true},
    {IDB_BUSY, 61, 488, true},
    {IDB_PAN_PLUS, 28, 28, true},
    {IDB_PAN_PLUS_HOT, 28, 28, true},
    {IDB_SEEK_THUMB, 14, 14, true},
    {IDB_RADIO_ON, 16, 16, true},
    {IDB_RADIO_OFF, 16, 16, true},
    {IDB_SEEK_END_MARK, 6, 16, true},
    {IDB_SEEK_START_MARK, 6, 16, true},
    {IDB_UNLINKED, 28, 28, true},
    {IDB_UNLINKED_HOT, 28, 28, true},
    {IDB_TILT_MINUS, 28, 28, true},
    {IDB_TILT_MINUS_HOT, 28, 28, true},
    {IDB_VIDEO_SITE_LOGO, 60, 25, true},
};

// Matches the "/png" prefix and the "<id>.png" names that the generator writes into the resource
// collection.
QString PngPath(int id) { return QString(":/png/%1.png").arg(id); }

// Bit depth and colour type from the PNG header (IHDR follows the 8-byte signature).
std::pair<int, int> PngDepthAndColourType(const QString& path) {
  QFile f(path);
  // Any failure gives -1 for both values, which never equals an expected depth or colour type.
  if (!f.open(QIODevice::ReadOnly)) return {-1, -1};
  const QByteArray head = f.read(26);
  // The 26 bytes hold an 8-byte signature, a 4-byte chunk length, the "IHDR" tag at 12, width and
  // height at 16 and 20, then bit depth at 24 and colour type at 25.
  if (head.size() < 26 || !head.startsWith("\x89PNG") || head.mid(12, 4) != "IHDR") return {-1, -1};
  return {static_cast<unsigned char>(head[24]), static_cast<unsigned char>(head[25])};
}

// More than one distinct pixel value and something visible: a picture that is one flat colour or fully
// transparent would draw nothing useful.
bool HasContent(const QImage& image) {
  // Converting puts every pixel in one format, so opaque RGB32 pixels read with alpha 255 and are
  // compared the same way as the alpha pictures.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  std::set<QRgb> seen;
  bool visible = false;
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb px = argb.pixel(x, y);
      visible = visible || qAlpha(px) > 0;
      seen.insert(px);
    }
  // Both checks are needed: a fully transparent picture fails the visibility check, and a single
  // opaque colour fails the count.
  return visible && seen.size() > 1;
}

class ResourcePictures : public ::testing::Test {
 protected:
  // Runs once before the suite's tests, so the embedded files are registered before any ":/" path
  // is loaded.
  static void SetUpTestSuite() { QvInitResources(); }
};

TEST_F(ResourcePictures, EveryPictureLoadsWithItsSizeAndAlphaMode) {
  for (const PictureCase& c : kPictures) {
    SCOPED_TRACE(c.id);
    const QImage image(PngPath(c.id));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
    EXPECT_EQ(image.hasAlphaChannel(), c.alpha);
    // This is the format of the image as decoded. The raw file header is read separately below, so
    // the file itself must also carry the right mode.
    EXPECT_EQ(image.format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const auto [depth, colourType] = PngDepthAndColourType(PngPath(c.id));
    EXPECT_EQ(depth, 8);
    EXPECT_EQ(colourType, c.alpha ? 6 : 2);  // 6 = RGBA, 2 = RGB
    EXPECT_TRUE(HasContent(image));
  }
}

TEST_F(ResourcePictures, EveryDeclaredPictureIdIsEmbedded) {
  const auto declared = ReadResourceIds("IDB_");
  ASSERT_FALSE(declared.empty()) << "ResourceIds.h not found under QV_SOURCE_DIR";
  std::set<int> listed;
  for (const PictureCase& c : kPictures) listed.insert(c.id);
  for (const auto& [name, id] : declared) {
    EXPECT_TRUE(listed.count(id)) << name;
    EXPECT_TRUE(QFile::exists(PngPath(id))) << name;
  }
  // Every declared id has already been found in the list, so equal counts mean the list holds
  // nothing undeclared, provided the declared values are distinct.
  EXPECT_EQ(declared.size(), listed.size());
}

TEST_F(ResourcePictures, BusySpriteFramesDifferFromOneToTheNext) {
  const QImage sprite(PngPath(IDB_BUSY));
  ASSERT_FALSE(sprite.isNull());
  const int s = sprite.width();
  // Eight square frames stacked vertically, as the sprite is drawn.
  ASSERT_EQ(sprite.height(), 8 * s);
  for (int i = 0; i < 8; ++i) {
    const QImage frame = sprite.copy(0, i * s, s, s);
    // The modulo compares the last frame with the first, closing the loop.
    const QImage next = sprite.copy(0, ((i + 1) % 8) * s, s, s);
    EXPECT_TRUE(HasContent(frame)) << "frame " << i;
    EXPECT_NE(frame, next) << "frames " << i << " and " << (i + 1) % 8;
  }
}

// The seek bar puts the start mark's right edge and the end mark's left edge on the cut position,
// so that edge column must be solid.
TEST_F(ResourcePictures, CutMarksStandOnTheirPositionEdgeAndMirrorEachOther) {
  const QImage start(PngPath(IDB_SEEK_START_MARK));
  const QImage end(PngPath(IDB_SEEK_END_MARK));
  ASSERT_FALSE(start.isNull());
  ASSERT_FALSE(end.isNull());
  // A left-right mirror must turn the start mark into the end mark pixel for pixel.
  EXPECT_EQ(start.mirrored(true, false), end);
  for (int y = 0; y < start.height(); ++y) {
    // The start mark's last column and the end mark's first column must be fully opaque on every
    // row.
    EXPECT_EQ(qAlpha(start.pixel(start.width() - 1, y)), 255) << "row " << y;
    EXPECT_EQ(qAlpha(end.pixel(0, y)), 255) << "row " << y;
  }
}

TEST_F(ResourcePictures, ProgramIconComesInBothSizes) {
  for (int size : {16, 32}) {
    // Uses the ":/icon" prefix and the app<size>.png names that the generator writes.
    const QImage icon(QString(":/icon/app%1.png").arg(size));
    ASSERT_FALSE(icon.isNull()) << size;
    EXPECT_EQ(icon.size(), QSize(size, size));
    EXPECT_TRUE(icon.hasAlphaChannel());
    EXPECT_TRUE(HasContent(icon));
  }
}

}  // namespace
