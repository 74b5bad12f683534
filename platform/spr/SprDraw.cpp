// Span drawing. An image row is a list of spans: transparent pixels are skipped by the span's
// skip count, so drawing touches only the pixels that show, and clipping cuts spans, never
// pixels one by one. Each target kind is a small store (encode a colour, blend a colour over a
// pixel) plugged into the one walk below.
//
// Opacity is a weight from 0 to 256: a pixel's alpha a gives a + a / 128 (255 -> 256), scaled by
// the call's opacity in 32nds. Blending works on 8-bit channels: d + (s - d) * weight / 256,
// the target's channels widened by repeating their top bits.
#include "platform/spr/SprDraw.h"

#include <algorithm>

namespace spr
{
namespace
{
// Widens a channel of bits bits to 8 bits by repeating its top bits.
inline uint32_t Widen(uint32_t value, uint32_t bits)
{
    // A channel of 0 bits is absent from the pixel and reads as 0. With 5 bits, value 22 gives 22
    // << 3 = 176 at pos 3, then 22 >> 2 = 5 at pos -2, so 181; the loop stops once pos reaches
    // -bits.
    if (bits == 0)
        return 0;
    if (bits >= 8)
        return value & 0xFF;
    uint32_t out = 0;
    for (int pos = int(8 - bits); pos > -int(bits); pos -= int(bits))
        out |= pos >= 0 ? value << pos : value >> -pos;
    return out & 0xFF;
}

// With w from 0 to 256 the result lies between d and s: d = 0, s = 255, w = 128 gives (255 * 128)
// >> 8 = 127, and w = 256 gives s itself.
inline int32_t Mix(int32_t d, int32_t s, int32_t w) { return d + (((s - d) * w) >> 8); }

// Widen for 5 and 6 bits.
inline int32_t Widen5(uint32_t v) { return int32_t((v << 3) | (v >> 2)); }
// The same top-bit repetition as Widen, so a full channel stays full: 63 gives 252 | 3 = 255, and
// 31 gives 248 | 7 = 255 in Widen5.
inline int32_t Widen6(uint32_t v) { return int32_t((v << 2) | (v >> 4)); }

// Mix on the red and blue bytes at once (0x00RR00BB) and on green: d * (256 - w) + s * w is
// 256 d + (s - d) w, so the shift gives the same result as Mix on each channel.
inline uint32_t MixPacked(uint32_t d, uint32_t c, int32_t w)
{
    // Red and blue sit 16 bits apart, and a channel times a weight is at most 255 * 256, below
    // 65536, so the two products never run into each other. The masks drop the bits shifted down
    // from below each channel and drop c's alpha, so the result has an alpha byte of 0.
    const uint32_t sw = uint32_t(w), dw = 256u - sw;
    const uint32_t rb = (((d & 0xFF00FFu) * dw + (c & 0xFF00FFu) * sw) >> 8) & 0xFF00FFu;
    const uint32_t g = (((d & 0x00FF00u) * dw + (c & 0x00FF00u) * sw) >> 8) & 0x00FF00u;
    return rb | g;
}

struct Store565
{
    using Pixel = uint16_t;
    explicit Store565(const ScreenLayout&) {}
    static Pixel Encode(uint32_t c)
    {
        // Keeps the top 5, 6 and 5 bits of red, green and blue: 0x00FF8040 encodes as 0xF800 |
        // 0x0400 | 0x0008 = 0xFC08.
        return Pixel(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
    }
    static Pixel Blend(Pixel d, uint32_t c, int32_t w)
    {
        // The target pixel is widened to 0x00RRGGBB so that it can be mixed in 8-bit channels,
        // then encoded back.
        const uint32_t wide = uint32_t(Widen5((d >> 11) & 31)) << 16 | uint32_t(Widen6((d >> 5) & 63)) << 8 |
                              uint32_t(Widen5(d & 31));
        return Encode(MixPacked(wide, c, w));
    }
};

struct Store555
{
    using Pixel = uint16_t;
    explicit Store555(const ScreenLayout&) {}
    static Pixel Encode(uint32_t c)
    {
        // Top 5 bits of each channel at shifts 10, 5 and 0; bit 15 is left 0.
        return Pixel(((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F));
    }
    static Pixel Blend(Pixel d, uint32_t c, int32_t w)
    {
        const uint32_t wide = uint32_t(Widen5((d >> 10) & 31)) << 16 | uint32_t(Widen5((d >> 5) & 31)) << 8 |
                              uint32_t(Widen5(d & 31));
        return Encode(MixPacked(wide, c, w));
    }
};

struct Store8888
{
    using Pixel = uint32_t;
    explicit Store8888(const ScreenLayout&) {}
    // The alpha byte is forced to 0xFF in both calls, since MixPacked leaves it 0.
    static Pixel Encode(uint32_t c) { return c | 0xFF000000u; }
    static Pixel Blend(Pixel d, uint32_t c, int32_t w) { return 0xFF000000u | MixPacked(d, c, w); }
};

// Any layout the descriptor can say: each channel's top (8 - loss) bits at its shift.
template <typename P>
struct StoreOther
{
    using Pixel = P;
    explicit StoreOther(const ScreenLayout& layout)
    {
        for (int i = 0; i < 3; ++i)
        {
            shift[i] = layout.shift[i];
            loss[i] = layout.loss[i];
            // A loss of 8 gives 0 bits, and both Encode and Blend then treat that channel as
            // absent.
            bits[i] = 8u - layout.loss[i];
        }
    }
    Pixel Encode(uint32_t c) const
    {
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i)
            if (bits[i])
                out |= (((c >> (16 - 8 * i)) & 0xFF) >> loss[i]) << shift[i];
        return Pixel(out);
    }
    Pixel Blend(Pixel d, uint32_t c, int32_t w) const
    {
        uint32_t mixed = 0;
        for (int i = 0; i < 3; ++i)
        {
            // With 0 bits the mask (1 << 0) - 1 is 0 and Widen answers 0, so an absent channel
            // mixes as black and Encode drops it.
            const int32_t dc = int32_t(Widen((uint32_t(d) >> shift[i]) & ((1u << bits[i]) - 1u), bits[i]));
            mixed |= uint32_t(Mix(dc, int32_t((c >> (16 - 8 * i)) & 0xFF), w)) << (16 - 8 * i);
        }
        return Encode(mixed);
    }
    uint32_t shift[3], loss[3], bits[3];
};

// Texture stores: premultiplied texels, the target's previous contents ignored.
struct StoreTexture32
{
    using Pixel = uint32_t;
    explicit StoreTexture32(const ScreenLayout&) {}
    static Pixel Encode(uint32_t c) { return c | 0xFF000000u; }
    static Pixel Blend(Pixel, uint32_t c, int32_t w)
    {
        // The alpha is the weight, except that 256 becomes 255, and each channel is premultiplied
        // by w / 256: w = 128 with red 200 gives a texel alpha of 128 and red 100.
        const uint32_t a = uint32_t(w - (w >> 8));
        return a << 24 | (((c >> 16) & 0xFF) * uint32_t(w) >> 8) << 16 | (((c >> 8) & 0xFF) * uint32_t(w) >> 8) << 8 |
               ((c & 0xFF) * uint32_t(w) >> 8);
    }
};

struct StoreTexture16
{
    using Pixel = uint16_t;
    explicit StoreTexture16(const ScreenLayout&) {}
    static Pixel Encode(uint32_t c)
    {
        // Opaque texel: alpha nibble 0xF, then the top 4 bits of red, green and blue.
        return Pixel(0xF000 | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F));
    }
    static Pixel Blend(Pixel, uint32_t c, int32_t w)
    {
        const uint32_t a = uint32_t(w - (w >> 8));
        return Pixel((a >> 4) << 12 | ((((c >> 16) & 0xFF) * uint32_t(w) >> 8) >> 4) << 8 |
                     ((((c >> 8) & 0xFF) * uint32_t(w) >> 8) >> 4) << 4 | (((c & 0xFF) * uint32_t(w) >> 8) >> 4));
    }
};

// A source pixel is four bytes read as one 32-bit value: alpha in the top byte, then red, green
// and blue.
inline uint32_t Colour(const uint8_t* p) { return U32(p); }

// One span's visible pixels.
template <typename Store>
inline void DrawRun(const Store& store, typename Store::Pixel* out, const uint8_t* in, int64_t count, bool blended,
                    uint32_t scale)
{
    // A span that is not blended, drawn at full opacity, is opaque throughout, so it is encoded
    // straight with no weights and no reads of the target.
    if (!blended && scale >= 32)
    {
        for (int64_t i = 0; i < count; ++i)
            out[i] = store.Encode(Colour(in + 4 * i));
        return;
    }
    for (int64_t i = 0; i < count; ++i)
    {
        const uint32_t c = Colour(in + 4 * i);
        const uint32_t a = blended ? c >> 24 : 255u;
        // a + a / 128 maps 255 to 256 and 127 to 127. Times scale over 32: a = 255 at scale 16
        // gives 128; at scale 1 it gives 8, and a = 10 at scale 1 gives 0 and is skipped, leaving
        // the target pixel as it was.
        const int32_t w = int32_t(((a + (a >> 7)) * scale) >> 5);
        if (w <= 0)
            continue;
        // A weight of 256 means fully covered, so the target is not read.
        out[i] = w >= 256 ? store.Encode(c) : store.Blend(out[i], c, w);
    }
}

template <typename Store>
void Walk(const Image& image, const Store& store, void* pixels, int32_t pitch, const ClipRect& clip, int64_t left,
          int64_t top, int64_t originX, int64_t originY, uint32_t scale)
{
    using Pixel = typename Store::Pixel;
    // Rows are cut to the clip here. Columns are only tested for an image lying wholly outside,
    // because each span is cut below.
    const int64_t y0 = std::max(top, clip.top), y1 = std::min(top + image.height, clip.bottom);
    if (y0 >= y1 || std::max(left, clip.left) >= std::min(left + image.width, clip.right))
        return;
    for (int64_t y = y0; y < y1; ++y)
    {
        const uint8_t* p = Row(image, int32_t(y - top));
        const uint32_t spans = U16(p);
        p += ROW_HEADER_SIZE;
        // Subtracting the origin lets a texture's first texel be the clip's corner while positions
        // stay in screen space.
        Pixel* line = static_cast<Pixel*>(pixels) + (y - originY) * int64_t(pitch);
        int64_t x = left;
        for (uint32_t s = 0; s < spans; ++s)
        {
            const uint32_t skip = U16(p), word = U16(p + 2);
            const uint32_t count = word & SPAN_COUNT_MASK;
            const uint8_t* run = p + SPAN_HEADER_SIZE;
            p = run + 4u * count;
            x += skip;
            // Spans run left to right, so once one starts past the clip's right edge no later span
            // can show.
            if (x >= clip.right)
                break;
            // The span is cut to the clip, and the source is advanced 4 bytes per cut pixel: x =
            // 10, count 8, clip 14 to 16 draws 2 pixels starting at run + 16.
            const int64_t a = std::max(x, clip.left), b = std::min(x + int64_t(count), clip.right);
            if (a < b)
                DrawRun(store, line + (a - originX), run + 4 * (a - x), b - a, (word & SPAN_BLENDED) != 0, scale);
            x += count;
        }
    }
}

template <typename Store>
void Draw(const Image& image, const ScreenLayout& screen, void* pixels, int32_t pitch, const ClipRect& clip,
          int64_t left, int64_t top, int64_t originX, int64_t originY, uint32_t scale)
{
    // The store is built once per call; only StoreOther reads the layout.
    Walk(image, Store(screen), pixels, pitch, clip, left, top, originX, originY, scale);
}

template <typename Pixel>
void Clear(void* pixels, int32_t pitch, const ClipRect& clip)
{
    // pixels addresses the clip's top-left corner, rows pitch pixels apart.
    for (int64_t y = 0; y < clip.bottom - clip.top; ++y)
    {
        Pixel* line = static_cast<Pixel*>(pixels) + y * int64_t(pitch);
        std::fill(line, line + (clip.right - clip.left), Pixel(0));
    }
}
} // namespace

PixelKind ScreenPixelKind(const ScreenLayout& s)
{
    auto is = [&](uint8_t rs, uint8_t rl, uint8_t gs, uint8_t gl, uint8_t bs, uint8_t bl)
    {
        // Each shift and loss must match exactly.
        return s.shift[0] == rs && s.loss[0] == rl && s.shift[1] == gs && s.loss[1] == gl && s.shift[2] == bs &&
               s.loss[2] == bl;
    };
    // Only layout 2 gives a 32-bit kind. A 16-bit descriptor with the 5-6-5 or 5-5-5 shifts gets
    // the fixed routine whether it says layout 0 or 1.
    if (s.layout == 2)
        return is(16, 0, 8, 0, 0, 0) ? PixelKind::X8R8G8B8 : PixelKind::Other32;
    if (is(11, 3, 5, 2, 0, 3))
        return PixelKind::R5G6B5;
    if (is(10, 3, 5, 3, 0, 3))
        return PixelKind::X1R5G5B5;
    return PixelKind::Other16;
}

void DrawImage(const Image& image, PixelKind kind, const ScreenLayout& screen, void* pixels, int32_t pitch,
               const ClipRect& clip, int64_t left, int64_t top, int64_t originX, int64_t originY, uint32_t scale)
{
    // Every PixelKind has its case, each one instantiating Draw with that kind's store.
    switch (kind)
    {
    case PixelKind::R5G6B5: return Draw<Store565>(image, screen, pixels, pitch, clip, left, top, originX, originY, scale);
    case PixelKind::X1R5G5B5: return Draw<Store555>(image, screen, pixels, pitch, clip, left, top, originX, originY, scale);
    case PixelKind::X8R8G8B8: return Draw<Store8888>(image, screen, pixels, pitch, clip, left, top, originX, originY, scale);
    case PixelKind::Other16:
        return Draw<StoreOther<uint16_t>>(image, screen, pixels, pitch, clip, left, top, originX, originY, scale);
    case PixelKind::Other32:
        return Draw<StoreOther<uint32_t>>(image, screen, pixels, pitch, clip, left, top, originX, originY, scale);
    case PixelKind::Texture16:
        return Draw<StoreTexture16>(image, screen, pixels, pitch, clip, left, top, originX, originY, scale);
    case PixelKind::Texture32:
        return Draw<StoreTexture32>(image, screen, pixels, pitch, clip, left, top, originX, originY, scale);
    }
}

void ClearRect(PixelKind kind, void* pixels, int32_t pitch, const ClipRect& clip)
{
    // An empty or inverted clip writes nothing.
    if (clip.bottom <= clip.top || clip.right <= clip.left)
        return;
    // These are the kinds whose pixels are 32 bits; the others are 16.
    const bool wide = kind == PixelKind::X8R8G8B8 || kind == PixelKind::Other32 || kind == PixelKind::Texture32;
    if (wide)
        Clear<uint32_t>(pixels, pitch, clip);
    else
        Clear<uint16_t>(pixels, pitch, clip);
}

uint32_t PixelAlpha(const Image& image, int64_t px, int64_t py)
{
    // Walks a row in the same way as Walk but without a clip, stopping at the span that holds px.
    // For a row with skip 3 and count 2, px 0 to 2 answers 0, px 3 and 4 answer the alpha, and px
    // 5 runs out of spans and answers 0.
    if (px < 0 || py < 0 || px >= image.width || py >= image.height)
        return 0;
    const uint8_t* p = Row(image, int32_t(py));
    const uint32_t spans = U16(p);
    p += ROW_HEADER_SIZE;
    int64_t x = 0;
    for (uint32_t s = 0; s < spans; ++s)
    {
        const uint32_t skip = U16(p), word = U16(p + 2);
        const uint32_t count = word & SPAN_COUNT_MASK;
        const uint8_t* run = p + SPAN_HEADER_SIZE;
        p = run + 4u * count;
        x += skip;
        if (px < x)
            return 0;
        if (px < x + count)
            return (word & SPAN_BLENDED) ? Colour(run + 4 * (px - x)) >> 24 : 255u;
        x += count;
    }
    return 0;
}
} // namespace spr
