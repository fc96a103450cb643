// A path's folder, file name and extension, split the one way the whole tree
// uses (in place of the runtime library's path splitting): the folder runs up
// to and including the last '/'; the extension follows the file name's last
// '.'; the name lies between. So a dot in a folder's name is no extension, a
// hidden file's leading dot is one (".cfg": name "", extension "cfg"), and
// "movie." has an empty extension. The parts are views into the path given:
// keep that string alive while they are used.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

template <class Char>
struct BasicPathParts {
  using View = std::basic_string_view<Char>;
  View folder;    // up to and including the last '/'; empty without one
  View fileName;  // all after the folder
  View name;      // the file name before its last '.'; all of it without one
  View ext;       // after that '.', without it
  bool hasExtension = false;

  // The folder without its closing '/' ("/a/b" for "/a/b/c"), except the
  // root, which stays "/"; empty without a folder.
  constexpr View Directory() const { return folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder; }
};

template <class Char>
constexpr BasicPathParts<Char> SplitPathParts(std::basic_string_view<Char> path) {
  BasicPathParts<Char> parts;
  const std::size_t slash = path.rfind(Char('/'));
  const std::size_t nameStart = slash == path.npos ? 0 : slash + 1;
  parts.folder = path.substr(0, nameStart);
  parts.fileName = path.substr(nameStart);
  const std::size_t dot = parts.fileName.rfind(Char('.'));
  parts.hasExtension = dot != path.npos;
  parts.name = parts.fileName.substr(0, dot);
  if (parts.hasExtension) parts.ext = parts.fileName.substr(dot + 1);
  return parts;
}

using PathParts = BasicPathParts<char>;
// UTF-8 paths; a UTF-16 one splits with SplitPathParts(std::u16string_view).
constexpr PathParts SplitPathParts(std::string_view path) { return SplitPathParts<char>(path); }

// `folder` closed with a '/' (unchanged when it ends in one); empty stays empty.
inline std::string WithClosingSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace platform
