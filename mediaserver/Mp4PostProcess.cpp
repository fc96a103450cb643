#include "mediaserver/Mp4PostProcess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "kit/Atom.h"
#include "kit/BigEndian.h"
#include "kit/QVFile.h"
#include "platform/os/UniqueFd.h"

namespace {

constexpr uint8_t kSphericalUuid[16] = {0xFF, 0xCC, 0x82, 0x63, 0xF8, 0x55, 0x4A, 0x93,
                                        0x88, 0x14, 0x58, 0x7A, 0x02, 0x52, 0x1F, 0xDD};
constexpr std::string_view kSphericalXml =
    "<rdf:SphericalVideo xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
    "xmlns:GSpherical=\"http://ns.google.com/videos/1.0/spherical/\">"
    "  <GSpherical:Spherical>TRUE</GSpherical:Spherical>"
    "  <GSpherical:Stitched>TRUE</GSpherical:Stitched>"
    "  <GSpherical:StitchingSoftware>Spherical Metadata Tool</GSpherical:StitchingSoftware>"
    "  <GSpherical:ProjectionType>equirectangular</GSpherical:ProjectionType>"
    "</rdf:SphericalVideo>";

// A movie box larger than this is not loaded (no camera file comes near it).
constexpr uint64_t kMaxMovieBox = 1ull << 30;

using Bytes = std::vector<uint8_t>;

// One box of the movie box held in memory: a container keeps its children,
// any other box its payload.
struct Node {
  uint32_t type = 0;
  Bytes payload;
  std::vector<Node> children;
  bool container = false;
};

// Parses the boxes in [p, p + n); false when a size does not add up.
bool ParseChildren(const uint8_t* p, uint64_t n, std::vector<Node>& out, int depth) {
  if (depth > 16) return false;
  uint64_t at = 0;
  while (at < n) {
    if (n - at < 8) return false;
    uint64_t size = ReadBigEndian32(p + at);
    const uint32_t type = ReadBigEndian32(p + at + 4);
    uint64_t header = 8;
    if (size == 1) {
      if (n - at < 16) return false;
      size = ReadBigEndian64(p + at + 8);
      header = 16;
    } else if (size == 0) {
      size = n - at;
    }
    if (size < header || size > n - at) return false;
    Node node;
    node.type = type;
    node.container = CAtom::IsContainerType(type);
    if (node.container) {
      if (!ParseChildren(p + at + header, size - header, node.children, depth + 1)) return false;
    } else {
      node.payload.assign(p + at + header, p + at + size);
    }
    out.push_back(std::move(node));
    at += size;
  }
  return true;
}

void Serialize(const Node& node, Bytes& out) {
  Bytes body;
  if (node.container) {
    for (const Node& c : node.children) Serialize(c, body);
  } else {
    body = node.payload;
  }
  const uint64_t size = body.size() + 8;
  if (size <= 0xFFFFFFFFull) {
    AppendBigEndian32(out, uint32_t(size));
    AppendBigEndian32(out, node.type);
  } else {
    AppendBigEndian32(out, 1);
    AppendBigEndian32(out, node.type);
    AppendBigEndian64(out, size + 8);
  }
  out.insert(out.end(), body.begin(), body.end());
}

// The first box of the given type in walk order (containers entered, other boxes not).
Node* FindFirst(Node& node, uint32_t type) {
  for (Node& c : node.children) {
    if (c.type == type) return &c;
    if (c.container) {
      if (Node* found = FindFirst(c, type)) return found;
    }
  }
  return nullptr;
}

bool IsVideoSampleEntry(const Node& stsd) {
  if (stsd.payload.size() < 16) return false;
  const uint32_t entry = ReadBigEndian32(stsd.payload.data() + 12);
  return entry == AtomType("avc1") || entry == AtomType("mp4v");
}

// The first track whose sample description is video, in walk order.
Node* FindVideoTrack(Node& moov) {
  for (Node& c : moov.children) {
    if (c.type != AtomType("trak")) continue;
    if (Node* stsd = FindFirst(c, AtomType("stsd")); stsd && IsVideoSampleEntry(*stsd)) return &c;
  }
  return nullptr;
}

struct TopBox {
  uint32_t type;
  uint32_t sizeField;
  int64_t offset;
  uint64_t size;
};

// What the walk over the file found.
struct FileLayout {
  int64_t fileSize = 0;
  std::vector<TopBox> top;  // top-level boxes, in order
  int moovIndex = -1;       // into top
  bool mdatBeforeMoov = false;
  // The first 'udta' in walk order (containers entered): its offset and size.
  int64_t udtaOffset = -1;
  uint64_t udtaHeader = 0;
  uint64_t udtaSize = 0;
};

bool WalkChildren(CQVFile& file, int64_t begin, int64_t end, FileLayout& layout, int depth) {
  int64_t pos = begin;
  while (pos < end) {
    if (file.Seek(pos, 0) != pos) return false;
    CAtom atom(&file);
    if (!atom.IsSound() || atom.End() > end) return false;
    if (atom.type == AtomType("udta") && layout.udtaOffset < 0) {
      layout.udtaOffset = atom.offset;
      layout.udtaHeader = atom.headerSize;
      layout.udtaSize = atom.size64;
    }
    if (depth == 0) {
      if (atom.type == AtomType("moov") && layout.moovIndex < 0) {
        layout.moovIndex = static_cast<int>(layout.top.size());
      }
      if (atom.type == AtomType("mdat") && layout.moovIndex < 0) layout.mdatBeforeMoov = true;
      layout.top.push_back({atom.type, atom.size, atom.offset, atom.size64});
    }
    if (atom.IsContainer() && depth < 16) {
      if (!WalkChildren(file, atom.offset + atom.headerSize, atom.End(), layout, depth + 1)) return false;
    }
    pos = atom.End();
  }
  return true;
}

bool ReadLayout(const char* path, FileLayout& layout) {
  CQVFile file;
  if (!path || !file.Open(path, CQVFile::kRead)) return false;
  layout.fileSize = file.GetSize();
  if (layout.fileSize < 8) return false;
  return WalkChildren(file, 0, layout.fileSize, layout, 0);
}

bool LoadMovieBox(const char* path, const TopBox& box, Node& moov) {
  if (box.size > kMaxMovieBox) return false;
  CQVFile file;
  if (!file.Open(path, CQVFile::kRead) || file.Seek(box.offset, 0) != box.offset) return false;
  CAtom atom(&file);
  if (!atom.IsSound() || atom.type != AtomType("moov") || !atom.ReadData()) return false;
  moov.type = atom.type;
  moov.container = true;
  return ParseChildren(atom.data.get(), atom.PayloadSize(), moov.children, 1);
}

bool WriteAll(int fd, const void* data, size_t n, int64_t at) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
    at += w;
  }
  return true;
}

bool SetType(int fd, int64_t boxOffset, uint32_t type) {
  uint8_t b[4];
  WriteBigEndian32(b, type);
  return WriteAll(fd, b, 4, boxOffset + 4) && ::fdatasync(fd) == 0;
}

// Puts the new movie box in place of the old one without a moment in which
// the file has no complete movie box: appended as 'free', renamed 'moov' (the
// first of two movie boxes wins, which is still the old one), then the old one
// is renamed 'free'. A failure undoes what was done; nothing ever cuts the
// file below its old size.
bool ReplaceMovieBox(const char* path, const FileLayout& layout, const Node& moov) {
  const TopBox& last = layout.top.back();
  // A last box that runs to the end of the file would swallow the appended box.
  if (last.sizeField == 0) return false;
  const int64_t end = last.offset + static_cast<int64_t>(last.size);
  if (end != layout.fileSize) return false;

  Bytes box;
  Serialize(moov, box);
  const uint32_t headerType = ReadBigEndian32(box.data() + 4);  // 'moov' (also with a 64-bit size)
  WriteBigEndian32(box.data() + 4, AtomType("free"));

  platform::UniqueFd fd(::open(path, O_RDWR | O_CLOEXEC));
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || st.st_size != layout.fileSize) return false;  // changed under us

  const int64_t oldMoov = layout.top[layout.moovIndex].offset;
  if (!WriteAll(fd.get(), box.data(), box.size(), end) || ::fdatasync(fd.get()) != 0) {
    (void)::ftruncate(fd.get(), end);
    return false;
  }
  if (!SetType(fd.get(), end, headerType)) {
    (void)::ftruncate(fd.get(), end);
    return false;
  }
  if (!SetType(fd.get(), oldMoov, AtomType("free"))) {
    // Both are movie boxes; the first (old) one still rules. Drop the new one.
    (void)SetType(fd.get(), end, AtomType("free"));
    (void)::ftruncate(fd.get(), end);
    return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> BuildCameraUserData(size_t payloadSize) {
  Bytes out;
  if (payloadSize < kCameraUserDataSize) return out;
  out.reserve(payloadSize);
  const size_t makerLen = sizeof(kCameraMaker);  // with its NUL
  const size_t modelLen = sizeof(kCameraModel);
  AppendBigEndian32(out, uint32_t(8 + makerLen));
  out.insert(out.end(), {0xA9, 'f', 'm', 't'});
  out.insert(out.end(), kCameraMaker, kCameraMaker + makerLen);
  AppendBigEndian32(out, uint32_t(8 + modelLen));
  out.insert(out.end(), {0xA9, 'i', 'n', 'f'});
  out.insert(out.end(), kCameraModel, kCameraModel + modelLen);
  AppendBigEndian32(out, uint32_t(payloadSize - out.size()));
  out.insert(out.end(), {'f', 'r', 'e', 'e'});
  out.resize(payloadSize, 0);
  return out;
}

std::vector<uint8_t> BuildSphericalBox() {
  Bytes out;
  out.reserve(kSphericalBoxSize);  // also spares GCC 12 a false overflow warning on growth from empty
  AppendBigEndian32(out, uint32_t(24 + kSphericalXml.size()));
  out.insert(out.end(), {'u', 'u', 'i', 'd'});
  out.insert(out.end(), kSphericalUuid, kSphericalUuid + 16);
  out.insert(out.end(), kSphericalXml.begin(), kSphericalXml.end());
  return out;
}

static_assert(kSphericalXml.size() + 24 == kSphericalBoxSize);
static_assert(sizeof(kCameraMaker) + sizeof(kCameraModel) + 16 + 8 == kCameraUserDataSize);

int WriteCameraUserData(const char* path) {
  FileLayout layout;
  if (!ReadLayout(path, layout)) return 0;

  if (layout.udtaOffset >= 0 && layout.udtaSize - layout.udtaHeader >= kCameraUserDataSize) {
    // Large enough: the payload is overwritten in place; sizes stay.
    const Bytes payload = BuildCameraUserData(layout.udtaSize - layout.udtaHeader);
    platform::UniqueFd fd(::open(path, O_RDWR | O_CLOEXEC));
    if (!fd) return 0;
    if (!WriteAll(fd.get(), payload.data(), payload.size(), layout.udtaOffset + int64_t(layout.udtaHeader)) ||
        ::fdatasync(fd.get()) != 0)
      return 0;
    return 1;
  }

  if (layout.moovIndex < 0) return 0;
  Node moov;
  if (!LoadMovieBox(path, layout.top[layout.moovIndex], moov)) return 0;
  Node* udta = FindFirst(moov, AtomType("udta"));
  if (!udta) {
    moov.children.push_back(Node{AtomType("udta"), {}, {}, false});
    udta = &moov.children.back();
  }
  udta->payload = BuildCameraUserData(kCameraUserDataSize);
  return ReplaceMovieBox(path, layout, moov) ? 1 : 0;
}

int InjectSphericalMetadata(const char* path) {
  FileLayout layout;
  if (!ReadLayout(path, layout)) return 0;
  // Only a movie whose media data come first is given the box (the export's
  // own layout); any other is left as it is.
  if (layout.moovIndex < 0 || !layout.mdatBeforeMoov) return 0;
  Node moov;
  if (!LoadMovieBox(path, layout.top[layout.moovIndex], moov)) return 0;
  Node* trak = FindVideoTrack(moov);
  if (!trak) return 0;
  const Bytes uuid = BuildSphericalBox();
  Node box;
  box.type = AtomType("uuid");
  box.payload.assign(uuid.begin() + 8, uuid.end());
  trak->children.push_back(std::move(box));
  return ReplaceMovieBox(path, layout, moov) ? 1 : 0;
}
