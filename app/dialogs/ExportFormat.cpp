#include "app/dialogs/ExportFormat.h"

#include <algorithm>
#include <iterator>

#include "app/core/ProjectData.h"
#include "app/core/ProjectTime.h"
#include "platform/os/Text.h"

namespace {

constexpr ExportSize kSizes[] = {{3840, 1920}, {2880, 1440}, {1920, 960}, {1440, 720}, {720, 360}};
// The narrowest source each size is offered for, in the order of kSizes.
constexpr int32_t kMinSourceWidth[] = {2048, 1440, 1072, 1072, 1072};

Rational64 FractionOf(int64_t position, int64_t length) {
  return length == 0 ? Rational64{0, 1} : Rational64{position, length};
}

}  // namespace

ExportSize ExportSizeFor(int32_t sizeIndex) { return sizeIndex >= 0 && sizeIndex < 4 ? kSizes[sizeIndex] : kSizes[4]; }

int32_t SizeIndexForWidth(int32_t width) {
  for (int32_t i = 0; i < 4; ++i) {
    if (kSizes[i].width == width) return i;
  }
  return 4;
}

std::vector<ExportSize> OfferedExportSizes(int32_t minSourceWidth) {
  std::vector<ExportSize> sizes;
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    if (minSourceWidth >= kMinSourceWidth[i]) sizes.push_back(kSizes[i]);
  }
  return sizes;
}

bool MakeExportStartParams(const ProjectData& project, const std::string& outputPath, ExportStartParams* params) {
  ExportStartParams p{};
  // A path is refused rather than cut: the field keeps its terminator.
  const std::u16string wide = platform::Utf8ToUtf16(outputPath);
  if (wide.empty() || wide.size() >= kPathUnits) return false;
  std::copy(wide.begin(), wide.end(), p.outputPath);
  const ExportSize size = ExportSizeFor(project.exportSettings.sizeIndex);
  p.width = size.width;
  p.height = size.height;
  p.soundSource = project.exportSettings.audioTrack;
  p.reserved = 0;
  // The cut points are held in the time units of their movie: over the
  // movie's duration they are fractions of its whole length. Fitted here
  // too, so no way to this request can ask for a range outside the movies.
  const CutRange cut = FittedCut(project);
  p.start = FractionOf(cut.start.num, project.source[0].duration.num);
  p.end = FractionOf(cut.end.num, project.source[1].duration.num);
  *params = p;
  return true;
}
