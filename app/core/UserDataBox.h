// A box the camera writes into a movie's user data ('udta'): the walk through
// the movie's boxes that finds it, shared by every reader of camera data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The payload of the first box of `type` inside 'udta'. Nothing when the path
// is not a regular file (a FIFO would block), the file does not open, no such
// box is met before a box that does not make sense ends the walk (with
// `openEndedStops`, also a box whose size field 0 runs to the end of the
// file), or the payload is longer than `maxPayload` or cannot be read.
std::optional<std::vector<uint8_t>> ReadUserDataBox(const std::string& path, uint32_t type, uint64_t maxPayload,
                                                    bool openEndedStops);
