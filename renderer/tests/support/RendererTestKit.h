// What the renderer's drawing tests share: the program folder the effect file
// is read from, lens pictures whose pixels name their position, and a fixture
// that starts each test from the expanders' process-wide defaults (colour
// matching, sphere view, lens shading).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "renderer/BaseExpander.h"
#include "renderer/ColourMatch.h"
#include "renderer/EqRectExpander.h"
#include "tests/TestEnv.h"

namespace rendertest {

// The effect file is looked up beside the program or in $QV_BIN_DIR; run by
// hand, a test finds it in the build's program folder.
inline const bool kBinDirSet = [] {
  if (std::getenv("QV_BIN_DIR") == nullptr) setenv("QV_BIN_DIR", qvtest::BinDir().c_str(), 1);
  return true;
}();

// A width x height BGRA picture: byte 0 = x, byte 1 = y, byte 2 = tag (names
// the picture), alpha 255.
inline std::vector<uint8_t> PositionPicture(int width, int height, uint8_t tag) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = tag;
      p[3] = 255;
    }
  }
  return px;
}

class FreshExpanderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CBaseExpander::ResetProcessValues();
    CColourMatch::Process().InitColourMatching();
    CEqRectExpander::viewPan = 0.0f;
    CEqRectExpander::viewTilt = 0.0f;
    CEqRectExpander::viewZoom = 1.0f;
  }
  void TearDown() override { CBaseExpander::ResetProcessValues(); }
};

}  // namespace rendertest
