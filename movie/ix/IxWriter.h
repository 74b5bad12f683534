// The IX codec's writer: frames coded block by block as the caller plans them, with a model of the
// pictures a decoder makes of them.
//
// Three layers, each usable alone:
// - CIxStreamWriter puts raw values into the four sub-streams (mode bits, motion words, spiral
//   indexes, coefficient nibbles) and makes the payload; tests build malformed frames with it.
// - IxWriteCoefficients codes a macroblock's quantised coefficients as nibble tokens.
// - CIxWriter codes whole macroblocks from plans (IxPlan: which block kind, which partition, which
//   source and orientation), refuses what the format cannot say, and keeps the model pictures: the
//   two frame buffers of a player in caller-buffer mode (both zero at first; frame 0 is decoded
//   with reference A into B, then the roles swap every frame).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "movie/ix/IxTables.h"
#include "movie/ix/IxTypes.h"

class CIxStreamWriter
{
public:
    // count bits of value (count <= 32), the most significant first.
    void PutBits(uint32_t value, int count);
    void PutMotionWord(uint16_t word);
    // A 12-bit index; indexes are packed in pairs into 3 bytes.
    void PutSpiralIndex(uint32_t index);
    void PutNibble(uint32_t nibble);

    size_t BitCount() const { return m_Bits; }
    size_t MotionWordCount() const { return m_MotionWords.size() / 2; }
    size_t SpiralIndexCount() const { return m_SpiralCount; }
    size_t NibbleCount() const { return m_NibbleCount; }

    // The header (frame word, the offsets of the four streams and the end of the last) and the
    // streams in that order; a partial last word, pair or byte is filled with zeros.
    std::vector<uint8_t> Payload(int32_t frameWord) const;

private:
    std::vector<uint32_t> m_ModeWords;
    size_t m_Bits = 0;
    std::vector<uint8_t> m_MotionWords, m_Spiral, m_Nibbles;
    size_t m_SpiralCount = 0, m_NibbleCount = 0;
};

// The three coefficient blocks of a macroblock (Y, U, V), quantised values in zigzag order. The
// first value of each block must fit a signed byte, the others -128..127.
using IxQuantisedBlocks = std::array<std::array<int16_t, 64>, 3>;

// The token coding of a macroblock's blocks: the nibbles, which zigzag positions the decoder
// stores a value at (bit k of stored[b]; they make the masks that choose the transform's order),
// and how often each token is used.
struct IxCoefficientCode
{
    std::vector<uint8_t> nibbles;
    uint64_t stored[3] = {};
    uint32_t tokens[16] = {};
};

// Codes the blocks with the fewest nibbles. False when a value is out of range.
bool IxCodeCoefficients(const IxQuantisedBlocks& blocks, IxCoefficientCode& code);

// Quantised coefficients of an 8 x 8 block of pixels (channels 0..255, row by row) for a quality:
// the codec's colour transform, a forward DCT, and rounding to the dequantisation factors.
IxQuantisedBlocks IxQuantiseMacroblock(const IxRgb pixels[64], const IxQuantTables& quant);

enum class IxPlanKind : uint8_t
{
    Unchanged,   // predicted frames: the block's own place in the reference
    Spiral,      // predicted frames: the reference at a spiral displacement
    LongVector,  // an 8 x 8 block, a half or a quarter: a long vector
    ShortVector, // a strip or a cell: a short vector
    Transform,   // a whole macroblock, transform-coded
    Split,       // the block's parts, each with its own plan
};

enum class IxSplit : uint8_t
{
    Halves8x4, // an 8 x 8 block: top, bottom
    Halves4x8, // an 8 x 8 block: left, right
    Quarters,  // an 8 x 8 block or a half: its 4 x 4 quarters
    Strips4x2, // a quarter: top, bottom
    Strips2x4, // a quarter: left, right
    Cells,     // a quarter or a strip: its 2 x 2 cells
};

// The levels of the partition: a macroblock, a half (8 x 4 or 4 x 8), a quarter (4 x 4), a strip
// (4 x 2 or 2 x 4), a cell (2 x 2).
enum IxLevel
{
    IX_LEVEL_MACROBLOCK,
    IX_LEVEL_HALF,
    IX_LEVEL_QUARTER,
    IX_LEVEL_STRIP,
    IX_LEVEL_CELL,
    IX_LEVEL_COUNT
};

// How a block gets its pixels.
struct IxPlan
{
    IxPlanKind kind = IxPlanKind::Unchanged;
    uint16_t index = 0;  // Spiral, ShortVector: table index 0..4095
    uint8_t hx = 128;    // LongVector: column = x - hx + 128 (wrapped once)
    uint8_t vy = 64;     // LongVector, 0..127: row y + 64 - vy (reference) or y - vy (+ 4 below 8 x 8)
    IxOrientation orientation = IxOrientation::Copy; // LongVector, ShortVector
    // LongVector, ShortVector of predicted frames: the source is the new picture (bit 15). Short
    // vectors of key frames always read the new picture: the flag is then only stored in bit 15,
    // which decoders ignore.
    bool newPicture = false;
    IxSplit split = IxSplit::Quarters;
    std::vector<IxPlan> parts;               // Split: the parts in coding order
    std::vector<int16_t> coefficients;       // Transform: 3 x 64 quantised values (IxQuantisedBlocks)

    static IxPlan MakeUnchanged() { return IxPlan{}; }
    static IxPlan MakeSpiral(uint16_t index);
    static IxPlan MakeLong(uint8_t hx, uint8_t vy, IxOrientation orientation = IxOrientation::Copy, bool newPicture = false);
    static IxPlan MakeShort(uint16_t index, IxOrientation orientation = IxOrientation::Copy, bool newPicture = false);
    static IxPlan MakeTransform(const IxQuantisedBlocks& blocks);
    static IxPlan MakeSplit(IxSplit split, std::vector<IxPlan> parts);
};

// Where a leaf of a plan reads: a region of the reference or of the new picture, its top-left
// pixel (sx, sy) and its size (the block's, turned for the orientations 4-7).
struct IxSourceRegion
{
    bool newPicture;
    int sx, sy, width, height;
};

// What a writer has coded so far: every partition code by frame kind and level, block
// orientations, and coefficient tokens.
struct IxWriterStats
{
    // [key][level][code]: levels 0 macroblock, 1 half, 2 quarter, 3 strip, 4 cell; the code as
    // its bits read as a number, with its length in bits added as 16 x length.
    uint32_t codes[2][IX_LEVEL_COUNT][80] = {};
    uint32_t orientations[2][8] = {}; // [key][orientation] of long and short vectors
    uint32_t longSources[2] = {};     // predicted-frame long vectors: reference, new picture
    uint32_t shortSources[2] = {};    // predicted-frame short vectors: reference, new picture
    uint32_t tokens[16] = {};
    uint32_t keyShortHighBits = 0;    // key-frame short vectors stored with bit 15 set
};

class CIxWriter
{
public:
    // A writer for pictures of the format and size (positive multiples of 8, width <= 1024).
    CIxWriter(IxFormat format, int width, int height);

    IxFormat Format() const { return m_Format; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int BytesPerPixel() const { return IxBytesPerPixel(m_Format); }

    // Starts a frame: a key frame or a predicted frame with the frame word's magnitude quality
    // (brought into 1..100 by the decoder; 0 is refused).
    bool BeginFrame(bool key, int quality);
    bool Key() const { return m_Key; }
    // The next macroblock's top-left pixel.
    int X() const { return m_X; }
    int Y() const { return m_Y; }
    bool FrameComplete() const { return m_Y >= m_Height; }

    // Whether the plan can be coded at the next macroblock: kinds the frame and the shapes allow,
    // sources inside the picture, coefficients in range whose colour differences stay inside the
    // decoder's tables.
    bool Fits(const IxPlan& plan) const;
    // Codes the plan at the next macroblock and applies it to the model; false, with nothing
    // coded, when it does not fit.
    bool Code(const IxPlan& plan);
    // The payload of the frame (every macroblock coded); the model's roles then swap.
    std::vector<uint8_t> EndFrame();

    // The source of a leaf plan for the block of the shape at (ox, oy) of the next macroblock.
    IxSourceRegion SourceOf(const IxPlan& leaf, IxShape shape, int ox, int oy) const;
    // Whether a region lies inside the picture as the decoder addresses it.
    bool Inside(const IxSourceRegion& region) const;
    // Whether a region of the new picture shares a pixel with the destination block (the format
    // does not fix the result of such a copy).
    bool Overlaps(const IxSourceRegion& region, IxShape shape, int ox, int oy) const;

    // The model: the buffer being written during a frame (after EndFrame: the picture just coded)
    // and the reference. Packed pixels of the output format.
    const std::vector<uint8_t>& Picture() const { return m_Buffers[m_Target]; }
    const std::vector<uint8_t>& Reference() const { return m_Buffers[1 - m_Target]; }
    uint32_t PixelAt(const std::vector<uint8_t>& buffer, int x, int y) const;

    // The pixels a transform-coded macroblock gives (row by row); false when a colour difference
    // leaves the decoder's tables.
    bool TransformPixels(const IxQuantisedBlocks& blocks, uint32_t pixels[64]) const;
    const IxQuantTables& Quant() const { return m_Quant; }
    const IxDisplacementTables& Tables() const { return m_Tables; }

    const IxWriterStats& Stats() const { return m_Stats; }

    // The parts of a split block: their level, shape and place in the macroblock. False when the
    // split does not apply to the block.
    static bool SplitParts(IxSplit split, IxLevel level, IxShape shape, int ox, int oy, IxLevel& partLevel,
                           IxShape& partShape, int partX[4], int partY[4], int& count);

private:
    bool FitsBlock(const IxPlan& plan, IxLevel level, IxShape shape, int ox, int oy) const;
    void CodeBlock(const IxPlan& plan, IxLevel level, IxShape shape, int ox, int oy);
    void PutCode(IxLevel level, uint32_t code, int length);
    void CodeLeaf(const IxPlan& plan, IxShape shape, int ox, int oy);
    void ApplyCopy(const IxSourceRegion& region, IxShape shape, IxOrientation orientation, int ox, int oy);

    IxFormat m_Format;
    int m_Width, m_Height;
    IxDisplacementTables m_Tables{};
    IxQuantTables m_Quant{};
    std::vector<uint8_t> m_Buffers[2];
    int m_Target = 1;
    bool m_InFrame = false, m_Key = false;
    int m_Quality = 0;
    int m_X = 0, m_Y = 0;
    CIxStreamWriter m_Streams;
    IxWriterStats m_Stats;
};

// Plans a macroblock at random for the writer's next macroblock, from every kind, partition,
// orientation and source the frame allows, with sources inside the picture that never overlap
// their own destination; transform-coded macroblocks get random coefficients. seed is advanced.
IxPlan IxRandomPlan(const CIxWriter& writer, uint32_t& seed);
