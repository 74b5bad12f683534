// Opens the input as a JP6 panorama and reads every face and its alpha and depth chunks, as the
// panorama does. Faces are decoded into pictures of the header's size, or, for a header asking
// for more than a megapixel face, into small pictures that bound the work; in turn 24-bit,
// 32-bit and dithered 16-bit (decoded a strip of rows at a time), as the panorama's faces are.
#include "display/Surface.h"
#include "platform/files/Reader.h"
#include "views/JP6Loader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemorySource source(data, size);
    CJP6Loader loader;
    loader.Init("v2.00.00");
    if (!loader.Open(source))
        return 0;
    uint32_t width = loader.GetWidth() ? loader.GetWidth() : 8, height = loader.GetHeight() ? loader.GetHeight() : 8;
    // Past a megapixel the faces are read into small pictures, which the loader must refuse
    // without decoding what the header announces.
    if (uint64_t(width) * height > 1024 * 1024)
        width = height = 64;
    CMemorySurface face24(width, height, CPixelFormat::FromId(PF_R8G8B8));
    CMemorySurface face32(width, height, CPixelFormat::FromId(PF_X8R8G8B8));
    CMemorySurface face16(width, height, CPixelFormat::FromId(PF_R5G6B5));
    CSurface* faces[3] = {&face24, &face32, &face16};
    CMemorySurface alpha(width, height, CPixelFormat::FromId(PF_A8R8G8B8));
    CSurfaceLock lock24(face24, SURFACE_LOCK_WRITE);
    CSurfaceLock lock32(face32, SURFACE_LOCK_WRITE);
    CSurfaceLock lock16(face16, SURFACE_LOCK_WRITE);
    CSurfaceLock alphaLock(alpha, SURFACE_LOCK_WRITE);
    for (int j = 0; j < JP6_FACE_COUNT; ++j)
    {
        loader.ReadFace(*faces[j % 3]);
        loader.ReadExtra(alpha, JP6_FACE_ALPHA);
        loader.ReadExtra(alpha, JP6_FACE_DEPTH);
    }
    loader.Close();
    return 0;
}
