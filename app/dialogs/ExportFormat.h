// What an export is asked to produce: the output sizes by size code, the sizes
// the export dialog offers for the narrower source, and the start request the
// main frame sends to the media server for a project.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Protocol.h"

struct ProjectData;

struct ExportSize {
  int32_t width;
  int32_t height;
  bool operator==(const ExportSize&) const = default;
};

// 0 3840 x 1920, 1 2880 x 1440, 2 1920 x 960, 3 1440 x 720, any other 720 x 360.
ExportSize ExportSizeFor(int32_t sizeIndex);
// The size code of an output width: 3840 0, 2880 1, 1920 2, 1440 3, any other 4.
int32_t SizeIndexForWidth(int32_t width);

// A size list item's data: the width in the low 16 bits, the height in the high.
inline uint32_t PackExportSize(ExportSize s) {
  return uint32_t(s.width & 0xFFFF) | (uint32_t(s.height & 0xFFFF) << 16);
}
inline ExportSize UnpackExportSize(uint32_t data) { return {int32_t(data & 0xFFFF), int32_t(data >> 16)}; }

// The sizes worth offering when the narrower source is minSourceWidth pixels
// wide, largest first: 3840 x 1920 from 2048, 2880 x 1440 from 1440, the
// others from 1072; none below that.
std::vector<ExportSize> OfferedExportSizes(int32_t minSourceWidth);

// The start request for a project: the output path, the size of its size code,
// its sound source and the cut points, fitted to the movies (FittedCut), as
// fractions of the movie lengths (0/1 for a source of unknown length). False, and nothing filled, for an empty path
// or one that does not fit the request's path field.
bool MakeExportStartParams(const ProjectData& project, const std::string& outputPath, ExportStartParams* params);
