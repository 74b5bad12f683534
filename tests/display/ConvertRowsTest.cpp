// The vector forms of ConvertPixels' common conversions against the generic converter.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/Blit.h"
#include "display/ConvertRows.h"
#include "support/SimdLevels.h"

namespace
{
// The bytes of a surface's pixel memory, rows at its pitch.
std::vector<uint8_t> Bytes(const CSurface& s)
{
    const uint8_t* p = s.pixels;
    return std::vector<uint8_t>(p, p + size_t(s.pitch) * s.height * s.BytesPerPixel());
}

void FillRandom(CSurface& s, uint32_t seed)
{
    const size_t n = size_t(s.pitch) * s.height * s.BytesPerPixel();
    for (size_t i = 0; i < n; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        s.pixels[i] = uint8_t(seed >> 16);
    }
}
} // namespace

TEST(ConvertPixels, KernelsExistForTheCommonConversionsWithEachSet)
{
    const uint32_t sse2 = SIMD_SSE2, ssse3 = SIMD_SSE2 | SIMD_SSSE3;
    for (bool keyed : {false, true})
    {
        EXPECT_EQ(PickRowKernel(RowConversion::Rgb565To32, keyed, 0), nullptr) << "portable: the generic converter";
        EXPECT_NE(PickRowKernel(RowConversion::Rgb565To32, keyed, sse2), nullptr);
        EXPECT_NE(PickRowKernel(RowConversion::Rgb32To565, keyed, sse2), nullptr);
        EXPECT_EQ(PickRowKernel(RowConversion::Rgb24To32, keyed, sse2), nullptr);
        EXPECT_NE(PickRowKernel(RowConversion::Rgb24To32, keyed, ssse3), nullptr);
        EXPECT_NE(PickRowKernel(RowConversion::Rgb24To565, keyed, ssse3), nullptr);
        EXPECT_NE(PickRowKernel(RowConversion::Rgb24To565, keyed, kSimdLevels[4]),
                  PickRowKernel(RowConversion::Rgb24To565, keyed, ssse3));
    }
}

TEST(ConvertPixels, EveryFormGivesTheGenericConvertersBytes)
{
    // Row widths around every group size (8, 16 and the 24-bit groups that read ahead), a
    // source wider than the destination (rows at different pitches), destinations with and
    // without alpha, keyed and not: the bytes past the copy area stay as they were.
    struct Pair
    {
        uint32_t from, to;
    };
    const Pair pairs[] = {
        {PF_R8G8B8, PF_X8R8G8B8}, {PF_R8G8B8, PF_A8R8G8B8}, {PF_R8G8B8, PF_R5G6B5},
        {PF_R5G6B5, PF_X8R8G8B8}, {PF_R5G6B5, PF_A8R8G8B8}, {PF_X8R8G8B8, PF_R5G6B5},
        {PF_A8R8G8B8, PF_R5G6B5}, {PF_A8R8G8B8, PF_X8R8G8B8}, {PF_R5G6B5, PF_R8G8B8},
    };
    std::vector<uint32_t> widths;
    for (uint32_t w = 1; w <= 40; ++w)
        widths.push_back(w);
    for (uint32_t w : {47u, 48u, 49u, 63u, 64u, 65u, 130u})
        widths.push_back(w);

    for (const Pair& pair : pairs)
        for (uint32_t width : widths)
            for (bool keyed : {false, true})
            {
                const CPixelFormat from = CPixelFormat::FromId(pair.from), to = CPixelFormat::FromId(pair.to);
                CMemorySurface src(width + 3, 3, from), dst(width, 4, to);
                FillRandom(src, width * 7 + pair.from);
                // Every fifth pixel repeats the key.
                uint32_t key = 0;
                std::memcpy(&key, src.PixelAddress(2, 1), src.BytesPerPixel());
                for (uint32_t y = 0; y < 3; ++y)
                    for (uint32_t x = 0; x < width; x += 5)
                        std::memcpy(src.PixelAddress(int32_t(x), int32_t(y)), &key, src.BytesPerPixel());

                std::vector<uint8_t> expected;
                test::ForEachSimdLevel([&](uint32_t level) {
                    std::memset(dst.pixels, 0x5A, Bytes(dst).size());
                    ConvertPixels(dst, src, nullptr, keyed, key);
                    if (level == 0)
                        expected = Bytes(dst);
                    else
                        ASSERT_EQ(Bytes(dst), expected) << from.GetDescription() << " -> " << to.GetDescription()
                                                        << " width " << width << (keyed ? " keyed " : " ")
                                                        << SimdLevelName(level);
                });
            }
}
