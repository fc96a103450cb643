// One movie of the open movies dialog (A = slot 0, B = slot 1) and the
// verdict on the pair: stitch two square fisheye movies, view one 2:1 movie,
// or why neither is possible.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

#include "mediaserver/MovieInfo.h"

struct MovieSlot {
  static constexpr int32_t kEmpty = -999;
  static constexpr int32_t kUnusable = -1000;  // not a camera file, probe failed, or neither square nor 2:1
  static constexpr int32_t kSquare = 0;         // two-lens fisheye movie ("Round")
  static constexpr int32_t kWide = 1;           // 2:1 equirectangular movie ("YouTube")

  int32_t state = kEmpty;
  QString path;
  QString infoText;   // shown after "Information : "
  std::string model;  // the accepted camera model found in the file, or empty
  MovieInfo info = EmptyInfo();
  // A probe was asked for this path and its answer has not arrived.
  bool pending = false;

  // Width 0, height 0, duration 0, time-base denominator 1, frame rate 0/1, no path.
  static MovieInfo EmptyInfo();
  // Back to empty: no path, no texts, no model, state kEmpty.
  void Clear();
};

// The reasons CanStitch gives.
enum StitchReason : int {
  kCanStitch = 0,
  kCanView = 1,
  kSelectVideos = 2,
  kInvalidFile = 3,
  kInvalidAspect = 4,
  kDifferentResolution = 5,
  kDifferentFrameRate = 6,
};

// True when the two slots can be stitched (two usable square movies of the
// same size and frame rate) or one of them holds a 2:1 movie to view.
bool CanStitch(const MovieSlot& a, const MovieSlot& b, int* reason);

// The string id of a reason's message and the picture id shown beside it.
int StitchMessageId(int reason);
int StitchPictureId(int reason);
