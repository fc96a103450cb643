// Saving and loading project files on disk: a save replaces the old file
// only once the new one is written whole; a load is all or nothing.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/core/ProjectFile.h"
#include "app/core/ProjectMapping.h"

namespace {

// Fixture giving each test its own fresh directory from mkdtemp; every path a test uses is built
// inside it by Path, and TearDown removes what the test left there.
class ProjectFileDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable array rather
    // than a string literal, and the created directory's name is read back from it.
    char pattern[] = "/tmp/qv_project_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // rmdir only removes an empty directory, so every entry Names reports is unlinked first; this
    // covers the FIFO and the oversized file too.
    for (const std::string& name : Names()) ::unlink((dir_ + "/" + name).c_str());
    ::rmdir(dir_.c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Lists the directory's entries without "." and "..", so a test can check that a save left
  // exactly the files it expects and no temporary beside them; if opendir fails the set is empty.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.insert(n);
      }
      ::closedir(d);
    }
    return names;
  }
  // Reads the whole file as raw bytes; a missing file gives an empty vector.
  static std::vector<uint8_t> Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The stream is a temporary, so it is closed and flushed at the end of the statement, before the
  // caller reads or loads the file.
  static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Both source paths are set because a save with an empty source path is refused with
  // SourcePathMissing, as the failed-save test shows.
  static ProjectData Project() {
    ProjectData d;
    d.source[0].path = "/movies/front.mp4";
    d.source[1].path = "/movies/back.mp4";
    d.exportSettings.upload.title = "Harbour at dusk";
    d.effect.contrast = 130;
    return d;
  }

  std::string dir_;
};

// The bytes on disk must equal Build of the record made with the same path, since the record's
// output path is derived from the project path.
TEST_F(ProjectFileDisk, SavedProjectLoadsBackAndLeavesNoTemporaryFile) {
  const std::string path = Path("trip.zxvr");
  ASSERT_EQ(SaveProject(path, Project()), ProjectFileStatus::Ok);
  EXPECT_EQ(Names(), std::set<std::string>{"trip.zxvr"});

  std::vector<uint8_t> expected;
  ASSERT_EQ(ProjectFile::Build(ProjectToRecord(Project(), path), &expected), ProjectFileStatus::Ok);
  EXPECT_EQ(Contents(path), expected);

  ProjectData loaded;
  ASSERT_EQ(LoadProject(path, &loaded), ProjectFileStatus::Ok);
  EXPECT_EQ(loaded, Project());
}

// After chmod to 0640 a second save must keep that mode; the mask 07777 keeps only permission and
// special bits, and loading layout 0 proves the new content replaced the old.
TEST_F(ProjectFileDisk, SaveOverAProjectKeepsItsPermissions) {
  const std::string path = Path("trip.zxvr");
  ASSERT_EQ(SaveProject(path, Project()), ProjectFileStatus::Ok);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ProjectData changed = Project();
  changed.layout = 0;
  ASSERT_EQ(SaveProject(path, changed), ProjectFileStatus::Ok);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ProjectData loaded;
  ASSERT_EQ(LoadProject(path, &loaded), ProjectFileStatus::Ok);
  EXPECT_EQ(loaded.layout, 0);
}

// A refused record (empty source B path) must not touch the existing file, and a save into a
// directory that does not exist reports WriteFailed with a nonzero error and leaves nothing new in
// the directory.
TEST_F(ProjectFileDisk, FailedSaveLeavesTheOldFileWhole) {
  const std::string path = Path("trip.zxvr");
  ASSERT_EQ(SaveProject(path, Project()), ProjectFileStatus::Ok);
  const std::vector<uint8_t> before = Contents(path);

  ProjectData noSource = Project();
  noSource.source[1].path.clear();
  EXPECT_EQ(SaveProject(path, noSource), ProjectFileStatus::SourcePathMissing);
  EXPECT_EQ(Contents(path), before);

  int error = 0;
  EXPECT_EQ(SaveProject(Path("missing/trip.zxvr"), Project(), &error), ProjectFileStatus::WriteFailed);
  EXPECT_NE(error, 0);
  EXPECT_EQ(Names(), std::set<std::string>{"trip.zxvr"});
}

// Cutting three bytes leaves the last pair pointing past the end of the file, so the load reports
// OutsideFile, and the ProjectData it was given must still equal its earlier copy.
TEST_F(ProjectFileDisk, BrokenFileLeavesTheProjectAsItWas) {
  const std::string path = Path("broken.zxvr");
  ASSERT_EQ(SaveProject(path, Project()), ProjectFileStatus::Ok);
  std::vector<uint8_t> bytes = Contents(path);
  bytes.resize(bytes.size() - 3);  // the last pair cut short
  WriteFile(path, bytes);

  ProjectData current;
  current.layout = 0;
  current.source[0].path = "/current/a.mp4";
  const ProjectData before = current;
  EXPECT_EQ(LoadProject(path, &current), ProjectFileStatus::OutsideFile);
  EXPECT_EQ(current, before);
}

// Each input here is refused before any parsing: a missing path, a directory, a FIFO, a file one
// byte over kMaxFileSize and a file too short to hold a project.
TEST_F(ProjectFileDisk, LoadRefusesWhatIsNoProjectFile) {
  ProjectFileRecord record;
  EXPECT_EQ(ProjectFile::Load(Path("none.zxvr"), &record), ProjectFileStatus::CannotOpen);
  EXPECT_EQ(ProjectFile::Load(dir_, &record), ProjectFileStatus::CannotOpen);

  const std::string fifo = Path("fifo.zxvr");
  // Opening a FIFO for reading blocks until a writer appears, so getting CannotOpen back at all
  // shows Load refuses it without waiting on it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ProjectFile::Load(fifo, &record), ProjectFileStatus::CannotOpen);  // and no hang

  const std::string huge = Path("huge.zxvr");
  WriteFile(huge, {1});
  // truncate extends the file to kMaxFileSize + 1 bytes without writing them, so the size check is
  // tested without writing that much data.
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(ProjectFile::kMaxFileSize + 1)), 0);
  EXPECT_EQ(ProjectFile::Load(huge, &record), ProjectFileStatus::TooLarge);

  const std::string small = Path("small.zxvr");
  // 100 bytes is far below the 468 bytes that the header and the three entry blocks take in the
  // golden layout.
  WriteFile(small, std::vector<uint8_t>(100, 0));
  EXPECT_EQ(ProjectFile::Load(small, &record), ProjectFileStatus::TooShort);
}

}  // namespace
