/*
 * Builds the camera's user-data box and splices it into an MP4 on disk. AppendCameraUserData reads
 * the whole file and walks its top-level boxes to find 'moov'. It checks that 'moov' is the last
 * box and that the boxes exactly fill the file. It then grows moov's size field by the length of
 * the new box, in whichever width moov's header uses, and appends the box at the end of the file.
 * The result is written to a temporary file and renamed over the original.
 */
#include "tests/CameraUdta.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace qvtest {

namespace {

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// The payload carries a terminating NUL, so a five-character text gives a 6-byte payload and a
// 14-byte box.
Bytes TextBox(const char* type, const std::string& text) {
  Bytes payload(text.begin(), text.end());
  payload.push_back(0);
  return Box(type, payload);
}

}  // namespace

Bytes CameraUdtaBox(const std::string& model, const std::string& maker) {
  // The literal is split because a hex escape takes every following hex digit, and "\xA9fmt" would
  // read the f as part of the escape.
  return Container("udta", {TextBox("\xA9"
                                    "fmt",
                                    maker),
                            TextBox("\xA9"
                                    "inf",
                                    model)});
}

bool AppendCameraUserData(const std::string& mp4Path, const std::string& model, std::string* error) {
  Bytes file;
  {
    std::ifstream in(mp4Path, std::ios::binary);
    if (!in) return Fail(error, "cannot read " + mp4Path);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Walk the top-level boxes to find 'moov' and check that it is the last.
  size_t at = 0, moovAt = 0, moovHeader = 0;
  bool found = false, moovLast = false;
  while (at + 8 <= file.size()) {
    // A size of 1 means a 64-bit size follows the type. A size of 0 means the box reaches the end
    // of the file.
    uint64_t size = ReadBE32(file, at);
    size_t header = 8;
    if (size == 1) {
      if (at + 16 > file.size()) return Fail(error, "truncated 64-bit box header");
      size = ReadBE64(file, at + 8);
      header = 16;
    } else if (size == 0) {
      size = file.size() - at;
    }
    // Comparing against file.size() - at, rather than at + size, keeps a huge 64-bit size from
    // overflowing the check.
    if (size < header || size > file.size() - at) return Fail(error, "malformed box");
    const bool isMoov = std::equal(file.begin() + at + 4, file.begin() + at + 8, "moov");
    if (isMoov) {
      found = true;
      moovAt = at;
      moovHeader = header;
    }
    at += size;
    // Only the box walked last decides moovLast, so a 'moov' followed by any other box is refused.
    moovLast = isMoov;
  }
  if (!found) return Fail(error, "no moov box");
  // at != file.size() catches trailing bytes too few to form a header. For example, 3 stray bytes
  // end the loop with at short of the end.
  if (!moovLast || at != file.size()) return Fail(error, "moov is not the last box");

  const Bytes udta = CameraUdtaBox(model);
  // Since 'moov' is last, its current size is everything from moovAt on. For example, a 1000-byte
  // moov plus a 40-byte udta gives 1040.
  const uint64_t newSize = (file.size() - moovAt) + udta.size();
  if (moovHeader == 8) {
    if (newSize > 0xFFFFFFFFu) return Fail(error, "moov too large");
    PutBE32(file, moovAt, static_cast<uint32_t>(newSize));
  } else {
    // Writes the 64-bit size big-endian, byte by byte, into the eight bytes after the type.
    for (int i = 0; i < 8; ++i) {
      file[moovAt + 8 + i] = static_cast<uint8_t>(newSize >> (56 - 8 * i));
    }
  }
  file.insert(file.end(), udta.begin(), udta.end());

  // The temporary file sits beside the original, so the rename stays within one folder. The
  // process id keeps the names of concurrent processes apart.
  const std::string tmp = mp4Path + ".udta." + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.flush();
    if (!out) {
      std::remove(tmp.c_str());
      return Fail(error, "cannot write " + tmp);
    }
  }
  // On failure the temporary file is removed and the original file is left as it was.
  if (std::rename(tmp.c_str(), mp4Path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return Fail(error, "cannot replace " + mp4Path);
  }
  return true;
}

}  // namespace qvtest
