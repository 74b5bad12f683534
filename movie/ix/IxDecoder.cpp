#include "movie/ix/IxDecoder.h"

#include "movie/ix/IxCoefficients.h"
#include "platform/files/Reader.h"

#include <algorithm>

namespace
{
constexpr size_t kHeaderSize = 24;

enum Stream
{
    STREAM_MODE_BITS,
    STREAM_MOTION_WORDS,
    STREAM_SPIRAL_INDEXES,
    STREAM_COEFFICIENTS,
    STREAM_COUNT
};

struct Span
{
    size_t start, end;
};

// Where each stream lies. The coefficient stream ends at its end offset; the other three have
// no end of their own: each runs from its offset to the end of the payload, so a reader that runs
// ahead of its data reads whatever follows in the frame, never past the payload.
void FindStreams(const uint32_t offsets[STREAM_COUNT + 1], size_t size, Span spans[STREAM_COUNT])
{
    for (int s = 0; s < STREAM_COUNT; ++s)
    {
        const uint64_t start = std::min<uint64_t>(offsets[s], size);
        const uint64_t end = s == STREAM_COEFFICIENTS ? std::min<uint64_t>(offsets[STREAM_COUNT], size) : size;
        spans[s] = Span{static_cast<size_t>(start), static_cast<size_t>(std::max(start, end))};
    }
}

inline const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }
} // namespace

// The decoding of one frame: the four stream readers and the partition codes.
class CIxFrameDecoder
{
public:
    CIxFrameDecoder(const CIxDecoder& codec, const uint8_t* payload, const Span spans[STREAM_COUNT], bool key,
                    const uint8_t* reference, uint8_t* target)
        : m_Codec(codec), m_Tables(codec.m_Blocks.displacements), m_Key(key),
          m_ModeBits(payload + spans[STREAM_MODE_BITS].start, spans[STREAM_MODE_BITS].end - spans[STREAM_MODE_BITS].start),
          m_MotionWords(payload + spans[STREAM_MOTION_WORDS].start,
                        spans[STREAM_MOTION_WORDS].end - spans[STREAM_MOTION_WORDS].start),
          m_SpiralIndexes(payload + spans[STREAM_SPIRAL_INDEXES].start,
                          spans[STREAM_SPIRAL_INDEXES].end - spans[STREAM_SPIRAL_INDEXES].start),
          m_Reference(reference), m_Target(target), m_Width(codec.m_Width), m_Height(codec.m_Height),
          m_BytesPerPixel(codec.BytesPerPixel()), m_Pitch(static_cast<ptrdiff_t>(codec.m_Width) * codec.BytesPerPixel())
    {
        // The coefficient stream is read as nibbles straight from the span the header gave, which
        // the checked reader confirms lies inside the payload.
        const Span& c = spans[STREAM_COEFFICIENTS];
        m_Nibbles = CIxNibbles(payload + c.start, c.end - c.start);
    }

    bool Decode()
    {
        for (m_Y = 0; m_Y < m_Height; m_Y += 8)
            for (m_X = 0; m_X < m_Width; m_X += 8)
                if (!(m_Key ? KeyMacroblock() : PredictedMacroblock()))
                    return false;
        return true;
    }

private:
    // The mode bits: 32-bit words taken most significant bit first. A word is loaded when its
    // first bit is needed.
    bool Bit(uint32_t& bit)
    {
        if (m_BitsLeft == 0)
        {
            m_ModeWord = m_ModeBits.U32();
            if (m_ModeBits.Failed())
                return false;
            m_BitsLeft = 32;
        }
        bit = m_ModeWord >> 31;
        m_ModeWord <<= 1;
        --m_BitsLeft;
        return true;
    }
    // n bits, the first read the most significant.
    bool Bits(int n, uint32_t& value)
    {
        value = 0;
        for (uint32_t bit; n > 0; --n)
        {
            if (!Bit(bit))
                return false;
            value = value << 1 | bit;
        }
        return true;
    }
    bool MotionWord(uint32_t& word)
    {
        word = m_MotionWords.U16();
        return m_MotionWords.Ok();
    }
    // Spiral indexes come in 12-bit pairs packed in 3 bytes; the uses of the whole frame alternate
    // between reading a pair (answering its first index) and answering the kept second one.
    bool SpiralIndex(uint32_t& index)
    {
        if (m_SpiralKept)
        {
            m_SpiralKept = false;
            index = m_SpiralSecond;
            return true;
        }
        const uint32_t pair = m_SpiralIndexes.U24();
        if (m_SpiralIndexes.Failed())
            return false;
        index = pair & 0xFFF;
        m_SpiralSecond = pair >> 12;
        m_SpiralKept = true;
        return true;
    }

    // One block transfer into the block at (ox, oy) of the macroblock from the region whose
    // top-left pixel is (sx, sy) of source. The region must lie inside the picture vertically and
    // its pixels, addressed row by row from the top-left one (a region past the right edge goes on
    // in the next row), inside the buffer.
    bool Transfer(IxShape shape, int ox, int oy, const uint8_t* source, int sx, int sy, IxOrientation orientation)
    {
        IxShapeSize size = IxSizeOf(shape);
        if (IxTurnsAxes(orientation))
            std::swap(size.width, size.height);
        if (sy < 0 || sy + size.height > m_Height)
            return false;
        const int64_t first = int64_t(sy) * m_Width + sx;
        const int64_t last = int64_t(sy + size.height - 1) * m_Width + sx + size.width - 1;
        if (first < 0 || last >= int64_t(m_Width) * m_Height)
            return false;
        uint8_t* destination = m_Target + (int64_t(m_Y + oy) * m_Width + m_X + ox) * m_BytesPerPixel;
        m_Codec.m_Blocks.transfers[IxTransferIndex(shape, orientation)](destination, source + first * m_BytesPerPixel, m_Pitch);
        return true;
    }

    bool Unchanged(IxShape shape, int ox, int oy)
    {
        return Transfer(shape, ox, oy, m_Reference, m_X + ox, m_Y + oy, IxOrientation::Copy);
    }

    bool Spiral(IxShape shape, int ox, int oy)
    {
        uint32_t index;
        if (!SpiralIndex(index))
            return false;
        const IxDisplacement d = m_Tables.spiral[index];
        return Transfer(shape, ox, oy, m_Reference, m_X + ox + d.dx, m_Y + oy + d.dy, IxOrientation::Copy);
    }

    // A long vector measures from the macroblock's top-left pixel whatever part of it the block
    // fills. Predicted frames code the orientation in three mode bits and the source in bit 15;
    // key frames read the new picture and code the orientation in two mode bits and bit 15.
    bool LongVector(IxShape shape, int ox, int oy)
    {
        uint32_t k, word;
        if (!Bits(m_Key ? 2 : 3, k) || !MotionWord(word))
            return false;
        const int vy = word & 127, hx = (word >> 7) & 255;
        const uint32_t high = word >> 15;
        const IxOrientation orientation = static_cast<IxOrientation>(m_Key ? k * 2 + high : k);
        const int column = m_Tables.WrapColumn(m_X - hx);
        if (m_Key || high)
        {
            const int below = shape == IxShape::Block8x8 ? 0 : 4;
            return Transfer(shape, ox, oy, m_Target, column, m_Y - vy + below, orientation);
        }
        return Transfer(shape, ox, oy, m_Reference, column, m_Y + 64 - vy, orientation);
    }

    // A short vector: a displacement from the macroblock's top-left pixel, in the near table
    // (reference) or the causal table (new picture; always so in key frames).
    bool ShortVector(IxShape shape, int ox, int oy)
    {
        uint32_t word;
        if (!MotionWord(word))
            return false;
        const uint32_t index = word & 0xFFF;
        const IxOrientation orientation = static_cast<IxOrientation>((word >> 12) & 7);
        if (m_Key || (word >> 15) != 0)
        {
            const IxDisplacement d = m_Tables.causal[index];
            return Transfer(shape, ox, oy, m_Target, m_X + d.dx, m_Y + d.dy, orientation);
        }
        const IxDisplacement d = m_Tables.nearby[index];
        return Transfer(shape, ox, oy, m_Reference, m_X + d.dx, m_Y + d.dy, orientation);
    }

    bool TransformCoded()
    {
        IxCoefficientBlock blocks[3];
        if (!IxDecodeCoefficients(m_Nibbles, m_Codec.m_Quant, blocks))
            return false;
        for (IxCoefficientBlock& b : blocks)
            m_Codec.m_Transform(b.values, b.rowMask, b.columnMask);
        uint8_t* destination = m_Target + (int64_t(m_Y) * m_Width + m_X) * m_BytesPerPixel;
        return m_Codec.m_Colour(blocks[0].values, blocks[1].values, blocks[2].values, destination,
                                static_cast<size_t>(m_Pitch));
    }

    // Predicted frames.
    bool PredictedMacroblock()
    {
        uint32_t code;
        if (!Bits(2, code))
            return false;
        switch (code)
        {
        case 0: // 00
            return Spiral(IxShape::Block8x8, 0, 0);
        case 1: // 01x
            if (!Bit(code))
                return false;
            return code == 0 ? LongVector(IxShape::Block8x8, 0, 0) : TransformCoded();
        case 2: // 10x
            if (!Bit(code))
                return false;
            if (code == 0)
                return PredictedHalf(IxShape::Block8x4, 0) && PredictedHalf(IxShape::Block8x4, 1);
            return PredictedHalf(IxShape::Block4x8, 0) && PredictedHalf(IxShape::Block4x8, 1);
        default: // 110, 1110; 1111 has no meaning
            if (!Bit(code))
                return false;
            if (code == 0)
                return Unchanged(IxShape::Block8x8, 0, 0);
            if (!Bit(code) || code != 0)
                return false;
            for (int q = 0; q < 4; ++q)
                if (!PredictedQuarter(q))
                    return false;
            return true;
        }
    }

    // The quarters of a half: 2h and 2h + 1 of a top or bottom half, h and h + 2 of a left or right.
    bool HalfQuarters(IxShape shape, int h, bool key)
    {
        const int first = shape == IxShape::Block8x4 ? 2 * h : h, step = shape == IxShape::Block8x4 ? 1 : 2;
        return key ? KeyQuarter(first) && KeyQuarter(first + step)
                   : PredictedQuarter(first) && PredictedQuarter(first + step);
    }
    static void HalfOffset(IxShape shape, int h, int& ox, int& oy)
    {
        ox = shape == IxShape::Block4x8 ? 4 * h : 0;
        oy = shape == IxShape::Block8x4 ? 4 * h : 0;
    }

    bool PredictedHalf(IxShape shape, int h)
    {
        int ox, oy;
        HalfOffset(shape, h, ox, oy);
        uint32_t code;
        if (!Bits(2, code))
            return false;
        switch (code)
        {
        case 0: return Spiral(shape, ox, oy);
        case 1: return LongVector(shape, ox, oy);
        case 2: return HalfQuarters(shape, h, false);
        default: return Unchanged(shape, ox, oy);
        }
    }

    bool PredictedQuarter(int q)
    {
        const int qx = 4 * (q & 1), qy = 4 * (q >> 1);
        uint32_t code;
        if (!Bit(code))
            return false;
        if (code == 0)
        {
            if (!Bit(code))
                return false;
            return code == 0 ? Spiral(IxShape::Block4x4, qx, qy) : LongVector(IxShape::Block4x4, qx, qy);
        }
        if (!Bits(2, code))
            return false;
        switch (code)
        {
        case 0: return Unchanged(IxShape::Block4x4, qx, qy);
        case 1: return PredictedStrip(IxShape::Block4x2, qx, qy) && PredictedStrip(IxShape::Block4x2, qx, qy + 2);
        case 2: return PredictedStrip(IxShape::Block2x4, qx, qy) && PredictedStrip(IxShape::Block2x4, qx + 2, qy);
        default: return QuarterCells(qx, qy, false);
        }
    }

    bool QuarterCells(int qx, int qy, bool key)
    {
        const int cells[4][2] = {{qx, qy}, {qx + 2, qy}, {qx, qy + 2}, {qx + 2, qy + 2}};
        for (const auto& c : cells)
            if (!(key ? ShortVector(IxShape::Block2x2, c[0], c[1]) : PredictedCell(c[0], c[1])))
                return false;
        return true;
    }
    // The two cells of a strip: side by side for 4 x 2, one above the other for 2 x 4.
    static void StripCells(IxShape shape, int sx, int sy, int cells[2][2])
    {
        cells[0][0] = sx, cells[0][1] = sy;
        cells[1][0] = shape == IxShape::Block4x2 ? sx + 2 : sx;
        cells[1][1] = shape == IxShape::Block4x2 ? sy : sy + 2;
    }

    bool PredictedStrip(IxShape shape, int sx, int sy)
    {
        uint32_t bit;
        if (!Bit(bit))
            return false;
        if (bit == 0)
            return Spiral(shape, sx, sy);
        if (!Bit(bit))
            return false;
        if (bit == 0)
            return ShortVector(shape, sx, sy);
        if (!Bit(bit))
            return false;
        if (bit == 0)
            return Unchanged(shape, sx, sy);
        int cells[2][2];
        StripCells(shape, sx, sy, cells);
        return PredictedCell(cells[0][0], cells[0][1]) && PredictedCell(cells[1][0], cells[1][1]);
    }

    bool PredictedCell(int cx, int cy)
    {
        uint32_t bit;
        if (!Bit(bit))
            return false;
        if (bit == 0)
            return Spiral(IxShape::Block2x2, cx, cy);
        if (!Bit(bit))
            return false;
        return bit == 0 ? ShortVector(IxShape::Block2x2, cx, cy) : Unchanged(IxShape::Block2x2, cx, cy);
    }

    // Key frames: every copy reads the new picture.
    bool KeyMacroblock()
    {
        uint32_t code;
        if (!Bits(2, code))
            return false;
        switch (code)
        {
        case 0: return KeyHalf(IxShape::Block8x4, 0) && KeyHalf(IxShape::Block8x4, 1);
        case 1: return KeyHalf(IxShape::Block4x8, 0) && KeyHalf(IxShape::Block4x8, 1);
        case 2:
            for (int q = 0; q < 4; ++q)
                if (!KeyQuarter(q))
                    return false;
            return true;
        default:
            if (!Bit(code))
                return false;
            return code == 0 ? TransformCoded() : LongVector(IxShape::Block8x8, 0, 0);
        }
    }

    bool KeyHalf(IxShape shape, int h)
    {
        uint32_t bit;
        if (!Bit(bit))
            return false;
        if (bit == 0)
            return HalfQuarters(shape, h, true);
        int ox, oy;
        HalfOffset(shape, h, ox, oy);
        return LongVector(shape, ox, oy);
    }

    bool KeyQuarter(int q)
    {
        const int qx = 4 * (q & 1), qy = 4 * (q >> 1);
        uint32_t code;
        if (!Bits(2, code))
            return false;
        switch (code)
        {
        case 0: return LongVector(IxShape::Block4x4, qx, qy);
        case 1: return KeyStrip(IxShape::Block4x2, qx, qy) && KeyStrip(IxShape::Block4x2, qx, qy + 2);
        case 2: return KeyStrip(IxShape::Block2x4, qx, qy) && KeyStrip(IxShape::Block2x4, qx + 2, qy);
        default: return QuarterCells(qx, qy, true);
        }
    }

    bool KeyStrip(IxShape shape, int sx, int sy)
    {
        uint32_t bit;
        if (!Bit(bit))
            return false;
        if (bit == 0)
            return ShortVector(shape, sx, sy);
        int cells[2][2];
        StripCells(shape, sx, sy, cells);
        return ShortVector(IxShape::Block2x2, cells[0][0], cells[0][1]) &&
               ShortVector(IxShape::Block2x2, cells[1][0], cells[1][1]);
    }

    const CIxDecoder& m_Codec;
    const IxDisplacementTables& m_Tables;
    const bool m_Key;
    CReader m_ModeBits, m_MotionWords, m_SpiralIndexes;
    CIxNibbles m_Nibbles;
    uint32_t m_ModeWord = 0;
    int m_BitsLeft = 0;
    bool m_SpiralKept = false;
    uint32_t m_SpiralSecond = 0;
    const uint8_t* const m_Reference;
    uint8_t* const m_Target;
    const int m_Width, m_Height, m_BytesPerPixel;
    const ptrdiff_t m_Pitch;
    int m_X = 0, m_Y = 0;
};

bool CIxDecoder::Setup(IxFormat format, int32_t height, int32_t width)
{
    return Setup(format, height, width, IxBestVariant());
}

bool CIxDecoder::Setup(IxFormat format, int32_t height, int32_t width, IxVariant variant)
{
    m_Ready = false;
    if (width <= 0 || height <= 0 || width % 8 != 0 || height % 8 != 0 || width > kIxMaxWidth)
        return false;
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_Variant = variant;
    IxBuildBlockTables(m_Blocks, width, IxBytesPerPixel(format), variant);
    m_Transform = IxTransformFor(variant);
    m_Colour = IxColourFor(format, variant);
    m_Ready = true;
    return true;
}

bool CIxDecoder::DecodeFrame(const void* payload, size_t size, const void* reference, void* target)
{
    if (!m_Ready || !payload || !target || size < kHeaderSize)
        return false;
    CReader header(payload, size);
    const int32_t frameWord = header.I32();
    uint32_t offsets[STREAM_COUNT + 1];
    for (uint32_t& offset : offsets)
        offset = header.U32();
    if (!header.Ok())
        return false;
    // The sign chooses the frame kind; the magnitude is the quality.
    const bool key = frameWord < 0;
    if (!key && !reference)
        return false;
    if (!IxBuildQuantTables(key ? -int64_t(frameWord) : int64_t(frameWord), m_Quant))
        return false;
    Span spans[STREAM_COUNT];
    FindStreams(offsets, size, spans);
    CIxFrameDecoder frame(*this, Bytes(payload), spans, key, Bytes(reference), static_cast<uint8_t*>(target));
    return frame.Decode();
}
