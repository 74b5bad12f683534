// A paletted texture as the 8-bit texel spans read it: 2^hl rows of 2^wl one-byte indices with
// the 17,920-byte colour block of the palette directly in front of the first texel, and a palette
// surface whose pixels are that same block (the portable spans read the block through the palette,
// the processor families in front of the texels).
//
// The colour block: PlainColors, the 256 colours packed in the target's 16-bit format; 1,024
// bytes that no span reads (zero); then the 32 ShadeLevels, level f holding each colour with every
// channel c (in place under its mask) turned into ((c x f) >> 5) AND mask, the Gouraudmono rule of
// the 16-bit texel spans.
#pragma once
#include "display/PixelFormat.h"
#include "display/Surface.h"

#include <cstdint>
#include <vector>

class CPalettedTexture
{
  public:
    static constexpr uint32_t kBlockBytes = 17920;

    // indices: width x height bytes, row after row; palette: 256 colours 0xAARRGGBB; target: the
    // format of the target the texture is drawn into (r5g6b5 or r5g5b5; other formats get their
    // packed colour's low 16 bits and the 5-6-5 channel masks). Sides are rounded up to powers of
    // two; the added texels are index 0.
    CPalettedTexture(const uint8_t* indices, uint32_t width, uint32_t height, const uint32_t palette[256],
                     const CPixelFormat& target);
    CPalettedTexture(const CPalettedTexture&) = delete;
    CPalettedTexture& operator=(const CPalettedTexture&) = delete;

    CSurface& Texture() { return m_Texture; }
    CSurface& Palette() { return m_Palette; }
    const uint8_t* Block() const { return m_Memory.data(); }

  private:
    std::vector<uint8_t> m_Memory; // the block, then the texels
    CBufferSurface m_Texture;
    CBufferSurface m_Palette;
};
