// Reading the desktop's user-dirs.dirs: the forms a shell would accept as one
// plain value, and every other line left alone rather than guessed at.
#include "platform/os/UserDirs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platform {
namespace {

using namespace std::string_literals;

// Every case looks up this one key, so lines with another, longer or shorter key name must not
// match it.
constexpr char kKey[] = "XDG_DOCUMENTS_DIR";

TEST(UserDirs, ParsesTheValueOfItsKey) {
  const std::string home = "/home/u";
  const std::optional<std::string> none;
  // Each case gives a name printed on failure, the file text, and the wanted folder or nullopt for
  // no usable value. The text is a std::string so a case written with the s suffix can keep an
  // embedded NUL that a plain char literal would cut off.
  const struct {
    const char* name;
    std::string text;
    std::optional<std::string> want;
  } cases[] = {
      // What xdg-user-dirs-update writes.
      {"home-relative", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       "/home/u/Dokumente"},
      {"absolute, trailing slash dropped", "XDG_DOCUMENTS_DIR=\"/data/docs/\"", "/data/docs"},
      {"the home folder itself", "XDG_DOCUMENTS_DIR=\"$HOME\"", "/home/u"},
      {"the home folder with a slash", "XDG_DOCUMENTS_DIR=\"$HOME/\"", "/home/u"},
      // Other forms a shell reads the same way.
      {"unquoted", "XDG_DOCUMENTS_DIR=$HOME/Docs", "/home/u/Docs"},
      {"braced", "XDG_DOCUMENTS_DIR=\"${HOME}/Docs\"", "/home/u/Docs"},
      {"single-quoted", "XDG_DOCUMENTS_DIR='/srv/my docs'", "/srv/my docs"},
      {"escapes in double quotes", R"(XDG_DOCUMENTS_DIR="$HOME/My \"Docs\" \$1 \\ \n")",
       R"(/home/u/My "Docs" $1 \ \n)"},
      {"escaped blank, bare", R"(XDG_DOCUMENTS_DIR=$HOME/My\ Docs)", "/home/u/My Docs"},
      {"quoted pieces joined", "XDG_DOCUMENTS_DIR=\"$HOME\"/'a b'/c", "/home/u/a b/c"},
      {"utf-8 name", "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"", "/home/u/ドキュメント"},
      {"comment after the value", "XDG_DOCUMENTS_DIR=\"/x\"   # moved", "/x"},
      {"indented, exported", "  \texport XDG_DOCUMENTS_DIR=\"/x\"", "/x"},
      {"blanks around '='", "XDG_DOCUMENTS_DIR = \"/x\"", "/x"},
      {"CR LF line ends", "# written elsewhere\r\nXDG_DOCUMENTS_DIR=\"/x\"\r\n", "/x"},
      {"the last line wins", "XDG_DOCUMENTS_DIR=\"/first\"\nXDG_DOCUMENTS_DIR=\"/second\"\n", "/second"},
      {"a refused line keeps the earlier one", "XDG_DOCUMENTS_DIR=\"/first\"\nXDG_DOCUMENTS_DIR=\"$(id)\"\n", "/first"},
      // Not set.
      {"empty file", "", none},
      {"comment only", "# XDG_DOCUMENTS_DIR=\"/x\"", none},
      {"another key", "XDG_MUSIC_DIR=\"$HOME/Music\"", none},
      {"a longer key", "XDG_DOCUMENTS_DIRS=\"/x\"", none},
      {"a shorter key", "DOCUMENTS_DIR=\"/x\"", none},
      {"no '='", "XDG_DOCUMENTS_DIR \"/x\"", none},
      {"empty", "XDG_DOCUMENTS_DIR=", none},
      {"empty quotes", "XDG_DOCUMENTS_DIR=\"\"", none},
      // Refused: not one plain absolute folder.
      {"relative", "XDG_DOCUMENTS_DIR=\"Documents\"", none},
      {"tilde is not expanded", "XDG_DOCUMENTS_DIR=~/Documents", none},
      {"$HOME glued to a name", "XDG_DOCUMENTS_DIR=\"$HOMEDIR/x\"", none},
      {"another variable", "XDG_DOCUMENTS_DIR=\"$USER/x\"", none},
      {"$HOME not at the start", "XDG_DOCUMENTS_DIR=\"/x/$HOME\"", none},
      {"command substitution", "XDG_DOCUMENTS_DIR=\"$(echo /x)\"", none},
      {"backquotes", "XDG_DOCUMENTS_DIR=\"`echo /x`\"", none},
      {"a command after the value", "XDG_DOCUMENTS_DIR=/x; rm -rf /y", none},
      {"a word after the value", "XDG_DOCUMENTS_DIR=\"/x\" junk", none},
      {"open double quote", "XDG_DOCUMENTS_DIR=\"/x", none},
      {"open single quote", "XDG_DOCUMENTS_DIR='/x", none},
      {"trailing backslash", "XDG_DOCUMENTS_DIR=/x\\", none},
      {"a NUL inside", "XDG_DOCUMENTS_DIR=\"/x\0y\""s, none},
  };
  // $HOME and ${HOME} expand to home, so with "/home/u" the text "$HOME/Dokumente" gives
  // "/home/u/Dokumente". A trailing slash is dropped, so "/data/docs/" gives "/data/docs".
  for (const auto& c : cases) EXPECT_EQ(ParseUserDir(c.text, kKey, home), c.want) << c.name;
}

// With home "/" the join does not double the slash: "$HOME/Docs" gives "/Docs", not "//Docs".
TEST(UserDirs, HomeOfTheRootAndNoHome) {
  EXPECT_EQ(ParseUserDir("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", kKey, "/"), "/Docs");
  // The bare root stays "/" rather than becoming empty when its trailing slash would be dropped.
  EXPECT_EQ(ParseUserDir("XDG_DOCUMENTS_DIR=\"$HOME\"", kKey, "/"), "/");
  // Without a home only absolute values mean something.
  EXPECT_EQ(ParseUserDir("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", kKey, ""), std::nullopt);
  // With an empty home, any value using $HOME gives nullopt, while an absolute value is still
  // returned.
  EXPECT_EQ(ParseUserDir("XDG_DOCUMENTS_DIR=\"/Docs\"", kKey, ""), "/Docs");
}

}  // namespace
}  // namespace platform
