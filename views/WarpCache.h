// What the panorama's software draw left on the screen, kept for the next frame.
//
// A still view redraws the same panorama every frame. The cache keeps the picture of the last
// draw with what it was drawn from: the faces' polygons (view, routines, pictures, screen layout),
// the generation of the faces' pictures, and what the sprite warps painted into the faces for it.
// A frame drawn from the same polygons and pictures is the kept picture where no painting
// changed: the cache copies it back and draws again only the lines on which a changed painting
// shows (the painting of the last frame that is gone, and the one of this frame that is new).
// Anything else draws the whole frame and keeps it. The pixels are always those of a whole draw.
#pragma once
#include "display/ScreenRect.h"
#include "views/WarpFrame.h"

#include <cstdint>
#include <vector>

class CFaceMask;
class CSurface;

// One sprite warp's painting into the faces: its sheet, its frame and, per face, the rectangle
// it covers (face pixels) when it covers one.
struct WarpPaint
{
    const void* sheet = nullptr;
    int32_t frame = 0;
    CScreenRect zones[6];
    bool onFace[6] = {};

    bool operator==(const WarpPaint& other) const;
    bool operator!=(const WarpPaint& other) const { return !(*this == other); }
};

class CWarpCache
{
public:
    // Texels around a changed painting that count as changed too: the span routines step their
    // texture coordinates over runs of pixels, so a pixel's texel may lie a little off its exact
    // place.
    static constexpr int32_t kMarginTexels = 4;

    // Draws the frame onto the target (locked, the one the frame was recorded for) as a whole
    // draw would: from the kept picture where it can. faces is the generation of the faces'
    // pictures; paints what the sprite warps painted into them for this frame, in order.
    void Draw(const CWarpFrame& frame, const CSurface& target, uint32_t faces, const std::vector<WarpPaint>& paints);
    // The next draw is whole.
    void Invalidate() { m_bValid = false; }
    // This draw and the next are whole: the faces were painted this frame in a way the paintings
    // do not tell (the next frame must lose the painting wherever it was).
    void InvalidateTwice() { m_bValid = false, m_nWholeDraws = 2; }

    // Every draw whole, nothing kept (the baseline of the benchmark and of the tests); answers the
    // previous setting.
    static bool SetWholeFrames(bool on);

    // What the last draw did: the lines it drew (the whole screen's when it drew everything).
    uint64_t GetLastLinesDrawn() const { return m_nLastLines; }

private:
    bool Fits(const CWarpFrame& frame, const CSurface& target, uint32_t faces) const;
    void Keep(const CSurface& target, const std::vector<WarpLines>* lines);

    CWarpFrame m_Frame;
    std::vector<WarpPaint> m_Paints;
    std::vector<uint8_t> m_Pixels;
    uint32_t m_nFaces = 0;
    uint32_t m_nWidth = 0, m_nHeight = 0, m_nBits = 0;
    bool m_bValid = false;
    int32_t m_nWholeDraws = 0;
    uint64_t m_nLastLines = 0;
};
