/*
 * Routes the public IX entry points to one CIxDecoder, built on first use as a function-local
 * static. Every set-up and frame in the process therefore shares its format, size and tables.
 */
#include "movie/ix/Ix.h"

#include "movie/ix/IxDecoder.h"

namespace
{
CIxDecoder& Codec()
{
    static CIxDecoder codec;
    return codec;
}
} // namespace

bool IxSetup15(int32_t height, int32_t width) { return Codec().Setup(IxFormat::Rgb555, height, width); }
bool IxSetup16(int32_t height, int32_t width) { return Codec().Setup(IxFormat::Rgb565, height, width); }
bool IxSetup32(int32_t height, int32_t width) { return Codec().Setup(IxFormat::Rgb32, height, width); }

bool IxDecodeFrame(const void* payload, size_t size, const void* reference, void* target)
{
    return Codec().DecodeFrame(payload, size, reference, target);
}
