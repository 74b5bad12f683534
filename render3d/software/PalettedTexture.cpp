/*
 * Builds the paletted texture's single allocation: the colour block of packed and shaded palette
 * colours, then the index texels padded to power-of-two sides. The texture and palette surfaces
 * both point into that allocation.
 */
#include "render3d/software/PalettedTexture.h"

#include <cstring>

namespace
{
// Smallest power of two not below value; 0 gives 1 and 100 gives 128, with the doubling stopped at
// 2^31.
uint32_t PowerOfTwoAtLeast(uint32_t value)
{
    uint32_t p = 1;
    while (p < value && p < 0x80000000u)
        p <<= 1;
    return p;
}

// Scales each channel in place under its mask; for 5-6-5 red 0xF800 at level 16: (0xF800 x 16) >>
// 5 = 0x7C00, AND 0xF800 = 0x7800.
uint32_t Shade(uint32_t colour, uint32_t redMask, uint32_t greenMask, uint32_t level)
{
    uint32_t out = 0;
    for (uint32_t mask : {redMask, greenMask, 0x1Fu})
        out |= (((colour & mask) * level) >> 5) & mask;
    return out;
}
} // namespace

CPalettedTexture::CPalettedTexture(const uint8_t* indices, uint32_t width, uint32_t height,
                                   const uint32_t palette[256], const CPixelFormat& target)
{
    const uint32_t rowBytes = PowerOfTwoAtLeast(width);
    const uint32_t rows = PowerOfTwoAtLeast(height);
    // Zero fill leaves the 1,024 unread bytes and the padding texels at 0.
    m_Memory.assign(kBlockBytes + size_t(rowBytes) * rows, 0);
    const bool fiveFiveFive = target.IsEqual(CPixelFormat::FromId(PF_R5G5B5));
    const uint32_t redMask = fiveFiveFive ? 0x7C00 : 0xF800;
    const uint32_t greenMask = fiveFiveFive ? 0x03E0 : 0x07E0;

    uint8_t* block = m_Memory.data();
    // Writes one 16-bit colour, low byte first, at word index word.
    auto put = [block](size_t word, uint32_t value) {
        block[2 * word] = uint8_t(value);
        block[2 * word + 1] = uint8_t(value >> 8);
    };
    for (uint32_t k = 0; k < 256; ++k)
    {
        const uint32_t plain = PackColor(target, palette[k]) & 0xFFFF;
        put(k, plain);
        // Level f lands at byte (f + 3) x 512, so level 0 starts 1,536 bytes in and level 31 ends
        // exactly at kBlockBytes.
        for (uint32_t level = 0; level < 32; ++level)
            put((level + 3) * 256 + k, Shade(plain, redMask, greenMask, level));
    }
    uint8_t* texels = block + kBlockBytes;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(texels + size_t(y) * rowBytes, indices + size_t(y) * width, width);

    m_Texture.Initialize(rowBytes, rows, CPixelFormat::FromId(PF_PALETTE8), texels);
    // One row of kBlockBytes / 2 16-bit pixels covers the whole block.
    m_Palette.Initialize(kBlockBytes / 2, 1, target.bitsPerPixel == 16 ? target : CPixelFormat::FromId(PF_R5G6B5),
                         block);
}
