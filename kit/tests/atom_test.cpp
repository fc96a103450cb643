/*
 * Tests CAtom, the reader of one size-and-type box header at the file's current position, over
 * in-memory box trees that BoxBuilder writes to temporary files. A CAtom built on a CQVFile
 * records offset, raw 32-bit size, effective size64, header size and soundness, and leaves the
 * file at the first payload byte. Next then either steps over the box or enters it, and ReadData
 * loads the payload. Walk chains these calls the way callers traverse a movie file. The cases
 * cover 32-bit, 64-bit and to-the-end sizes, sizes too small or too large, and a sparse file
 * larger than 4 GiB.
 */
#include "kit/Atom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/QVFile.h"
#include "tests/BoxBuilder.h"

namespace {

using namespace qvtest;

// Emits the four bytes from the most significant byte down, so AtomType("moov") == 0x6D6F6F76
// prints as "moov"; failure messages show the type as text.
std::string TypeText(uint32_t t) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char(t >> shift));
  return s;
}

// temp is declared before file, so file is destroyed and closed first and the temporary file is
// removed afterwards. A failed open is only an EXPECT, so the case still runs and fails on its own
// checks.
struct OpenFile {
  explicit OpenFile(const Bytes& b) : temp(b) { EXPECT_TRUE(file.Open(temp.path().c_str(), CQVFile::kRead)); }
  TempFile temp;
  CQVFile file;
};

// static_assert proves that AtomType is a constant expression that puts the first character in the
// highest byte.
TEST(Atom, TypeCodes) {
  static_assert(AtomType("moov") == 0x6D6F6F76);
  static_assert(AtomType("\xA9inf") == 0xA9696E66);
}

// One box read at `at`, then Next.
TEST(Atom, HeaderAndNext) {
  // 8 header bytes plus 24 zeros make 32, so a box placed after it starts at offset 32.
  const Bytes ftyp32 = Box("ftyp", Zeros(24));
  // size is the raw 32-bit field, where 1 marks a 64-bit size and 0 marks a box that runs to the
  // file's end. size64 is the effective length and header is 8 or 16.
  struct Case {
    const char* name;
    Bytes file;
    int64_t at;
    uint32_t type;
    uint32_t size;
    uint64_t size64;
    uint32_t header;
    bool sound;
    int64_t after;  // position after Next, -1: Next fails
  };
  // Worked example: moov holds mvhd with 4 payload bytes (12 bytes), so moov is 20 long and Next
  // enters it at 32+8=40. udta is 8+(8+3)=19 and Next steps to 19. In the size-0 case mdat at 16
  // runs to 40, giving size64 24.
  const Case cases[] = {
      {"ftyp 16 at 0", Box("ftyp", Zeros(8)), 0, AtomType("ftyp"), 16, 16, 8, true, 16},
      {"moov at 32 is entered", Concat({ftyp32, Container("moov", {Box("mvhd", Zeros(4))})}), 32, AtomType("moov"), 20,
       20, 8, true, 40},
      {"udta is stepped over", Container("udta", {Box("\xA9inf", Text("abc"))}), 0, AtomType("udta"), 19, 19, 8, true,
       19},
      {"size 0 runs to the end", Concat({Box("ftyp", Zeros(8)), BoxToEnd("mdat", Zeros(16))}), 16, AtomType("mdat"), 0,
       24, 8, true, 40},
      {"64-bit size", Concat({Box64("mdat", Zeros(24)), Box("moov")}), 0, AtomType("mdat"), 1, 40, 16, true, 40},
      {"64-bit container entered after 16", Concat({Box64("moov", Box("mvhd"))}), 0, AtomType("moov"), 1, 24, 16, true,
       16},
      {"64-bit size below its header", Concat({Header64("mdat", 8), Zeros(16)}), 0, AtomType("mdat"), 1, 8, 16, false,
       -1},
      {"64-bit size cut off", Concat({Header("mdat", 1), Zeros(4)}), 0, AtomType("mdat"), 1, 0, 8, false, -1},
      {"size 4", Concat({Header("free", 4), Zeros(16)}), 0, AtomType("free"), 4, 4, 8, false, -1},
      {"size 7", Concat({Header("free", 7), Zeros(16)}), 0, AtomType("free"), 7, 7, 8, false, -1},
      {"runs past the end", Concat({Header("mdat", 100), Zeros(32)}), 0, AtomType("mdat"), 100, 100, 8, false, -1},
      {"container runs past the end", Concat({Header("moov", 100), Box("mvhd")}), 0, AtomType("moov"), 100, 100, 8,
       false, -1},
      {"huge 64-bit size", Concat({Header64("mdat", 0x8000000000000000ull), Zeros(8)}), 0, AtomType("mdat"), 1,
       0x8000000000000000ull, 16, false, -1},
      {"5 bytes left", Concat({Box("ftyp", Zeros(8)), Zeros(5)}), 16, 0, 0, 0, 8, false, -1},
      {"at the end", Box("ftyp", Zeros(8)), 16, 0, 0, 0, 8, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenFile f(c.file);
    // Seek must return the target itself, or every later position check would be meaningless.
    ASSERT_EQ(f.file.Seek(c.at, 0), c.at);
    CAtom a(&f.file);
    EXPECT_EQ(a.offset, c.at);
    EXPECT_EQ(a.type, c.type) << TypeText(a.type);
    EXPECT_EQ(a.size, c.size);
    EXPECT_EQ(a.size64, c.size64);
    EXPECT_EQ(a.IsSound(), c.sound);
    if (c.sound) {
      EXPECT_EQ(a.headerSize, c.header);
      // Only a sound box guarantees where the read left the file.
      EXPECT_EQ(f.file.Tell(), c.at + c.header) << "stands at the first payload byte";
    }
    // On success Next lands either past the box or, for an entered container, just after its
    // header.
    EXPECT_EQ(a.Next(), c.after >= 0);
    if (c.after >= 0) {
      EXPECT_EQ(f.file.Tell(), c.after);
    }
    // An unsound box must refuse ReadData. For a sound one either result is allowed here.
    EXPECT_FALSE(a.ReadData() && !c.sound);
  }
}

TEST(Atom, ReadData) {
  struct Case {
    const char* name;
    Bytes file;
    bool ok;
    Bytes payload;
  };
  // A size larger than the file is refused whether it comes from the 32-bit field or the 64-bit
  // field.
  const Case cases[] = {
      {"plain", Box("EIS ", Bytes{4, 0x85, 0, 10}), true, Bytes{4, 0x85, 0, 10}},
      {"empty payload", Box("free"), true, Bytes{}},
      {"64-bit header skipped", Box64("mdat", Text("abcd")), true, Text("abcd")},
      {"size 0 to the end", BoxToEnd("mdat", Text("xyz")), true, Text("xyz")},
      {"truncated", Concat({Header("EIS ", 12), Bytes{1, 2}}), false, {}},
      {"size below 8", Concat({Header("EIS ", 3), Zeros(8)}), false, {}},
      {"32-bit size near 4 GiB in a small file", Concat({Header("mdat", 0xFFFFFFF0u), Zeros(8)}), false, {}},
      {"64-bit size beyond any file", Concat({Header64("mdat", ~0ull), Zeros(8)}), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenFile f(c.file);
    CAtom a(&f.file);
    ASSERT_EQ(a.ReadData(), c.ok);
    if (!c.ok) {
      // A failed read leaves no buffer behind.
      EXPECT_EQ(a.data, nullptr);
      continue;
    }
    // PayloadSize is the effective size minus the header, for example 20-16=4 for the 64-bit
    // "abcd" box.
    ASSERT_EQ(a.PayloadSize(), c.payload.size());
    EXPECT_EQ(Bytes(a.data.get(), a.data.get() + a.PayloadSize()), c.payload);
    EXPECT_EQ(f.file.Tell(), a.End()) << "stands at the box's end";
    // Reading again must succeed even though the file now stands at the box's end.
    EXPECT_TRUE(a.ReadData()) << "a second read replaces the first";
  }
}

TEST(Atom, UdtaChildrenAreReachedByReadingOn) {
  OpenFile f(Container("udta", {Box("\xA9inf", Text("ORVEL")), Box("free")}));
  CAtom udta(&f.file);
  EXPECT_EQ(udta.type, AtomType("udta"));
  // No Next was called, so this header read begins at offset 8, the first child of udta.
  CAtom info(&f.file);  // no Next: right after the header
  EXPECT_EQ(info.offset, 8);
  EXPECT_EQ(info.type, AtomType("\xA9inf"));
  ASSERT_TRUE(info.ReadData());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info.data.get()), 5), "ORVEL");
}

// The walk the programs do: build a box, read on into "udta", step with Next
// otherwise, stop at a box that is not sound or at the file's end.
std::vector<std::string> Walk(CQVFile& file) {
  std::vector<std::string> seen;
  const int64_t size = file.GetSize();
  file.SeekToBegin();
  // Loop until the file's end, or until a box can no longer be stepped over.
  while (file.Tell() < size) {
    CAtom a(&file);
    seen.push_back(TypeText(a.type));
    // Next steps over udta instead of entering it. Skipping Next leaves the file at udta's first
    // child, so the following CAtom reads that child.
    if (a.type == AtomType("udta") && a.IsSound()) continue;
    // Containers such as moov, trak and mdia are entered by Next, and leaf boxes are stepped over.
    if (!a.Next()) break;
  }
  return seen;
}

TEST(Atom, WalkVisitsTheTreeInOrder) {
  const Bytes stbl = Container("stbl", {Box("stsd", Zeros(16)), Box("stco", Zeros(8))});
  const Bytes trak = Container("trak", {Box("tkhd", Zeros(84)), Container("edts", {Box("elst", Zeros(16))}),
                                        Container("mdia", {Box("mdhd", Zeros(24)), Container("minf", {stbl})})});
  const Bytes movie =
      Concat({Box("ftyp", Text("isom")), Box64("mdat", Zeros(64)),
              Container("moov", {Box("mvhd", Zeros(100)), trak,
                                 Container("udta", {Box("\xA9inf", Text("x")), Box("EIS ", Zeros(4))})}),
              BoxToEnd("free", Zeros(10))});
  OpenFile f(movie);
  // The expected list is the pre-order of the tree: each parent comes before its children, in file
  // order.
  const std::vector<std::string> expect = {"ftyp", "mdat", "moov", "mvhd", "trak", "tkhd", "edts",    "elst", "mdia",
                                           "mdhd", "minf", "stbl", "stsd", "stco", "udta", "\xA9inf", "EIS ", "free"};
  EXPECT_EQ(Walk(f.file), expect);
  // The trailing size-0 free box runs to the end, so the walk finishes exactly at the file size.
  EXPECT_EQ(f.file.Tell(), int64_t(movie.size()));
}

TEST(Atom, WalkStopsAtBrokenBox) {
  struct Case {
    const char* name;
    Bytes tail;
  };
  const Case cases[] = {
      {"size 0 field of 2", Concat({Header("junk", 2), Zeros(30)})},
      {"runs past end", Concat({Header("junk", 4096), Zeros(30)})},
      {"short header", Zeros(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ftyp(16) is followed by moov holding mvhd and the broken tail. The broken box is still
    // recorded before Next fails, which gives 4 entries.
    OpenFile f(Concat({Box("ftyp", Zeros(8)), Container("moov", {Box("mvhd"), c.tail})}));
    const std::vector<std::string> seen = Walk(f.file);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2], "mvhd");
  }
}

// An mdat past 4 GiB carries a 64-bit size; the walk must reach the box
// behind it. The file is sparse, so no data is written.
TEST(Atom, WalkOverMdatLargerThan4GiB) {
  // 5 GiB of payload plus the 16-byte 64-bit header.
  const uint64_t mdatSize = (5ull << 30) + 16;
  TempFile t(Concat({Box("ftyp", Zeros(8)), Header64("mdat", mdatSize)}));
  CQVFile file;
  ASSERT_TRUE(file.Open(t.path().c_str(), CQVFile::kUpdate));
  // SetSize grows the 32-byte file to 16 (ftyp) + mdatSize without writing data. A non-zero result
  // means the filesystem refused.
  if (file.SetSize(int64_t(16 + mdatSize)) != 0) GTEST_SKIP() << "no room for a sparse 5 GiB file";
  const Bytes moov = Container("moov", {Box("mvhd")});
  // moov goes right after mdat's end, at 16+mdatSize.
  file.SeekToEnd();
  ASSERT_EQ(file.Write(moov.data(), unsigned(moov.size())), moov.size());

  EXPECT_EQ(Walk(file), (std::vector<std::string>{"ftyp", "mdat", "moov", "mvhd"}));
  file.Seek(16, 0);
  CAtom mdat(&file);
  EXPECT_EQ(mdat.size64, mdatSize);
  // 5 GiB + 16 - 16 = exactly 5 GiB of payload, a value no 32-bit size can hold.
  EXPECT_EQ(mdat.PayloadSize(), mdatSize - 16);
  ASSERT_TRUE(mdat.Next());
  EXPECT_EQ(file.Tell(), int64_t(16 + mdatSize));
  file.Close();
}

}  // namespace
