// Which camera recorded a movie: the model text the camera writes into the
// movie's user data (a 0xA9 'inf' box inside 'udta'), read with the box walker.
#pragma once

#include <string>

namespace camera_model {

inline constexpr const char* kModel = "ORVEL ZEPTIX TR540";
inline constexpr const char* kModel4K = "ORVEL ZEPTIX TR540 4K";
// The longest model payload read; a longer one names no accepted camera.
inline constexpr unsigned kMaxPayload = 256;

// The model of an accepted camera found in the file, or empty: the file is
// not a regular file or cannot be opened, has no model box before its boxes
// stop being sound, or its first model box names another camera (compared
// exactly, up to the first NUL or the payload's end).
std::string ReadAcceptedModel(const std::string& path);

// Whether `text` is one of the two accepted models.
bool IsAcceptedModel(const std::string& text);

}  // namespace camera_model
