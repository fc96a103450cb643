// The about box: its texts, its version line and how it closes.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTimer>

#include "app/views/AboutDlg.h"
#include "app/views/tests/support/ViewTestEnv.h"

using namespace views::test;

namespace {

// Each test constructs its own AppInit before the body runs and destroys it afterwards.
class AboutBox : public ::testing::Test {
 protected:
  AppInit init;
};

// Counts pixels that differ between the two images inside r, edges included; drawn text shows up
// as changed pixels against the bare picture.
int InkIn(const QImage& a, const QImage& b, const QRect& r) {
  int changed = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) changed += a.pixel(x, y) != b.pixel(x, y);
  return changed;
}

TEST_F(AboutBox, VersionLineFromTheProgramVersion) {
  CAboutDlg dlg;
  // The version line must contain all four version parts and no unfilled %s.
  EXPECT_TRUE(dlg.VersionText().startsWith("PC Software for ")) << dlg.VersionText().toStdString();
  EXPECT_TRUE(dlg.VersionText().endsWith(
      QString("v%1.%2.%3.%4").arg(QV_VERSION_MAJOR).arg(QV_VERSION_MINOR).arg(QV_VERSION_PATCH).arg(QV_VERSION_TWEAK)));
  EXPECT_FALSE(dlg.VersionText().contains("%s"));
  EXPECT_EQ(dlg.size(), QSize(420, 232));
  EXPECT_EQ(dlg.closeButton.geometry(), QRect(369, 5, 46, 18));
  EXPECT_EQ(dlg.webLink.geometry(), QRect(135, 200, 245, 20));
  EXPECT_FALSE(dlg.webLink.Url().isEmpty());
}

TEST_F(AboutBox, DrawsTitleVersionRightsAndHeadingOverThePicture) {
  CAboutDlg dlg;
  const QImage drawn = Render(dlg);
  QImage picture;
  ASSERT_TRUE(LoadPngResource(picture, IDB_ABOUT));
  // Converted to 32-bit RGB so each pixel compares in the same form as the rendered dialog.
  picture = picture.convertToFormat(QImage::Format_RGB32);
  // Each threshold is the least number of changed pixels expected in that text's area.
  EXPECT_GT(InkIn(drawn, picture, QRect(100, 0, 220, 30)), 20) << "title";
  EXPECT_GT(InkIn(drawn, picture, QRect(135, 88, 245, 24)), 40) << "version line";
  EXPECT_GT(InkIn(drawn, picture, QRect(135, 114, 245, 22)), 20) << "rights line";
  EXPECT_GT(InkIn(drawn, picture, QRect(135, 170, 245, 30)), 40) << "heading";
}

TEST_F(AboutBox, EscapeAndTheCloseButtonCancel) {
  {
    CAboutDlg dlg;
    // The single-shot fires once exec's event loop is running, so the key reaches the dialog while
    // it is modal.
    QTimer::singleShot(0, &dlg, [&] {
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(&dlg, &esc);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  }
  {
    CAboutDlg dlg;
    // (20, 9) lies inside the close button's 46 x 18 box.
    QTimer::singleShot(0, &dlg, [&] { Click(&dlg.closeButton, {20, 9}); });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  }
}

}  // namespace
