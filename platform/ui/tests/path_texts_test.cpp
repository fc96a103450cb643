/*
 * Tests SplitPathTexts against QFileInfo over awkward paths, then its hasExtension flag and
 * WithClosingSlash.
 */
#include "platform/ui/PathTexts.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// The split replaces QFileInfo's file name, suffix and complete base name in
// the document title and the export's extension check: it must agree with
// them on every edge, and keep the folder with its '/'.
TEST(PathTexts, AgreesWithQFileInfoOnNameAndSuffix) {
  const QString paths[] = {"",           "/",
                           "movie",      "movie.mp4",
                           "/movie.mp4", "/d/movie.mp4",
                           "/d/a",       "/d.e/a",
                           "/d/.hidden", ".hidden",
                           "/d/movie.",  "/d/a.tar.gz",
                           "/d/",        "/d/.",
                           "/d/..",      "..",
                           "a/b/",       "/d/..h",
                           "/d/a..b",    "//a.b",
                           "/d/a b.MP4", "C:\\d\\a.mp4",
                           "/d/.h.mp4",  QString::fromUtf8("/\xE5\x8B\x95/\xE7\x94\xBB.mp4")};
  for (const QString& path : paths) {
    const QFileInfo info(path);
    const PathTexts parts = SplitPathTexts(path);
    EXPECT_EQ(parts.fileName, info.fileName()) << path.toStdString();
    EXPECT_EQ(parts.ext, info.suffix()) << path.toStdString();
    EXPECT_EQ(parts.name, info.completeBaseName()) << path.toStdString();
    // Folder plus file name must rebuild the path exactly, so nothing is dropped or normalised.
    EXPECT_EQ(parts.folder + parts.fileName, path) << path.toStdString();
    // The folder is either empty or ends with '/', which lets callers join it with a file name
    // directly.
    EXPECT_TRUE(parts.folder.isEmpty() || parts.folder.endsWith('/')) << path.toStdString();
  }
}

TEST(PathTexts, ExtensionIsPresentEvenWhenEmpty) {
  // A dot in the file name counts as an extension even with nothing after it or as the first
  // character. A dot only in the folder does not count.
  EXPECT_TRUE(SplitPathTexts("/d/movie.").hasExtension);
  EXPECT_TRUE(SplitPathTexts("/d/.hidden").hasExtension);
  EXPECT_FALSE(SplitPathTexts("/d.e/movie").hasExtension);
  EXPECT_FALSE(SplitPathTexts("").hasExtension);
}

TEST(PathTexts, ClosingSlash) {
  const struct {
    QString folder, closed;
  } cases[] = {{"", ""}, {"/", "/"}, {"/a", "/a/"}, {"/a/", "/a/"}, {"a", "a/"}, {"/a//", "/a//"}};
  for (const auto& c : cases) EXPECT_EQ(WithClosingSlash(c.folder), c.closed) << c.folder.toStdString();
}

}  // namespace
}  // namespace platform::ui
