// Saving and restoring the marked parts of the six faces (the face masks' regions).
//
// Both operations walk the same way: faces 0 to 5 whose mask is dirty, their marked lines from
// the first to the last, and in each line word the runs of set bits from bit 0 upwards, that is
// the runs of marked blocks from the right of the line to its left. Each run is copied whole.
//
// The walk never leaves a face: a mask larger than the face loaded (its lines or blocks beyond the
// picture) has its runs cut to the picture, the same way for the save and the restore; and the
// restore never reads past what the buffer holds.
#include "views/FaceMask.h"
#include "views/FaceSet.h"

#include "display/Surface.h"
#include "views/PanoramaState.h"

#include <algorithm>
#include <cstring>

namespace
{
// Calls copy(line start, bytes) for every marked run of a face, cut to the picture.
template <class Copy>
void WalkRegions(CSurface& face, const CFaceMask& mask, Copy copy)
{
    const uint32_t bytesPerPixel = face.format.bitsPerPixel / 8;
    if (!face.pixels || bytesPerPixel == 0)
        return;
    const std::vector<uint64_t>& lines = mask.GetLines();
    const int64_t blockWidth = mask.GetBlockWidth();
    const int64_t width = face.width;
    const int64_t first = std::max<int64_t>(mask.GetFirstLine(), 0);
    const int64_t last = std::min<int64_t>({int64_t(mask.GetLastLine()), int64_t(lines.size()) - 1, int64_t(face.height) - 1});
    for (int64_t y = first; y <= last; ++y)
    {
        uint64_t word = lines[size_t(y)];
        int32_t bit = 0;
        while (word)
        {
            // The run of set bits from the lowest one: bits b to b + n - 1 stand for the blocks
            // from 64 - b - n to 63 - b.
            const int32_t zeros = __builtin_ctzll(word);
            word >>= zeros;
            bit += zeros;
            const uint64_t inverted = ~word;
            const int32_t ones = inverted ? __builtin_ctzll(inverted) : 64;
            const int64_t left = int64_t(CFaceMask::kBlocksPerLine - bit - ones) * blockWidth;
            const int64_t right = std::min(left + ones * blockWidth, width);
            if (left < right)
                copy(face.PixelAddress(int32_t(left), int32_t(y)), size_t(right - left) * bytesPerPixel);
            bit += ones;
            word = ones >= 64 ? 0 : word >> ones;
        }
    }
}
} // namespace

CFaceSet& GetPanoramaFaceSet()
{
    static CFaceSet set;
    PanoramaState& state = GetPanoramaState();
    for (int k = 0; k < 6; ++k)
        set.faces[k] = &state.faces[k].memory;
    return set;
}

void CFaceMask::SaveRegions(CFaceSet& set, const CFaceMask masks[6])
{
    std::vector<uint8_t>& buffer = set.backup;
    if (buffer.empty())
        buffer.resize(CFaceSet::kGrowth);
    size_t offset = 0;
    for (int k = 0; k < 6; ++k)
    {
        if (!masks[k].IsDirty() || !set.faces[k])
            continue;
        WalkRegions(*set.faces[k], masks[k], [&](const uint8_t* pixels, size_t bytes) {
            if (offset + bytes > buffer.size())
            {
                const size_t missing = offset + bytes - buffer.size();
                buffer.resize(buffer.size() + (missing / CFaceSet::kGrowth + 1) * CFaceSet::kGrowth);
            }
            std::memcpy(buffer.data() + offset, pixels, bytes);
            offset += bytes;
        });
    }
}

void CFaceMask::RestoreRegions(CFaceSet& set, const CFaceMask masks[6])
{
    const std::vector<uint8_t>& buffer = set.backup;
    if (buffer.empty())
        return;
    size_t offset = 0;
    bool exhausted = false;
    for (int k = 0; k < 6 && !exhausted; ++k)
    {
        if (!masks[k].IsDirty() || !set.faces[k])
            continue;
        WalkRegions(*set.faces[k], masks[k], [&](uint8_t* pixels, size_t bytes) {
            // Masks marked further since the save: nothing is read beyond what was saved.
            exhausted = exhausted || offset + bytes > buffer.size();
            if (exhausted)
                return;
            std::memcpy(pixels, buffer.data() + offset, bytes);
            offset += bytes;
        });
    }
}
