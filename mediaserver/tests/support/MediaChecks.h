// What the media tests look at in a finished movie (decoded pictures and
// sound, the camera model, the spherical tags read by an independent tool),
// and the fixture movies with sound events that they need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Protocol.h"

namespace mstest {

struct DecodedMovie {
  bool opened = false;
  int width = 0;
  int height = 0;
  int frames = 0;              // pictures the video decoder gave out
  std::vector<int> keyFrames;  // their indices, in output order
  double videoEnd = 0;         // seconds: the last picture's time plus its duration
  double firstBright = -1;     // seconds: the first picture whose centre is nearly white
  bool hasSound = false;
  double soundStart = 0;  // seconds
  double soundEnd = 0;
  double firstLoud = -1;  // seconds: the first sample above 0.3 (planar float sound)

  // The most pictures from one key frame to the next (or to the end); -1
  // when the first picture is not a key frame.
  int LongestKeyFrameGap() const;
};

// The record ReqExportStart carries.
ExportStartParams MakeExportParams(const std::string& path, int32_t width, int32_t height, int32_t soundSource,
                                   Rational64 start, Rational64 end);

// Decodes every picture and every sound frame of a movie.
DecodedMovie DecodeMovie(const std::string& path);

// The first camera model box (0xA9 'inf') in the walk the open-movies check
// does with the kit's box walker; "<none>" when there is none.
std::string FirstCameraModel(const std::string& path);

// exiftool's reading of the spherical-video tags, "ProjectionType Stitched"
// as its -s3 output gives them; empty when it fails.
std::string ExifSphericalTags(const std::string& path);

// Makes a fixture movie with the ffmpeg command (args before the output;
// the extension of name picks the container), cached in the fixture folder
// under name. Empty on failure.
std::string MakeFixture(const std::string& name, const std::vector<std::string>& args);

// Two 2 s MPEG-TS pieces (128 x 128 at 30 fps, a stereo tone; their time
// stamps both start at the muxer's usual 1.4 s) joined byte for byte, as a
// recording cut and joined again: halfway, the time stamps start over.
std::string JoinedMpegTsMovie();

// A 4 s movie at 30 fps, 128 x 128, silent stereo sound but for a 1 kHz beep
// from 2.0 s to 2.2 s (source frame 60). Made and cached on first use; empty
// on failure.
std::string BeepMovie();

constexpr double kBeepSeconds = 2.0;

// Movies for the sound synchronisation: 6 s at 30 fps whose sound is a tone
// gated by a chirp, so the loudness matches itself at one shift only.
enum class SyncSound {
  Early,            // stereo, from 0 s
  Late,             // stereo, the same sound 1.5 s later
  LateMono,         // one channel, 1.5 s later
  EarlySoundFirst,  // as Early, with the sound as the file's first stream
  None,             // no sound stream
};
constexpr int kSyncOffsetFrames = 45;  // 1.5 s at 30 fps
constexpr int kSyncMovieFrames = 180;
std::string SyncPairMovie(SyncSound kind);

}  // namespace mstest
