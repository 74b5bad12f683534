// Opens the input as a JP6 panorama and reads every face and its alpha and depth chunks, as the
// panorama does. Faces are decoded into pictures of the header's size, or, for a header asking
// for more than a megapixel face, into small pictures that bound the work.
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
    CMemorySurface face(width, height, CPixelFormat::FromId(PF_R8G8B8));
    CMemorySurface alpha(width, height, CPixelFormat::FromId(PF_A8R8G8B8));
    CSurfaceLock faceLock(face, SURFACE_LOCK_WRITE);
    CSurfaceLock alphaLock(alpha, SURFACE_LOCK_WRITE);
    for (int j = 0; j < JP6_FACE_COUNT; ++j)
    {
        loader.ReadFace(face);
        loader.ReadExtra(alpha, JP6_FACE_ALPHA);
        loader.ReadExtra(alpha, JP6_FACE_DEPTH);
    }
    loader.Close();
    return 0;
}
