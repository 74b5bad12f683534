// The portable spans without a texture: the flat fill, the flat fill behind a z test, the two
// depth-only spans and the shadow span; and the binding of every portable record to its span.
//
// The flat and depth-only spans step z as an integer and pass a pixel only when its z is strictly
// greater than the stored one (the textured spans pass on equal). The shadow span rebuilds each
// pixel's point from its column, its row and its stored depth, projects it into the shadow map and
// paints the flat colour where the map holds an occluder nearer to the light by more than the bias.
#include "render3d/spans/portable/PortableSpans.h"

#include "render3d/software/FloatToInt.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace raster
{
namespace
{
template <class T> inline T Load(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <class T> inline void Store(uint8_t* p, T value)
{
    std::memcpy(p, &value, sizeof value);
}

// z at the centre of the first pixel, in z-buffer units (no flat mode has FastPerspective).
uint32_t StartZ(const RasterState& s)
{
    const float d = float(s.SpanLeft + 1) - s.CurrentEdge->X;
    return static_cast<uint32_t>(TruncPortable(d * s.DwDx + s.CurrentEdge->W));
}

// The z-tested flat spans: Colour writes the flat colour, ZBytes is the z entry's size (4, or 2 for
// the top 16 bits of z).
template <bool Colour, int ZBytes> void DepthSpan()
{
    const RasterState& s = g_RasterState;
    uint32_t z = StartZ(s);
    const uint32_t step = static_cast<uint32_t>(s.DwDxFixed);
    const uint16_t colour = static_cast<uint16_t>(s.PackedColor);
    uint8_t* pixel = s.TargetRow + ptrdiff_t(s.SpanLeft) * 2;
    uint8_t* entry = s.ZRow + ptrdiff_t(s.SpanLeft) * ZBytes;
    for (int32_t x = s.SpanLeft; x < s.SpanRight; ++x)
    {
        if constexpr (ZBytes == 4)
        {
            if (z > Load<uint32_t>(entry))
            {
                if constexpr (Colour)
                    Store<uint16_t>(pixel, colour);
                Store<uint32_t>(entry, z);
            }
        }
        else
        {
            const uint16_t top = static_cast<uint16_t>(z >> 16);
            if (top > Load<uint16_t>(entry))
                Store<uint16_t>(entry, top);
        }
        z += step;
        pixel += 2;
        entry += ZBytes;
    }
}
} // namespace

void FlatSpanC()
{
    const RasterState& s = g_RasterState;
    const uint16_t colour = static_cast<uint16_t>(s.PackedColor);
    uint8_t* pixel = s.TargetRow + ptrdiff_t(s.SpanLeft) * 2;
    for (int32_t x = s.SpanLeft; x < s.SpanRight; ++x, pixel += 2)
        Store<uint16_t>(pixel, colour);
}

void Zi32FlatSpanC()
{
    DepthSpan<true, 4>();
}

void Zi32b32SpanC()
{
    DepthSpan<false, 4>();
}

void Zi32b15SpanC()
{
    DepthSpan<false, 2>();
}

// The projected column and row are checked against the shadow map's size before the map is read:
// the bounds that the bound test uses are free values, and nothing else keeps them inside the map.
void ShadowFlatSpanC()
{
    const RasterState& s = g_RasterState;
    const float(&m)[4][4] = s.ShadowMatrix;
    const float x0 = float(s.SpanLeft);
    float a0 = x0 * m[1][0] + s.ShadowLine[0];
    float a2 = x0 * m[1][2] + s.ShadowLine[2];
    float a3 = x0 * m[1][3] + s.ShadowLine[3];
    // The map's rows hold TexturePitch texels, of which the first -NegTextureWidth are the map's.
    const int64_t mapWidth = std::min(-int64_t(s.NegTextureWidth), int64_t(s.TexturePitch));
    const int64_t mapHeight = -int64_t(s.NegTextureHeight);
    const uint16_t colour = static_cast<uint16_t>(s.PackedColor);
    uint8_t* pixel = s.TargetRow + ptrdiff_t(s.SpanLeft) * 2;
    const uint8_t* entry = s.ZRow + ptrdiff_t(s.SpanLeft) * 4;
    for (int32_t x = s.SpanLeft; x < s.SpanRight; ++x, pixel += 2, entry += 4)
    {
        const uint32_t stored = Load<uint32_t>(entry);
        const float w = 1.0f / (float(stored) * 0x1p-31f);
        const float p0 = w * a0 + m[3][0];
        const float p2 = w * a2 + m[3][2];
        const float p3 = w * a3 + m[3][3];
        a0 += m[1][0];
        a2 += m[1][2];
        a3 += m[1][3];
        if (!(s.ShadowMinU * p0 < p2 && p2 < s.ShadowMaxU * p0 && s.ShadowMinV * p0 < p3 && p3 < s.ShadowMaxV * p0))
            continue;
        const float r = 1.0f / p0;
        const int32_t column = TruncPortable(p2 * r + s.ShadowOffsetU);
        const int32_t row = TruncPortable(p3 * r + s.ShadowOffsetV);
        if (column < 0 || column >= mapWidth || row < 0 || row >= mapHeight)
            continue;
        const uint16_t occluder =
            Load<uint16_t>(s.TexelBase + (ptrdiff_t(row) * s.TexturePitch + column) * 2);
        if (occluder == 0)
            continue;
        if (TruncPortable(float(occluder) - r * 32767.0f) > s.ShadowBias)
            Store<uint16_t>(pixel, colour);
    }
}

RasterRoutine PortableSpanFor(uint32_t caps, uint32_t key)
{
    switch (caps)
    {
    case CAPS_FLAT: return FlatSpanC;
    case 0x107: return Zi32FlatSpanC;
    case 0x106: return Zi32b32SpanC;
    case 0x806: return Zi32b15SpanC;
    case 0x10117: return ShadowFlatSpanC;
    default: break;
    }
    if (!(caps & CAPS_TEXTURED))
        return nullptr;
    const uint32_t target = (key >> 8) & 0xFF;
    const int pixelBytes = (target & TARGET_32) ? 4 : (target & TARGET_24) ? 3 : 2;
    return TextureSpanFor(caps, pixelBytes);
}
} // namespace raster
