// Pan, tilt and zoom of the sphere view, the matrix that shows it, and the
// matrices that place the lens images into the panorama.
#pragma once

#include <cstdint>

#include "renderer/Matrix.h"

namespace sphereview {

constexpr float kMinZoom = 0.5f;
constexpr float kMaxZoom = 2.0f;
// 65 degrees vertical field of view.
constexpr float kFieldOfView = 1.1344640254974365f;
constexpr float kNear = 0.1f;
constexpr float kFar = 1.0f;

// A drag of (dx, dy) pixels over a view of viewWidth x viewHeight turns the
// view by 180 / zoom degrees per view width or height; each angle is brought
// back by one turn when it leaves (0, 360). An axis whose view side is 0, or
// whose result would not be a number, stays as it is.
void MoveView(float* pan, float* tilt, float zoom, float dx, float dy, uint16_t viewWidth, uint16_t viewHeight);

// zoom + d within [0.5, 2.0]; a step that is not a number changes nothing.
void StepZoom(float* zoom, float d);

// view x projection of the sphere view: RotY(yaw) x RotX(tilt) x S(zoom, zoom,
// 1) x a right-handed perspective of 65 degrees, near 0.1, far 1.0. Angles in
// degrees; aspect is width / height (1 for an empty view).
CMatrix ViewProjection(float yawDegrees, float tiltDegrees, float zoom, uint16_t viewWidth, uint16_t viewHeight);

// The placement of a lens image in the up-down panorama: matWVP = world x
// view x CompositionDepth(). The top lens keeps its image upright and covers H
// degrees of latitude from the top; the bottom lens is turned half a turn
// (x and y change sign) and covers H degrees from the bottom.
void UdPlacement(int top, float halfAngle, CMatrix* world, CMatrix* view);

// The depth matrix of every composition draw: z becomes 0.5 - 0.05 z.
CMatrix CompositionDepth();

}  // namespace sphereview
