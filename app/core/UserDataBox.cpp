/*
 * Walks the file's boxes in order with CAtom, entering any 'udta' box by not skipping past it, and
 * returns a copy of the payload of the first box of the requested type that the walk reaches. The
 * stat check refuses anything but a regular file before it is opened.
 */
#include "app/core/UserDataBox.h"

#include <sys/stat.h>

#include "kit/Atom.h"
#include "kit/QVFile.h"

std::optional<std::vector<uint8_t>> ReadUserDataBox(const std::string& path, uint32_t type, uint64_t maxPayload,
                                                    bool openEndedStops) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  CQVFile file;
  if (!file.Open(path.c_str(), CQVFile::kRead)) return std::nullopt;
  const int64_t size = file.GetSize();
  while (file.Tell() < size) {
    CAtom atom(&file);
    // A box that does not move the walk forward ends it.
    if (!atom.IsSound() || (openEndedStops && atom.size == 0)) break;
    // Without Next, the walk goes on at udta's first child, and its children are then walked like
    // siblings.
    if (atom.type == AtomType("udta")) continue;  // the file stands at its first child
    if (atom.type == type) {
      if (atom.PayloadSize() > maxPayload) return std::nullopt;
      // A zero-length payload returns an empty vector without calling ReadData.
      if (atom.PayloadSize() == 0) return std::vector<uint8_t>();
      if (!atom.ReadData()) return std::nullopt;
      return std::vector<uint8_t>(atom.data.get(), atom.data.get() + atom.PayloadSize());
    }
    if (!atom.Next()) break;
  }
  return std::nullopt;
}
