// Post-processing of an exported MP4 file: the camera maker and model in the
// user data, and a Spherical Video V1 box in the video track. Both edit the
// finished file so that a failure at any point (a full disk, a crash) leaves
// a playable movie: the new movie box is appended under the type 'free', then
// made the movie box, and only then is the old one turned into 'free'. The
// media data never move, so no chunk offset changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The camera texts; the model is the first one the open-movies check accepts.
inline constexpr char kCameraMaker[] = "ORVEL";
inline constexpr char kCameraModel[] = "ORVEL ZEPTIX TR540";

// Smallest 'udta' payload that holds the maker box, the model box and a filler header.
inline constexpr size_t kCameraUserDataSize = 49;
// Size of the spherical-video box.
inline constexpr size_t kSphericalBoxSize = 441;

// 1 when the first user-data box now carries the camera texts. A 'udta' whose
// payload is large enough is rewritten in place; a movie without one (or with
// a smaller one) gets a new movie box that carries one. 0 when the file
// cannot be opened or read, has no movie box, or a write failed (the file is
// then as it was, or at least still plays).
int WriteCameraUserData(const char* path);

// 1 when the spherical-video box was added as the last child of the first
// video track ('avc1' or 'mp4v' sample entry). Only a movie whose media data
// precede its movie box gets it; any other movie is left byte for byte
// unchanged and the result is 0, as it is for a failure.
int InjectSphericalMetadata(const char* path);

// The 49-byte-or-longer 'udta' payload (maker box, model box, 'free' filler).
std::vector<uint8_t> BuildCameraUserData(size_t payloadSize);
// The whole 441-byte 'uuid' box.
std::vector<uint8_t> BuildSphericalBox();
