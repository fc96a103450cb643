// Names derived from a project file's path.
#pragma once

#include <string>

inline constexpr char kProjectExtension[] = ".zxvr";

// The path without the extension of its last component ("/p.d/trip.zxvr" ->
// "/p.d/trip"); a folder's dot is no extension.
std::string PathWithoutExtension(const std::string& path);

// The title shown for a project: its file name without extension.
std::string ProjectTitle(const std::string& path);

// The export's default output for a project file: its folder and name with
// ".mp4" in place of its extension ("/p/trip.zxvr" -> "/p/trip.mp4").
std::string OutputPathForProject(const std::string& projectPath);
