// The body of the fused span routines, written once against a set of vector operations and
// compiled by each form's file (RasterSpanPortable.cpp, RasterSpanSse2.cpp, RasterSpanAvx2.cpp)
// with its own operations: V::W pixels at a time, V::I vectors of W 32-bit lanes, V::F vectors
// of W floats. Everything here lies in an unnamed namespace, so each form keeps its own copy,
// compiled for its own instruction set. The including file has included RasterSpan.h,
// RasterInternal.h and <cstring> before it (before its target region).
//
// Pixels carry 0xAARRGGBB in a 32-bit lane. The filter and the blend work on channel pairs:
// blue and red (c & 0x00FF00FF) and green and alpha ((c >> 8) & 0x00FF00FF), one channel in
// each 16-bit half, with the same products, sums and shifts as the general shading's.

namespace d3d
{
namespace raster
{
namespace
{
constexpr int32_t kPairMask = 0x00FF00FF;

// The draw's constants as vectors.
template <class V>
struct SpanConstants
{
    using I = typename V::I;
    I uMask, uMirror, uLast, vMask, vMirror, vLast;
    int32_t uShift, vShift;
    I pitch, texelOr; // texelOr: opaque alpha of X8R8G8B8 texels, OR-ed after sampling
    I alphaAbove, alphaBelow, alphaInvert; // a passes when alphaAbove < a < alphaBelow, xor invert

    explicit SpanConstants(const SpanDraw& d)
        : uMask(V::Set(d.u.mask)), uMirror(V::Set(d.u.mirror)), uLast(V::Set(d.u.last)), vMask(V::Set(d.v.mask)),
          vMirror(V::Set(d.v.mirror)), vLast(V::Set(d.v.last)), uShift(d.u.mirrorShift), vShift(d.v.mirrorShift),
          pitch(V::Set(static_cast<int32_t>(d.pitch))), texelOr(V::Set(static_cast<int32_t>(d.texelOr))),
          alphaAbove(V::Set(d.alphaLo - 1)), alphaBelow(V::Set(d.alphaHi + 1)), alphaInvert(V::Set(d.alphaInvert))
    {
    }
};

// Texel-space coordinates as 24.8 fixed-point numbers: floor(v * 256) within +-2^30, NaN giving
// the lower bound.
template <class V>
SPAN_INLINE typename V::I Fixed(typename V::F v)
{
    using F = typename V::F;
    F x = V::MulF(v, V::SetF(256.0f));
    x = V::MinF(V::MaxF(x, V::SetF(-1073741824.0f)), V::SetF(1073741824.0f));
    return V::FloorToInt(x);
}

// A texel index along one axis: mirrored, wrapped or clamped.
template <class V>
SPAN_INLINE typename V::I Address(typename V::I i, typename V::I mask, typename V::I mirror, int32_t shift,
                             typename V::I last)
{
    using I = typename V::I;
    const I flip = V::And(V::template Sra<31>(V::SllVar(i, shift)), mirror);
    const I r = V::And(V::Xor(i, flip), mask);
    return V::Min(V::Max(r, V::Set(0)), last);
}

template <class V, SpanTexels X>
SPAN_INLINE typename V::I AddressU(typename V::I i, const SpanConstants<V>& c)
{
    if constexpr (X == SpanTexels::Argb32Wrap)
        return V::And(i, c.uMask);
    else
        return Address<V>(i, c.uMask, c.uMirror, c.uShift, c.uLast);
}

template <class V, SpanTexels X>
SPAN_INLINE typename V::I AddressV(typename V::I i, const SpanConstants<V>& c)
{
    if constexpr (X == SpanTexels::Argb32Wrap)
        return V::And(i, c.vMask);
    else
        return Address<V>(i, c.vMask, c.vMirror, c.vShift, c.vLast);
}

// Byte offsets of the addressed texels (y, x) of a 32-bit texture.
template <class V>
SPAN_INLINE typename V::I Offsets(const SpanConstants<V>& c, typename V::I y, typename V::I x)
{
    return V::Add(V::Mul32(y, c.pitch), V::template Sll<2>(x));
}

// 16-bit texels, one per lane, at addressed rows ys and columns xs.
template <PixelKind K>
SPAN_INLINE void ReadTexels(const SpanDraw& d, const int32_t* ys, const int32_t* xs, int lanes, int32_t* out)
{
    for (int k = 0; k < lanes; ++k)
        out[k] = static_cast<int32_t>(Texel<K>(d.bits + static_cast<std::ptrdiff_t>(ys[k]) * d.pitch, xs[k]));
}

template <class V>
SPAN_INLINE typename V::I Texels16(const SpanDraw& d, const int32_t* ys, const int32_t* xs)
{
    alignas(32) int32_t texels[V::W];
    switch (d.kind)
    {
    case PixelKind::R5G6B5: ReadTexels<PixelKind::R5G6B5>(d, ys, xs, V::W, texels); break;
    case PixelKind::X1R5G5B5: ReadTexels<PixelKind::X1R5G5B5>(d, ys, xs, V::W, texels); break;
    case PixelKind::A1R5G5B5: ReadTexels<PixelKind::A1R5G5B5>(d, ys, xs, V::W, texels); break;
    default: ReadTexels<PixelKind::A4R4G4B4>(d, ys, xs, V::W, texels); break;
    }
    return V::Load32(texels);
}

// Where the texels of a chunk's groups lie, worked out for the whole chunk before any is read,
// so that the loads of one group overlap the arithmetic of the next. For 32-bit texels, at[k]
// holds byte offsets of the texels (ya, xa), (ya, xb), (yb, xa), (yb, xb) (only the first when
// every lane's second column and row follow its first: pairs); for 16-bit texels, the columns
// xa, xb and rows ya, yb.
template <class V>
struct ChunkTexels
{
    alignas(32) int32_t at[4][kChunk];
    typename V::I fx[kChunk / V::W], fy[kChunk / V::W];
    bool pairs[kChunk / V::W];
};

template <class V, SpanTexels X, bool Linear>
SPAN_INLINE void Locate(const SpanConstants<V>& c, typename V::I s, typename V::I t, int g, ChunkTexels<V>& where)
{
    using I = typename V::I;
    constexpr int W = V::W;
    const I x0 = V::template Sra<8>(s), y0 = V::template Sra<8>(t);
    const I xa = AddressU<V, X>(x0, c), ya = AddressV<V, X>(y0, c);
    if constexpr (!Linear)
    {
        if constexpr (X != SpanTexels::Texel16)
            V::Store32(where.at[0] + g * W, Offsets<V>(c, ya, xa));
        else
        {
            V::Store32(where.at[0] + g * W, xa);
            V::Store32(where.at[2] + g * W, ya);
        }
    }
    else
    {
        const I one = V::Set(1), low = V::Set(255);
        const I xb = AddressU<V, X>(V::Add(x0, one), c), yb = AddressV<V, X>(V::Add(y0, one), c);
        where.fx[g] = V::And(s, low);
        where.fy[g] = V::And(t, low);
        if constexpr (X != SpanTexels::Texel16)
        {
            const bool pairs = V::AllSet(V::And(V::CmpEq(V::Add(xa, one), xb), V::CmpEq(V::Add(ya, one), yb)));
            where.pairs[g] = pairs;
            V::Store32(where.at[0] + g * W, Offsets<V>(c, ya, xa));
            if (!pairs)
            {
                V::Store32(where.at[1] + g * W, Offsets<V>(c, ya, xb));
                V::Store32(where.at[2] + g * W, Offsets<V>(c, yb, xa));
                V::Store32(where.at[3] + g * W, Offsets<V>(c, yb, xb));
            }
        }
        else
        {
            V::Store32(where.at[0] + g * W, xa);
            V::Store32(where.at[1] + g * W, xb);
            V::Store32(where.at[2] + g * W, ya);
            V::Store32(where.at[3] + g * W, yb);
        }
    }
}

// a + (b - a) * f / 256 truncated, per channel of a pair vector: (a * (256 - f) + b * f) >> 8.
template <class V>
SPAN_INLINE typename V::I LerpPairs(typename V::I a, typename V::I b, typename V::I g, typename V::I f)
{
    return V::template Srl16<8>(V::Add(V::MulPairs(a, g), V::MulPairs(b, f)));
}

// The four texels weighted across (fx), then down (fy), each step truncated.
template <class V>
SPAN_INLINE typename V::I Bilinear(typename V::I c00, typename V::I c10, typename V::I c01, typename V::I c11,
                              typename V::I fx, typename V::I fy)
{
    using I = typename V::I;
    const I m = V::Set(kPairMask), full = V::Set(0x01000100);
    const I fx2 = V::Or(fx, V::template Sll<16>(fx)), gx2 = V::Sub(full, fx2);
    const I fy2 = V::Or(fy, V::template Sll<16>(fy)), gy2 = V::Sub(full, fy2);
    const I rbTop = LerpPairs<V>(V::And(c00, m), V::And(c10, m), gx2, fx2);
    const I agTop = LerpPairs<V>(V::template Srl16<8>(c00), V::template Srl16<8>(c10), gx2, fx2);
    const I rbBottom = LerpPairs<V>(V::And(c01, m), V::And(c11, m), gx2, fx2);
    const I agBottom = LerpPairs<V>(V::template Srl16<8>(c01), V::template Srl16<8>(c11), gx2, fx2);
    const I rb = LerpPairs<V>(rbTop, rbBottom, gy2, fy2);
    const I ag = LerpPairs<V>(agTop, agBottom, gy2, fy2);
    return V::Or(rb, V::template Sll<8>(ag));
}

// The located texels of group g, filtered, as 0xAARRGGBB.
template <class V, SpanTexels X, bool Linear>
SPAN_INLINE typename V::I Filter(const SpanDraw& d, const SpanConstants<V>& c, const ChunkTexels<V>& where, int g)
{
    using I = typename V::I;
    const int k = g * V::W;
    if constexpr (X == SpanTexels::Texel16)
    {
        if constexpr (!Linear)
            return Texels16<V>(d, where.at[2] + k, where.at[0] + k);
        else
            return Bilinear<V>(Texels16<V>(d, where.at[2] + k, where.at[0] + k),
                               Texels16<V>(d, where.at[2] + k, where.at[1] + k),
                               Texels16<V>(d, where.at[3] + k, where.at[0] + k),
                               Texels16<V>(d, where.at[3] + k, where.at[1] + k), where.fx[g], where.fy[g]);
    }
    else
    {
        // texelOr sets the alpha bits of X8R8G8B8 texels, whatever was interpolated there.
        if constexpr (!Linear)
            return V::Or(V::TexelsAt(d.bits, where.at[0] + k), c.texelOr);
        else
        {
            I c00, c10, c01, c11;
            if (where.pairs[g])
                V::TexelPairsAt(d.bits, where.at[0] + k, d.pitch, c00, c10, c01, c11);
            else
            {
                c00 = V::TexelsAt(d.bits, where.at[0] + k);
                c10 = V::TexelsAt(d.bits, where.at[1] + k);
                c01 = V::TexelsAt(d.bits, where.at[2] + k);
                c11 = V::TexelsAt(d.bits, where.at[3] + k);
            }
            return V::Or(Bilinear<V>(c00, c10, c01, c11, where.fx[g], where.fy[g]), c.texelOr);
        }
    }
}

// x / 255 per channel of a pair vector, for x up to 65534.
template <class V>
SPAN_INLINE typename V::I Div255Pairs(typename V::I x)
{
    return V::template Srl16<8>(V::Add(V::Add(x, V::Set(0x00010001)), V::template Srl16<8>(x)));
}

// The blend of source s over destination d (both 0xAARRGGBB); the alpha byte of the answer is
// not used.
template <class V, SpanBlend B>
SPAN_INLINE typename V::I Blend(typename V::I s, typename V::I d)
{
    using I = typename V::I;
    if constexpr (B == SpanBlend::Copy)
        return s;
    else if constexpr (B == SpanBlend::Add)
        return V::AddsU8(s, d);
    else
    {
        const I m = V::Set(kPairMask), round = V::Set(0x007F007F);
        const I a = V::template Srl<24>(s);
        const I a2 = V::Or(a, V::template Sll<16>(a));
        const I ia2 = V::Sub(m, a2);
        const I rbD = V::MulPairs(V::And(d, m), ia2), agD = V::MulPairs(V::template Srl16<8>(d), ia2);
        if constexpr (B == SpanBlend::Lerp)
        {
            // (s * a + d * (255 - a) + 127) / 255
            const I rb = Div255Pairs<V>(V::Add(V::Add(rbD, round), V::MulPairs(V::And(s, m), a2)));
            const I ag = Div255Pairs<V>(V::Add(V::Add(agD, round), V::MulPairs(V::template Srl16<8>(s), a2)));
            return V::Or(rb, V::template Sll<8>(ag));
        }
        else
        {
            // s + (d * (255 - a) + 127) / 255, saturated
            const I rb = Div255Pairs<V>(V::Add(rbD, round)), ag = Div255Pairs<V>(V::Add(agD, round));
            return V::AddsU8(V::Or(rb, V::template Sll<8>(ag)), s);
        }
    }
}

// True when the blend gives the source itself: every source opaque under the blends by source
// alpha (s * 255 + d * 0 rounds back to s).
template <class V, SpanBlend B>
SPAN_INLINE bool SourceOnly(typename V::I s)
{
    if constexpr (B == SpanBlend::Copy)
        return true;
    else if constexpr (B == SpanBlend::Add)
        return false;
    else
    {
        const typename V::I opaque = V::Set(static_cast<int32_t>(0xFF000000u));
        return V::AllSet(V::CmpEq(V::And(s, opaque), opaque));
    }
}

// 16-bit target pixels (zero-extended in 32-bit lanes) as 0xAARRGGBB, widening by replicating
// the top bits, and back, keeping the top bits.
template <class V, SpanTarget T>
SPAN_INLINE typename V::I Widen16(typename V::I p)
{
    using I = typename V::I;
    constexpr bool k565 = T == SpanTarget::R5G6B5;
    const I five = V::Set(31);
    const I r = V::And(V::template Srl<k565 ? 11 : 10>(p), five);
    const I g = V::And(V::template Srl<5>(p), V::Set(k565 ? 63 : 31));
    const I b = V::And(p, five);
    const I r8 = V::Or(V::template Sll<3>(r), V::template Srl<2>(r));
    const I g8 = k565 ? V::Or(V::template Sll<2>(g), V::template Srl<4>(g))
                      : V::Or(V::template Sll<3>(g), V::template Srl<2>(g));
    const I b8 = V::Or(V::template Sll<3>(b), V::template Srl<2>(b));
    const I opaque = V::Set(static_cast<int32_t>(0xFF000000u));
    return V::Or(V::Or(V::template Sll<16>(r8), V::template Sll<8>(g8)), V::Or(b8, opaque));
}

template <class V, SpanTarget T>
SPAN_INLINE typename V::I Narrow16(typename V::I c)
{
    using I = typename V::I;
    const I b = V::And(V::template Srl<3>(c), V::Set(0x001F));
    if constexpr (T == SpanTarget::R5G6B5)
        return V::Or(V::Or(V::And(V::template Srl<8>(c), V::Set(0xF800)), V::And(V::template Srl<5>(c), V::Set(0x07E0))), b);
    else
        return V::Or(V::Or(V::And(V::template Srl<9>(c), V::Set(0x7C00)), V::And(V::template Srl<6>(c), V::Set(0x03E0))), b);
}

// Writes the live lanes of a group of `lanes` pixels (at most W) at p.
template <class V, SpanTarget T, SpanBlend B>
SPAN_INLINE void WriteGroup(uint8_t* p, typename V::I colour, typename V::I live, bool allLive, int lanes)
{
    using I = typename V::I;
    constexpr int kBytes = T == SpanTarget::X8R8G8B8 ? 4 : 2;
    // A group past the row's end works on a copy of the pixels it has (32-bit pixels of the
    // vector forms are read and written under a lane mask instead).
    alignas(32) uint8_t spare[V::W * 4];
    uint8_t* q = p;
    const bool partial = lanes < V::W && !(kBytes == 4 && V::kMaskedLanes);
    if (partial)
    {
        std::memset(spare, 0, sizeof spare);
        std::memcpy(spare, p, static_cast<size_t>(lanes) * kBytes);
        q = spare;
    }
    if constexpr (T == SpanTarget::X8R8G8B8)
    {
        // The top byte of each pixel stays.
        const bool masked = lanes < V::W && !partial;
        const I old = masked ? V::LoadLanes32(q, lanes) : V::Load32(q);
        const I top = V::Set(static_cast<int32_t>(0xFF000000u));
        const I made = V::Or(V::AndNot(top, SourceOnly<V, B>(colour) ? colour : Blend<V, B>(colour, old)),
                             V::And(old, top));
        const I out = allLive ? made : V::Select(live, made, old);
        if (masked)
            V::StoreLanes32(q, out, lanes);
        else
            V::Store32(q, out);
    }
    else
    {
        const bool sourceOnly = SourceOnly<V, B>(colour);
        if (sourceOnly && allLive)
            V::Store16(q, Narrow16<V, T>(colour)); // nothing of the old pixels is needed
        else
        {
            const I old = V::Load16(q);
            const I made = Narrow16<V, T>(sourceOnly ? colour : Blend<V, B>(colour, Widen16<V, T>(old)));
            V::Store16(q, allLive ? made : V::Select(live, made, old));
        }
    }
    if (partial)
        std::memcpy(p, spare, static_cast<size_t>(lanes) * kBytes);
}

template <class V, SpanTarget T, SpanBlend B, SpanTexels X, bool Linear>
void Span(const SpanDraw& d, const SpanTriangle& tri, int32_t y, int32_t left, int32_t right, uint8_t* row)
{
    using I = typename V::I;
    using F = typename V::F;
    constexpr int W = V::W;
    constexpr int kBytes = T == SpanTarget::X8R8G8B8 ? 4 : 2;
    const SpanConstants<V> c(d);
    const F offset = V::SetF(tri.offset), lanes = V::IotaF();
    const double fy = y - tri.y0;
    for (int32_t x = left; x < right; x += kChunk)
    {
        // The planes at the chunk's start, as the general shading evaluates them.
        const int n = right - x < kChunk ? right - x : kChunk;
        const double fx = x - tri.x0;
        const F s0 = V::SetF(static_cast<float>(tri.s.At(fx, fy))), ds = V::SetF(static_cast<float>(tri.s.dx));
        const F t0 = V::SetF(static_cast<float>(tri.t.At(fx, fy))), dt = V::SetF(static_cast<float>(tri.t.dx));
        const F w0 = V::SetF(static_cast<float>(tri.w.At(fx, fy))), dw = V::SetF(static_cast<float>(tri.w.dx));
        uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * kBytes;
        const int groups = (n + W - 1) / W;

        // Four passes over the chunk's groups, each a short loop over a few registers' worth:
        // texture coordinates, where the texels are, the filtered texels, then the alpha test,
        // blend and write. Each pass's divisions, loads and long arithmetic overlap between
        // groups, where one pass per group would wait on them one after the other.
        I fs[kChunk / W], ft[kChunk / W];
        F fi = lanes; // i + lane, exactly
        for (int g = 0; g < groups; ++g, fi = V::AddF(fi, V::SetF(static_cast<float>(W))))
        {
            F s = V::AddF(s0, V::MulF(fi, ds));
            F t = V::AddF(t0, V::MulF(fi, dt));
            if (tri.perspective)
            {
                const F rw = V::DivF(V::SetF(1.0f), V::AddF(w0, V::MulF(fi, dw)));
                s = V::MulF(s, rw);
                t = V::MulF(t, rw);
            }
            fs[g] = Fixed<V>(V::SubF(s, offset));
            ft[g] = Fixed<V>(V::SubF(t, offset));
        }
        ChunkTexels<V> where;
        for (int g = 0; g < groups; ++g)
            Locate<V, X, Linear>(c, fs[g], ft[g], g, where);
        I colours[kChunk / W];
        for (int g = 0; g < groups; ++g)
            colours[g] = Filter<V, X, Linear>(d, c, where, g);
        for (int g = 0; g < groups; ++g)
        {
            const I colour = colours[g];
            I live = V::Set(-1);
            bool allLive = true;
            if (d.alphaTest)
            {
                const I a = V::template Srl<24>(colour);
                live = V::Xor(V::And(V::CmpGt(a, c.alphaAbove), V::CmpGt(c.alphaBelow, a)), c.alphaInvert);
                allLive = V::AllSet(live);
                if (!allLive && V::NoneSet(live))
                    continue;
            }
            const int i = g * W;
            WriteGroup<V, T, B>(p + i * kBytes, colour, live, allLive, n - i < W ? n - i : W);
        }
    }
}

template <class V, SpanTarget T, SpanBlend B, SpanTexels X>
SpanProcs ProcsOf()
{
    SpanProcs procs;
    procs.point = Span<V, T, B, X, false>;
    procs.linear = Span<V, T, B, X, true>;
    return procs;
}

template <class V, SpanTarget T, SpanBlend B>
SpanProcs PickByTexels(SpanTexels texels)
{
    switch (texels)
    {
    case SpanTexels::Argb32Wrap: return ProcsOf<V, T, B, SpanTexels::Argb32Wrap>();
    case SpanTexels::Argb32: return ProcsOf<V, T, B, SpanTexels::Argb32>();
    default: return ProcsOf<V, T, B, SpanTexels::Texel16>();
    }
}

template <class V, SpanTarget T>
SpanProcs PickByBlend(SpanBlend blend, SpanTexels texels)
{
    switch (blend)
    {
    case SpanBlend::Copy: return PickByTexels<V, T, SpanBlend::Copy>(texels);
    case SpanBlend::Lerp: return PickByTexels<V, T, SpanBlend::Lerp>(texels);
    case SpanBlend::Add: return PickByTexels<V, T, SpanBlend::Add>(texels);
    default: return PickByTexels<V, T, SpanBlend::Premultiplied>(texels);
    }
}

template <class V>
SpanProcs PickProcs(SpanTarget target, SpanBlend blend, SpanTexels texels)
{
    switch (target)
    {
    case SpanTarget::X8R8G8B8: return PickByBlend<V, SpanTarget::X8R8G8B8>(blend, texels);
    case SpanTarget::R5G6B5: return PickByBlend<V, SpanTarget::R5G6B5>(blend, texels);
    default: return PickByBlend<V, SpanTarget::X1R5G5B5>(blend, texels);
    }
}
} // namespace
} // namespace raster
} // namespace d3d
