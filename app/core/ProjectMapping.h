// The project as the file holds it: ProjectData to and from ProjectFileRecord,
// and loading and saving a whole project.
#pragma once

#include <string>

#include "app/core/ProjectData.h"
#include "app/core/ProjectFile.h"

// The export's default output for a project file: its folder and name with
// ".mp4" in place of its extension ("/p/trip.zxvr" -> "/p/trip.mp4").
std::string OutputPathForProject(const std::string& projectPath);

// The record written for data saved at projectPath: mode 'I', byte 35 = 2,
// numbers packed and narrowed to the low 32 bits as the format has them.
ProjectFileRecord ProjectToRecord(const ProjectData& data, const std::string& projectPath);

// A fresh project from a record read from a file. Sizes, durations and frame
// rates are not in the file (they come from the movies). Every value is
// brought into range:
//  - a pair with denominator 0 takes its field's default;
//  - calibration: pan and tilt rescaled to /1000 (numerator outside -100..100
//    becomes 0), roll to /10 (outside -1800..1800 becomes 0), distance to /100
//    (outside 50..150 becomes 100);
//  - sharpness level above 7, brightness, contrast or saturation outside
//    50..150, and an audio track outside -1..1 take their defaults;
//  - output size codes other than 0..3 become 4, privacy other than 0 and 1
//    becomes 2, 0x100C = 1 gives the Up-Down layout and anything else
//    Front-Back;
//  - cut points are unsigned fractions; whether they lie inside the movies can
//    only be told once their durations are known (FitCutToSources).
ProjectData RecordToProject(const ProjectFileRecord& record);

// All or nothing: *data is replaced only when the whole file is sound.
ProjectFileStatus LoadProject(const std::string& path, ProjectData* data);
// Writes data to path through a new file renamed over the old one.
ProjectFileStatus SaveProject(const std::string& path, const ProjectData& data, int* error = nullptr);
