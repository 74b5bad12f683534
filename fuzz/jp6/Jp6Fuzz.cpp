// Opens the input as a JP6 panorama and reads every face and its alpha and depth chunks, as the
// panorama does. Faces are decoded into pictures of the header's size; a header asking for more
// than a megapixel face is only opened (the loader itself would allocate what the panorama asks).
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
    const uint32_t width = loader.GetWidth() ? loader.GetWidth() : 8, height = loader.GetHeight() ? loader.GetHeight() : 8;
    if (uint64_t(width) * height > 1024 * 1024)
        return 0;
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
