/*
 * Translates between the engine's CPixelFormat and DirectDraw's DDPIXELFORMAT record, in both
 * directions. Each engine flag maps to one DirectDraw flag group. Both functions keep luminance in
 * blueMask, depth in alphaMask and stencil in redMask, so the two mappings agree for those kinds.
 */
#include "display/DDPixelFormat.h"

#include <cstring>

DDPIXELFORMAT ToDDPixelFormat(const CPixelFormat& format)
{
    DDPIXELFORMAT r;
    // Zeroing the whole record first leaves at 0 every field that no flag below writes.
    std::memset(&r, 0, sizeof r);
    r.dwSize = sizeof r;
    const uint32_t f = format.flags;
    if (f & PF_FLAG_FOURCC)
    {
        r.dwFlags |= DDPF_FOURCC;
        r.dwFourCC = format.fourCC;
    }
    if (f & PF_FLAG_RGB)
    {
        r.dwFlags |= DDPF_RGB;
        r.dwRGBBitCount = format.bitsPerPixel;
        r.dwRBitMask = format.redMask;
        r.dwGBitMask = format.greenMask;
        r.dwBBitMask = format.blueMask;
    }
    if (f & PF_FLAG_LUMINANCE)
    {
        r.dwFlags |= DDPF_LUMINANCE;
        r.dwLuminanceBitCount = format.bitsPerPixel;
        r.dwLuminanceBitMask = format.blueMask;
    }
    if (f & PF_FLAG_ALPHA)
    {
        r.dwFlags |= DDPF_ALPHAPIXELS;
        r.dwRGBAlphaBitMask = format.alphaMask;
    }
    if (f & PF_FLAG_DEPTH)
    {
        r.dwFlags |= DDPF_ZBUFFER;
        // The depth mask lives in alphaMask, and the bit depth is derived from it by GetMaskWidth.
        r.dwZBufferBitDepth = uint32_t(GetMaskWidth(format.alphaMask));
        r.dwZBitMask = format.alphaMask;
    }
    if (f & PF_FLAG_STENCIL)
    {
        r.dwFlags |= DDPF_STENCILBUFFER;
        r.dwStencilBitDepth = uint32_t(GetMaskWidth(format.redMask));
        r.dwStencilBitMask = format.redMask;
    }
    if (f & PF_FLAG_PALETTED)
    {
        // A paletted format is also marked RGB, and bitsPerPixel picks the index size. Sizes other
        // than 1, 2, 4 and 8 get only the RGB flag and the bit count.
        r.dwFlags |= DDPF_RGB;
        switch (format.bitsPerPixel)
        {
        case 1: r.dwFlags |= DDPF_PALETTEINDEXED1; break;
        case 2: r.dwFlags |= DDPF_PALETTEINDEXED2; break;
        case 4: r.dwFlags |= DDPF_PALETTEINDEXED4; break;
        case 8: r.dwFlags |= DDPF_PALETTEINDEXED8; break;
        default: break;
        }
        r.dwRGBBitCount = format.bitsPerPixel;
    }
    return r;
}

CPixelFormat FromDDPixelFormat(const DDPIXELFORMAT& r)
{
    uint32_t flags = 0, fourCC = 0, red = 0, green = 0, blue = 0, alpha = 0;
    // The bit count is read from dwRGBBitCount for every kind of record, depth-only and luminance
    // records included.
    const uint32_t bits = r.dwRGBBitCount;
    if (r.dwFlags & DDPF_FOURCC)
    {
        fourCC = r.dwFourCC;
        flags |= PF_FLAG_FOURCC;
    }
    const uint32_t indexed =
        DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXEDTO8 | DDPF_PALETTEINDEXED8;
    // A palette-indexed record takes no masks: only PF_FLAG_PALETTED, plus the fourCC when it is
    // set.
    if (r.dwFlags & indexed)
        flags |= PF_FLAG_PALETTED;
    else
    {
        if (r.dwFlags & DDPF_RGB)
        {
            flags |= PF_FLAG_RGB;
            red = r.dwRBitMask;
            green = r.dwGBitMask;
            blue = r.dwBBitMask;
        }
        if (r.dwFlags & DDPF_LUMINANCE)
        {
            flags |= PF_FLAG_LUMINANCE;
            blue = r.dwLuminanceBitMask;
        }
        if (r.dwFlags & DDPF_BUMPDUDV)
            flags |= PF_FLAG_BUMP;
        if (r.dwFlags & DDPF_BUMPLUMINANCE)
            flags |= PF_FLAG_BUMP | PF_FLAG_LUMINANCE;
        if (r.dwFlags & (DDPF_ALPHAPIXELS | DDPF_ALPHA))
        {
            flags |= PF_FLAG_ALPHA;
            alpha = r.dwRGBAlphaBitMask;
        }
        // Later groups overwrite the masks of earlier ones. A stencil record replaces the red
        // mask, and DDPF_ZBUFFER and then DDPF_ZPIXELS replace the alpha mask in turn.
        if (r.dwFlags & DDPF_STENCILBUFFER)
        {
            flags |= PF_FLAG_STENCIL;
            red = r.dwStencilBitMask;
        }
        if (r.dwFlags & DDPF_ZBUFFER)
        {
            flags |= PF_FLAG_DEPTH;
            alpha = r.dwZBitMask;
        }
        if (r.dwFlags & DDPF_ZPIXELS)
        {
            flags |= PF_FLAG_DEPTH;
            // The depth mask covers every bit of the pixel: 16 bits give 0xFFFF. At 32 bits or
            // more the all-ones constant is used, because shifting 1u by 32 is undefined.
            alpha = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        }
    }
    return CPixelFormat(bits, flags, fourCC, red, green, blue, alpha);
}
