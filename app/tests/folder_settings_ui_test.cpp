#include "app/FolderSettings.h"

#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/ui/Profile.h"

namespace {

// QSettings takes the configuration folder once per process: set it first.
void UseFreshProfile() {
  static QTemporaryDir* dir = [] {
    auto* d = new QTemporaryDir;
    setenv("XDG_CONFIG_HOME", d->path().toLocal8Bit().constData(), 1);
    return d;
  }();
  ASSERT_TRUE(dir->isValid());
}

struct Setting {
  const char* key;
  QString (*get)();
  void (*set)(const QString&);
};

const Setting kSettings[] = {
    {"ProjectPath", ProjectFolder, SetProjectFolder},
    {"InputPath", InputFolder, SetInputFolder},
    {"OutputPath", OutputFolder, SetOutputFolder},
};

QString Stored(const char* key) { return platform::ui::GetProfileString("Settings", key); }

// Each folder lives under its own key, where earlier profiles keep it, and
// none of them touches the others.
TEST(FolderSettings, EachFolderHasItsOwnKey) {
  UseFreshProfile();
  for (const Setting& s : kSettings) s.set(QString());
  for (const Setting& s : kSettings) {
    const QString folder = QStringLiteral("/media/%1 folder/").arg(s.key);
    s.set(folder);
    EXPECT_EQ(Stored(s.key), folder) << s.key;
    EXPECT_EQ(s.get(), folder) << s.key;
  }
  for (const Setting& s : kSettings) EXPECT_EQ(s.get(), QStringLiteral("/media/%1 folder/").arg(s.key)) << s.key;
}

TEST(FolderSettings, FoldersAreClosedWithASlashBothWays) {
  UseFreshProfile();
  const struct {
    QString given, kept;
  } cases[] = {{"", ""}, {"/", "/"}, {"/a/b", "/a/b/"}, {"/a/b/", "/a/b/"}, {"rel", "rel/"}};
  for (const Setting& s : kSettings) {
    for (const auto& c : cases) {
      s.set(c.given);
      EXPECT_EQ(Stored(s.key), c.kept) << s.key << " " << c.given.toStdString();
      // A value written by hand without its slash is read with one.
      ASSERT_TRUE(platform::ui::WriteProfileString("Settings", s.key, c.given));
      EXPECT_EQ(s.get(), c.kept) << s.key << " " << c.given.toStdString();
    }
  }
}

}  // namespace
