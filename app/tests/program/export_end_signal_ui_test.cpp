// An end signal (a kill, a Ctrl-C at the terminal, a logout) while an export
// runs: the program ends as closing its window does, with exit status 0. The
// export is ended as on Cancel, so the movie that was under the output's name
// is kept byte for byte and nothing else is left; the media server ends and
// its shared blocks go. The program runs in a child process: this test
// program started again with the child test below.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/res/ResourceIds.h"
#include "app/tests/program/support/ExportFixture.h"
#include "platform/os/Process.h"
#include "tests/PollUntil.h"
#include "tests/ProgramEnd.h"

namespace fs = std::filesystem;

namespace {

constexpr char kChildDirVar[] = "QV_END_SIGNAL_CHILD_DIR";

// The child: exports over the file at DIR/ride.mp4 (answering Yes to
// replacing it), writes DIR/running with its server's process id once the
// export is under way, then runs the event loop as the program does.
class EndSignalChild : public qvtest::ExportFixture {};

TEST_F(EndSignalChild, DISABLED_ExportUntilASignalComes) {
  const char* dir = std::getenv(kChildDirVar);
  ASSERT_NE(dir, nullptr);
  ExportSettings settings;
  settings.sizeIndex = 2;
  doc->SetExportSettings(settings);
  boxes.Answer(platform::ui::MbResult::Yes);
  Export(std::string(dir) + "/ride.mp4");
  ASSERT_TRUE(qvtest::RunUntil([&] { return Progress() && Progress()->Percent() >= 10; }, 120000));
  {
    std::ofstream(std::string(dir) + "/running.tmp") << frame->ServerPid();
    fs::rename(std::string(dir) + "/running.tmp", std::string(dir) + "/running");
  }
  // Nobody answers the question about saving: a signal must not ask it.
  boxes.answers.clear();
  EXPECT_EQ(QApplication::exec(), 0);
  frame = nullptr;
}

std::string SelfPath() { return fs::read_symlink("/proc/self/exe").string(); }

TEST(ExportEndSignal, EndsTheProgramAsClosingItsWindowDoes) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    std::string tmpl = (fs::temp_directory_path() / "qv-end-signal-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    const std::string output = dir + "/ride.mp4";
    std::string earlier(200000, '\0');
    std::mt19937 random(signal);
    for (char& c : earlier) c = char(random());
    std::ofstream(output, std::ios::binary) << earlier;

    ::setenv(kChildDirVar, dir.c_str(), 1);
    // In a group of its own, so the group's signal reaches only the child and
    // its own descendants, as a terminal's Ctrl-C reaches the program.
    auto child = platform::Process::Spawn(
        SelfPath(), {"--gtest_also_run_disabled_tests", "--gtest_filter=EndSignalChild.DISABLED_*"}, nullptr,
        platform::Process::Group::Own);
    ::unsetenv(kChildDirVar);
    ASSERT_TRUE(child);
    const auto running = dir + "/running";
    qvtest::PollUntil([&] { return fs::exists(running) || !child->IsAlive(); }, 120000, 100);
    ASSERT_TRUE(fs::exists(running)) << "the child's export never got under way";
    int serverPid = 0;
    std::ifstream(running) >> serverPid;
    fs::remove(running);
    ASSERT_GT(serverPid, 0);

    ASSERT_EQ(::kill(-child->pid(), signal), 0);
    ASSERT_TRUE(qvtest::EndsWithStatusZero(*child, 60000));

    EXPECT_TRUE(::kill(serverPid, 0) != 0 && errno == ESRCH) << "the server ended with the program";
    EXPECT_EQ(qvtest::BlocksLeft(uint32_t(child->pid())), std::vector<std::string>{});
    EXPECT_EQ(qvtest::FolderEntries(dir), std::vector<std::string>{"ride.mp4"});
    EXPECT_TRUE(qvtest::ReadAll(output) == earlier) << "the earlier movie is changed";
    fs::remove_all(dir);
  }
}

}  // namespace
