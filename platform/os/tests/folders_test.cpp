#include "platform/os/Folders.h"

#include <unistd.h>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(Folders, ProgramFolderHoldsThisProgram) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder[0], '/');
  EXPECT_EQ(ProgramPath(), folder + "/platform_os_folders_test");
  EXPECT_EQ(ProgramName(), "platform_os_folders_test");
  EXPECT_EQ(access(ProgramPath().c_str(), X_OK), 0);
}

TEST(Folders, EnvironmentDecides) {
  struct {
    const char* docs;
    const char* home;
    const char* tmp;
    std::string wantDocs, wantTmp;
  } cases[] = {
      {"/data/docs/", "/home/x", "/var/tmp/", "/data/docs", "/var/tmp"},
      {nullptr, "/home/x", nullptr, "/home/x/Documents", "/tmp"},
      {"", "/home/y/", "", "/home/y/Documents", "/tmp"},
  };
  for (const auto& c : cases) {
    ScopedEnv docs("XDG_DOCUMENTS_DIR", c.docs), home("HOME", c.home), tmp("TMPDIR", c.tmp);
    EXPECT_EQ(DocumentsFolder(), c.wantDocs);
    EXPECT_EQ(TempFolder(), c.wantTmp);
  }
}

TEST(Folders, NoHomeFallsBackToPasswordDatabase) {
  ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr), home("HOME", nullptr);
  const std::string d = DocumentsFolder();
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0], '/');
}

}  // namespace
}  // namespace platform
