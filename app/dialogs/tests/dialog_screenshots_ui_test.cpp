// Renders every dialog offscreen in English and Japanese and writes the
// pictures to QV_SCREENSHOT_DIR when it is set (for looking at them); checks
// that the texts the dialogs draw fit where they are drawn.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>

#include "app/QuorvanDoc.h"
#include "app/ResourceHelpers.h"
#include "app/dialogs/CalibrationDlg.h"
#include "app/dialogs/EffectDlg.h"
#include "app/dialogs/MovieSlot.h"
#include "app/dialogs/OpenVideoDlg.h"
#include "app/dialogs/tests/support/DialogTestEnv.h"
#include "app/res/ResourceIds.h"
#include "platform/ui/StringTable.h"

using namespace dialogs::test;
using platform::ui::Language;
using platform::ui::LoadString;

namespace {

void Save(QWidget& w, const QString& name) {
  const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
  const QImage image = views::test::Render(w);
  EXPECT_FALSE(image.isNull());
  if (!dir.isEmpty()) {
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
  }
}

int Width(const QString& text, int preset) {
  return QFontMetrics(*CreateFontPreset(preset, false)).horizontalAdvance(text);
}

class Screens : public ::testing::TestWithParam<Language> {
 protected:
  AppInit init{GetParam()};
  QString Suffix() const { return GetParam() == Language::Japanese ? "_ja" : "_en"; }
  MainWindow frame;
  RenderLog render;
};

TEST_P(Screens, OpenMovies) {
  COpenVideoDlg dlg(nullptr, &frame);
  dlg.show();
  Save(dlg, "open_movies_empty" + Suffix());
  // A movie of another camera in A, nothing in B.
  dlg.SelectMovie("/home/user/Videos/some other camera clip 2024-05-01.mp4", 0);
  Save(dlg, "open_movies_unrecognised" + Suffix());
  // Every verdict message fits its box in at most four lines.
  for (int reason = kCanStitch; reason <= kDifferentFrameRate; ++reason) {
    const QString text = LoadString(StitchMessageId(reason));
    const QFontMetrics fm(*CreateFontPreset(0, false));
    const QRect box(20, 280, 290, 65);
    const QRect used = fm.boundingRect(box, Qt::TextWordWrap, text);
    EXPECT_LE(used.height(), box.height()) << text.toStdString();
  }
  // The information label leaves room for "3840x1920 / YouTube".
  EXPECT_LE(Width(LoadString(IDS_INFORMATION), 0) + Width("3840x1920 / YouTube", 0), 330);
  dlg.reject();
}

TEST_P(Screens, Effect) {
  EffectSettings settings;
  settings.sharpnessEnabled = 1;
  settings.brightness = 130;
  auto* dlg = new CEffectDlg(settings, &frame);
  Save(*dlg, "effect" + Suffix());
  for (int id : {IDS_SHARPNESS, IDS_BRIGHTNESS, IDS_CONTRAST, IDS_SATURATION})
    EXPECT_LE(Width(LoadString(id), 1), 75) << LoadString(id).toStdString();
  for (int id : {IDS_SMOOTH, IDS_SHARP}) EXPECT_LE(16 + 4 + Width(LoadString(id), 1), 80) << id;
  dlg->close();
}

TEST_P(Screens, Calibration) {
  CQuorvanDoc doc;
  doc.projectData.source[0].path = "/home/user/Videos/front.MP4";
  doc.projectData.source[1].path = "/home/user/Videos/a rather long back lens name 2024.MP4";
  doc.projectData.calibration.lens[0].roll = {-125, 10};
  doc.projectData.calibration.lens[0].pan = {12, 1000};
  auto* dlg = new CCalibrationDlg(&doc, &frame);
  Save(*dlg, "calibration" + Suffix());
  EXPECT_LE(Width("Distance", 0), 60);
  EXPECT_LE(Width("-180.0", 1), 45);
  EXPECT_LE(Width("+0.100", 1), 55);
  dlg->close();
}

INSTANTIATE_TEST_SUITE_P(Languages, Screens, ::testing::Values(Language::English, Language::Japanese),
                         [](const ::testing::TestParamInfo<Language>& info) {
                           return info.param == Language::Japanese ? std::string("Japanese") : std::string("English");
                         });

}  // namespace
