/*
 * Checks that SplitPathParts cuts a path into folder, file name, name and extension, and that the
 * pieces rebuild the path exactly. One table drives the narrow-string test. A second test runs the
 * same split on a char16_t path, and a third checks WithClosingSlash.
 */
#include "platform/os/PathParts.h"

#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

struct Case {
  const char* path;
  const char* folder;
  const char* name;
  const char* ext;  // nullptr: no extension
  // The value Directory() must return: the folder without its closing slash, except that "/" keeps
  // it and "a//" loses only one of its two slashes.
  const char* directory;
};

// Every edge the callers rely on: dots in folders, hidden files, names ending
// in a dot, bare names, folders alone, the root and doubled slashes.
constexpr Case kCases[] = {
    {"/dir/movie.mp4", "/dir/", "movie", "mp4", "/dir"},
    {"/dir/movie", "/dir/", "movie", nullptr, "/dir"},
    {"movie.mp4", "", "movie", "mp4", ""},
    {"movie", "", "movie", nullptr, ""},
    {"/a.b/c/movie.tar.gz", "/a.b/c/", "movie.tar", "gz", "/a.b/c"},
    {"/a.b/movie", "/a.b/", "movie", nullptr, "/a.b"},
    {"/folder.mp4/export", "/folder.mp4/", "export", nullptr, "/folder.mp4"},
    {"/dir/", "/dir/", "", nullptr, "/dir"},
    {"/dir/.hidden", "/dir/", "", "hidden", "/dir"},
    {".hidden", "", "", "hidden", ""},
    {"/dir/.h.mp4", "/dir/", ".h", "mp4", "/dir"},
    {"/dir/movie.", "/dir/", "movie", "", "/dir"},
    {"/dir/..", "/dir/", ".", "", "/dir"},
    {"/dir/a..b", "/dir/", "a.", "b", "/dir"},
    {"/movie.mp4", "/", "movie", "mp4", "/"},
    {"/", "/", "", nullptr, "/"},
    {"a//b.c", "a//", "b", "c", "a/"},
    {"", "", "", nullptr, ""},
    {"/m\xC3\xBCsic/\xE5\x8B\x95\xE7\x94\xBB.MP4", "/m\xC3\xBCsic/", "\xE5\x8B\x95\xE7\x94\xBB", "MP4",
     "/m\xC3\xBCsic"},
};

TEST(PathParts, SplitsFolderNameAndExtension) {
  for (const Case& c : kCases) {
    const std::string path = c.path;
    const PathParts parts = SplitPathParts(path);
    EXPECT_EQ(parts.folder, c.folder) << path;
    EXPECT_EQ(parts.name, c.name) << path;
    // hasExtension tells a missing dot (nullptr in the table) from a trailing dot with an empty
    // extension: for "/dir/movie." ext is "" but hasExtension is true.
    EXPECT_EQ(parts.hasExtension, c.ext != nullptr) << path;
    EXPECT_EQ(parts.ext, c.ext ? c.ext : "") << path;
    EXPECT_EQ(parts.Directory(), c.directory) << path;
    // The parts put together give the path back.
    EXPECT_EQ(std::string(parts.folder) + std::string(parts.fileName), path) << path;
    // The dot is put back only when hasExtension is set. For "/dir/.." the name is "." and the
    // extension is "" with hasExtension, so "." + "." + "" rebuilds "..".
    EXPECT_EQ(std::string(parts.name) + (parts.hasExtension ? "." : "") + std::string(parts.ext),
              std::string(parts.fileName))
        << path;
  }
}

TEST(PathParts, SplitsUtf16PathsAlike) {
  const std::u16string path = u"/d.e/\u52d5\u753b.tar.mp4";
  // The split takes a string_view of either character type and returns BasicPathParts of the same
  // type; the dot in folder "/d.e/" is not taken for the extension.
  const BasicPathParts<char16_t> parts = SplitPathParts(std::u16string_view(path));
  EXPECT_EQ(parts.folder, u"/d.e/");
  EXPECT_EQ(parts.fileName, u"\u52d5\u753b.tar.mp4");
  EXPECT_EQ(parts.name, u"\u52d5\u753b.tar");
  EXPECT_EQ(parts.ext, u"mp4");
  EXPECT_TRUE(parts.hasExtension);
}

TEST(PathParts, ClosingSlash) {
  const struct {
    const char* folder;
    const char* closed;
  } cases[] = {{"", ""}, {"/", "/"}, {"/a", "/a/"}, {"/a/", "/a/"}, {"a", "a/"}, {"/a//", "/a//"}};
  // A slash is added only to a non-empty folder that does not already end in one; "" stays empty
  // and "/a//" is left as it is.
  for (const auto& c : cases) EXPECT_EQ(WithClosingSlash(c.folder), c.closed) << c.folder;
}

}  // namespace
}  // namespace platform
