// The planned writer: macroblock plans coded into the streams, and the model of the pictures.
//
// The model is the writer's own account of what a decoder makes of each frame, written apart from
// the decoder: pixel by pixel, without the decoder's tables of routines, so that tests can hold
// the decoder to it.
#include "movie/ix/IxWriter.h"

#include <cstring>

namespace
{
// The model's inverse transform of one line of eight values.
void ModelLine(int64_t x[8])
{
    // The same flow graph as TransformLine, in 64-bit arithmetic; the even part takes x[0], x[2],
    // x[4] and x[6].
    const int64_t t10 = x[0] + x[4], t11 = x[0] - x[4], t13 = x[2] + x[6];
    const int64_t t12 = ((3 * (x[2] - x[6])) >> 1) - t13;
    const int64_t e[4] = {t10 + t13, t11 + t12, t11 - t12, t10 - t13};
    const int64_t z13 = x[5] + x[3], z10 = x[5] - x[3], z11 = x[1] + x[7], z12 = x[1] - x[7];
    const int64_t z5 = 30 * (z10 + z12);
    const int64_t o7 = z11 + z13;
    // Each odd output builds on the one before: o6 needs o7, o5 needs o6, o4 needs o5, so the
    // order cannot change.
    const int64_t o6 = ((z5 - 40 * z10) >> 4) - o7;
    const int64_t o5 = ((3 * (z11 - z13)) >> 1) - o6;
    const int64_t o4 = ((17 * z12 - z5) >> 4) + o5;
    // Outputs 3 and 4 take e[3] - o4 and e[3] + o4, as TransformLine stores them.
    const int64_t y[8] = {e[0] + o7, e[1] + o6, e[2] + o5, e[3] - o4, e[3] + o4, e[2] - o5, e[1] - o6, e[0] - o7};
    // The results go through y because every output needs all eight inputs, so none may be
    // overwritten before the last is read.
    std::memcpy(x, y, sizeof y);
}

// The samples (16 x) of one block given its values by natural position and the positions stored.
void ModelTransform(int64_t block[64], uint8_t rowMask, uint8_t columnMask)
{
    auto rows = [&] {
        for (int r = 0; r < 8; ++r)
            ModelLine(block + 8 * r);
    };
    auto columns = [&] {
        for (int c = 0; c < 8; ++c)
        {
            int64_t line[8];
            for (int r = 0; r < 8; ++r)
                line[r] = block[8 * r + c];
            ModelLine(line);
            for (int r = 0; r < 8; ++r)
                block[8 * r + c] = line[r];
        }
    };
    // The same signed-byte test the decoder uses: rowMask 0x81 reads as -127, so against
    // columnMask 1 the rows go first. Every line is transformed in both passes; lines the decoder
    // skips hold only zeros, and a line of zeros transforms to zeros.
    if (static_cast<int8_t>(rowMask) >= static_cast<int8_t>(columnMask))
        columns(), rows();
    else
        rows(), columns();
}

// Division rounds toward zero where a right shift rounds down: TowardZero(-8, 10) is 0, while -8
// >> 3 is -1.
int64_t TowardZero(int64_t a, int64_t b) { return a / b; } // C++ division truncates

uint32_t ModelPixel(IxFormat format, int64_t ys, int64_t us, int64_t vs)
{
    // The samples arrive 16 times too large; >> 4 undoes that, and luma is recentred on 128. For
    // example, ys = -160 gives luma 118.
    const int64_t luma = (ys >> 4) + 128, v = vs >> 4, u = us >> 4;
    // Worked example: v = 10 gives (160 + 8) / 10 = 16.
    const int64_t tv = TowardZero(16 * v + 8, 10);
    auto clamp = [](int64_t c) { return c < 0 ? 0 : c > 255 ? 255 : c; };
    // us >> 3 uses the still-scaled chroma, which is twice u. For example, luma 118, tv 16, u 6
    // (us 96) give r 134, g 118 - 8 - 2 = 108 and b 130.
    const int64_t r = clamp(luma + tv), g = clamp(luma - (tv >> 1) - TowardZero(u, 3)), b = clamp(luma + (us >> 3));
    switch (format)
    {
    // Green's five bits never go above 30: g = 255 gives 31, which is capped at 30.
    case IxFormat::Rgb555: return uint32_t((r >> 3) << 10 | std::min<int64_t>(g >> 3, 30) << 5 | (b >> 3));
    // Green's six bits never go above 62.
    case IxFormat::Rgb565: return uint32_t((r >> 3) << 11 | std::min<int64_t>(g >> 2, 62) << 5 | (b >> 3));
    case IxFormat::Rgb32: break;
    }
    // Rgb32 packs the pixel as 0x00RRGGBB.
    return uint32_t(r << 16 | g << 8 | b);
}
} // namespace

// Each factory starts from a default IxPlan and sets only the fields its kind uses.
IxPlan IxPlan::MakeSpiral(uint16_t index)
{
    IxPlan p;
    p.kind = IxPlanKind::Spiral;
    p.index = index;
    return p;
}

IxPlan IxPlan::MakeLong(uint8_t hx, uint8_t vy, IxOrientation orientation, bool newPicture)
{
    IxPlan p;
    p.kind = IxPlanKind::LongVector;
    p.hx = hx;
    p.vy = vy;
    p.orientation = orientation;
    p.newPicture = newPicture;
    return p;
}

IxPlan IxPlan::MakeShort(uint16_t index, IxOrientation orientation, bool newPicture)
{
    IxPlan p;
    p.kind = IxPlanKind::ShortVector;
    p.index = index;
    p.orientation = orientation;
    p.newPicture = newPicture;
    return p;
}

IxPlan IxPlan::MakeTransform(const IxQuantisedBlocks& blocks)
{
    IxPlan p;
    p.kind = IxPlanKind::Transform;
    // The three blocks are laid end to end, luma first, each in zigzag order, making 192 values;
    // FitsBlock accepts no other count.
    for (const auto& block : blocks)
        p.coefficients.insert(p.coefficients.end(), block.begin(), block.end());
    return p;
}

IxPlan IxPlan::MakeSplit(IxSplit split, std::vector<IxPlan> parts)
{
    IxPlan p;
    p.kind = IxPlanKind::Split;
    p.split = split;
    p.parts = std::move(parts);
    return p;
}

CIxWriter::CIxWriter(IxFormat format, int width, int height) : m_Format(format), m_Width(width), m_Height(height)
{
    // The column-wrap table depends on the width, so it is built once per writer.
    m_Tables.Build(width);
    const size_t bytes = size_t(width) * size_t(height) * size_t(BytesPerPixel());
    m_Buffers[0].assign(bytes, 0);
    m_Buffers[1].assign(bytes, 0);
    // BeginFrame flips the target before each frame, so the first frame writes buffer 1 against an
    // all-zero buffer 0.
    m_Target = 0; // the first frame turns it to B
}

bool CIxWriter::BeginFrame(bool key, int quality)
{
    // Sizes are checked here, not in the constructor. Widths above kIxMaxWidth would leave the
    // wrap table's range.
    if (m_InFrame || m_Width <= 0 || m_Height <= 0 || m_Width % 8 || m_Height % 8 || m_Width > kIxMaxWidth)
        return false;
    // Quality must be positive, because EndFrame marks a key frame by negating it in the payload.
    if (quality <= 0 || !IxBuildQuantTables(quality, m_Quant))
        return false;
    m_InFrame = true;
    m_Key = key;
    m_Quality = quality;
    m_X = m_Y = 0;
    // Each frame starts with empty streams and at macroblock (0, 0).
    m_Streams = CIxStreamWriter();
    // The buffer written last frame becomes the reference (1 - m_Target).
    m_Target = 1 - m_Target;
    return true;
}

std::vector<uint8_t> CIxWriter::EndFrame()
{
    // An unfinished frame yields an empty result and stays open, so coding can continue.
    if (!m_InFrame || !FrameComplete())
        return {};
    m_InFrame = false;
    return m_Streams.Payload(m_Key ? -m_Quality : m_Quality);
}

uint32_t CIxWriter::PixelAt(const std::vector<uint8_t>& buffer, int x, int y) const
{
    // The buffer is row-major, with BytesPerPixel bytes per pixel in little-endian order.
    const size_t at = (size_t(y) * size_t(m_Width) + size_t(x)) * size_t(BytesPerPixel());
    uint32_t p = buffer[at] | uint32_t(buffer[at + 1]) << 8;
    if (BytesPerPixel() == 4)
        p |= uint32_t(buffer[at + 2]) << 16 | uint32_t(buffer[at + 3]) << 24;
    return p;
}

// Gives the children of a split: their level, shape, count and origins relative to the macroblock.
// Returns false when the split is not allowed at that level. grid lays out four parts in reading
// order: on a macroblock with step 4 the origins are (0,0), (4,0), (0,4) and (4,4).
bool CIxWriter::SplitParts(IxSplit split, IxLevel level, IxShape shape, int ox, int oy, IxLevel& partLevel,
                           IxShape& partShape, int partX[4], int partY[4], int& count)
{
    auto set = [&](IxLevel l, IxShape s, int n, int dx, int dy) {
        partLevel = l, partShape = s, count = n;
        for (int i = 0; i < n; ++i)
            partX[i] = ox + i * dx, partY[i] = oy + i * dy;
    };
    auto grid = [&](IxLevel l, IxShape s, int step) {
        partLevel = l, partShape = s, count = 4;
        for (int i = 0; i < 4; ++i)
            partX[i] = ox + step * (i & 1), partY[i] = oy + step * (i >> 1);
    };
    switch (split)
    {
    // The top and bottom 8x4 halves, at oy and oy + 4.
    case IxSplit::Halves8x4:
        if (level != IX_LEVEL_MACROBLOCK)
            return false;
        set(IX_LEVEL_HALF, IxShape::Block8x4, 2, 0, 4);
        return true;
    // The left and right 4x8 halves, at ox and ox + 4.
    case IxSplit::Halves4x8:
        if (level != IX_LEVEL_MACROBLOCK)
            return false;
        set(IX_LEVEL_HALF, IxShape::Block4x8, 2, 4, 0);
        return true;
    // An 8x4 half splits into two 4x4 quarters side by side; a 4x8 half splits into two stacked
    // ones.
    case IxSplit::Quarters:
        if (level == IX_LEVEL_MACROBLOCK)
            grid(IX_LEVEL_QUARTER, IxShape::Block4x4, 4);
        else if (level == IX_LEVEL_HALF)
            set(IX_LEVEL_QUARTER, IxShape::Block4x4, 2, shape == IxShape::Block8x4 ? 4 : 0, shape == IxShape::Block8x4 ? 0 : 4);
        else
            return false;
        return true;
    // Strips come only from quarters: 4x2 strips are stacked, 2x4 strips sit side by side.
    case IxSplit::Strips4x2:
    case IxSplit::Strips2x4:
        if (level != IX_LEVEL_QUARTER)
            return false;
        if (split == IxSplit::Strips4x2)
            set(IX_LEVEL_STRIP, IxShape::Block4x2, 2, 0, 2);
        else
            set(IX_LEVEL_STRIP, IxShape::Block2x4, 2, 2, 0);
        return true;
    // A quarter becomes a 2x2 grid of cells. A 4x2 strip gives two cells side by side, a 2x4 strip
    // two stacked cells.
    case IxSplit::Cells:
        if (level == IX_LEVEL_QUARTER)
            grid(IX_LEVEL_CELL, IxShape::Block2x2, 2);
        else if (level == IX_LEVEL_STRIP)
            set(IX_LEVEL_CELL, IxShape::Block2x2, 2, shape == IxShape::Block4x2 ? 2 : 0, shape == IxShape::Block4x2 ? 0 : 2);
        else
            return false;
        return true;
    }
    return false;
}

// Returns the region a leaf copies from, in picture coordinates. The spiral case offsets the
// block's own position. The vector cases start from the macroblock's m_X and m_Y plus the coded
// vector, and a key frame always reads the new picture.
IxSourceRegion CIxWriter::SourceOf(const IxPlan& leaf, IxShape shape, int ox, int oy) const
{
    IxShapeSize size = IxSizeOf(shape);
    IxSourceRegion region{false, m_X + ox, m_Y + oy, size.width, size.height};
    switch (leaf.kind)
    {
    case IxPlanKind::Spiral:
    {
        // Indexes are masked to 12 bits, the 4096 table entries.
        const IxDisplacement d = m_Tables.spiral[leaf.index & 0xFFF];
        region.sx += d.dx;
        region.sy += d.dy;
        break;
    }
    case IxPlanKind::LongVector:
        region.newPicture = m_Key || leaf.newPicture;
        region.sx = m_Tables.WrapColumn(m_X - leaf.hx);
        // For example, at m_Y = 16 with vy = 20, the new picture gives row -4, which Inside
        // rejects, and the reference gives row 60. Non-8x8 shapes in the new picture start 4 rows
        // lower.
        region.sy = region.newPicture ? m_Y - leaf.vy + (shape == IxShape::Block8x8 ? 0 : 4) : m_Y + 64 - leaf.vy;
        break;
    case IxPlanKind::ShortVector:
    {
        region.newPicture = m_Key || leaf.newPicture;
        const IxDisplacement d = (region.newPicture ? m_Tables.causal : m_Tables.nearby)[leaf.index & 0xFFF];
        region.sx = m_X + d.dx;
        region.sy = m_Y + d.dy;
        break;
    }
    default:
        break;
    }
    // Turning orientations read a source h wide and w high: a 4x2 block turned a quarter reads a
    // 2-wide, 4-high region.
    if ((leaf.kind == IxPlanKind::LongVector || leaf.kind == IxPlanKind::ShortVector) && IxTurnsAxes(leaf.orientation))
        std::swap(region.width, region.height);
    return region;
}

// Rows must lie inside the picture, but columns are checked only through the linear extent. With
// width 64, sx = -4 and sy = 1 give first = 60, so the region runs on from the end of the row
// above, which is how ApplyCopy reads it.
bool CIxWriter::Inside(const IxSourceRegion& r) const
{
    if (r.sy < 0 || r.sy + r.height > m_Height)
        return false;
    const int64_t first = int64_t(r.sy) * m_Width + r.sx;
    const int64_t last = int64_t(r.sy + r.height - 1) * m_Width + r.sx + r.width - 1;
    return first >= 0 && last < int64_t(m_Width) * m_Height;
}

// Reports whether a new-picture source shares any pixel with the destination block. A reference
// source never does.
bool CIxWriter::Overlaps(const IxSourceRegion& r, IxShape shape, int ox, int oy) const
{
    if (!r.newPicture)
        return false;
    const IxShapeSize size = IxSizeOf(shape);
    const int64_t dx = m_X + ox, dy = m_Y + oy;
    for (int row = 0; row < r.height; ++row)
        for (int column = 0; column < r.width; ++column)
        {
            const int64_t at = int64_t(r.sy + row) * m_Width + r.sx + column;
            // The linear position is turned back into (x, y), so pixels that run past a row's end
            // are tested where they actually lie.
            const int64_t x = at % m_Width, y = at / m_Width;
            if (x >= dx && x < dx + size.width && y >= dy && y < dy + size.height)
                return true;
        }
    return false;
}

// Codes the coefficients, dequantises the stored ones into natural order, runs the model transform
// on each of the three blocks, and converts the samples to pixels. Fails when the tokens cannot
// code the blocks or a chroma sample is out of range.
bool CIxWriter::TransformPixels(const IxQuantisedBlocks& blocks, uint32_t pixels[64]) const
{
    IxCoefficientCode code;
    if (!IxCodeCoefficients(blocks, code))
        return false;
    int64_t samples[3][64];
    for (int b = 0; b < 3; ++b)
    {
        const int32_t* factors = b == 0 ? m_Quant.luma : m_Quant.chroma;
        uint8_t rowMask = 0, columnMask = 0;
        for (int i = 0; i < 64; ++i)
            samples[b][i] = 0;
        // Only the positions flagged in code.stored are placed; the rest stay zero. Natural
        // position 10 is row 1, column 2, so it sets rowMask bit 1 and columnMask bit 2.
        for (int k = 0; k < 64; ++k)
            if ((code.stored[b] >> k) & 1)
            {
                const int n = kIxZigzag[k];
                samples[b][n] = int64_t(blocks[b][k]) * factors[k];
                rowMask |= uint8_t(1u << (n / 8));
                columnMask |= uint8_t(1u << (n % 8));
            }
        ModelTransform(samples[b], rowMask, columnMask);
    }
    for (int i = 0; i < 64; ++i)
    {
        // Both chroma samples must lie within -256..511 once the x16 is removed. Luma is not
        // checked here; ModelPixel clamps it.
        for (int b = 1; b < 3; ++b)
            if ((samples[b][i] >> 4) < -256 || (samples[b][i] >> 4) > 511)
                return false;
        pixels[i] = ModelPixel(m_Format, samples[0][i], samples[1][i], samples[2][i]);
    }
    return true;
}

bool CIxWriter::Fits(const IxPlan& plan) const
{
    // The whole tree is checked from the macroblock root without writing anything, so Code can
    // then write it unchecked.
    return m_InFrame && !FrameComplete() && FitsBlock(plan, IX_LEVEL_MACROBLOCK, IxShape::Block8x8, 0, 0);
}

bool CIxWriter::FitsBlock(const IxPlan& plan, IxLevel level, IxShape shape, int ox, int oy) const
{
    switch (plan.kind)
    {
    case IxPlanKind::Unchanged:
    case IxPlanKind::Spiral:
        // Unchanged reaches SourceOf's default case and reads its own position. Neither it nor
        // Spiral is allowed on a key frame.
        return !m_Key && plan.index < kIxDisplacementCount && Inside(SourceOf(plan, shape, ox, oy));
    case IxPlanKind::LongVector:
        // vy below 128 fits the 7 bits it gets in the motion word (CodeLeaf).
        return level <= IX_LEVEL_QUARTER && plan.vy < 128 && Inside(SourceOf(plan, shape, ox, oy));
    case IxPlanKind::ShortVector:
        // Indexes below 4096 fit the 12 bits below the orientation in the motion word.
        return level >= IX_LEVEL_STRIP && plan.index < kIxDisplacementCount && Inside(SourceOf(plan, shape, ox, oy));
    case IxPlanKind::Transform:
    {
        // A transform covers only a whole macroblock and needs all 192 coefficients.
        if (level != IX_LEVEL_MACROBLOCK || plan.coefficients.size() != 3 * 64)
            return false;
        IxQuantisedBlocks blocks;
        for (int i = 0; i < 3 * 64; ++i)
            blocks[i / 64][i % 64] = plan.coefficients[i];
        uint32_t pixels[64];
        return TransformPixels(blocks, pixels);
    }
    case IxPlanKind::Split:
    {
        IxLevel partLevel;
        IxShape partShape;
        int px[4], py[4], count;
        // The split must be allowed at this level, the part count must match, and every part must
        // fit in turn.
        if (!SplitParts(plan.split, level, shape, ox, oy, partLevel, partShape, px, py, count) ||
            plan.parts.size() != size_t(count))
            return false;
        for (int i = 0; i < count; ++i)
            if (!FitsBlock(plan.parts[i], partLevel, partShape, px[i], py[i]))
                return false;
        return true;
    }
    }
    return false;
}

bool CIxWriter::Code(const IxPlan& plan)
{
    // Nothing is written for a plan that does not fit, and the position stays where it was.
    if (!Fits(plan))
        return false;
    CodeBlock(plan, IX_LEVEL_MACROBLOCK, IxShape::Block8x8, 0, 0);
    // Macroblocks advance in raster order, moving down 8 rows after the last column.
    m_X += 8;
    if (m_X >= m_Width)
        m_X = 0, m_Y += 8;
    return true;
}

void CIxWriter::PutCode(IxLevel level, uint32_t code, int length)
{
    m_Streams.PutBits(code, length);
    // The statistics slot is code + 16 x length; every code here is below 16, so each (code,
    // length) pair gets its own slot. For example, 0b110 of length 3 goes to slot 54.
    ++m_Stats.codes[m_Key][level][code + 16 * length];
}

// Writes this level's partition code, then either recurses into the parts, writes the
// coefficients, or writes a leaf.
void CIxWriter::CodeBlock(const IxPlan& plan, IxLevel level, IxShape shape, int ox, int oy)
{
    const IxPlanKind kind = plan.kind;
    // The partition codes: [key][level] for each kind (code, length); length -1 where not allowed.
    struct Code
    {
        uint32_t code;
        int length;
    };
    // Every branch below replaces this value.
    Code c{0, -1};
    if (!m_Key)
    {
        switch (level)
        {
        case IX_LEVEL_MACROBLOCK:
            // Inter macroblock codes. Any kind not named falls through to the split tests, and
            // splits other than the two halves take 1110.
            c = kind == IxPlanKind::Spiral       ? Code{0b00, 2}
                : kind == IxPlanKind::LongVector ? Code{0b010, 3}
                : kind == IxPlanKind::Transform  ? Code{0b011, 3}
                : kind == IxPlanKind::Unchanged  ? Code{0b110, 3}
                : plan.split == IxSplit::Halves8x4 ? Code{0b100, 3}
                : plan.split == IxSplit::Halves4x8 ? Code{0b101, 3}
                                                   : Code{0b1110, 4};
            break;
        case IX_LEVEL_HALF:
            // Half level: any other kind takes 11.
            c = kind == IxPlanKind::Spiral ? Code{0b00, 2} : kind == IxPlanKind::LongVector ? Code{0b01, 2}
                : kind == IxPlanKind::Split                ? Code{0b10, 2}
                                                           : Code{0b11, 2};
            break;
        case IX_LEVEL_QUARTER:
            c = kind == IxPlanKind::Spiral       ? Code{0b00, 2}
                : kind == IxPlanKind::LongVector ? Code{0b01, 2}
                : kind == IxPlanKind::Unchanged  ? Code{0b100, 3}
                : plan.split == IxSplit::Strips4x2 ? Code{0b101, 3}
                : plan.split == IxSplit::Strips2x4 ? Code{0b110, 3}
                                                   : Code{0b111, 3};
            break;
        case IX_LEVEL_STRIP:
            // Strip level: any other kind, meaning a split, takes 111.
            c = kind == IxPlanKind::Spiral ? Code{0b0, 1} : kind == IxPlanKind::ShortVector ? Code{0b10, 2}
                : kind == IxPlanKind::Unchanged                                             ? Code{0b110, 3}
                                                                                            : Code{0b111, 3};
            break;
        default:
            // Cell level on inter frames: any kind other than spiral or short vector takes 11.
            c = kind == IxPlanKind::Spiral ? Code{0b0, 1} : kind == IxPlanKind::ShortVector ? Code{0b10, 2} : Code{0b11, 2};
            break;
        }
    }
    else
    {
        switch (level)
        {
        case IX_LEVEL_MACROBLOCK:
            // Key macroblock codes: splits other than the two halves take 10.
            c = kind == IxPlanKind::Transform    ? Code{0b110, 3}
                : kind == IxPlanKind::LongVector ? Code{0b111, 3}
                : plan.split == IxSplit::Halves8x4 ? Code{0b00, 2}
                : plan.split == IxSplit::Halves4x8 ? Code{0b01, 2}
                                                   : Code{0b10, 2};
            break;
        case IX_LEVEL_HALF: c = kind == IxPlanKind::Split ? Code{0b0, 1} : Code{0b1, 1}; break;
        case IX_LEVEL_QUARTER:
            c = kind == IxPlanKind::LongVector   ? Code{0b00, 2}
                : plan.split == IxSplit::Strips4x2 ? Code{0b01, 2}
                : plan.split == IxSplit::Strips2x4 ? Code{0b10, 2}
                                                   : Code{0b11, 2};
            break;
        case IX_LEVEL_STRIP: c = kind == IxPlanKind::Split ? Code{0b1, 1} : Code{0b0, 1}; break;
        // The zero-length code writes no bits.
        default: c = Code{0, 0}; break; // a key-frame cell is always a short vector
        }
    }
    PutCode(level, c.code, c.length);

    if (kind == IxPlanKind::Split)
    {
        IxLevel partLevel;
        IxShape partShape;
        int px[4], py[4], count;
        // Code calls this only after Fits has accepted the whole tree, so the split is valid here
        // and its result is not tested.
        SplitParts(plan.split, level, shape, ox, oy, partLevel, partShape, px, py, count);
        for (int i = 0; i < count; ++i)
            CodeBlock(plan.parts[i], partLevel, partShape, px[i], py[i]);
        return;
    }
    if (kind == IxPlanKind::Transform)
    {
        IxQuantisedBlocks blocks;
        for (int i = 0; i < 3 * 64; ++i)
            blocks[i / 64][i % 64] = plan.coefficients[i];
        IxCoefficientCode code;
        // Fits has already run both of these calls on the same blocks, so their results are not
        // tested again.
        IxCodeCoefficients(blocks, code);
        for (uint8_t n : code.nibbles)
            m_Streams.PutNibble(n);
        for (int t = 0; t < 16; ++t)
            m_Stats.tokens[t] += code.tokens[t];
        uint32_t pixels[64];
        TransformPixels(blocks, pixels);
        // The model's pixels go straight into the target buffer. ox and oy are always 0 here,
        // because a transform is allowed only on a whole macroblock.
        std::vector<uint8_t>& target = m_Buffers[m_Target];
        for (int i = 0; i < 64; ++i)
        {
            const size_t at = (size_t(m_Y + i / 8) * size_t(m_Width) + size_t(m_X + i % 8)) * size_t(BytesPerPixel());
            for (int b = 0; b < BytesPerPixel(); ++b)
                target[at + size_t(b)] = uint8_t(pixels[i] >> (8 * b));
        }
        return;
    }
    CodeLeaf(plan, shape, ox, oy);
}

void CIxWriter::CodeLeaf(const IxPlan& plan, IxShape shape, int ox, int oy)
{
    // The orientation's number, 0..7, fills 3 bits.
    const int o = static_cast<int>(plan.orientation);
    switch (plan.kind)
    {
    case IxPlanKind::Spiral: m_Streams.PutSpiralIndex(plan.index); break;
    case IxPlanKind::LongVector:
    {
        // On a key frame only the orientation's top two bits go to the bit stream, and its low bit
        // takes bit 15 of the word. Orientation 5 writes 2 in 2 bits with high = 1; on an inter
        // frame it writes 5 in 3 bits, and bit 15 carries newPicture.
        uint32_t high = plan.newPicture ? 1 : 0;
        if (m_Key)
        {
            m_Streams.PutBits(uint32_t(o) >> 1, 2);
            high = uint32_t(o) & 1;
        }
        else
        {
            m_Streams.PutBits(uint32_t(o), 3);
            ++m_Stats.longSources[high];
        }
        // vy takes bits 0-6, hx bits 7-14, and high bit 15. For example, vy 20, hx 3 and high 1
        // give 20 + 384 + 32768 = 33172.
        m_Streams.PutMotionWord(uint16_t(plan.vy | plan.hx << 7 | high << 15));
        ++m_Stats.orientations[m_Key][o];
        break;
    }
    case IxPlanKind::ShortVector:
    {
        const uint32_t high = plan.newPicture ? 1 : 0;
        // The index takes bits 0-11, the orientation bits 12-14, and newPicture bit 15. For
        // example, index 100 with orientation 2 gives 100 + 8192 = 8292.
        m_Streams.PutMotionWord(uint16_t(plan.index | o << 12 | high << 15));
        ++m_Stats.orientations[m_Key][o];
        if (m_Key)
            m_Stats.keyShortHighBits += high;
        else
            ++m_Stats.shortSources[high];
        break;
    }
    default: break;
    }
    // Spiral and Unchanged copy without turning.
    const IxOrientation orientation =
        plan.kind == IxPlanKind::LongVector || plan.kind == IxPlanKind::ShortVector ? plan.orientation : IxOrientation::Copy;
    // The copy updates the target buffer, so later blocks that read the new picture see these
    // pixels.
    ApplyCopy(SourceOf(plan, shape, ox, oy), shape, orientation, ox, oy);
}

void CIxWriter::ApplyCopy(const IxSourceRegion& region, IxShape shape, IxOrientation orientation, int ox, int oy)
{
    // The whole source first, then the destination.
    const std::vector<uint8_t>& source = region.newPicture ? m_Buffers[m_Target] : m_Buffers[1 - m_Target];
    // A new-picture source is the target buffer itself, so the tile holds the source as it was
    // before this block writes over it. Sixty-four entries cover the largest, 8x8, region.
    uint32_t tile[64];
    for (int r = 0; r < region.height; ++r)
        for (int c = 0; c < region.width; ++c)
        {
            const int64_t at = int64_t(region.sy + r) * m_Width + region.sx + c;
            tile[r * region.width + c] = PixelAt(source, int(at % m_Width), int(at / m_Width));
        }
    const IxShapeSize size = IxSizeOf(shape);
    std::vector<uint8_t>& target = m_Buffers[m_Target];
    for (int r = 0; r < size.height; ++r)
        for (int c = 0; c < size.width; ++c)
        {
            int sr = 0, sc = 0;
            IxSourcePixel(orientation, size.width, size.height, r, c, sr, sc);
            // The tile's row length is the region's, already swapped for turning orientations. A
            // 4x2 block turned a quarter clockwise fills (0,0) from sr 3, sc 0, which is tile[6].
            const uint32_t p = tile[sr * region.width + sc];
            const size_t at = (size_t(m_Y + oy + r) * size_t(m_Width) + size_t(m_X + ox + c)) * size_t(BytesPerPixel());
            for (int b = 0; b < BytesPerPixel(); ++b)
                target[at + size_t(b)] = uint8_t(p >> (8 * b));
        }
}
