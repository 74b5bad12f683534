// The sample's places as pictures: the three rooms of its panoramas and its fixed views, each
// drawn as a place with the things a player clicks where their zones lie.
//
// A room is a box around the viewpoint (x right, y down, z ahead; the walls on the panorama's cube,
// at distance 1) with furniture and wall pieces; its six faces are drawn by following the ray of
// each pixel into it. A fixed view is a still picture of the screen's size. Each clickable thing
// has the zone that covers it: in a room four points on the cube (the corners of its outline as
// seen from the viewpoint), in a fixed view four screen pixels. The level description repeats
// those zones; a test keeps the two together.
#pragma once
#include "tools/datatool/Images.h"

#include <array>
#include <string>
#include <vector>

namespace datatool
{
struct Point3
{
    double x = 0, y = 0, z = 0;
};

struct PlaceZone
{
    std::string name;
    std::array<Point3, 4> corners;
};

// Rooms: "hall", "workshop", "attic".
bool IsRoom(const std::string& name);
// Face k of the room (0 front, 1 back, 2 up, 3 down, 4 left, 5 right) as a size x size picture.
// Each face carries its number on a patch of its own colour near its top-left corner, so that a
// face in the wrong place or turned shows; an unmarked face is the room's picture alone.
Image DrawRoomFace(const std::string& room, int face, int size, bool marked = true);
// The direction from the viewpoint through the centre of a face's pixel.
Point3 FaceDirection(int face, double px, double py, int size);
// The clickable thing that the ray in the direction meets first; "" for none.
std::string PickRoomThing(const std::string& room, Point3 direction);

// Fixed views: "desk", "bench", "cabinet", drawn at the screen's size, and "house" and "dawn", the
// house seen from outside at dusk and at dawn, and "stairs", the hall's stairs up, which have no
// zones.
bool IsFixedView(const std::string& name);
Image DrawFixedView(const std::string& name, int width, int height);

// The zones of the clickable things of a room or of a fixed view, in their order; empty for an
// unknown place.
std::vector<PlaceZone> RoomZones(const std::string& room);
std::vector<PlaceZone> FixedViewZones(const std::string& view);
} // namespace datatool
