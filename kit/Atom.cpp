/*
 * Reads one MP4/QuickTime box header at the file's current position, works out the box's real
 * extent and whether it is sound, then loads its payload or steps on. The constructor records
 * offset, type and size and leaves the file at the payload, so ReadData seeks back to offset +
 * headerSize before reading. Next either descends into a container's first child or jumps to
 * End(); walks stop at the first box that is not sound.
 */
#include "kit/Atom.h"

#include <new>

#include "kit/BigEndian.h"
#include "kit/QVFile.h"

CAtom::CAtom(CQVFile* f) : file(f) {
  if (!file || !file->IsOpen()) return;
  offset = file->Tell();
  const int64_t fileSize = file->GetSize();
  if (offset < 0 || fileSize < 0) return;

  uint8_t header[8];
  if (file->Read(header, 8) != 8) return;  // size 0, type 0: nothing left to walk
  size = ReadBigEndian32(header);
  type = ReadBigEndian32(header + 4);
  const uint64_t rest = static_cast<uint64_t>(fileSize - offset);

  // Size field 1: the true extent is the 64-bit number in the next 8 bytes, and the header grows
  // to 16 bytes.
  if (size == 1) {
    if (file->Read(header, 8) != 8) return;
    headerSize = 16;
    size64 = ReadBigEndian64(header);
  } else if (size == 0) {
    // Size field 0: the box runs to the file's end, so its extent is everything from its first
    // byte on.
    size64 = rest;
  } else {
    size64 = size;
  }
  // A size below its own header would not move a walk forward; a box running
  // past the end of the file cannot be read and must not size an allocation.
  sound_ = size64 >= headerSize && size64 <= rest;
}

CAtom::~CAtom() = default;

bool CAtom::IsContainerType(uint32_t boxType) {
  switch (boxType) {
    case AtomType("moov"):
    case AtomType("trak"):
    case AtomType("mdia"):
    case AtomType("minf"):
    case AtomType("stbl"):
    case AtomType("edts"):
    case AtomType("dinf"):
    case AtomType("clip"):
    case AtomType("matt"): return true;
    default: return false;
  }
}

bool CAtom::ReadData() {
  data.reset();
  if (!sound_) return false;
  const int64_t start = offset + headerSize;
  if (file->Seek(start, 0) != start) return false;

  uint64_t left = PayloadSize();
  // Keeps the allocation size within what pointer arithmetic on the buffer can address.
  if (left > static_cast<uint64_t>(PTRDIFF_MAX)) return false;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[left]);
  if (!buffer) return false;
  uint8_t* p = buffer.get();
  while (left > 0) {
    // Reads in chunks of at most 1 GiB so each count fits Read's unsigned length; a 3 GiB payload
    // takes three reads.
    const unsigned chunk = left > 0x40000000u ? 0x40000000u : static_cast<unsigned>(left);
    const unsigned got = file->Read(p, chunk);
    if (got != chunk) return false;
    p += got;
    left -= got;
  }
  data = std::move(buffer);
  return true;
}

bool CAtom::Next() {
  if (!sound_) return false;
  // A container's first child starts right after its header; any other box is skipped whole.
  const int64_t target = IsContainer() ? offset + headerSize : End();
  return file->Seek(target, 0) == target;
}
