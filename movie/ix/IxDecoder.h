// The IX video codec's decoder.
//
// An IX picture is rebuilt from 8 x 8 macroblocks in raster order. A macroblock is either
// transform-coded (three coefficient blocks, inverse-transformed and converted into output pixels)
// or partitioned into blocks of seven shapes, each copied from the reference picture or from the
// part of the new picture already decoded, possibly mirrored or turned. Copies work on output
// pixels, so the codec decodes straight into 5-5-5, 5-6-5 or 32-bit pixels and keeps no picture of
// its own: the caller owns the reference and the new-picture buffers, each width x height packed
// pixels of the output format.
//
// A payload starts with six 32-bit words: the frame word (its magnitude the quality, negative for
// a key frame) and the offsets of the mode-bit, motion-word, spiral-index and coefficient streams
// and of the coefficient stream's end. Every read is bounded: a stream read past its end, an
// invalid partition code, a source block outside the picture, quality 0 or coefficient data that
// leaves its block or the colour tables make the frame fail. The new picture then holds whole
// pixels: those decoded before the fault, and its previous contents after it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "movie/ix/IxBlocks.h"
#include "movie/ix/IxColour.h"
#include "movie/ix/IxTables.h"
#include "movie/ix/IxTransform.h"
#include "movie/ix/IxTypes.h"

class CIxDecoder
{
public:
    // Fixes the output format and the picture size (height first), chooses the routines of the
    // variant (the best this processor runs when not given) and builds the tables. Refused, and no
    // frame decoded until a set-up succeeds, when a size is not a positive multiple of 8 or the
    // width is above 1024.
    bool Setup(IxFormat format, int32_t height, int32_t width);
    bool Setup(IxFormat format, int32_t height, int32_t width, IxVariant variant);

    // Decodes one picture into target, with reference holding the previous one (both buffers
    // distinct, width x height pixels of the output format). A key frame never reads reference.
    // False when the decoder is not set up or the payload is malformed (see above).
    bool DecodeFrame(const void* payload, size_t size, const void* reference, void* target);

    bool Ready() const { return m_Ready; }
    IxFormat Format() const { return m_Format; }
    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    int BytesPerPixel() const { return IxBytesPerPixel(m_Format); }
    IxVariant Variant() const { return m_Variant; }

private:
    friend class CIxFrameDecoder;

    bool m_Ready = false;
    IxFormat m_Format = IxFormat::Rgb555;
    int32_t m_Width = 0, m_Height = 0;
    IxVariant m_Variant = IxVariant::Portable;
    IxBlockTables m_Blocks{};
    IxQuantTables m_Quant{};
    IxTransformRoutine m_Transform = nullptr;
    IxColourRoutine m_Colour = nullptr;
};
