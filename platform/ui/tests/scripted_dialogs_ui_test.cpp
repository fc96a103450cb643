/*
 * Tests ScriptedMessageBoxes and ScriptedFileChoosers. While one lives, Boxes() or Choosers()
 * returns it, each request is recorded and answered from its queue, and when it is destroyed the
 * previous one is returned again. It also checks how FileFilter lists become Qt filter text.
 */
#include <gtest/gtest.h>

#include <errno.h>

#include "platform/ui/FileChooser.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ScriptedDialogs.h"

using namespace platform::ui;

namespace {

TEST(ScriptedDialogs, BoxesRecordTextsAndAnswerInOrder) {
  // Kept so the test can check it is current again once the scripted boxes go out of scope.
  MessageBoxes* qtBoxes = &Boxes();
  {
    ScriptedMessageBoxes boxes;
    EXPECT_EQ(&Boxes(), &boxes);
    boxes.Answer(MbResult::No);
    EXPECT_EQ(AppMessageBox("Save changes to a?", MbIcon::Question, MbButtons::YesNoCancel), MbResult::No);
    // With no answer left the box is closed without a choice.
    EXPECT_EQ(AppMessageBox("x", MbIcon::Question, MbButtons::YesNoCancel), MbResult::Cancel);
    // With no answer left, a yes/no box gives No.
    EXPECT_EQ(AppMessageBox("y", MbIcon::Question, MbButtons::YesNo), MbResult::No);
    // A box given only text shows the exclamation icon and an Ok button, and gives Ok.
    EXPECT_EQ(AppMessageBox("QVFS Connect Failed!!"), MbResult::Ok);
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(boxes.shown[0].text, "Save changes to a?");
    // The application's name is the program's own file name.
    EXPECT_EQ(boxes.shown[0].caption, QString::fromLocal8Bit(program_invocation_short_name));
    EXPECT_EQ(boxes.shown[0].icon, MbIcon::Question);
    EXPECT_EQ(boxes.shown[3].icon, MbIcon::Exclamation);
    EXPECT_EQ(boxes.shown[3].buttons, MbButtons::Ok);
  }
  EXPECT_EQ(&Boxes(), qtBoxes);  // the previous one is back
}

TEST(ScriptedDialogs, ChoosersRecordQuestionsAndAnswerInOrder) {
  FileChoosers* qtChoosers = &Choosers();
  {
    ScriptedFileChoosers choosers;
    choosers.Answer(QString("/p/b.zxvr"));
    choosers.Answer(std::nullopt);
    const std::vector<FileFilter> filters{{"ZEPTIX 360 TALVEN Files (*.zxvr)", "*.zxvr"}, {"All Files (*.*)", "*.*"}};
    EXPECT_EQ(Choosers().Open(nullptr, "Open", "/p/", filters), QString("/p/b.zxvr"));
    EXPECT_EQ(Choosers().Save(nullptr, "Save As", "/p/", filters), std::nullopt);
    // A chooser kind with nothing queued answers nullopt, the same as a cancel.
    EXPECT_EQ(Choosers().Folder(nullptr, "Path", "/q/"), std::nullopt);  // nothing scripted: cancelled
    ASSERT_EQ(choosers.asked.size(), 3u);
    EXPECT_EQ(choosers.asked[0].kind, ScriptedFileChoosers::Kind::Open);
    EXPECT_EQ(choosers.asked[0].folder, "/p/");
    EXPECT_EQ(choosers.asked[0].filters.size(), 2u);
    EXPECT_EQ(choosers.asked[1].kind, ScriptedFileChoosers::Kind::Save);
    EXPECT_EQ(choosers.asked[2].kind, ScriptedFileChoosers::Kind::Folder);
  }
  EXPECT_EQ(&Choosers(), qtChoosers);
}

TEST(ScriptedDialogs, FiltersBecomeQtFilterText) {
  EXPECT_EQ(QtFilterText({{"ZEPTIX 360 TALVEN Files (*.zxvr)", "*.zxvr"}, {"All Files (*.*)", "*.*"}}),
            "ZEPTIX 360 TALVEN Files (*.zxvr);;All Files (*)");
  // A name without a bracket gets its patterns appended in parentheses, with semicolons turned
  // into spaces.
  EXPECT_EQ(QtFilterText({{"Movies", "*.mp4;*.MP4"}}), "Movies (*.mp4 *.MP4)");
}

}  // namespace
