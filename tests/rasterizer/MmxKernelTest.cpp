// The blend kernels of the MMX spans: the lane model against the per-channel rules on every pair of
// channel values and every factor, on 5-6-5 and 5-5-5; the SSE2 form against the lane model byte
// for byte.
#include "render3d/spans/pentium/Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace raster;
using namespace raster::pentium;

namespace
{
struct Layout
{
    const char* name;
    uint32_t split, pack;
    int shift[3]; // red, green, blue
    int max[3];
};
const Layout kLayouts[] = {{"5-6-5", 0x07E0F81F, 0xF80000E0, {11, 5, 0}, {31, 63, 31}},
                           {"5-5-5", 0x03E07C1F, 0xFC0080E0, {10, 5, 0}, {31, 31, 31}}};

KernelMasks Masks(const Layout& l, const int f[3])
{
    RasterState s;
    s.ChannelSplitMask[0] = s.ChannelSplitMask[1] = l.split;
    s.PixelPackMask[0] = s.PixelPackMask[1] = l.pack;
    s.BlendFactorsRB[0] = s.BlendFactorsRB[1] = (uint32_t(f[0]) << 16) | uint32_t(f[2]);
    s.BlendFactorsG[0] = s.BlendFactorsG[1] = uint32_t(f[1]) << 16;
    return MakeKernelMasks(s);
}

int Get(const Layout& l, uint32_t pixel, int c) { return int(pixel >> l.shift[c]) & l.max[c]; }

uint16_t Put(const Layout& l, const int v[3])
{
    uint32_t p = 0;
    for (int c = 0; c < 3; ++c)
        p |= uint32_t(v[c]) << l.shift[c];
    return uint16_t(p);
}

int FloorDiv32(int a) { return a >= 0 ? a / 32 : -((-a + 31) / 32); }

// The result of one channel by the spans' rules: the plain blends.
int Rule(Blend kind, int s, int d, int f, int max)
{
    switch (kind)
    {
    case Blend::Add:
        return std::min(max, s + d);
    case Blend::SrcSubDest:
        return std::max(0, s - d);
    case Blend::DestSubSrc:
        return std::max(0, d - s);
    case Blend::Var:
        return d + FloorDiv32((s - d) * f);
    default:
        return 0;
    }
}

// The scaled texel of the Var add and subtract kinds: red and blue 2 x ((c f) >> 5), green
// (c f) >> 4, each clamped to the channel maximum.
int Scaled(int c, int s, int f, int max) { return std::min(max, c == 1 ? (s * f) >> 4 : 2 * ((s * f) >> 5)); }

int ChannelRule(Blend kind, int c, int s, int d, int f, int max)
{
    switch (kind)
    {
    case Blend::AddVar:
        return std::min(max, d + Scaled(c, s, f, max));
    case Blend::SrcSubDestVar:
        return std::max(0, Scaled(c, s, f, max) - d);
    case Blend::DestSubSrcVar:
        return std::max(0, d - Scaled(c, s, f, max));
    default:
        return Rule(kind, s, d, f, max);
    }
}

uint16_t RunScalar(Blend kind, const KernelMasks& km, uint16_t dest, uint16_t src)
{
    const LaneMasks<ScalarLanes> m(km);
    const uint64_t d = SpreadPair(dest, dest), s = SpreadPair(src, src);
    uint64_t r = 0;
    switch (kind)
    {
    case Blend::Add:
        r = Kernel<Blend::Add, ScalarLanes>(m, d, s);
        break;
    case Blend::SrcSubDest:
        r = Kernel<Blend::SrcSubDest, ScalarLanes>(m, d, s);
        break;
    case Blend::DestSubSrc:
        r = Kernel<Blend::DestSubSrc, ScalarLanes>(m, d, s);
        break;
    case Blend::Var:
        r = Kernel<Blend::Var, ScalarLanes>(m, d, s);
        break;
    case Blend::AddVar:
        r = Kernel<Blend::AddVar, ScalarLanes>(m, d, s);
        break;
    case Blend::SrcSubDestVar:
        r = Kernel<Blend::SrcSubDestVar, ScalarLanes>(m, d, s);
        break;
    case Blend::DestSubSrcVar:
        r = Kernel<Blend::DestSubSrcVar, ScalarLanes>(m, d, s);
        break;
    default:
        break;
    }
    uint16_t out[2];
    GatherPair(r, out);
    EXPECT_EQ(out[0], out[1]);
    return out[0];
}

const Blend kBlends[] = {Blend::Add,    Blend::SrcSubDest,    Blend::DestSubSrc,   Blend::Var,
                         Blend::AddVar, Blend::SrcSubDestVar, Blend::DestSubSrcVar};
} // namespace

// Every value of every channel against every value of the destination's, with every factor (each
// channel its own): the kernel's result equals the per-channel rule in each channel, and on 5-5-5
// bit 15 of the inputs takes no part and the result's is clear.
TEST(MmxKernels, EveryChannelPairAndFactorFollowsThePerChannelRules)
{
    for (const Layout& l : kLayouts)
        for (Blend kind : kBlends)
        {
            const bool var = kind == Blend::Var || kind == Blend::AddVar || kind == Blend::SrcSubDestVar ||
                             kind == Blend::DestSubSrcVar;
            for (int f0 = 0; f0 <= (var ? 32 : 0); ++f0)
            {
                const int f[3] = {f0, (f0 + 11) % 33, (f0 + 22) % 33};
                const KernelMasks km = Masks(l, f);
                for (int a = 0; a < 64; ++a)
                    for (int b = 0; b < 64; ++b)
                    {
                        const int sv[3] = {a & 31, a & l.max[1], (a ^ 0x15) & 31};
                        const int dv[3] = {b & 31, b & l.max[1], (b ^ 0x0A) & 31};
                        uint16_t src = Put(l, sv), dest = Put(l, dv);
                        if (l.max[1] == 31)
                        {
                            src |= uint16_t((a & 1) << 15);
                            dest |= uint16_t((b & 2) << 14);
                        }
                        const uint16_t got = RunScalar(kind, km, dest, src);
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(Get(l, got, c), ChannelRule(kind, c, sv[c], dv[c], f[c], l.max[c]))
                                << l.name << " kind " << int(kind) << " channel " << c << " s " << sv[c] << " d "
                                << dv[c] << " f " << f[c];
                        if (l.max[1] == 31)
                        {
                            ASSERT_EQ(got & 0x8000, 0) << l.name << " kind " << int(kind);
                        }
                    }
            }
        }
}

// The cases named for the kernels: Add of two maxima saturates every channel, AddVar at factor 16
// adds green whole and red and blue rounded down to even values, at 0 keeps the destination, at 32
// adds twice the texel, clamped; Var at 0 keeps the destination and at 32 stores the source.
TEST(MmxKernels, NamedFactorsAndSaturation)
{
    const Layout& l565 = kLayouts[0];
    const int f0[3] = {0, 0, 0}, f16[3] = {16, 16, 16}, f32[3] = {32, 32, 32};
    EXPECT_EQ(RunScalar(Blend::Add, Masks(l565, f0), 0x8410, 0x8410), 0xFFFF); // red 16, green 32, blue 16
    EXPECT_EQ(RunScalar(Blend::Add, Masks(kLayouts[1], f0), 0x7FFF, 0x7FFF), 0x7FFF);
    EXPECT_EQ(RunScalar(Blend::SrcSubDest, Masks(l565, f0), 0x1234, 0x1234), 0);
    // AddVar at 16 of red 5, green 7, blue 3 onto black: red 4, green 7, blue 2.
    const int texel[3] = {5, 7, 3}, halved[3] = {4, 7, 2}, doubled[3] = {10, 14, 6};
    EXPECT_EQ(RunScalar(Blend::AddVar, Masks(l565, f16), 0, Put(l565, texel)), Put(l565, halved));
    EXPECT_EQ(RunScalar(Blend::AddVar, Masks(l565, f0), 0x5A5A, Put(l565, texel)), 0x5A5A);
    EXPECT_EQ(RunScalar(Blend::AddVar, Masks(l565, f32), 0, Put(l565, texel)), Put(l565, doubled));
    EXPECT_EQ(RunScalar(Blend::AddVar, Masks(l565, f32), 0, 0xFFFF), 0xFFFF);
    for (const Layout& l : kLayouts)
    {
        EXPECT_EQ(RunScalar(Blend::Var, Masks(l, f0), 0x1234 & (l.split | l.split >> 16), 0x4321),
                  0x1234 & (l.split | l.split >> 16));
        EXPECT_EQ(RunScalar(Blend::Var, Masks(l, f32), 0x1234, 0x4321 & (l.split | l.split >> 16)),
                  0x4321 & (l.split | l.split >> 16));
    }
}

// Modulate takes k from bits 10 to 14 of the intensity word: every channel value with every k of
// 0..31 gives floor(c k / 32); a negative word (outside the intensities the polygon routines make)
// still gives a level of 0..31.
TEST(MmxKernels, ModulateScalesEveryChannelByBitsTenToFourteen)
{
    for (const Layout& l : kLayouts)
    {
        const int f[3] = {0, 0, 0};
        const LaneMasks<ScalarLanes> m(Masks(l, f));
        for (uint32_t word : {0u, 1023u, 1024u, 16384u, 32767u, 0x8000u, 0xFC00u, 0xFFFFu, 0xA5A5u})
        {
            const int k = int(word >> 10) & 31;
            for (int a = 0; a < 64; ++a)
            {
                const int sv[3] = {a & 31, a & l.max[1], (a ^ 0x15) & 31};
                const uint16_t src = uint16_t(Put(l, sv) | (l.max[1] == 31 ? 0x8000 : 0));
                uint16_t out[2];
                GatherPair(
                    KernelModulate<ScalarLanes>(m, SpreadPair(src, src), SpreadPair(uint16_t(word), uint16_t(word))),
                    out);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(Get(l, out[0], c), sv[c] * k / 32) << l.name << " word " << word << " c " << c;
                if (l.max[1] == 31)
                {
                    ASSERT_EQ(out[0] & 0x8000, 0);
                }
            }
        }
    }
}

// The SSE2 form of every kernel against the lane model on two random pairs at a time, over every
// word of the result (the words the spans do not read included), with factors of 0..32.
TEST(MmxKernels, Sse2FormsMatchTheLaneModelByteForByte)
{
    std::mt19937_64 rng(62);
    for (const Layout& l : kLayouts)
        for (int round = 0; round < 20000; ++round)
        {
            const int f[3] = {int(rng() % 33), int(rng() % 33), int(rng() % 33)};
            const KernelMasks km = Masks(l, f);
            const LaneMasks<ScalarLanes> ms(km);
            const LaneMasks<Sse2Lanes> mv(km);
            uint16_t dest[4], src[4], words[4];
            for (int i = 0; i < 4; ++i)
            {
                dest[i] = uint16_t(rng());
                src[i] = uint16_t(rng());
                words[i] = uint16_t(rng());
            }
            const __m128i vd = Spread4(dest), vs = Spread4(src), vw = Spread4(words);
            const uint64_t sd[2] = {SpreadPair(dest[0], dest[1]), SpreadPair(dest[2], dest[3])};
            const uint64_t ss[2] = {SpreadPair(src[0], src[1]), SpreadPair(src[2], src[3])};
            const uint64_t sw[2] = {SpreadPair(words[0], words[1]), SpreadPair(words[2], words[3])};
            auto check = [&](const char* what, __m128i vector, uint64_t low, uint64_t high) {
                uint64_t got[2];
                std::memcpy(got, &vector, 16);
                ASSERT_EQ(got[0], low) << what << " " << l.name;
                ASSERT_EQ(got[1], high) << what << " " << l.name;
            };
#define CHECK_KERNEL(name)                                                                                           \
    check(#name, name<Sse2Lanes>(mv, vd, vs), name<ScalarLanes>(ms, sd[0], ss[0]),                                   \
          name<ScalarLanes>(ms, sd[1], ss[1]))
            CHECK_KERNEL(KernelAdd);
            CHECK_KERNEL(KernelSrcSubDest);
            CHECK_KERNEL(KernelDestSubSrc);
            CHECK_KERNEL(KernelVar);
            CHECK_KERNEL(KernelAddVar);
            CHECK_KERNEL(KernelSrcSubDestVar);
            CHECK_KERNEL(KernelDestSubSrcVar);
#undef CHECK_KERNEL
            check("KernelModulate", KernelModulate<Sse2Lanes>(mv, vs, vw),
                  KernelModulate<ScalarLanes>(ms, ss[0], sw[0]), KernelModulate<ScalarLanes>(ms, ss[1], sw[1]));
            uint16_t back[4];
            Gather4(vs, back);
            ASSERT_EQ(std::memcmp(back, src, 8), 0);
        }
}
