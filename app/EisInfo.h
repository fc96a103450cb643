// The lens angle a movie records in its 'EIS ' box (inside 'udta'): the first
// big-endian 16-bit word in tenths of a degree, 1157 read as 1175.
#pragma once

#include <cstdint>
#include <string>

struct EisInfo {
  uint16_t first = 0;  // the lens angle in tenths of a degree; 0 = no box
  uint16_t second = 0;
};

// Both words 0 for a file that does not open, has no such box, or whose boxes
// stop making sense before one is found.
EisInfo ReadEisInfo(const std::string& path);
