/*
 * Tests CQVFile, a stdio-backed file with a stored path and 64-bit positions. The cases cover
 * seeking and size, the open-mode table, a path-length limit, SetSize mixed with buffered writes
 * and read-ahead, switching between reading and writing, close-on-exec descriptors, and quiet
 * failure when no file is open. Each case runs on a temporary file whose byte i holds i modulo
 * 256, so a value read back shows its offset.
 */
#include "kit/QVFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/BoxBuilder.h"

namespace {

using qvtest::Bytes;
using qvtest::TempFile;

// Byte i holds i modulo 256, so a value read back tells where it was read.
Bytes Counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i);
  return b;
}

TEST(QVFile, PositionsAndSize) {
  TempFile t(Counting(100));
  CQVFile f;
  // kRead needs an existing file; TempFile has just written 100 bytes.
  ASSERT_TRUE(f.Open(t.path().c_str(), CQVFile::kRead));

  EXPECT_EQ(f.Seek(37, 0), 37);
  EXPECT_EQ(f.GetSize(), 100);
  EXPECT_EQ(f.Tell(), 37) << "GetSize must leave the position where it was";

  struct Case {
    int64_t offset;
    int origin;
    int64_t expect;
  };
  // Origins 0, 1 and 2 are begin, current and end, and any other origin counts from the beginning.
  // Seek returns the new position. The -1 seek fails and returns the unchanged 150.
  const Case cases[] = {
      {-8, 2, 92},
      {10, 0, 10},
      {5, 1, 15},
      {3, 7, 3} /* unknown origin: from the beginning */,
      {150, 0, 150} /* past the end is allowed */,
      {-1, 0, 150} /* a failed seek stays */,
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.Seek(c.offset, c.origin), c.expect) << c.offset << "," << c.origin;
  }
  EXPECT_EQ(f.SeekToBegin(), 0);
  EXPECT_EQ(f.SeekToEnd(), 100);

  f.Seek(90, 0);
  uint8_t buf[20];
  // From 90 only 10 of 100 bytes remain; Read reports the count, not an error.
  EXPECT_EQ(f.Read(buf, 20), 10u) << "short read reported by the count";
  EXPECT_EQ(buf[0], 90);
}

TEST(QVFile, OpenModes) {
  // sizeAfterOpen: GetSize right after the open; fileAfter: the file's size
  // after one byte was written at the start (-1: no file).
  struct Case {
    unsigned mode;
    bool existing;
    bool opens;
    int64_t sizeAfterOpen;
    bool writable;
    int64_t fileAfter;
  };
  // With kCreate, kUpdate empties or creates the file, and without it the file must exist. kWrite
  // alone empties the file, so its size is 0. kRead wins over kWrite. Mode 0 and kCreate alone do
  // not open and leave the 100 bytes untouched.
  const Case cases[] = {
      {CQVFile::kUpdate | CQVFile::kCreate, true, true, 0, true, 1},   // empties
      {CQVFile::kUpdate, true, true, 100, true, 100},                  // keeps
      {CQVFile::kUpdate, false, false, 0, false, -1},                  // must exist
      {CQVFile::kUpdate | CQVFile::kCreate, false, true, 0, true, 1},  // creates
      {CQVFile::kRead, true, true, 100, false, 100},
      {CQVFile::kRead | CQVFile::kWrite, true, true, 100, false, 100},  // read wins over write
      {CQVFile::kWrite, true, true, 0, true, 1},
      {0, true, false, 0, false, 100},
      {CQVFile::kCreate, true, false, 0, false, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.existing ? " existing" : " missing"));
    TempFile t(Counting(100));
    if (!c.existing) std::filesystem::remove(t.path());
    {
      CQVFile f;
      EXPECT_EQ(f.Open(t.path().c_str(), c.mode), c.opens ? TRUE : FALSE);
      EXPECT_EQ(f.IsOpen(), c.opens);
      // A failed open of a normal-length path still records that path.
      EXPECT_STREQ(f.Path(), t.path().c_str()) << "path kept also when the open fails";
      if (c.opens) {
        EXPECT_EQ(f.GetSize(), c.sizeAfterOpen);
        const uint8_t b = 0xEE;
        EXPECT_EQ(f.Write(&b, 1), c.writable ? 1u : 0u);
      }
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(t.path(), ec);
    // -1 stands for no file at all after the object closed.
    EXPECT_EQ(ec ? -1 : int64_t(size), c.fileAfter);
  }
}

TEST(QVFile, OverLongPathIsRefusedNotCut) {
  // A file whose path is exactly 259 characters exists; asking for that path
  // plus one more character must not open it.
  TempFile base;
  const std::filesystem::path dir = base.path() + ".d";
  std::filesystem::create_directories(dir / std::string(100, 'd'));
  const std::string prefix = (dir / std::string(100, 'd')).string() + "/";
  ASSERT_LT(prefix.size(), 250u);
  // fits is exactly kMaxPath characters long, and the next assert pins that length at 259.
  const std::string fits = prefix + std::string(CQVFile::kMaxPath - prefix.size(), 'f');
  ASSERT_EQ(fits.size(), 259u);
  {
    TempFile dummy;
    std::filesystem::copy_file(dummy.path(), fits);
  }

  CQVFile f;
  EXPECT_TRUE(f.Open(fits.c_str(), CQVFile::kRead));
  f.Close();
  const std::string tooLong = fits + "x";
  EXPECT_FALSE(f.Open(tooLong.c_str(), CQVFile::kRead));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(f.Open(tooLong.c_str(), CQVFile::kUpdate | CQVFile::kCreate));
  EXPECT_FALSE(std::filesystem::exists(tooLong));
  // A path refused for its length is not stored, unlike a failed open of a path that fits.
  EXPECT_STREQ(f.Path(), "");
  EXPECT_FALSE(f.Open(nullptr, CQVFile::kRead));
  EXPECT_FALSE(f.Open("", CQVFile::kRead));
  std::filesystem::remove_all(dir);
}

TEST(QVFile, SetSizeKeepsBufferedWrites) {
  struct Case {
    size_t written;
    int64_t newSize;
  };
  // Grow, shrink and same size, each after 1000 bytes that may still sit in the write buffer.
  const Case cases[] = {{1000, 2000}, {1000, 500}, {1000, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "write " << c.written << " then size " << c.newSize);
    TempFile t;
    const Bytes data = Counting(c.written);
    {
      CQVFile f;
      ASSERT_TRUE(f.Open(t.path().c_str(), CQVFile::kUpdate | CQVFile::kCreate));
      ASSERT_EQ(f.Write(data.data(), unsigned(data.size())), data.size());
      EXPECT_EQ(f.SetSize(c.newSize), 0);
      EXPECT_EQ(f.GetSize(), c.newSize);
    }
    const Bytes got = t.ReadAll();
    ASSERT_EQ(got.size(), size_t(c.newSize));
    const size_t kept = std::min(c.written, size_t(c.newSize));
    // The written bytes survive up to the new size, and any growth reads back as zeros.
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + kept, data.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + kept, got.end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST(QVFile, SetSizeDropsStaleReadAhead) {
  TempFile t(Counting(100));
  CQVFile f;
  ASSERT_TRUE(f.Open(t.path().c_str(), CQVFile::kUpdate));
  uint8_t buf[10];
  ASSERT_EQ(f.Read(buf, 10), 10u);  // stdio has read ahead the whole file
  EXPECT_EQ(f.SetSize(50), 0);
  // SetSize keeps the position at 10.
  EXPECT_EQ(f.Tell(), 10);
  f.Seek(40, 0);
  uint8_t rest[100];
  // From 40 only bytes 40..49 remain after the cut to 50.
  EXPECT_EQ(f.Read(rest, 100), 10u) << "bytes past the new end must not come back";
  // SetSize returns 0 on success and an errno value on failure.
  EXPECT_EQ(f.SetSize(-1), EINVAL);
}

TEST(QVFile, ReadThenWriteWithoutSeekWritesAtThePosition) {
  TempFile t(Counting(16));
  {
    CQVFile f;
    ASSERT_TRUE(f.Open(t.path().c_str(), CQVFile::kUpdate));
    uint8_t buf[4];
    // After reading 4 bytes, the write lands at offsets 4 and 5 without any explicit seek.
    ASSERT_EQ(f.Read(buf, 4), 4u);
    const uint8_t w[2] = {0xAA, 0xBB};
    ASSERT_EQ(f.Write(w, 2), 2u);
    EXPECT_EQ(f.Tell(), 6);
    ASSERT_EQ(f.Read(buf, 2), 2u);
    // The read that follows continues at offset 6.
    EXPECT_EQ(buf[0], 6);
  }
  const Bytes got = t.ReadAll();
  ASSERT_EQ(got.size(), 16u);
  EXPECT_EQ(got[3], 3);
  EXPECT_EQ(got[4], 0xAA);
  EXPECT_EQ(got[5], 0xBB);
  EXPECT_EQ(got[6], 6);
}

// The open flags of this process's descriptor for `path`, from /proc; -1 when none is open.
long OpenFlagsOf(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Each entry in /proc/self/fd is a link to the file behind that descriptor. Errors go to ec, so
  // a missing /proc gives -1.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    if (fs::read_symlink(entry.path(), ec) != fs::path(path)) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key;
    while (info >> key) {
      if (key == "flags:") {
        std::string octal;
        info >> octal;
        // fdinfo prints the flags in octal.
        return std::stol(octal, nullptr, 8);
      }
    }
  }
  return -1;
}

TEST(QVFile, ProgramsItStartsDoNotInheritTheFile) {
  TempFile t(Counting(10));
  // Every mode, including the creating one, must set close-on-exec.
  for (unsigned mode : {CQVFile::kRead, CQVFile::kWrite, CQVFile::kUpdate, CQVFile::kUpdate | CQVFile::kCreate}) {
    CQVFile f;
    ASSERT_TRUE(f.Open(t.path().c_str(), mode));
    const long flags = OpenFlagsOf(t.path());
    ASSERT_NE(flags, -1) << mode;
    EXPECT_TRUE(flags & O_CLOEXEC) << "mode " << mode;
  }
  // f is destroyed at the end of each pass, so no descriptor for the path may remain.
  EXPECT_EQ(OpenFlagsOf(t.path()), -1) << "closed with the object";
}

TEST(QVFile, ClosedFileOperationsFailQuietly) {
  CQVFile f;
  uint8_t b = 0;
  EXPECT_EQ(f.Read(&b, 1), 0u);
  EXPECT_EQ(f.Write(&b, 1), 0u);
  // -1 from GetSize, Tell and Seek marks that no file is open, and the counts are 0.
  EXPECT_EQ(f.GetSize(), -1);
  EXPECT_EQ(f.Tell(), -1);
  EXPECT_EQ(f.Seek(0, 0), -1);
  // Only a non-zero result is required when nothing is open, not a particular code.
  EXPECT_NE(f.SetSize(0), 0);
}

}  // namespace
