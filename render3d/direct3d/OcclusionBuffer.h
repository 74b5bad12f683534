// The hierarchical depth buffer that the geometry stage asks whether a screen rectangle at a
// given nearest depth can still be seen.
//
// Level 0 is a square of 16-bit depths (1/z times 32768, larger is nearer, 0 infinitely far):
// for each block of a full-resolution depth surface, the farthest depth of the block. Above it a
// pyramid of 32-bit cells keeps, for the level-0 entries under each cell, the largest in the low
// half and the one's complement of the smallest in the high half, so that one maximum operation
// builds a level. A test starts at the smallest level at which the rectangle falls in a single
// cell and goes down only while the answer is open.
//
// Per frame: Clear or Downsample fill level 0, BuildPyramid derives the pyramid, Test reads what
// they left. Each of the four exists in a plain form and in processor forms chosen at every call
// from the kept processor feature word; the processor forms give the plain form's answers for all
// depths below 0x8000 (the visible ones).
#pragma once
#include "display/Surface.h"

#include <cstdint>

class COcclusionBuffer
{
public:
    static constexpr uint32_t kMinSize = 16;       // the packed forms work on 16 columns
    static constexpr uint32_t kMaxSize = 1u << 15; // the 16 slots of the level tables
    static constexpr uint32_t kLevelSlots = 16;

    // Builds level 0 (size x size, "z16") and the pyramid ("a8r8g8b8", log2(size) levels) and the
    // level tables. A size that is not a power of two in 16..32768 is refused: the buffer is left
    // empty (size 0), its fills do nothing and every test answers "possibly visible".
    explicit COcclusionBuffer(uint32_t size);
    COcclusionBuffer(const COcclusionBuffer&) = delete;
    COcclusionBuffer& operator=(const COcclusionBuffer&) = delete;

    // The screen size that Test's pixel coordinates are given in.
    void SetScreenSize(uint32_t width, uint32_t height);
    // Every level-0 entry becomes 0: nothing occludes.
    void Clear();
    // Fills the level surface (the buffer's depthSurface) from a depth surface: each entry is the
    // farthest depth of its block. Needs a "z16" level and a "d32" or "z32" source whose width and
    // height are whole multiples of the level's; anything else leaves the level untouched.
    // Surfaces that the caller has locked stay locked.
    static void Downsample(CSurface& level, CSurface& source);
    // Fills pyramid levels 1..L from level 0.
    void BuildPyramid();
    // 1 when something of the rectangle (screen pixels, bounds inclusive) at the nearest 1/z of
    // depth may still be seen, 0 when every level-0 entry under it is nearer. Coordinates are
    // clamped to the buffer and the depth to 16 bits; an empty rectangle or one with a coordinate
    // or depth that is not a number answers 1.
    uint8_t Test(float left, float top, float right, float bottom, float depth) const;

    // ---- Fields, in declared order.
    float scaleX = 0.0f; // size / screen width
    float scaleY = 0.0f; // size / screen height
    float maxX = 0.0f;   // size - 1
    float maxY = 0.0f;
    uint32_t size = 0; // edge length of level 0; 0 when the size was refused
    // [0] the 16-bit entries of level 0, [k] the 32-bit cells of pyramid level k.
    uint8_t* levelData[kLevelSlots] = {};
    int32_t levelPitch[kLevelSlots] = {}; // entries per row
    uint8_t levelShift[kLevelSlots] = {}; // log2 of levelPitch
    CMemorySurface depthSurface;
    CMemorySurface pyramidSurface;

    // Number of pyramid levels (log2(size)); 0 for an empty buffer.
    uint32_t LevelCount() const { return m_nLevels; }
    uint16_t Entry(uint32_t x, uint32_t y) const
    {
        return reinterpret_cast<const uint16_t*>(levelData[0])[(size_t(y) << levelShift[0]) + x];
    }
    uint32_t Cell(uint32_t level, uint32_t x, uint32_t y) const
    {
        return reinterpret_cast<const uint32_t*>(levelData[level])[(size_t(y) << levelShift[level]) + x];
    }

private:
    uint32_t m_nLevels = 0;
};
