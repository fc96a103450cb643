/*
 * Resets a slot and judges a pair of slots. CanStitch tests its cases in a fixed order and reports
 * the first that applies. The two id functions then turn that reason into a message string and a
 * status picture. A 2:1 movie in either slot wins before any other test, and an empty slot leaves
 * the verdict to the other slot alone.
 */
#include "app/dialogs/MovieSlot.h"

#include "app/res/ResourceIds.h"

MovieInfo MovieSlot::EmptyInfo() {
  MovieInfo info{};
  // Denominators start at 1 and numerators at 0, so two empty slots always compare equal in frame
  // rate.
  info.timeBaseDen = 1;
  info.frameRateNum = 0;
  info.frameRateDen = 1;
  return info;
}

void MovieSlot::Clear() {
  state = kEmpty;
  path.clear();
  infoText.clear();
  model.clear();
  info = EmptyInfo();
  pending = false;
}

namespace {
bool IsSquare(const MovieSlot& s) { return s.info.width == s.info.height; }
bool IsEmpty(const MovieSlot& s) { return s.state == MovieSlot::kEmpty; }

// The reason when only `s` is chosen.
int LoneReason(const MovieSlot& s) {
  // An empty slot has width 0 and height 0, so it counts as square here and falls through to
  // kSelectVideos.
  if (!IsSquare(s)) return kInvalidAspect;
  // A usable square movie on its own asks for its partner; an unusable one is reported as an
  // invalid file.
  return s.state != MovieSlot::kUnusable ? kSelectVideos : kInvalidFile;
}
}  // namespace

bool CanStitch(const MovieSlot& a, const MovieSlot& b, int* reason) {
  int why = kCanStitch;
  bool ok = false;
  // Tested first, so a 2:1 movie is viewable whatever the other slot holds.
  if (a.state == MovieSlot::kWide || b.state == MovieSlot::kWide) {
    why = kCanView;
    ok = true;
  } else if (IsEmpty(a)) {
    // With both slots empty this gives kSelectVideos, since an empty slot is square and not
    // kUnusable.
    why = LoneReason(b);
  } else if (IsEmpty(b)) {
    why = LoneReason(a);
  } else if (!IsSquare(a) || !IsSquare(b)) {
    why = kInvalidAspect;
  } else if (a.info.width != b.info.width || a.info.height != b.info.height) {
    // Only square pairs reach this test. An unusable slot keeps EmptyInfo's 0x0, so an unusable A
    // beside a usable 1920x1920 B reports kDifferentResolution before kInvalidFile.
    why = kDifferentResolution;
  } else if (a.state == MovieSlot::kUnusable || b.state == MovieSlot::kUnusable) {
    why = kInvalidFile;
  } else if (a.info.frameRateNum != b.info.frameRateNum || a.info.frameRateDen != b.info.frameRateDen) {
    why = kDifferentFrameRate;
  } else {
    ok = true;
  }
  if (reason) *reason = why;
  return ok;
}

int StitchMessageId(int reason) {
  switch (reason) {
    case kCanStitch: return IDS_CAN_STITCH;
    case kCanView: return IDS_CAN_VIEW;
    case kInvalidFile: return IDS_INVALID_FILE;
    case kInvalidAspect: return IDS_INVALID_ASPECT;
    case kDifferentResolution: return IDS_DIFFERENT_RESOLUTION;
    case kDifferentFrameRate: return IDS_DIFFERENT_FRAME_RATE;
    // kSelectVideos and any reason not listed share the select-videos message.
    default: return IDS_SELECT_VIDEOS;
  }
}

int StitchPictureId(int reason) {
  if (reason == kCanStitch || reason == kCanView) return IDB_STATUS_OK;
  if (reason == kInvalidFile) return IDB_STATUS_INVALID;
  // kSelectVideos, kInvalidAspect, kDifferentResolution, kDifferentFrameRate and any unknown
  // reason all show the warning picture.
  return IDB_STATUS_WARNING;
}
