// Where the things of the current scene lie on the screen, for the runs that click them as a
// player does: a zone from its corners (projected through the panorama's camera, or taken as the
// four screen points of a fixed view), a sprite from its current frame's rectangle (on the
// screen for a sheet, on its cube face for a sprite warp, then projected), and the heading that
// looks along a direction of the panorama's space.
#pragma once
#include "math3d/Math3D.h"

#include <cstdint>
#include <vector>

namespace e2e
{
// The direction from the panorama's centre through the point (px, py) of a face picture of
// faceSize pixels (face 0 ahead, 1 behind, 2 up, 3 down, 4 left, 5 right, as the cube maps them).
C3DVector FaceDirection(int face, float px, float py, int faceSize);

// The yaw (to the right) and the pitch (downwards), in degrees, of a view along the direction.
void HeadingOf(const C3DVector& direction, float& yaw, float& pitchDown);
// Turns the view from straight ahead by the yaw and then the pitch (degrees, as the steering
// turns it), the camera following at once.
void Look(float yaw, float pitchDown);
// Looks along the direction, as Look does.
void LookAlong(const C3DVector& direction);

// The screen point where a direction of the panorama's space lies under the warp camera; false
// when it lies behind the camera or off the screen.
bool ScreenPointOf(const C3DVector& direction, int& x, int& y);

// The middle of a zone of the current scene on the screen; false when the scene has no such zone
// or its middle is off the screen.
bool ZonePoint(const char* zone, int& x, int& y);
// The direction of a panorama zone's middle; false when the scene has no such zone on a panorama.
bool ZoneDirection(const char* zone, C3DVector& direction);

// The middle of the current frame of a sprite of the current scene on the screen; false when the
// scene has no such sprite, it shows nothing or its middle is off the screen.
bool SpritePoint(const char* sprite, int& x, int& y);
// The direction of the middle of a sprite warp's current frame; false for a sheet or a sprite
// that shows nothing.
bool SpriteDirection(const char* sprite, C3DVector& direction);
// The cube face that the camera looks into.
int FaceAhead();

// Whether the picture (0xRRGGBB pixels in rows of the screen's width) shows around the screen
// point what the panorama's loaded faces hold in the directions the camera sees there: the mean
// colour of a block of 9 x 9 pixels and the mean of the face pixels in the same directions agree
// within the tolerance on each channel.
bool ShowsPanoramaAt(const std::vector<uint32_t>& picture, int x, int y, int tolerance = 12);
} // namespace e2e
