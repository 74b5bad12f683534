// The face set of the software path: the six face pictures that the sprite warps paint into,
// and the backup buffer that keeps the painted parts' earlier pixels for the frame.
//
// The scene's draw pass marks the parts the sprite warps will paint in the six face masks, saves
// them (CFaceMask::SaveRegions), paints and draws, restores them (CFaceMask::RestoreRegions) and
// resets the masks. The buffer holds the marked runs of pixels of the faces one after the other,
// with nothing between them, in the order of that walk: only the same walk over the same masks
// reads it back.
#pragma once
#include <cstdint>
#include <vector>

class CSurface;

struct CFaceSet
{
    static constexpr uint32_t kGrowth = 4096;

    // Faces 0 to 5 as the cube numbers them; null where none is loaded.
    CSurface* faces[6] = {};
    // Empty at start, 4096 bytes at the first save, then grown in steps of 4096 bytes and never
    // shrunk.
    std::vector<uint8_t> backup;
};

// The panorama's face set: the six software face pictures of the panorama item, and the one
// backup buffer, which lives as long as the program.
CFaceSet& GetPanoramaFaceSet();
