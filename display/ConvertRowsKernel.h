// The body of the row kernels (ConvertRows.h), written once against a set of vector operations
// and compiled by each form's file (ConvertRowsSse2.cpp, ConvertRowsSsse3.cpp, ConvertRowsAvx2.cpp)
// with its own operations: V::W 32-bit lanes in a vector V::I, and the loads of 24-bit pixels for
// the forms that convert them. Each kernel converts whole groups of pixels and leaves the end of
// the row to the one-pixel arithmetic; no load reaches past the row. Everything here lies in an
// unnamed namespace, so each form keeps its own copy, compiled for its own instruction set. The
// including file has included ConvertRows.h and <cstring> before it (before its target region).

namespace
{
// ---------------------------------------------------------------------------------------------
// One pixel at a time.

template <int B>
inline uint32_t LoadPixel(const uint8_t* p)
{
    if constexpr (B == 2)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    else if constexpr (B == 3)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    else
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template <int B>
inline void StorePixel(uint8_t* p, uint32_t v)
{
    if constexpr (B == 2)
    {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    }
    else
        std::memcpy(p, &v, 4);
}

template <RowConversion C>
struct Sizes;
template <>
struct Sizes<RowConversion::Rgb24To32>
{
    static constexpr int kSource = 3, kDest = 4;
    static uint32_t Convert(uint32_t p) { return p; }
};
template <>
struct Sizes<RowConversion::Rgb24To565>
{
    static constexpr int kSource = 3, kDest = 2;
    static uint32_t Convert(uint32_t p) { return rowpixel::To565(p); }
};
template <>
struct Sizes<RowConversion::Rgb565To32>
{
    static constexpr int kSource = 2, kDest = 4;
    static uint32_t Convert(uint32_t p) { return rowpixel::From565(p); }
};
template <>
struct Sizes<RowConversion::Rgb32To565>
{
    static constexpr int kSource = 4, kDest = 2;
    static uint32_t Convert(uint32_t p) { return rowpixel::To565(p); }
};

// Pixels [from, count) of the row.
template <RowConversion C, bool Keyed>
inline void RowEnd(uint8_t* d, const uint8_t* s, uint32_t from, uint32_t count, uint32_t orBits, uint32_t key)
{
    using S = Sizes<C>;
    for (uint32_t x = from; x < count; ++x)
    {
        const uint32_t p = LoadPixel<S::kSource>(s + size_t(x) * S::kSource);
        const uint32_t v = (Keyed && p == key) ? 0 : (S::Convert(p) | orBits);
        StorePixel<S::kDest>(d + size_t(x) * S::kDest, v);
    }
}

// ---------------------------------------------------------------------------------------------
// Whole groups.

// step(x) converts the kGroup pixels from pixel x, reading the bytes of kPast more; then the
// pixels left are converted one at a time.
template <RowConversion C, bool Keyed, uint32_t kGroup, uint32_t kPast, class Step>
inline void RunGroups(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t orBits, uint32_t key, Step step)
{
    uint32_t x = 0;
    for (; x + kGroup + kPast <= n; x += kGroup)
        step(x);
    RowEnd<C, Keyed>(d, s, x, n, orBits, key);
}

// 24-bit to 32-bit: V::Spread24 gives V::kSpread24 vectors of pixels in 32-bit lanes; it reads
// the bytes of V::kPast24 more pixels than it converts.
template <class V, bool Keyed>
void Rows24To32(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t orBits, uint32_t key)
{
    using I = typename V::I;
    const I orv = V::Set32(int32_t(orBits)), kv = V::Set32(int32_t(key));
    RunGroups<RowConversion::Rgb24To32, Keyed, V::W * V::kSpread24, V::kPast24>(
        d, s, n, orBits, key, [&](uint32_t x) {
            I p[V::kSpread24];
            V::Spread24(s + size_t(x) * 3, p);
            for (int i = 0; i < V::kSpread24; ++i)
            {
                I v = V::Or(p[i], orv);
                if (Keyed)
                    v = V::AndNot(V::CmpEq32(p[i], kv), v);
                V::Store(d + size_t(x) * 4 + sizeof(I) * i, v);
            }
        });
}

// 24-bit to 5:6:5, 2 x V::W pixels a step: V::Words24 gives them as green-blue words (g << 8 | b)
// and red words.
template <class V, bool Keyed>
void Rows24To565(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t orBits, uint32_t key)
{
    if (Keyed && key > 0xFFFFFF)
        return Rows24To565<V, false>(d, s, n, orBits, key); // no 24-bit pixel equals it
    using I = typename V::I;
    const I orv = V::Set16(int16_t(orBits & 0xFFFF));
    const I keyLow = V::Set16(int16_t(key & 0xFFFF)), keyHigh = V::Set16(int16_t(key >> 16));
    RunGroups<RowConversion::Rgb24To565, Keyed, 2 * V::W, 0>(d, s, n, orBits, key, [&](uint32_t x) {
        I gb, red;
        V::Words24(s + size_t(x) * 3, gb, red);
        const I g = V::And(V::template Srl16<5>(gb), V::Set16(0x07E0));
        const I b = V::template Srl16<3>(V::And(gb, V::Set16(0x00F8)));
        const I r = V::template Sll16<8>(V::And(red, V::Set16(0x00F8)));
        I v = V::Or(V::Or(V::Or(r, g), b), orv);
        if (Keyed)
            v = V::AndNot(V::And(V::CmpEq16(gb, keyLow), V::CmpEq16(red, keyHigh)), v);
        V::Store(d + size_t(x) * 2, v);
    });
}

// 5:6:5 to 32-bit, 2 x V::W pixels a step: widened as the low and high words of 8:8:8 pixels
// (green and blue, then red with nothing above it), which V::StoreWords32 interleaves.
template <class V, bool Keyed>
void Rows565To32(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t orBits, uint32_t key)
{
    if (Keyed && key > 0xFFFF)
        return Rows565To32<V, false>(d, s, n, orBits, key); // no 16-bit pixel equals it
    using I = typename V::I;
    const I orLow = V::Set16(int16_t(orBits & 0xFFFF)), orHigh = V::Set16(int16_t(orBits >> 16));
    const I kv = V::Set16(int16_t(key));
    RunGroups<RowConversion::Rgb565To32, Keyed, 2 * V::W, 0>(d, s, n, orBits, key, [&](uint32_t x) {
        const I p = V::Load(s + size_t(x) * 2);
        const I g = V::And(V::template Sll16<5>(p), V::Set16(int16_t(0xFC00)));
        const I b = V::And(V::template Sll16<3>(p), V::Set16(0x00F8));
        I low = V::Or(V::Or(g, b), orLow);
        I high = V::Or(V::And(V::template Srl16<8>(p), V::Set16(0x00F8)), orHigh);
        if (Keyed)
        {
            const I hit = V::CmpEq16(p, kv);
            low = V::AndNot(hit, low);
            high = V::AndNot(hit, high);
        }
        V::StoreWords32(d + size_t(x) * 4, low, high);
    });
}

template <class V>
inline typename V::I Narrow565(typename V::I p)
{
    const typename V::I r = V::And(V::template Srl32<8>(p), V::Set32(0xF800));
    const typename V::I g = V::And(V::template Srl32<5>(p), V::Set32(0x07E0));
    const typename V::I b = V::And(V::template Srl32<3>(p), V::Set32(0x001F));
    return V::Or(V::Or(r, g), b);
}

// 32-bit to 5:6:5, 2 x V::W pixels a step, narrowed in 32-bit lanes and packed by V::Pack32To16.
template <class V, bool Keyed>
void Rows32To565(uint8_t* d, const uint8_t* s, uint32_t n, uint32_t orBits, uint32_t key)
{
    using I = typename V::I;
    const I orv = V::Set32(int32_t(orBits & 0xFFFF)), kv = V::Set32(int32_t(key));
    RunGroups<RowConversion::Rgb32To565, Keyed, 2 * V::W, 0>(d, s, n, orBits, key, [&](uint32_t x) {
        const I p0 = V::Load(s + size_t(x) * 4), p1 = V::Load(s + size_t(x) * 4 + sizeof(I));
        I a = V::Or(Narrow565<V>(p0), orv), b = V::Or(Narrow565<V>(p1), orv);
        if (Keyed)
        {
            a = V::AndNot(V::CmpEq32(p0, kv), a);
            b = V::AndNot(V::CmpEq32(p1, kv), b);
        }
        V::Store(d + size_t(x) * 2, V::Pack32To16(a, b));
    });
}

// The kernel of form V for a conversion: the 24-bit ones when V::kRgb24, the 16- and 32-bit
// ones when V::kRgb16And32; null for the others.
template <class V>
RowKernel FormRowKernel(RowConversion conversion, bool keyed)
{
    if constexpr (V::kRgb24)
    {
        if (conversion == RowConversion::Rgb24To32)
            return keyed ? Rows24To32<V, true> : Rows24To32<V, false>;
        if (conversion == RowConversion::Rgb24To565)
            return keyed ? Rows24To565<V, true> : Rows24To565<V, false>;
    }
    if constexpr (V::kRgb16And32)
    {
        if (conversion == RowConversion::Rgb565To32)
            return keyed ? Rows565To32<V, true> : Rows565To32<V, false>;
        if (conversion == RowConversion::Rgb32To565)
            return keyed ? Rows32To565<V, true> : Rows32To565<V, false>;
    }
    return nullptr;
}
} // namespace
