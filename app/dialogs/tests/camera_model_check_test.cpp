// The camera check of the open movies dialog: the model text in the movie's
// user data, read with the box walker, must be one of the two accepted models.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/dialogs/CameraModel.h"
#include "tests/BoxBuilder.h"
#include "tests/CameraUdta.h"
#include "tests/Fixtures.h"

using namespace qvtest;
using camera_model::ReadAcceptedModel;

namespace {

const Bytes kFtyp = Box("ftyp", Text("isomiso2mp41"));
const Bytes kMvhd = Box("mvhd", Zeros(100));
const Bytes kTrak = Container("trak", {Box("tkhd", Zeros(84)), Container("mdia", {Box("mdhd", Zeros(24))})});

Bytes Movie(const Bytes& udta, const Bytes& before = {}) {
  return Concat({kFtyp, before, Container("moov", {kMvhd, kTrak, udta})});
}

Bytes Model(const std::string& text) { return Concat({Text(text), Bytes{0}}); }

struct Case {
  const char* name;
  Bytes file;
  std::string expected;
};

class CameraCheck : public ::testing::TestWithParam<Case> {};

TEST_P(CameraCheck, ModelFound) {
  TempFile f(GetParam().file);
  EXPECT_EQ(ReadAcceptedModel(f.path()), GetParam().expected);
}

const std::string k2K = camera_model::kModel;
const std::string k4K = camera_model::kModel4K;

INSTANTIATE_TEST_SUITE_P(
    Files, CameraCheck,
    ::testing::Values(
        Case{"Model", Movie(CameraUdtaBox(k2K)), k2K}, Case{"Model4K", Movie(CameraUdtaBox(k4K)), k4K},
        Case{"OtherModel", Movie(CameraUdtaBox("ORVEL ZEPTIX TR550")), ""},
        Case{"LongerText", Movie(CameraUdtaBox(k4K + "X")), ""},
        Case{"WrongCase", Movie(CameraUdtaBox("orvel zeptix tr540")), ""},
        Case{"NoUdta", Movie({}), ""},
        Case{"UdtaWithoutModel", Movie(Container("udta", {Box("\xA9" "fmt", Model("ORVEL"))})), ""},
        // The first model box decides.
        Case{"FirstModelDecides",
             Movie(Container("udta", {Box("\xA9" "inf", Model("OTHER")), Box("\xA9" "inf", Model(k2K))})), ""},
        // A text that simply ends with the payload is read up to there.
        Case{"NoTerminator", Movie(Container("udta", {Box("\xA9" "inf", Text(k2K))})), k2K},
        Case{"TextAfterTerminator", Movie(Container("udta", {Box("\xA9" "inf", Concat({Model(k2K), Text("junk")}))})),
             k2K},
        Case{"EmptyPayload", Movie(Container("udta", {Box("\xA9" "inf")})), ""},
        // A model box far larger than any model text is not read.
        Case{"HugePayload", Movie(Container("udta", {Box("\xA9" "inf", Concat({Model(k2K), Zeros(100000)}))})), ""},
        // A size-0 box runs to the end of the file and ends the walk.
        Case{"SizeZeroBoxFirst", Concat({kFtyp, BoxToEnd("free", Zeros(8)), Movie(CameraUdtaBox(k2K))}), ""},
        // A box claiming more than the file holds ends the walk.
        Case{"TruncatedUdta", [] {
               Bytes m = Movie(CameraUdtaBox(k2K));
               m.resize(m.size() - 4);
               return m;
             }(), ""},
        Case{"BoxPastEnd", Concat({kFtyp, Header("mdat", 1u << 30), Movie(CameraUdtaBox(k2K))}), ""},
        Case{"ShortHeaderAtEnd", Concat({Movie(CameraUdtaBox(k2K)), Bytes{0, 0, 0}}), k2K},
        Case{"SizeBelowHeader", Concat({kFtyp, Header("free", 4), Movie(CameraUdtaBox(k2K))}), ""},
        // A recording with a 64-bit 'mdat' before 'moov' is walked past.
        Case{"Mdat64", Movie(CameraUdtaBox(k4K), Box64("mdat", Zeros(4096))), k4K},
        Case{"EmptyFile", Bytes{}, ""}, Case{"NotAMovie", Text("hello, this is text and no movie at all"), ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CameraCheckFiles, MissingFileAndFolderAreRefused) {
  EXPECT_EQ(ReadAcceptedModel("/nonexistent/quorvan/movie.mp4"), "");
  EXPECT_EQ(ReadAcceptedModel(std::filesystem::temp_directory_path().string()), "");
}

TEST(CameraCheckFiles, FifoIsRefusedWithoutBlocking) {
  const std::string path = (std::filesystem::temp_directory_path() / ("qv-fifo-" + std::to_string(getpid()))).string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO with no writer would block for ever; the test's time-out catches that.
  EXPECT_EQ(ReadAcceptedModel(path), "");
  ::unlink(path.c_str());
}

TEST(CameraCheckFiles, LargeSparseRecordingIsNotRefusedForItsSize) {
  // A 5 GB 'mdat' (64-bit size, sparse on disk) before 'moov'.
  const uint64_t mdat = 5ull << 30;
  TempFile f(Concat({kFtyp, Header64("mdat", mdat)}));
  {
    FILE* out = std::fopen(f.path().c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    const Bytes tail = Container("moov", {kMvhd, CameraUdtaBox(k2K)});
    ASSERT_EQ(fseeko(out, off_t(kFtyp.size() + mdat), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(tail.data(), 1, tail.size(), out), tail.size());
    std::fclose(out);
  }
  EXPECT_EQ(ReadAcceptedModel(f.path()), k2K);
}

TEST(CameraCheckFiles, MoviesMadeByTheFfmpegCommand) {
  EXPECT_EQ(ReadAcceptedModel(FixturePath(FixtureId::Square)), k2K);
  // The same movie carrying the 4K model.
  TempFile copy;
  std::filesystem::copy_file(FixturePath(FixtureId::Square), copy.path(),
                             std::filesystem::copy_options::overwrite_existing);
  std::string error;
  ASSERT_TRUE(AppendCameraUserData(copy.path(), k4K, &error)) << error;
  // The camera's box is appended after the one already there; the first decides.
  EXPECT_EQ(ReadAcceptedModel(copy.path()), k2K);
  MovieRecipe plain;
  plain.cameraUdta = false;
  const std::string bare = MakeMovie("dlg-bare", plain);
  EXPECT_EQ(ReadAcceptedModel(bare), "");
  std::filesystem::copy_file(bare, copy.path(), std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(AppendCameraUserData(copy.path(), k4K, &error)) << error;
  EXPECT_EQ(ReadAcceptedModel(copy.path()), k4K);
}

}  // namespace
