// The per-pixel colour rules of the portable family's 15/16-bit spans: the Gouraudmono modulation of
// a 16-bit colour and the blends of a source colour with the target's word, channel by channel in
// place under the target's masks (red TargetRedMask, green TargetGreenMask, blue 0x1f). The 8-bit
// texel spans share the blends; the 24/32-bit spans modulate their own way (ModulateTexel32).
#pragma once
#include <cstdint>

namespace raster
{
enum class BlendRule
{
    None,
    Add,
    SrcSubDest,
    DestSubSrc,
    AddVar,
    SrcSubDestVar,
    DestSubSrcVar,
    Var,
};

// The intensity level that selects a shade: intensity >> 10, held to 0..31. The plain rule takes
// the shift as an unsigned value, which a start value truncated just below 0 (or an intensity
// stepped past 32767 on the viewport's last row) turns into a level far outside the 32 shade rows;
// the level is clamped instead, so that no span reads outside the colour block or mixes channels.
inline uint32_t IntensityLevel(int32_t intensity)
{
    if (intensity < 0)
        return 0;
    const uint32_t level = static_cast<uint32_t>(intensity) >> 10;
    return level > 31 ? 31 : level;
}

// One channel of a 16-bit word, mask M, at level f: ((c AND M) x f) >> 5, AND M.
inline uint32_t ModulateChannel(uint32_t colour, uint32_t mask, uint32_t level)
{
    return (((colour & mask) * level) >> 5) & mask;
}

inline uint32_t Modulate16(uint32_t colour, uint32_t redMask, uint32_t greenMask, uint32_t level)
{
    return ModulateChannel(colour, redMask, level) | ModulateChannel(colour, greenMask, level) |
           ModulateChannel(colour, 0x1F, level);
}

// One channel of a blend: s and d hold the channel in place (already masked), top = M + low(M) is
// the first value above it, f the channel's factor (Var rules).
template <BlendRule Rule> inline int32_t BlendChannel(int32_t s, int32_t d, int32_t mask, int32_t f)
{
    const int32_t top = mask + (mask & -mask);
    if constexpr (Rule == BlendRule::Add)
    {
        const int32_t sum = d + s;
        return sum >= top ? mask : sum;
    }
    else if constexpr (Rule == BlendRule::SrcSubDest)
        return s - d < 0 ? 0 : s - d;
    else if constexpr (Rule == BlendRule::DestSubSrc)
        return d - s < 0 ? 0 : d - s;
    else if constexpr (Rule == BlendRule::AddVar)
    {
        const int32_t sum = d + ((s * f) >> 4);
        return sum >= top ? mask : (sum & mask);
    }
    else if constexpr (Rule == BlendRule::SrcSubDestVar)
    {
        const int32_t a = (s * f) >> 4;
        const int32_t scaled = a >= top ? mask : (a & mask);
        return scaled - d < 0 ? 0 : scaled - d;
    }
    else if constexpr (Rule == BlendRule::DestSubSrcVar)
    {
        const int32_t difference = d - ((s * f) >> 4);
        return difference < 0 ? 0 : (difference & mask);
    }
    else if constexpr (Rule == BlendRule::Var)
        return ((((s - d) * f) >> 5) + d) & mask;
    else
        return s;
}

// The word a blending span writes for source s over destination d (bit 15 of a 5-5-5 target
// becomes 0); the factors are BlendR, BlendG, BlendB.
template <BlendRule Rule>
inline uint32_t Blend16(uint32_t s, uint32_t d, uint32_t redMask, uint32_t greenMask, int32_t fr, int32_t fg,
                        int32_t fb)
{
    if constexpr (Rule == BlendRule::None)
        return s;
    else
    {
        const auto channel = [&](uint32_t mask, int32_t f) {
            return static_cast<uint32_t>(
                BlendChannel<Rule>(int32_t(s & mask), int32_t(d & mask), int32_t(mask), f));
        };
        return channel(redMask, fr) | channel(greenMask, fg) | channel(0x1F, fb);
    }
}

// A 32-bit texel at level k: each of blue, green and red becomes (c x k) >> 5; the top byte 0.
inline uint32_t ModulateTexel32(uint32_t texel, uint32_t level)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((texel >> shift) & 0xFF) * level) >> 5) << shift;
    return out;
}
} // namespace raster
