// Fixture movies made at test time with the ffmpeg command from small lavfi
// recipes, cached in FixtureDir() (QV_FIXTURE_DIR) so later runs reuse them.
// Programs running side by side that need the same fixture take a lock file
// and move a finished file into place atomically, so none sees a half file.
//
// Frame numbers are drawn into every picture so a test can read back which
// picture it got: with s = min(width, height) / 8, bit b (0..15) of the
// frame number is the s x s block at column b % 8, row b / 8 from the top-left
// corner, drawn white (1) or black (0) with a margin of s / 8. ReadFrameNumber
// averages the middle half of each block; the rest of the picture is the
// moving lavfi test pattern.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

struct MovieRecipe {
  int width = 256;
  int height = 256;
  int rateNum = 30;
  int rateDen = 1;
  int frames = 60;
  int gop = 12;                   // key frame interval
  int bframes = 0;                // B-frames between references
  bool sound = false;             // stereo 48 kHz AAC for the movie's length
  int firstNumber = 0;            // number drawn into the first picture
  std::string container = "mp4";  // file extension, picks the format
  bool cameraUdta = true;         // mp4 only: the camera's user data box
  std::string preset = "ultrafast";
  int timescale = 0;  // mp4 only: the video track's time scale (0: the muxer's choice)
  // With sound: silence but for a 1 kHz tone burst of burstSeconds from
  // burstStart (seconds), so two recordings can be brought into step by ear.
  // 0 seconds: the steady 440 Hz tone.
  double burstStart = 0;
  double burstSeconds = 0;
};

enum class FixtureId {
  Square,         // 256x256, 30/1, 60 frames, GOP 12, no B-frames, camera udta
  SquareBFrames,  // 256x256, 30/1, 60 frames, GOP 24, 2 B-frames
  Wide,           // 512x256 (2:1), 30/1, 30 frames
  Ntsc,           // 256x256, 30000/1001, 45 frames, GOP 15, 2 B-frames
  WithSound,      // 256x256, 30/1, 60 frames, GOP 15, B-frames, stereo 48 kHz AAC
  NoSoundShort,   // 256x256, 30/1, 20 frames, GOP 10, no sound
  AudioOnly,      // .m4a, 1 s of AAC, no video
  NotAMovie,      // a text file named .mp4
  SizeChange,     // .mkv H.264: 256x256 frames 0-14, then 384x384 frames 15-29
  Large,          // 2880x2880, 30/1, 4 frames
  Max,            // 3840x2880, 30/1, 3 frames (the largest accepted)
  LargeWide,      // 3840x1920 (2:1), 30/1, 3 frames
  TooWide,        // 3856x64, 2 frames (wider than accepted)
  Oblong,         // 320x240: neither square nor 2:1
  FineTicks,      // 256x256, 30/1, 90 frames, time base 1/1000000000: 3e9 ticks, beyond 32 bits
  NtscMkv,        // 256x256, 30000/1001, 45 frames, B-frames, .mkv (millisecond time stamps)
};

struct FixtureInfo {
  int width;
  int height;
  int rateNum;
  int rateDen;
  int frames;  // 0: no video
  bool sound;
};

FixtureInfo InfoOf(FixtureId id);
// Path of the fixture, made first when missing. Throws std::runtime_error
// when the ffmpeg command fails.
std::string FixturePath(FixtureId id);
// A movie from a recipe under dir (default FixtureDir()), named
// <name>-<hash of the recipe>.<container>; made when missing.
std::string MakeMovie(const std::string& name, const MovieRecipe& recipe, const std::string& dir = std::string());

// The frame number drawn into a BGRA picture (pitch: bytes per row); -1 when
// a block is neither clearly white nor clearly black.
int ReadFrameNumber(const uint8_t* bgra, int width, int height, int pitch);

// Runs a program (looked up in PATH) with an argument vector, no shell;
// returns its exit status (-1 when it could not start). Its output and errors
// go to *output when given.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

std::u16string ToU16(const std::string& utf8);

}  // namespace qvtest
