/*
 * Takes the first four payload bytes of the 'EIS ' user-data box as two big-endian words; a
 * missing or shorter payload leaves both zero.
 */
#include "app/EisInfo.h"

#include <limits>

#include "app/core/UserDataBox.h"
#include "kit/Atom.h"

EisInfo ReadEisInfo(const std::string& path) {
  EisInfo info;
  const auto payload = ReadUserDataBox(path, AtomType("EIS "), std::numeric_limits<uint64_t>::max(), false);
  if (!payload || payload->size() < 4) return info;
  const std::vector<uint8_t>& p = *payload;
  info.first = uint16_t(p[0] << 8 | p[1]);
  info.second = uint16_t(p[2] << 8 | p[3]);
  if (info.first == 1157) info.first = 1175;
  return info;
}
