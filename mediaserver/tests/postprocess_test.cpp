// The export's post-processing over hand-made box trees and a real movie:
// camera texts in the user data, the spherical box in the video track, the
// media data untouched, and a file that still plays after a full disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "mediaserver/Mp4PostProcess.h"
#include "mediaserver/tests/support/MediaChecks.h"
#include "tests/BoxBuilder.h"
#include "tests/ChildProcess.h"
#include "tests/Fixtures.h"

namespace {

using qvtest::Box;
using qvtest::Box64;
using qvtest::Bytes;
using qvtest::Concat;
using qvtest::Container;
using qvtest::Text;
using qvtest::Zeros;

// Wraps the big-endian writer so a 32-bit field can be passed to Concat as its own piece.
Bytes BE32(uint32_t v) {
  Bytes b;
  qvtest::AppendBE32(b, v);
  return b;
}

// Sample description with 4 zero bytes of version and flags, an entry count of 1, then one entry
// whose four-letter type sits at bytes 20..23 of the stsd box (8 header + 4 + 4 + 4 size), which
// is where FindTrack reads it.
Bytes Stsd(const char* entry) { return Box("stsd", Concat({Zeros(4), BE32(1), BE32(16), Text(entry), Zeros(4)})); }

// A minimal trak, mdia, minf, stbl nesting with zero-filled headers, enough for FindTrack to walk
// down to the stsd.
Bytes Track(const char* entry) {
  return Container(
      "trak", {Box("tkhd", Zeros(84)),
               Container("mdia", {Box("mdhd", Zeros(24)),
                                  Container("minf", {Container("stbl", {Stsd(entry), Box("stco", Zeros(12))})})})});
}

// 200 bytes following i*7+3 (mod 256), so any shift or change of the media data shows up in the
// byte comparison after post-processing.
Bytes MediaData() {
  Bytes d;
  for (int i = 0; i < 200; ++i) d.push_back(uint8_t(i * 7 + 3));
  return d;
}

// Large (98-byte box) and Exact (57-byte box, 49-byte payload, the size BuildCameraUserData(49)
// fills) can take the camera texts in place; Short (10-byte payload) and None need a bigger
// user-data box.
enum class Udta { Large, Exact, Short, None };
enum class Layout { MdatFirst, MdatFirst64, MoovFirst };

// With soundFirst the sound trak precedes the video trak, so FindTrack has to match on the stsd
// entry rather than take the first trak.
Bytes Movie(Layout layout, Udta udta, bool soundFirst) {
  std::vector<Bytes> moovChildren = {Box("mvhd", Zeros(100))};
  if (soundFirst) moovChildren.push_back(Track("mp4a"));
  moovChildren.push_back(Track("avc1"));
  if (!soundFirst) moovChildren.push_back(Track("mp4a"));
  if (udta == Udta::Large) moovChildren.push_back(Box("udta", Zeros(90)));
  if (udta == Udta::Exact) moovChildren.push_back(Box("udta", Zeros(49)));
  if (udta == Udta::Short) moovChildren.push_back(Box("udta", Zeros(10)));
  const Bytes moov = Container("moov", moovChildren);
  const Bytes ftyp = Box("ftyp", Text("isom0000"));
  switch (layout) {
    case Layout::MdatFirst: return Concat({ftyp, Box("mdat", MediaData()), moov});
    case Layout::MdatFirst64: return Concat({ftyp, Box64("mdat", MediaData()), moov});
    case Layout::MoovFirst: return Concat({ftyp, moov, Box("mdat", MediaData())});
  }
  return {};
}

// offset is from the start of the buffer that was parsed, size includes the header, and header is
// 8, or 16 for a 64-bit size.
struct TopBox {
  std::string type;
  uint64_t offset;
  uint64_t size;
  uint32_t header;
};

// Walks sibling boxes; a size field of 1 means the real size is the 64-bit value after the type. A
// size below the header (including 0) or one running past the end stops the walk, and the EXPECT
// then flags the bytes left over.
std::vector<TopBox> TopLevel(const Bytes& file) {
  std::vector<TopBox> boxes;
  uint64_t at = 0;
  while (at + 8 <= file.size()) {
    uint64_t size = qvtest::ReadBE32(file, at);
    uint32_t header = 8;
    if (size == 1) {
      size = qvtest::ReadBE64(file, at + 8);
      header = 16;
    }
    if (size < header || at + size > file.size()) break;
    boxes.push_back({std::string(file.begin() + at + 4, file.begin() + at + 8), at, size, header});
    at += size;
  }
  EXPECT_EQ(at, file.size()) << "box sizes must add up to the file";
  return boxes;
}

using mstest::FirstCameraModel;

// Children of a box's payload range.
std::vector<TopBox> Children(const Bytes& file, const TopBox& box) {
  // Copies the payload and parses it alone, then shifts each child's offset by box.offset +
  // box.header so the offsets point into the whole file.
  Bytes payload(file.begin() + box.offset + box.header, file.begin() + box.offset + box.size);
  auto kids = TopLevel(payload);
  for (auto& k : kids) k.offset += box.offset + box.header;
  return kids;
}

// nth is counted down only on matching types, so nth = 1 returns the second box of that type.
const TopBox* Find(const std::vector<TopBox>& boxes, const std::string& type, int nth = 0) {
  for (const auto& b : boxes)
    if (b.type == type && nth-- == 0) return &b;
  return nullptr;
}

// The track whose stsd names the entry, and its children.
const TopBox* FindTrack(const Bytes& file, const std::vector<TopBox>& moovKids, const char* entry,
                        std::vector<TopBox>* kids) {
  // Dereferences each Find result directly, so every trak must have mdia, minf, stbl and stsd, as
  // Track builds them.
  for (const auto& t : moovKids) {
    if (t.type != "trak") continue;
    auto tk = Children(file, t);
    auto mdia = Children(file, *Find(tk, "mdia"));
    auto minf = Children(file, *Find(mdia, "minf"));
    auto stbl = Children(file, *Find(minf, "stbl"));
    const TopBox* stsd = Find(stbl, "stsd");
    if (std::string(file.begin() + stsd->offset + 20, file.begin() + stsd->offset + 24) == entry) {
      *kids = tk;
      return &t;
    }
  }
  return nullptr;
}

struct Case {
  Layout layout;
  Udta udta;
  bool soundFirst;
};

class PostProcess : public ::testing::TestWithParam<Case> {};

TEST_P(PostProcess, CameraTextsAndSphericalBoxWithMediaUntouched) {
  const Case c = GetParam();
  const Bytes before = Movie(c.layout, c.udta, c.soundFirst);
  qvtest::TempFile file(before);
  const auto topBefore = TopLevel(before);
  const TopBox* mdatBefore = Find(topBefore, "mdat");
  ASSERT_TRUE(Find(topBefore, "moov"));

  // 1 means the camera texts were written.
  ASSERT_EQ(WriteCameraUserData(file.path().c_str()), 1);
  EXPECT_EQ(FirstCameraModel(file.path()), "ORVEL ZEPTIX TR540");
  const Bytes afterUdta = file.ReadAll();
  // Large and Exact already hold at least the 49-byte payload, so the file size must not change.
  if (c.udta == Udta::Large || c.udta == Udta::Exact) {
    EXPECT_EQ(afterUdta.size(), before.size()) << "rewritten in place";
  }

  // A movie box that comes first stays first when it was rewritten in place.
  const auto topUdta = TopLevel(afterUdta);
  // Looks at whichever of moov or mdat comes first; every layout has both.
  const bool moovFirst = std::find_if(topUdta.begin(), topUdta.end(), [](const TopBox& b) {
                           return b.type == "moov" || b.type == "mdat";
                         })->type == "moov";
  // MoovFirst with no user data needs a bigger movie box, which then ends up after the media data,
  // so it is no longer first.
  EXPECT_EQ(moovFirst, c.layout == Layout::MoovFirst && c.udta == Udta::Large);
  const int injected = InjectSphericalMetadata(file.path().c_str());
  const Bytes after = file.ReadAll();
  if (moovFirst) {
    EXPECT_EQ(injected, 0);
    EXPECT_EQ(after, afterUdta) << "a movie whose movie box comes first is left as it is";
  } else {
    EXPECT_EQ(injected, 1);
  }

  // The media data did not move and did not change, so every chunk offset holds.
  const auto top = TopLevel(after);
  const TopBox* mdat = Find(top, "mdat");
  ASSERT_TRUE(mdat);
  EXPECT_EQ(mdat->offset, mdatBefore->offset);
  EXPECT_TRUE(std::equal(before.begin() + mdatBefore->offset, before.begin() + mdatBefore->offset + mdatBefore->size,
                         after.begin() + mdat->offset));
  // After a move there is still exactly one movie box at the top level.
  ASSERT_EQ(std::count_if(top.begin(), top.end(), [](const TopBox& b) { return b.type == "moov"; }), 1);
  EXPECT_EQ(FirstCameraModel(file.path()), "ORVEL ZEPTIX TR540");

  if (!moovFirst) {
    const TopBox* moov = Find(top, "moov");
    const TopBox* moovUdta = Find(topUdta, "moov");
    // The only growth is the spherical box inside the video track.
    EXPECT_EQ(moov->size, moovUdta->size + kSphericalBoxSize);
    std::vector<TopBox> kids;
    const auto newMoovKids = Children(after, *moov);
    const TopBox* video = FindTrack(after, newMoovKids, "avc1", &kids);
    ASSERT_TRUE(video);
    std::vector<TopBox> udtaKids;
    const auto moovUdtaKids = Children(afterUdta, *moovUdta);
    FindTrack(afterUdta, moovUdtaKids, "avc1", &udtaKids);
    // The uuid box is added as the video trak's last child and nothing else is added there.
    ASSERT_EQ(kids.size(), udtaKids.size() + 1);
    const TopBox& uuid = kids.back();
    EXPECT_EQ(uuid.type, "uuid");
    EXPECT_EQ(uuid.size, kSphericalBoxSize);
    const std::string xml(after.begin() + uuid.offset + 24, after.begin() + uuid.offset + uuid.size);
    EXPECT_NE(xml.find("<GSpherical:ProjectionType>equirectangular</GSpherical:ProjectionType>"), std::string::npos);
    EXPECT_EQ(after[uuid.offset + 8], 0xFF);
    EXPECT_EQ(after[uuid.offset + 23], 0xDD);
    std::vector<TopBox> soundKids;
    const auto moovKids = Children(after, *moov);
    FindTrack(after, moovKids, "mp4a", &soundKids);
    EXPECT_EQ(Find(soundKids, "uuid"), nullptr) << "only the video track gets the box";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PostProcess,
    ::testing::Values(Case{Layout::MdatFirst, Udta::Large, false}, Case{Layout::MdatFirst, Udta::Exact, true},
                      Case{Layout::MdatFirst, Udta::Short, false}, Case{Layout::MdatFirst, Udta::None, true},
                      Case{Layout::MdatFirst64, Udta::Large, false}, Case{Layout::MdatFirst64, Udta::None, false},
                      Case{Layout::MoovFirst, Udta::Large, false}, Case{Layout::MoovFirst, Udta::None, false}));

TEST(PostProcessBoxes, CameraPayloadOfExactly49BytesEndsWithAnEmptyFreeBox) {
  // The camera model string ends at byte 40, and bytes 41..44 are a big-endian size of 8, so
  // "free" at 45..48 is an 8-byte free box that closes the payload exactly at 49. A room of 48
  // gives an empty result.
  const std::vector<uint8_t> p = BuildCameraUserData(49);
  ASSERT_EQ(p.size(), 49u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data()) + 8), "ORVEL");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data()) + 22), "ORVEL ZEPTIX TR540");
  EXPECT_EQ(p[41], 0);
  EXPECT_EQ(p[44], 8);
  EXPECT_EQ(std::string(p.begin() + 45, p.end()), "free");
  EXPECT_TRUE(BuildCameraUserData(48).empty());
  EXPECT_EQ(BuildSphericalBox().size(), kSphericalBoxSize);
}

TEST(PostProcessBoxes, MissingOrBrokenFilesAreRefused) {
  EXPECT_EQ(WriteCameraUserData("/nonexistent/x.mp4"), 0);
  EXPECT_EQ(InjectSphericalMetadata("/nonexistent/x.mp4"), 0);
  // A box that claims more than the file holds.
  Bytes broken = Concat({Box("ftyp", Text("isom")), qvtest::Header("moov", 5000), Zeros(20)});
  qvtest::TempFile f(broken);
  EXPECT_EQ(WriteCameraUserData(f.path().c_str()), 0);
  EXPECT_EQ(InjectSphericalMetadata(f.path().c_str()), 0);
  EXPECT_EQ(f.ReadAll(), broken);
}

int CountDecodedFrames(const std::string& path) { return mstest::DecodeMovie(path).frames; }

// Runs the step in a child whose files cannot grow more than a few bytes.
int WithFullDisk(size_t fileSize, int (*step)(const char*), const std::string& path) {
  const pid_t child = qvtest::ForkChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{static_cast<rlim_t>(fileSize + 64), static_cast<rlim_t>(fileSize + 64)};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 90;
    return step(path.c_str());
  });
  return qvtest::WaitChild(child, 20000);
}

TEST(PostProcessDiskFull, AFullDiskLeavesTheMovieAsItWasAndPlayable) {
  qvtest::MovieRecipe r;
  r.width = 64;
  r.height = 64;
  r.frames = 10;
  r.cameraUdta = false;
  // The recipe leaves out the camera user data, and the next call adds it, so before is taken
  // after that call and the full-disk step is judged against that state.
  const std::string source = qvtest::MakeMovie("postprocess-small", r);
  qvtest::TempFile file;
  std::filesystem::copy_file(source, file.path(), std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(CountDecodedFrames(file.path()), 10);
  ASSERT_EQ(WriteCameraUserData(file.path().c_str()), 1);  // in place: the movie has a user-data box
  const Bytes before = file.ReadAll();

  // The new movie box cannot be written: reported, and the file is as it was.
  EXPECT_EQ(WithFullDisk(before.size(), InjectSphericalMetadata, file.path()), 0);
  EXPECT_EQ(file.ReadAll(), before);
  EXPECT_EQ(CountDecodedFrames(file.path()), 10);

  // With room, the same file takes the box and still plays.
  EXPECT_EQ(InjectSphericalMetadata(file.path().c_str()), 1);
  EXPECT_EQ(CountDecodedFrames(file.path()), 10);
  EXPECT_EQ(FirstCameraModel(file.path()), "ORVEL ZEPTIX TR540");
}

TEST(PostProcessDiskFull, AUserDataBoxThatMustGrowFailsCleanly) {
  // With no user-data box the camera texts need a larger movie box, so the limited file cannot
  // take them and must stay byte-for-byte as before.
  const Bytes before = Movie(Layout::MdatFirst, Udta::None, false);
  qvtest::TempFile file(before);
  EXPECT_EQ(WithFullDisk(before.size(), WriteCameraUserData, file.path()), 0);
  EXPECT_EQ(file.ReadAll(), before);
}

}  // namespace
