// The record of which parts of one panorama face picture were painted over during a frame.
//
// Each line of the picture has a 64-bit word of 64 column blocks: column x belongs to block
// x / block width, and block k is bit 63 - k, so the leftmost block is the most significant
// bit. The sprite warps mark the rectangles they will paint; the region save and restore copies
// exactly the marked blocks of the faces before and after the painting; the scene's draw pass
// resets the masks at the end of the frame, so that between frames a mask is clean.
//
// The bounds (first and last marked line, leftmost and rightmost marked column) always lie
// inside the picture: marks are clipped to it, so that the reset and the region copies that
// follow the bounds never leave the line array.
#pragma once
#include "display/ScreenRect.h"

#include <cstdint>
#include <limits>
#include <vector>

struct CFaceSet;

class CFaceMask
{
public:
    static constexpr uint32_t kBlocksPerLine = 64;

    CFaceMask() = default;

    // One word per line, everything cleared; the block width is the smallest power of two that
    // puts the whole width into the 64 blocks.
    void Resize(uint32_t width, uint32_t lines);
    // Marks a rectangle of face pixels (bounds inclusive), clipped to the picture; a rectangle
    // with nothing inside the picture (including right < left or bottom < top) marks nothing.
    void AddRect(const CScreenRect& rect);
    // Marks a polygon of any shape: one that is not monotone from top to bottom is marked as the
    // fan of triangles from its first point.
    void AddPolygon(const CIntPoint* points, int32_t count);
    // Marks a polygon scanned as if it were monotone from top to bottom.
    void AddConvexPolygon(const CIntPoint* points, int32_t count);
    // Clears the marked lines and the bounds; nothing when nothing was marked since the last reset.
    void Reset();
    // Copies the marked parts of the faces whose mask is dirty into the set's backup buffer, and
    // back. The caller locks the six faces (read and write) around each call and leaves the masks
    // unchanged between the two (views/FaceSet.h).
    static void SaveRegions(CFaceSet& set, const CFaceMask masks[6]);
    static void RestoreRegions(CFaceSet& set, const CFaceMask masks[6]);

    const std::vector<uint64_t>& GetLines() const { return m_Lines; }
    int32_t GetFirstLine() const { return m_nFirstLine; }
    int32_t GetLastLine() const { return m_nLastLine; }
    int32_t GetRightColumn() const { return m_nRightColumn; }
    int32_t GetLeftColumn() const { return m_nLeftColumn; }
    uint32_t GetBlockWidth() const { return m_nBlockWidth; }
    int32_t GetLastColumn() const { return m_nLastColumn; }
    bool IsDirty() const { return m_bDirty != 0; }

    // The word of a line with the blocks of columns left to right (both inclusive) set.
    uint64_t BlockRun(int32_t left, int32_t right) const;

private:
    void ResetBounds();
    // Extends the bounds to the rectangle and sets the dirty flag.
    void ExtendBounds(int32_t top, int32_t bottom, int32_t left, int32_t right);
    void MarkPolygon(const CIntPoint* points, int32_t count, bool splitWhenNotMonotone);

    std::vector<uint64_t> m_Lines;
    int32_t m_nFirstLine = std::numeric_limits<int32_t>::max();
    int32_t m_nLastLine = std::numeric_limits<int32_t>::min();
    int32_t m_nRightColumn = std::numeric_limits<int32_t>::min();
    int32_t m_nLeftColumn = std::numeric_limits<int32_t>::max();
    uint32_t m_nBlockWidth = 1;
    int32_t m_nLastColumn = -1;
    uint32_t m_nBlocksPerLine = kBlocksPerLine;
    uint8_t m_bDirty = 0;
};
