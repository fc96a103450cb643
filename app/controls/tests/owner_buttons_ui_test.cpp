/*
 * Drives the owner-drawn controls with real mouse, enter and leave events and checks their
 * renderings. A click reaches the parent both as a command, recorded in the fixture window's
 * commands list, and as the clicked signal. A control destroyed by its own command must not be
 * used afterwards, captions are drawn literally, and hover, checked and disabled states change the
 * pixels in the ways asserted.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <functional>
#include <memory>

#include "app/controls/BmpButton.h"
#include "app/controls/ControlPicture.h"
#include "app/controls/MenuButton.h"
#include "app/controls/QVStatic.h"
#include "app/controls/RadioButton.h"
#include "app/controls/tests/support/ControlsTestEnv.h"
#include "app/res/ResourceIds.h"

using namespace controls;
using namespace controls::test;

namespace {

class OwnerButtonsTest : public ControlsTest {
 protected:
  RecordingWindow window;
};

TEST_F(OwnerButtonsTest, AClickReachesTheOwnerOnceAsCommandAndSignal) {
  CBmpButton button;
  // The picture set is a caption, a normal picture, a hot picture and a third picture; 1234 is the
  // id that both the command and the signal carry.
  ASSERT_TRUE(button.Create({"", IDB_BUTTON, IDB_BUTTON_HOT, IDB_BUTTON_HOT}, QRect(0, 0, 100, 28), &window, 1234));
  int signalled = 0;
  QObject::connect(&button, &COwnerButton::clicked, [&](int id) {
    EXPECT_EQ(id, 1234);
    ++signalled;
  });

  DoubleClick(&button, {50, 14});
  EXPECT_EQ(window.commands, std::vector<int>{1234}) << "a double-click runs the command once";
  EXPECT_EQ(signalled, 1);

  Click(&button, {50, 14});
  EXPECT_EQ(window.commands.size(), 2u) << "a later single click is a click again";

  Press(&button, {50, 14});
  // Released at x 150, past the button's 100-pixel width.
  Release(&button, {150, 14});
  EXPECT_EQ(window.commands.size(), 2u) << "released outside: no click";
}

TEST_F(OwnerButtonsTest, ButtonDestroyedByItsCommandIsNotTouchedAfterwards) {
  struct Closing : RecordingWindow {
    std::unique_ptr<CMenuButton> button = std::make_unique<CMenuButton>();
    // Resetting the pointer destroys the button while its click handling is still on the stack.
    bool OnCommand(int) override {
      button.reset();
      return true;
    }
  } closing;
  ASSERT_TRUE(closing.button->Create("Exit", QRect(0, 0, 60, 20), &closing, 7));
  // Kept because closing.button is null once the click has run.
  CMenuButton* raw = closing.button.get();
  Click(raw, {10, 10});
  EXPECT_EQ(closing.button, nullptr);
}

TEST_F(OwnerButtonsTest, MissingThirdPictureMeansNoButton) {
  CBmpButton button;
  // With the third picture missing, Create fails and the button is never parented.
  EXPECT_FALSE(button.Create({"", IDB_BUTTON, IDB_BUTTON_HOT, 99999}, QRect(0, 0, 100, 28), &window, 1));
  EXPECT_EQ(button.parentWidget(), nullptr);
}

TEST_F(OwnerButtonsTest, PictureWithoutCaptionIsDrawnUnchangedAndHoverSwapsIt) {
  CBmpButton button;
  ASSERT_TRUE(button.Create({"", IDB_CLOSE, IDB_CLOSE_HOT, IDB_CLOSE_HOT}, QRect(0, 0, 46, 18), &window, 1));
  QImage normal, hot;
  ASSERT_TRUE(LoadControlPicture(normal, IDB_CLOSE));
  ASSERT_TRUE(LoadControlPicture(hot, IDB_CLOSE_HOT));
  // Without a caption the normal picture is drawn as loaded; both sides are compared in RGB32.
  EXPECT_EQ(Render(&button), normal.convertToFormat(QImage::Format_RGB32));

  // Local, scene and global positions are all (5, 5), inside the 46 x 18 button.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&button, &enter);
  EXPECT_TRUE(button.IsHover());
  EXPECT_EQ(Render(&button), hot.convertToFormat(QImage::Format_RGB32));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&button, &leave);
  EXPECT_FALSE(button.IsHover());
}

// Columns holding pixels that differ between two renderings of one control.
int InkWidth(const QImage& a, const QImage& b) {
  // left starts past the last column and right before the first, so two equal images give right <
  // left and a width of 0; differences in columns 3 and 7 give 5.
  int left = a.width(), right = -1;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return right < left ? 0 : right - left + 1;
}

TEST_F(OwnerButtonsTest, AmpersandInACaptionIsDrawnAsItIs) {
  // Each control is rendered with a caption and without; with '&' taken as a
  // mnemonic marker a lone "&" would leave no ink and "A&B" would be as wide as "AB".
  CMenuButton menu;
  ASSERT_TRUE(menu.Create("", QRect(0, 0, 120, 20), &window, 1));
  CBmpButton bmp;
  ASSERT_TRUE(bmp.Create({"", IDB_BUTTON, IDB_BUTTON_HOT, IDB_BUTTON_HOT}, QRect(0, 0, 100, 28), &window, 2));
  CQVStatic label;
  ASSERT_TRUE(label.Create("", QRect(0, 0, 160, 20), &window, 3));
  CRadioButton radio;
  ASSERT_TRUE(radio.Create({"", QColor(40, 40, 40), IDB_RADIO_ON, IDB_RADIO_OFF}, QRect(0, 0, 120, 16), &window, 4));

  // Pairs each control with its own SetText, so one loop can drive all four.
  struct Subject {
    const char* name;
    QWidget* widget;
    std::function<void(const QString&)> setText;
  } subjects[] = {
      {"menu", &menu, [&](const QString& t) { menu.SetText(t); }},
      {"picture", &bmp, [&](const QString& t) { bmp.SetText(t); }},
      {"static", &label, [&](const QString& t) { label.SetText(t); }},
      {"radio", &radio, [&](const QString& t) { radio.SetText(t); }},
  };
  for (Subject& s : subjects) {
    auto render = [&](const QString& text) {
      s.setText(text);
      return Render(s.widget);
    };
    // The empty caption gives the baseline that each captioned rendering is compared with.
    const QImage blank = render("");
    EXPECT_GT(InkWidth(render("&"), blank), 0) << s.name;
    EXPECT_GT(InkWidth(render("A&B"), blank), InkWidth(render("AB"), blank)) << s.name;
  }
}

TEST_F(OwnerButtonsTest, RadioSetCheckReturnsThePreviousState) {
  CRadioButton radio;
  ASSERT_TRUE(
      radio.Create({"Sharp", QColor(40, 40, 40), IDB_RADIO_ON, IDB_RADIO_OFF}, QRect(0, 0, 100, 16), &window, 9));
  struct Step {
    bool set;
    bool previous;
  };
  // Each step reports the state before it, so the four steps cover every change between on and
  // off.
  for (const Step& s : {Step{true, false}, Step{true, true}, Step{false, true}, Step{false, false}}) {
    EXPECT_EQ(radio.SetCheck(s.set), s.previous);
    EXPECT_EQ(radio.GetCheck(), s.set);
  }
  Click(&radio, {5, 8});
  EXPECT_FALSE(radio.GetCheck()) << "a click leaves the state to the owner";
  EXPECT_EQ(window.commands, std::vector<int>{9});
}

TEST_F(OwnerButtonsTest, DisabledRadioShowsOnlyItsCaptionInDarkGrey) {
  const QColor background(25, 25, 25);
  CRadioButton radio;
  ASSERT_TRUE(radio.Create({"HIH", background, IDB_CHECK_ON, IDB_CHECK_OFF}, QRect(0, 0, 100, 20), &window, 9));
  radio.SetCheck(true);
  const QImage on = Render(&radio);
  bool picture = false;
  // Something other than the background must appear in the top-left 20 x 20 pixels while the
  // control is enabled.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) picture |= on.pixelColor(x, y) != background;
  EXPECT_TRUE(picture);

  radio.setEnabled(false);
  const QImage off = Render(&radio);
  bool darkText = false, white = false;
  for (int y = 0; y < off.height(); ++y) {
    for (int x = 0; x < off.width(); ++x) {
      // When disabled, the first 25 columns hold only background, with no picture at all.
      if (x < 25) {
        ASSERT_EQ(off.pixelColor(x, y), background) << "no picture at " << x << "," << y;
      }
      // (40, 40, 40) is the colour passed to Create, and white must not appear.
      darkText |= off.pixelColor(x, y) == QColor(40, 40, 40);
      white |= off.pixelColor(x, y) == QColor(Qt::white);
    }
  }
  EXPECT_TRUE(darkText);
  EXPECT_FALSE(white);
}

TEST_F(OwnerButtonsTest, PictureButtonCaptionColours) {
  CBmpButton button;
  ASSERT_TRUE(button.Create({"HIH", IDB_BUTTON, IDB_BUTTON_HOT, IDB_BUTTON_HOT}, QRect(0, 0, 100, 28), &window, 1));
  auto has = [](const QImage& img, QColor c) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) == c) return true;
    return false;
  };
  EXPECT_TRUE(has(Render(&button), Qt::black));
  button.setEnabled(false);
  // When disabled, the caption turns to (120, 120, 120) instead of black.
  EXPECT_TRUE(has(Render(&button), QColor(120, 120, 120)));
}

TEST_F(OwnerButtonsTest, StaticLeavesItsLastColumnAndRowUnpainted) {
  CQVStatic label;
  ASSERT_TRUE(label.Create("", QRect(0, 0, 30, 10), &window, 3));
  const QImage img = Render(&label);
  // (28, 8) is painted in the static's colour, while column 29 and row 9 keep magenta, showing
  // they were left unpainted.
  EXPECT_EQ(img.pixelColor(28, 8), QColor(40, 40, 40));
  EXPECT_EQ(img.pixelColor(29, 5), QColor(Qt::magenta));
  EXPECT_EQ(img.pixelColor(5, 9), QColor(Qt::magenta));
}

}  // namespace
