/*
 * Builds the 56-routine block-transfer tables for each pixel size, which the decoder reaches
 * through IxTransferTable. The portable set comes from one template instantiated for every shape
 * and orientation. The SSE2 set starts as a copy of it and replaces the eight orientations of the
 * 8x8 and 4x4 shapes with register routines. Every routine loads its whole source region before
 * storing. IxBuildBlockTables pairs the chosen table with the displacement tables built for the
 * picture width.
 */
#include "movie/ix/IxBlocks.h"

#include "movie/ix/IxSse2.h"

#include <array>
#include <cstring>
#include <utility>

namespace
{
using Table = std::array<IxTransferRoutine, kIxTransferCount>;

// The portable routine of every shape and orientation: the source region into a tile, then each
// destination row from it.
template <typename Pixel, int W, int H, int O>
void TransferPortable(uint8_t* destination, const uint8_t* source, ptrdiff_t pitch)
{
    constexpr IxOrientation orientation = static_cast<IxOrientation>(O);
    // Orientations 4 to 7 turn the block, so the source region swaps width and height: a block W
    // wide and H high in orientation 5 reads a region H wide and W high.
    constexpr int sourceWidth = O < 4 ? W : H, sourceHeight = O < 4 ? H : W;
    // The whole region is copied into the tile before any row is written, which is what lets the
    // region overlap its destination.
    Pixel tile[sourceHeight][sourceWidth];
    for (int r = 0; r < sourceHeight; ++r)
        std::memcpy(tile[r], source + r * pitch, sizeof tile[r]);
    for (int r = 0; r < H; ++r)
    {
        Pixel row[W];
        for (int c = 0; c < W; ++c)
        {
            int sr = 0, sc = 0;
            // IxSourcePixel maps destination row r, column c to the tile position to read for this
            // orientation.
            IxSourcePixel(orientation, W, H, r, c, sr, sc);
            row[c] = tile[sr][sc];
        }
        std::memcpy(destination + r * pitch, row, sizeof row);
    }
}

template <typename Pixel, size_t... I>
constexpr Table PortableTable(std::index_sequence<I...>)
{
    return Table{{&TransferPortable<Pixel, kIxShapeSizes[I / 8].width, kIxShapeSizes[I / 8].height, I % 8>...}};
}

// What the square routines do with their rows once loaded: turn (transpose) first for the
// orientations 4-7, then reverse the pixels of each row and/or the order of the rows.
constexpr bool Turns(int o) { return o >= 4; }
// With Turns these give the eight orientations: 0 copies; 1 reverses pixels; 2 reverses rows; 3
// reverses both. Orientation 4 turns and reverses both; 5 turns and reverses pixels; 6 turns and
// reverses rows; 7 only turns.
constexpr bool ReversesPixels(int o) { return o == 1 || o == 3 || o == 4 || o == 5; }
constexpr bool ReversesRows(int o) { return o == 2 || o == 3 || o == 4 || o == 6; }

// Reverses eight 16-bit pixels by reversing each four-pixel half and then swapping the halves.
inline __m128i Reverse8x16(__m128i x)
{
    x = _mm_shufflelo_epi16(x, 0x1B);
    x = _mm_shufflehi_epi16(x, 0x1B);
    return _mm_shuffle_epi32(x, 0x4E);
}

template <int O>
void Transfer8x8x16(uint8_t* destination, const uint8_t* source, ptrdiff_t pitch)
{
    // A row of eight 16-bit pixels fills one register, so all eight rows are held before the first
    // store.
    __m128i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * pitch));
    if constexpr (Turns(O))
        IxTranspose8x8x16(r);
    for (int i = 0; i < 8; ++i)
    {
        // Rows are reversed by choosing which register to store, not by moving data.
        __m128i row = r[ReversesRows(O) ? 7 - i : i];
        if constexpr (ReversesPixels(O))
            row = Reverse8x16(row);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * pitch), row);
    }
}

template <int O>
void Transfer8x8x32(uint8_t* destination, const uint8_t* source, ptrdiff_t pitch)
{
    // A row of eight 32-bit pixels spans two registers: lo holds pixels 0-3 and hi holds pixels
    // 4-7.
    __m128i lo[8], hi[8];
    for (int i = 0; i < 8; ++i)
    {
        lo[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * pitch));
        hi[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * pitch + 16));
    }
    if constexpr (Turns(O))
        IxTranspose8x8x32(lo, hi);
    for (int i = 0; i < 8; ++i)
    {
        const int from = ReversesRows(O) ? 7 - i : i;
        __m128i left = lo[from], right = hi[from];
        if constexpr (ReversesPixels(O))
        {
            // Reversing a 32-byte row swaps its two halves and reverses the four pixels inside
            // each.
            left = _mm_shuffle_epi32(hi[from], 0x1B);
            right = _mm_shuffle_epi32(lo[from], 0x1B);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * pitch), left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * pitch + 16), right);
    }
}

template <int O>
void Transfer4x4x16(uint8_t* destination, const uint8_t* source, ptrdiff_t pitch)
{
    __m128i r[4];
    // Each row is four 16-bit pixels in the low 8 bytes of a register, and only those 8 bytes are
    // stored back.
    for (int i = 0; i < 4; ++i)
        r[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + i * pitch));
    if constexpr (Turns(O))
    {
        // Interleaving rows 0-1 and 2-3, then their 32-bit pairs, leaves columns 0 and 1 in the
        // two halves of c01 and columns 2 and 3 in c23. The byte shifts bring columns 1 and 3 down
        // to the low half that is stored.
        const __m128i t0 = _mm_unpacklo_epi16(r[0], r[1]), t1 = _mm_unpacklo_epi16(r[2], r[3]);
        const __m128i c01 = _mm_unpacklo_epi32(t0, t1), c23 = _mm_unpackhi_epi32(t0, t1);
        r[0] = c01;
        r[1] = _mm_srli_si128(c01, 8);
        r[2] = c23;
        r[3] = _mm_srli_si128(c23, 8);
    }
    for (int i = 0; i < 4; ++i)
    {
        __m128i row = r[ReversesRows(O) ? 3 - i : i];
        if constexpr (ReversesPixels(O))
            row = _mm_shufflelo_epi16(row, 0x1B);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + i * pitch), row);
    }
}

template <int O>
void Transfer4x4x32(uint8_t* destination, const uint8_t* source, ptrdiff_t pitch)
{
    __m128i r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * pitch));
    if constexpr (Turns(O))
        IxTranspose4x32(r[0], r[1], r[2], r[3]);
    for (int i = 0; i < 4; ++i)
    {
        __m128i row = r[ReversesRows(O) ? 3 - i : i];
        if constexpr (ReversesPixels(O))
            row = _mm_shuffle_epi32(row, 0x1B);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * pitch), row);
    }
}

// The SSE2 set: the square shapes in registers, the others as the portable set.
template <size_t... O>
Table Sse2Table(Table table, bool wide, std::index_sequence<O...>)
{
    // A shape's Copy entry is the first of its eight orientations, so square + O is orientation O.
    // The folds overwrite those 16 entries in the by-value copy and keep the portable routines of
    // the other shapes.
    const int square = IxTransferIndex(IxShape::Block8x8, IxOrientation::Copy);
    const int quarter = IxTransferIndex(IxShape::Block4x4, IxOrientation::Copy);
    ((table[square + O] = wide ? &Transfer8x8x32<O> : &Transfer8x8x16<O>), ...);
    ((table[quarter + O] = wide ? &Transfer4x4x32<O> : &Transfer4x4x16<O>), ...);
    return table;
}

const Table kPortable16 = PortableTable<uint16_t>(std::make_index_sequence<kIxTransferCount>());
const Table kPortable32 = PortableTable<uint32_t>(std::make_index_sequence<kIxTransferCount>());
// Defined after the portable tables in the same file, so the copies are made from tables that are
// already initialised.
const Table kSse216 = Sse2Table(kPortable16, false, std::make_index_sequence<kIxOrientationCount>());
const Table kSse232 = Sse2Table(kPortable32, true, std::make_index_sequence<kIxOrientationCount>());
} // namespace

const IxTransferRoutine* IxTransferTable(int bytesPerPixel, IxVariant variant)
{
    const bool sse2 = variant == IxVariant::Sse2;
    if (bytesPerPixel == 4)
        return (sse2 ? kSse232 : kPortable32).data();
    return (sse2 ? kSse216 : kPortable16).data();
}

void IxBuildBlockTables(IxBlockTables& tables, int width, int bytesPerPixel, IxVariant variant)
{
    tables.displacements.Build(width);
    // The pointer refers to one of this file's static tables, so it stays valid for the rest of
    // the program.
    tables.transfers = IxTransferTable(bytesPerPixel, variant);
}
