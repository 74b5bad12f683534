// Screen rectangles carried from one camera's screen into another's.
#pragma once
#include "display/ScreenRect.h"
#include "math3d/Camera.h"

// The rectangle of camera A's screen that covers rect of camera B's screen (seen at depth 10000 in B's view
// space), grown by one pixel on every side; all zero when nothing of it lies beyond A's near plane.
CScreenRect& ProjectScreenRect(CScreenRect& out, CCamera& cameraA, CCamera& cameraB, const CScreenRect& rect);
// The part of camera A's viewport that camera B also sees, in A's screen.
CClippedRect& ProjectViewRect(CClippedRect& out, CCamera& cameraA, CCamera& cameraB);
