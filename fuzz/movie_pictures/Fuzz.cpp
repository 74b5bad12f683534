// Decodes every picture of the input taken as a movie, as the player does: "JP" pictures at their
// own size but no more pixels than the movie's, "IX" pictures at the movie's size into two
// swapped buffers (in the format chosen by the header's last byte, which movies leave unused), "XV" pictures through the
// Xvid decoder. The movie's size is bounded to a megapixel so that the work stays bounded.
#include "movie/ix/Ix.h"
#include "movie/player/VmvFormat.h"
#include "movie/player/VmvPlayer.h"
#include "movie/player/VmvXvid.h"
#include "platform/files/Reader.h"
#include "platform/jpeg/Jpeg.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
constexpr int64_t PIXEL_BOUND = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CReader in(data, size);
    VmvHeader header;
    if (!VmvReadHeader(in, header))
        return 0;
    const int32_t width = std::max<int32_t>(8, header.width), height = std::max<int32_t>(8, header.height);
    const int64_t pixels = std::min<int64_t>(int64_t(width) * height, PIXEL_BOUND);
    const bool ixSized = int64_t(width) * height <= PIXEL_BOUND;
    const int32_t formats[] = {15, 16, 32};
    const int32_t format = formats[header.bytes[VMV_HEADER_SIZE - 1] % 3]; // a byte the header leaves unused
    bool ixReady = ixSized && (format == 15   ? IxSetup15(height, width)
                               : format == 16 ? IxSetup16(height, width)
                                              : IxSetup32(height, width));
    std::vector<uint8_t> ixBuffers[2];
    int current = 0;
    if (ixReady)
        for (auto& b : ixBuffers)
            b.assign(size_t(pixels) * (format == 32 ? 4 : 2), 0);
    JpegProperties jpeg{};
    const bool jpegReady = JpegInit(&jpeg) == JPEG_OK;
    CVmvXvidDecoder xvid;
    xvid.Create();
    std::vector<uint8_t> chunks, rgb;
    bool haveReference = false;
    for (int k = 0; k < header.frameCount; ++k)
    {
        if (VmvReadRecord(in, chunks) != VmvRecordStatus::Ok)
            break;
        VmvChunk found;
        switch (VmvFindPicture(chunks.data(), chunks.size(), found))
        {
        case VmvPictureKind::Jpeg:
        {
            int32_t w = 0, h = 0;
            if (jpegReady && VmvDecodeJpeg(jpeg, found.payload, found.payloadSize, header.rgbOrder, pixels, rgb, w, h) &&
                (w <= 0 || h <= 0 || int64_t(w) * h > pixels || rgb.size() < size_t(w) * size_t(h) * 3))
                __builtin_trap();
            break;
        }
        case VmvPictureKind::Ix:
            if (ixReady)
            {
                current = 1 - current;
                if (IxDecodeFrame(found.payload, found.payloadSize, haveReference ? ixBuffers[1 - current].data() : nullptr,
                                  ixBuffers[current].data()))
                    haveReference = true;
            }
            break;
        case VmvPictureKind::Xvid:
            if (xvid.IsCreated())
            {
                VmvYuvPicture picture;
                xvid.Decode(found.payload, found.payloadSize, picture);
            }
            break;
        default:
            break;
        }
    }
    if (jpegReady)
        JpegFree(&jpeg);
    return 0;
}
