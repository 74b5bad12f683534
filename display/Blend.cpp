/*
 * Blends a source picture into a destination in place for 32-bit, 5:6:5 and 5:5:5 pixels, one row
 * call per line. Each layout has a portable row kernel and an SSE2 kernel. The SSE2 kernel does
 * whole vector steps and hands the remaining pixels to the portable one, and both give the same
 * values. A shared pointer names the form set in use; the first blend selects one from the
 * processor's features when none has been selected. BlendRows steps packed source rows against
 * pitched destination rows.
 */
#include "display/Blend.h"

#include "platform/cpu/Simd.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>

namespace
{
// (d x 256 + (s - d) x f) >> shift: never negative and below 65536 for f in 0..255.
inline uint32_t Mix(uint32_t s, uint32_t d, uint32_t f, uint32_t shift)
{
    // Example: s = 255, d = 0, f = 128 gives 32640 >> 8 = 127, while f = 0 gives d x 256 >> 8 = d.
    return uint32_t(int32_t(d) * 256 + (int32_t(s) - int32_t(d)) * int32_t(f)) >> shift;
}

// ---- Portable forms.

void Rows32(const void* source, void* destination, int32_t n, uint32_t f)
{
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    // Each of the four bytes of a pixel is blended on its own, alpha included.
    for (int32_t i = 0; i < n * 4; ++i)
        d[i] = uint8_t(Mix(s[i], d[i], f, 8));
}

// A 16-bit pixel's three channels widened to 8 bits: red, green, blue.
template <bool Green6>
inline void Widen(uint16_t p, uint32_t c[3])
{
    // Each channel is moved to the top of a byte: a red of 31 widens to 248 and a 6-bit green of
    // 63 to 252.
    c[0] = Green6 ? (p >> 11) << 3 : (p >> 10 & 0x1F) << 3;
    c[1] = Green6 ? (p >> 5 & 0x3F) << 2 : (p >> 5 & 0x1F) << 3;
    c[2] = (p & 0x1F) << 3;
}

template <bool Green6>
void Rows16(const void* source, void* destination, int32_t n, uint32_t f)
{
    const uint16_t* s = static_cast<const uint16_t*>(source);
    uint16_t* d = static_cast<uint16_t*>(destination);
    for (int32_t i = 0; i < n; ++i)
    {
        uint32_t a[3], b[3];
        Widen<Green6>(s[i], a);
        Widen<Green6>(d[i], b);
        // Shifting by 11 instead of 8 brings the 8-bit result down to 5 bits. Red 248 blended onto
        // 0 at f = 128 gives 31744 >> 11 = 15.
        const uint32_t r = Mix(a[0], b[0], f, 11), g = Mix(a[1], b[1], f, 11), bl = Mix(a[2], b[2], f, 11);
        d[i] = uint16_t(Green6 ? r << 11 | g << 6 | bl : r << 10 | g << 5 | bl);
    }
}

const BlendForms kPortable = {"portable", Rows32, Rows16<true>, Rows16<false>};

// ---- SSE2 forms: eight 16-bit channel values a step, the rest by the portable form. The sums
// are taken modulo 65536, which is exact because every true result lies in 0..65280.

inline __m128i Mix8(__m128i s, __m128i d, __m128i f)
{
    // The signed 16-bit product wraps, yet the sum stays exact. With s = 0, d = 255 and f = 255,
    // the product -65025 keeps 511, d << 8 is 65280, and the sum 65791 wraps to 255, the true
    // result.
    return _mm_add_epi16(_mm_slli_epi16(d, 8), _mm_mullo_epi16(_mm_sub_epi16(s, d), f));
}

void Sse2Rows32(const void* source, void* destination, int32_t n, uint32_t factor)
{
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    const __m128i f = _mm_set1_epi16(int16_t(factor)), zero = _mm_setzero_si128();
    int32_t i = 0;
    // Four 32-bit pixels (16 bytes) per step. Unpacking against zero widens the low and high eight
    // bytes to 16-bit lanes, and the saturating pack back to bytes never clips, since every result
    // is 0..255.
    for (; i + 4 <= n; i += 4)
    {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        const __m128i lo = _mm_srli_epi16(Mix8(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), f), 8);
        const __m128i hi = _mm_srli_epi16(Mix8(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), f), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_packus_epi16(lo, hi));
    }
    // The last n mod 4 pixels go to the portable form.
    Rows32(s + 4 * i, d + 4 * i, n - i, factor);
}

template <bool Green6>
void Sse2Rows16(const void* source, void* destination, int32_t n, uint32_t factor)
{
    const uint16_t* s = static_cast<const uint16_t*>(source);
    uint16_t* d = static_cast<uint16_t*>(destination);
    const __m128i f = _mm_set1_epi16(int16_t(factor)), five = _mm_set1_epi16(0x1F), six = _mm_set1_epi16(0x3F);
    const __m128i greenMask = Green6 ? six : five;
    const int redShift = Green6 ? 11 : 10, greenWiden = Green6 ? 2 : 3;
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        // The red mask is five bits in both layouts. After the shift by 10, the 5:5:5 top bit is
        // cleared; after the shift by 11, 5:6:5 has nothing above red.
        auto red = [&](__m128i p) { return _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(p, redShift), five), 3); };
        auto green = [&](__m128i p) {
            return _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(p, 5), greenMask), greenWiden);
        };
        auto blue = [&](__m128i p) { return _mm_slli_epi16(_mm_and_si128(p, five), 3); };
        const __m128i r = _mm_srli_epi16(Mix8(red(sv), red(dv), f), 11);
        const __m128i g = _mm_srli_epi16(Mix8(green(sv), green(dv), f), 11);
        const __m128i b = _mm_srli_epi16(Mix8(blue(sv), blue(dv), f), 11);
        const __m128i out = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, redShift), _mm_slli_epi16(g, Green6 ? 6 : 5)), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
    // The last n mod 8 pixels go to the portable form.
    Rows16<Green6>(s + i, d + i, n - i, factor);
}

const BlendForms kSse2 = {"sse2", Sse2Rows32, Sse2Rows16<true>, Sse2Rows16<false>};

// Null until a selection is made. The release store in SelectBlendForms pairs with the acquire
// load in Forms.
std::atomic<const BlendForms*> g_Forms{nullptr};

const BlendForms& Forms()
{
    const BlendForms* forms = g_Forms.load(std::memory_order_acquire);
    // The first blend that finds no selection makes one itself.
    return forms ? *forms : SelectBlendForms();
}

// Keeps the factor in 0..255: -10 gives 0 and 300 gives 255.
uint32_t ClampFactor(int32_t factor) { return uint32_t(factor < 0 ? 0 : factor > 255 ? 255 : factor); }

void BlendRows(BlendRowKernel kernel, size_t bytes, const void* source, void* destination, int32_t factor,
               int32_t width, int32_t height, int32_t pitch)
{
    // Null pointers or an empty size blend nothing.
    if (!source || !destination || width <= 0 || height <= 0)
        return;
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    // The packed source advances by width pixels and the destination by pitch pixels. A
    // 100-pixel-wide 32-bit source with pitch 128 steps 400 source bytes and 512 destination bytes
    // per row.
    for (int32_t y = 0; y < height; ++y, s += size_t(width) * bytes, d += ptrdiff_t(pitch) * ptrdiff_t(bytes))
        kernel(s, d, width, ClampFactor(factor));
}
} // namespace

const BlendForms& GetPortableBlendForms() { return kPortable; }

const BlendForms& SelectBlendForms()
{
    // Every call stores its choice, so calling again after the reported features change replaces
    // the form set in use.
    const bool hasSse2 = (GetSimdFeatures() & SIMD_SSE2) != 0;
    const BlendForms* forms = hasSse2 ? &kSse2 : &kPortable;
    g_Forms.store(forms, std::memory_order_release);
    return *forms;
}

void BlendImages32(const void* source, void* destination, int32_t factor, int32_t width, int32_t height,
                   int32_t pitch)
{
    BlendRows(Forms().rows32, 4, source, destination, factor, width, height, pitch);
}

void BlendImages565(const void* source, void* destination, int32_t factor, int32_t width, int32_t height,
                    int32_t pitch)
{
    BlendRows(Forms().rows565, 2, source, destination, factor, width, height, pitch);
}

void BlendImages555(const void* source, void* destination, int32_t factor, int32_t width, int32_t height,
                    int32_t pitch)
{
    BlendRows(Forms().rows555, 2, source, destination, factor, width, height, pitch);
}
