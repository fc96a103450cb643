/*
 * Tests reading and writing profile strings through an ini file under a temporary configuration
 * folder. It covers round-tripping awkward values, where the file lands, and a write into a folder
 * without write permission.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdlib>

#include "platform/os/Folders.h"

#include "platform/ui/Profile.h"

using namespace platform::ui;

namespace {

// QSettings takes the configuration folder once per process: set it first.
QTemporaryDir& ConfigHome() {
  // Allocated once and never freed, so the folder and the XDG_CONFIG_HOME that names it last for
  // the whole process and are shared by every test.
  static QTemporaryDir* dir = [] {
    auto* d = new QTemporaryDir;
    setenv("XDG_CONFIG_HOME", d->path().toLocal8Bit().constData(), 1);
    return d;
  }();
  return *dir;
}

TEST(Profile, ValuesRoundTripThroughTheIniFile) {
  const QString home = ConfigHome().path();
  // Before any write, a missing key gives an empty string or the fallback passed in.
  EXPECT_EQ(GetProfileString("Settings", "ProjectPath"), QString());
  EXPECT_EQ(GetProfileString("Settings", "ProjectPath", "fallback"), "fallback");

  struct Case {
    const char* key;
    QString value;
  } cases[] = {
      {"ProjectPath", "/home/u/Documents/ZEPTIX_360_TALVEN/"},
      {"InputPath", "/media/movies with spaces/"},
      {"OutputPath", QString::fromUtf8("/home/u/\xE5\x8B\x95\xE7\x94\xBB/")},
      {"Odd", "a=b;c,\"d\"#e"},
  };
  // The values include spaces, non-ASCII text and characters that ini syntax treats specially.
  // Each must come back unchanged.
  for (const Case& c : cases) ASSERT_TRUE(WriteProfileString("Settings", c.key, c.value)) << c.key;
  for (const Case& c : cases) EXPECT_EQ(GetProfileString("Settings", c.key), c.value) << c.key;

  // The file is where the organisation and the program's name say.
  const QString program = QFileInfo(QString::fromStdString(platform::ProgramPath())).fileName();
  // The path is the configuration home, the organisation folder, then the program's file name with
  // ".ini".
  const QString file = home + "/Corvenna/" + program + ".ini";
  ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("[Settings]"));
}

TEST(Profile, AWriteThatCannotReachTheFileSaysSo) {
  const QString dir = ConfigHome().path() + "/Corvenna";
  QDir().mkpath(dir);
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
  // If the folder still looks writable, or the test runs as root, permissions are not enforced.
  // The test then restores them and skips.
  if (QFileInfo(dir + "/probe").isWritable() || ::geteuid() == 0) {
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    GTEST_SKIP() << "permissions are not enforced for this user";
  }
  const bool ok = WriteProfileString("Settings", "Blocked", "x");
  // Permissions are restored before the check, so the folder stays usable even if the expectation
  // fails.
  QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_FALSE(ok);
}

}  // namespace
