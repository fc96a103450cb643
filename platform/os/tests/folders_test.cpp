/*
 * Tests the folder lookups against a controlled environment. ScopedEnv sets HOME, TMPDIR and
 * XDG_CONFIG_HOME for one scope, TempDir provides a throwaway home, and WriteFile places
 * user-dirs.dirs files in it. Each DocumentsFolder case builds its own home and restores the
 * variables when its iteration ends, so no case leaks into the next.
 */
#include "platform/os/Folders.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The comma operator saves both the old value and the flag only when the variable existed, so
    // the destructor can tell an unset variable from an empty one.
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
  // Only the pointer is stored, not a copy, so the name must outlive the object, as the string
  // literals passed here do.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(Folders, ProgramFolderHoldsThisProgram) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder[0], '/');
  // The check expects the test binary's own name, so renaming the test target breaks it.
  EXPECT_EQ(ProgramPath(), folder + "/platform_os_folders_test");
  EXPECT_EQ(ProgramName(), "platform_os_folders_test");
  EXPECT_EQ(access(ProgramPath().c_str(), X_OK), 0);
}

TEST(Folders, TempFolderFromTheEnvironment) {
  const struct {
    const char* tmp;
    std::string want;
  } cases[] = {{"/var/tmp/", "/var/tmp"}, {nullptr, "/tmp"}, {"", "/tmp"}};
  for (const auto& c : cases) {
    ScopedEnv tmp("TMPDIR", c.tmp);
    EXPECT_EQ(TempFolder(), c.want);
  }
}

// A fresh folder for one test, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qv-folders-XXXXXX").string();
    // The test aborts rather than run with an empty path, which remove_all in the destructor would
    // otherwise receive.
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& text) {
  // Creates missing parent folders, such as $HOME/.config, before writing.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Folders, DocumentsFolderIsTheOneTheDesktopNames) {
  enum class Config { Unset, Empty, Relative, Own };
  const struct {
    const char* name;
    Config config;
    // Written to $HOME/.config/user-dirs.dirs and to the own config folder; null: no file.
    const char* homeConfigFile;
    const char* ownConfigFile;
    std::string want;  // "~" stands for HOME
  } cases[] = {
      {"no file", Config::Unset, nullptr, nullptr, "~/Documents"},
      {"the home config's file", Config::Unset, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", nullptr, "~/Dokumente"},
      {"an empty XDG_CONFIG_HOME is unset", Config::Empty, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", nullptr,
       "~/Dokumente"},
      {"a relative XDG_CONFIG_HOME is ignored", Config::Relative, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", nullptr,
       "~/Dokumente"},
      {"XDG_CONFIG_HOME's file", Config::Own, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       "XDG_DOCUMENTS_DIR=/srv/docs\n", "/srv/docs"},
      {"XDG_CONFIG_HOME without the file", Config::Own, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", nullptr,
       "~/Documents"},
      {"a file without the key", Config::Unset, "XDG_MUSIC_DIR=\"$HOME/Music\"\n", nullptr, "~/Documents"},
      {"a refused value", Config::Unset, "XDG_DOCUMENTS_DIR=\"$(echo /x)\"\n", nullptr, "~/Documents"},
      {"the home folder itself", Config::Unset, "XDG_DOCUMENTS_DIR=\"$HOME\"\n", nullptr, "~"},
  };
  for (const auto& c : cases) {
    TempDir home;
    const std::string own = home.path() + "/elsewhere/config";
    // The relative value must be ignored, so in that case the home config's file still gives the
    // answer.
    const char* config = c.config == Config::Unset      ? nullptr
                         : c.config == Config::Empty    ? ""
                         : c.config == Config::Relative ? "elsewhere/config"
                                                        : own.c_str();
    // XDG_DOCUMENTS_DIR is set in the environment to show that the answer comes from the file and
    // never from the variable.
    ScopedEnv homeVar("HOME", home.path().c_str()), configVar("XDG_CONFIG_HOME", config),
        docsVar("XDG_DOCUMENTS_DIR", "/not/read/from/the/environment");
    if (c.homeConfigFile) WriteFile(home.path() + "/.config/user-dirs.dirs", c.homeConfigFile);
    if (c.ownConfigFile) WriteFile(own + "/user-dirs.dirs", c.ownConfigFile);
    std::string want = c.want;
    // Expands the leading ~ with this iteration's home, so "~/Dokumente" becomes the home path
    // followed by /Dokumente.
    if (want[0] == '~') want.replace(0, 1, home.path());
    EXPECT_EQ(DocumentsFolder(), want) << c.name;
  }
}

TEST(Folders, DocumentsFolderIgnoresAFileThatIsNoFile) {
  TempDir home;
  ScopedEnv homeVar("HOME", home.path().c_str()), configVar("XDG_CONFIG_HOME", nullptr);
  const std::string file = home.path() + "/.config/user-dirs.dirs";
  std::filesystem::create_directories(home.path() + "/.config");
  // A named pipe nobody writes to must not hold the caller; a folder and a
  // huge file are not the list either.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(DocumentsFolder(), home.path() + "/Documents");
  std::filesystem::remove(file);
  std::filesystem::create_directories(file);
  EXPECT_EQ(DocumentsFolder(), home.path() + "/Documents");
  std::filesystem::remove(file);
  // A valid line followed by a mebibyte of comment characters: the file is refused as a whole, so
  // even its first line gives nothing.
  WriteFile(file, "XDG_DOCUMENTS_DIR=/srv/docs\n" + std::string(1 << 20, '#'));
  EXPECT_EQ(DocumentsFolder(), home.path() + "/Documents");
}

TEST(Folders, NoHomeFallsBackToPasswordDatabase) {
  ScopedEnv home("HOME", nullptr);
  const std::string d = DocumentsFolder();
  ASSERT_FALSE(d.empty());
  // With HOME unset the folder must still be absolute; the exact value depends on the account, so
  // only the leading '/' is checked.
  EXPECT_EQ(d[0], '/');
}

}  // namespace
}  // namespace platform
