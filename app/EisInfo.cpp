#include "app/EisInfo.h"

#include <sys/stat.h>

#include "kit/Atom.h"
#include "kit/QVFile.h"

EisInfo ReadEisInfo(const std::string& path) {
  EisInfo info;
  // A FIFO or a device would block or never end the walk.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return info;
  CQVFile file;
  if (!file.Open(path.c_str(), CQVFile::kRead)) return info;
  const int64_t size = file.GetSize();
  while (file.Tell() < size) {
    CAtom atom(&file);
    // A box that does not move the walk forward ends it: no angle.
    if (!atom.IsSound()) break;
    if (atom.type == AtomType("udta")) continue;  // the file stands at its first child
    if (atom.type == AtomType("EIS ")) {
      if (atom.ReadData() && atom.PayloadSize() >= 4) {
        info.first = uint16_t(atom.data[0] << 8 | atom.data[1]);
        info.second = uint16_t(atom.data[2] << 8 | atom.data[3]);
        if (info.first == 1157) info.first = 1175;
      }
      break;
    }
    if (!atom.Next()) break;
  }
  return info;
}
