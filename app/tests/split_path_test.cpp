/*
 * Checks that SplitPath splits a path into folder (with its trailing slash), name and extension,
 * and that GetModuleFolder gives an absolute folder that ends in exactly one slash.
 */
#include <gtest/gtest.h>

#include "app/ResourceHelpers.h"

namespace {

TEST(SplitPath, FolderNameAndExtension) {
  // Each case gives the expected return value and the three parts. In a failing case, "<name>" or
  // "<ext>" means SplitPath left that output as it was.
  struct Case {
    QString path;
    bool result;
    QString folder, name, ext;
  } cases[] = {
      {"/dir/movie.mp4", true, "/dir/", "movie", "mp4"}, {"/dir/movie", false, "/dir/", "<name>", "<ext>"},
      {"movie.mp4", true, "", "movie", "mp4"},           {"/a.b/c/movie.tar.gz", true, "/a.b/c/", "movie.tar", "gz"},
      {"/a.b/movie", false, "/a.b/", "<name>", "<ext>"},  // a dot in the folder does not count
      {"/dir/", false, "/dir/", "<name>", "<ext>"},      {"/dir/.hidden", true, "/dir/", "", "hidden"},
      {"/dir/movie.", true, "/dir/", "movie", ""},       {"", false, "<folder>", "<name>", "<ext>"},
  };
  for (const Case& c : cases) {
    // The outputs start as markers so a case can tell a part set to empty from a part left alone.
    // For example, "" leaves all three, and "/dir/movie" sets only the folder.
    QString folder = "<folder>", name = "<name>", ext = "<ext>";
    EXPECT_EQ(SplitPath(c.path, folder, name, ext), c.result) << c.path.toStdString();
    EXPECT_EQ(folder, c.folder) << c.path.toStdString();
    EXPECT_EQ(name, c.name) << c.path.toStdString();
    EXPECT_EQ(ext, c.ext) << c.path.toStdString();
  }
}

TEST(SplitPath, ModuleFolderEndsInASlash) {
  const QString folder = GetModuleFolder();
  EXPECT_TRUE(folder.startsWith('/'));
  EXPECT_TRUE(folder.endsWith('/'));
  EXPECT_FALSE(folder.endsWith("//"));
}

}  // namespace
