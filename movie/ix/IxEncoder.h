// An IX encoder for pictures: each macroblock is coded the way that comes closest to the picture
// through the writer's model (unchanged, a long vector found by search, a copy of a neighbour, or
// transform-coded), so the frames decode to exactly the writer's model pictures.
#pragma once
#include <cstdint>
#include <vector>

#include "movie/ix/IxWriter.h"

struct IxEncoderOptions
{
    int quality = 75;      // 1..100
    int keyInterval = 0;   // a key frame every so many frames; 0: only the first
    int searchRange = 6;   // long-vector search in the reference, +-pixels
};

class CIxEncoder
{
public:
    CIxEncoder(IxFormat format, int width, int height, const IxEncoderOptions& options = IxEncoderOptions());

    // Codes the next picture (width x height pixels 0x00RRGGBB, rows top to bottom): the payload
    // of its "IX" chunk. Empty when the size cannot be coded.
    std::vector<uint8_t> Encode(const uint32_t* picture);

    const CIxWriter& Writer() const { return m_Writer; }

private:
    IxPlan PlanKey(const IxRgb target[64]);
    IxPlan PlanPredicted(const IxRgb target[64]);
    IxPlan Transform(const IxRgb target[64], uint64_t& error);
    uint64_t CopyError(const IxPlan& leaf, const IxRgb target[64]) const;

    CIxWriter m_Writer;
    IxEncoderOptions m_Options;
    int m_Frame = 0;
};
