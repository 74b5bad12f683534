// The AVX2 forms of the packed texel copies: eight texel addresses a step, each by one
// multiply-add of the packed pair (u, v) against the pitch word, the eight texels gathered in one
// read and stored together. They give the pixels of the SSE2 and portable forms.
#include "views/WarpSpan.h"

#include "platform/cpu/SimdTarget.h"

#include <algorithm>
#include <immintrin.h>

SIMD_TARGET_BEGIN_AVX2
namespace
{
template <warp::WarpPixel kPixel>
int32_t WideCopyRun(const warp::SpanTexture& t, uint8_t* out, int32_t count, uint32_t u, uint32_t du, uint32_t v,
                    uint32_t dv)
{
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(int32_t(u)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(du))));
    __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(int32_t(v)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(dv))));
    const __m256i stepU = _mm256_set1_epi32(int32_t(du * 8)), stepV = _mm256_set1_epi32(int32_t(dv * 8));
    const __m256i pitchWord = _mm256_set1_epi32(int32_t(uint32_t(t.pitch) << 16 | 1u));
    // A 16-bit texel read as 32 bits takes the next texel too: allowed while the run stays before
    // the picture's last texel (coordinates only move linearly between the run's ends).
    bool pairs = false;
    if constexpr (kPixel == warp::WarpPixel::Copy16)
    {
        if (count > 0 && t.pitch > 0)
        {
            const uint32_t uLast = u + uint32_t(count - 1) * du, vLast = v + uint32_t(count - 1) * dv;
            const int64_t column = std::max(int32_t(u), int32_t(uLast)) >> 15;
            const int64_t row = std::max(int32_t(v), int32_t(vLast)) >> 15;
            pairs = row * t.pitch + column < t.lastIndex;
        }
    }
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256i pair = _mm256_or_si256(_mm256_srai_epi32(uu, 15), _mm256_slli_epi32(_mm256_srai_epi32(vv, 15), 16));
        const __m256i indices = _mm256_madd_epi16(pair, pitchWord);
        alignas(32) int32_t index[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), indices);
        if constexpr (kPixel == warp::WarpPixel::Copy32)
        {
            const __m256i pixels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.texels), indices, 4);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4), pixels);
        }
        else
        {
            __m128i pixels;
            if (pairs)
            {
                // Each lane reads its texel and the next one; the low halves are the texels.
                const __m256i read = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.texels), indices, 2);
                const __m256i low = _mm256_srai_epi32(_mm256_slli_epi32(read, 16), 16);
                pixels = _mm_packs_epi32(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1));
            }
            else
            {
                const uint16_t* texels = reinterpret_cast<const uint16_t*>(t.texels);
                pixels = _mm_setr_epi16(int16_t(texels[index[0]]), int16_t(texels[index[1]]), int16_t(texels[index[2]]),
                                        int16_t(texels[index[3]]), int16_t(texels[index[4]]), int16_t(texels[index[5]]),
                                        int16_t(texels[index[6]]), int16_t(texels[index[7]]));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 2), pixels);
        }
        uu = _mm256_add_epi32(uu, stepU);
        vv = _mm256_add_epi32(vv, stepV);
    }
    return i;
}
} // namespace

namespace warp
{
int32_t WideCopyRun32(const SpanTexture& t, uint8_t* out, int32_t count, uint32_t u, uint32_t du, uint32_t v, uint32_t dv)
{
    return WideCopyRun<WarpPixel::Copy32>(t, out, count, u, du, v, dv);
}

int32_t WideCopyRun16(const SpanTexture& t, uint8_t* out, int32_t count, uint32_t u, uint32_t du, uint32_t v, uint32_t dv)
{
    return WideCopyRun<WarpPixel::Copy16>(t, out, count, u, du, v, dv);
}

void WideCopyRuns32(const SpanTexture& t, uint8_t* out, const WideRun* runs, int32_t count)
{
    for (int32_t k = 0; k < count; ++k, out += 32 * 4)
        WideCopyRun<WarpPixel::Copy32>(t, out, 32, runs[k].u, runs[k].du, runs[k].v, runs[k].dv);
}

void WideCopyRuns16(const SpanTexture& t, uint8_t* out, const WideRun* runs, int32_t count)
{
    for (int32_t k = 0; k < count; ++k, out += 32 * 2)
        WideCopyRun<WarpPixel::Copy16>(t, out, 32, runs[k].u, runs[k].du, runs[k].v, runs[k].dv);
}
} // namespace warp
SIMD_TARGET_END
