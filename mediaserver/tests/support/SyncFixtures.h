// Two movies of one "shot" whose sound is the same gated tone, the second one
// starting it 0.4 s (12 frames at 30 fps) later: for the sound synchronisation.
#pragma once

#include <string>

namespace mstest {

constexpr int kSyncShiftFrames = 12;

// Paths of the two movies (made and cached on first use); empty on failure.
// delayed = false: the sound starts at once; true: 0.4 s later.
std::string SyncMovie(bool delayed);

}  // namespace mstest
