// Carrying boxes between spaces: from a frame's space to world space, back, and from one frame's space to
// another's. An axis-aligned box becomes the axis-aligned box of its eight carried corners (it grows under
// a rotation that is not a multiple of a right angle); an oriented box keeps its shape: its centre is
// carried as a point, its axes turned and its half extents scaled, a half extent or scaled product of 0
// counting as 1. Every operation brings the frames' world values up to date first. Nothing is allocated.
//
// The between-frames forms take the target space first, then the frame the box is in, as
// CRelativeTransform::Compute does.
#pragma once
#include "math3d/Frame.h"
#include "math3d/Primitives.h"

CBoundingBox& TransformBoxToWorld(CBoundingBox& out, CFrame& frame, const CBoundingBox& box);
CBoundingBox& TransformBoxToLocal(CBoundingBox& out, CFrame& frame, const CBoundingBox& box);
CBoundingBox& TransformBoxBetweenFrames(CBoundingBox& out, CFrame& space, CFrame& frame, const CBoundingBox& box);

COrientedBox& TransformOrientedBoxToWorld(COrientedBox& out, CFrame& frame, const COrientedBox& box);
COrientedBox& TransformOrientedBoxToLocal(COrientedBox& out, CFrame& frame, const COrientedBox& box);
COrientedBox& TransformOrientedBoxBetweenFrames(COrientedBox& out, CFrame& space, CFrame& frame,
                                                const COrientedBox& box);
