/*
 * Tests how GetRuntimeDir picks, checks and prepares the runtime folder, and how GetRuntimePath
 * joins a name into it. Each test sets environment variables to point the lookup at a temporary
 * folder and reads back the chosen path and its mode.
 */
#include "platform/os/RuntimeDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/ScopedRuntimeDir.h"

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type, so a
  // private folder compares as 0700.
  return st.st_mode & 07777;
}

TEST(RuntimeDir, CreatesPrivateFolderWhereTheEnvironmentSays) {
  qvtest::ScopedRuntimeDir base;
  const std::string wanted = base.path() + "/own";
  ::setenv("QUORVAN_RUNTIME_DIR", wanted.c_str(), 1);
  std::string dir;
  ASSERT_TRUE(platform::GetRuntimeDir(&dir));
  EXPECT_EQ(dir, wanted);
  EXPECT_EQ(ModeOf(wanted), 0700u);

  // Without the override: $XDG_RUNTIME_DIR/quorvan.
  ::unsetenv("QUORVAN_RUNTIME_DIR");
  const char* oldXdg = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied now, because the pointer getenv returned may not survive later changes to
  // the environment.
  std::string savedXdg = oldXdg ? oldXdg : "";
  ::setenv("XDG_RUNTIME_DIR", base.path().c_str(), 1);
  ASSERT_TRUE(platform::GetRuntimeDir(&dir));
  EXPECT_EQ(dir, base.path() + "/quorvan");
  EXPECT_EQ(ModeOf(dir), 0700u);

  // Without either: /tmp/quorvan-<uid>.
  ::unsetenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(platform::GetRuntimeDir(&dir));
  EXPECT_EQ(dir, "/tmp/quorvan-" + std::to_string(::geteuid()));
  // XDG_RUNTIME_DIR is put back only if it was set before; the override stays unset.
  if (oldXdg) ::setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1);
}

TEST(RuntimeDir, RefusesUnsafeFolders) {
  qvtest::ScopedRuntimeDir base;
  const std::string real = base.path() + "/real";
  fs::create_directory(real);

  struct Case {
    const char* what;
    std::string path;
    bool ok;
  };
  const std::string link = base.path() + "/link";
  fs::create_directory_symlink(real, link);
  const std::string file = base.path() + "/file";
  {
    FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
  }
  const std::string open = base.path() + "/open";
  fs::create_directory(open);
  ::chmod(open.c_str(), 0777);
  const std::string readable = base.path() + "/readable";
  fs::create_directory(readable);
  ::chmod(readable.c_str(), 0755);

  // Each case points the override at one of these paths. Only the folder others may read passes,
  // and it is narrowed to 0700, which is checked after the loop.
  const Case cases[] = {
      {"a link to a folder", link, false},
      {"a plain file", file, false},
      {"a folder others may write", open, false},
      {"a folder others may read is made private", readable, true},
  };
  for (const Case& c : cases) {
    ::setenv("QUORVAN_RUNTIME_DIR", c.path.c_str(), 1);
    std::string dir, error;
    EXPECT_EQ(platform::GetRuntimeDir(&dir, &error), c.ok) << c.what << ": " << error;
    if (!c.ok) {
      // A refusal names the refused path in its message.
      EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
  }
  EXPECT_EQ(ModeOf(readable), 0700u);
}

TEST(RuntimeDir, PathsAreInsideTheFolder) {
  qvtest::ScopedRuntimeDir dir;
  std::string path;
  ASSERT_TRUE(platform::GetRuntimePath("FMB_BODY_MTX", &path));
  EXPECT_EQ(path, dir.path() + "/FMB_BODY_MTX");
  // Empty names, dot names, names with a slash and absolute paths are all refused, so none can
  // lead outside the folder.
  for (const char* bad : {"", ".", "..", "../x", "a/b", "/abs"}) {
    EXPECT_FALSE(platform::GetRuntimePath(bad, &path)) << bad;
  }
}

}  // namespace
