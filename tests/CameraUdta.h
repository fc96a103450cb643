// Writes the camera's user data into an MP4 made by the ffmpeg command, as
// the camera does: a 'udta' box holding a maker box (0xA9 'fmt') and a model
// box (0xA9 'inf'), each the plain text with its terminating NUL.
#pragma once

#include <string>

#include "tests/BoxBuilder.h"

namespace qvtest {

constexpr const char* kCameraMaker = "ORVEL";
constexpr const char* kCameraModel = "ORVEL ZEPTIX TR540";

// The 'udta' box: 8 + (8 + maker + 1) + (8 + model + 1) bytes.
Bytes CameraUdtaBox(const std::string& model = kCameraModel, const std::string& maker = kCameraMaker);

// Appends CameraUdtaBox as the last child of the file's 'moov' box. The
// 'moov' box must be the file's last top-level box (the ffmpeg command puts it
// there unless asked for a fast start), so no chunk offset moves. The file is
// replaced atomically. False with *error set on any failure.
bool AppendCameraUserData(const std::string& mp4Path, const std::string& model = kCameraModel,
                          std::string* error = nullptr);

}  // namespace qvtest
