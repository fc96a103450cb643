// Naming a new project after the names already taken in the project folder.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/core/NewProjectName.h"

namespace {

// Each case runs with the folder given with and without a trailing slash, and both must give the
// same name; only paths inside that folder count as taken.
TEST(NewProjectName, TakesTheFirstFreeName) {
  struct Case {
    std::set<std::string> taken;
    std::string name;
  };
  const Case cases[] = {
      {{}, "NewProject.zxvr"},
      {{"/p/NewProject.zxvr"}, "NewProject(1).zxvr"},
      {{"/p/NewProject.zxvr", "/p/NewProject(1).zxvr"}, "NewProject(2).zxvr"},
      {{"/p/NewProject(1).zxvr"}, "NewProject.zxvr"},
      {{"/q/NewProject.zxvr"}, "NewProject.zxvr"},  // another folder
  };
  for (const Case& c : cases) {
    for (const char* folder : {"/p/", "/p"}) {
      // The callback answers whether a full path is taken; the function returns only the file
      // name.
      const std::string name = NewProjectName(folder, [&](const std::string& path) { return c.taken.count(path) > 0; });
      EXPECT_EQ(name, c.name) << folder;
    }
  }
  EXPECT_EQ(ProjectTitle("NewProject(2).zxvr"), "NewProject(2)");
  // A dot in a folder name is not taken as an extension.
  EXPECT_EQ(ProjectTitle("/p.q/trip"), "trip");
}

TEST(NewProjectName, EndsWhenEveryNameIsTaken) {
  long asked = 0;
  // Every name is reported taken, yet the call must return a numbered name, having asked more than
  // 1000 times.
  const std::string name = NewProjectName("/p/", [&](const std::string&) { return ++asked, true; });
  EXPECT_EQ(name.rfind("NewProject(", 0), 0u);
  EXPECT_GT(asked, 1000);
}

}  // namespace
