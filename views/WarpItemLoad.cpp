// Loading a panorama: the six faces of a JP6 file decoded one after the other straight into the
// face buffers of the drawing path (the decoder writes 32-bit faces, and 16-bit faces are
// dithered strip by strip as it decodes), so that drawing never converts pixels. A face format
// the decoder does not reach is converted from a 24-bit picture. The face buffers (and the Direct3D textures) are kept from one panorama to the
// next and made again only when the face size changes.
#include "core/Core.h"
#include "core/Log.h"
#include "display/DirectDrawSurface.h"
#include "display/PixelRows.h"
#include "scene/Decor.h"
#include "views/CubeGeometry.h"
#include "views/JP6Loader.h"
#include "views/JpegStream.h"
#include "views/PanoramaState.h"
#include "views/WarpItem.h"

#include <cstring>
#include <memory>
#include <new>

namespace
{
// Faces of this width sit in the top-left corner of square textures of kTextureSize pixels.
constexpr uint32_t kTextureFaceSize = 768;
constexpr uint32_t kTextureSize = 1024;
// Software faces carry this many extra pixels per row.
constexpr int32_t kSoftwarePitchExtra = 32;

using RowConverter = void (*)(const void*, void*, int32_t, int32_t, int32_t);

// The converter into a face buffer, by the width of its green mask; null for a format that has
// none (the face then keeps what it held).
RowConverter ConverterFor(const CPixelFormat& format)
{
    switch (GetMaskWidth(format.greenMask))
    {
    case 5: return BlitRows32To565Alt;
    case 6: return BlitRowsDither16;
    case 8: return BlitRowsTo32;
    default: return nullptr;
    }
}

// Converts the packed 24-bit picture into the face buffer, locked here for writing.
void ConvertFace(CSurface& picture, CSurface& face)
{
    CSurfaceLock lock(face, SURFACE_LOCK_WRITE);
    RowConverter convert = ConverterFor(face.format);
    if (!convert || !face.pixels || face.width < picture.width || face.height < picture.height)
        return;
    convert(picture.pixels, face.pixels, int32_t(picture.width), int32_t(picture.height), face.pitch);
}

// The top-left size x size pixels of a locked face buffer, as a picture of the face's size.
class FaceView : public CBufferSurface
{
public:
    FaceView(CSurface& face, uint32_t size) : CBufferSurface(size, size, face.format, face.pixels)
    {
        pitch = face.pitch;
    }
};

// Decodes the next face straight into the face buffer; false when the buffer's format is not
// one the decoder writes (or the buffer is smaller than the face), nothing read then. A face
// that cannot be read shows black, as a black picture converted.
bool ReadFaceDirect(CJP6Loader& loader, CSurface& face, uint32_t size, int32_t k)
{
    CSurfaceLock lock(face, SURFACE_LOCK_WRITE);
    const JpegTarget target = GetJpegTarget(face.format);
    if ((target != JPEG_TARGET_32 && target != JPEG_TARGET_565 && target != JPEG_TARGET_555) || !face.pixels ||
        face.width < size || face.height < size || face.pitch < int32_t(size))
        return false;
    FaceView view(face, size);
    if (!loader.ReadFace(view))
    {
        ClearPictureRows(view);
        LogPrintf("Erreur( CWarpItem \\ Loadpanorama ) : Lecture face %d impossible !\n", int(k));
    }
    return true;
}

CPixelFormat FaceFormat(CCore* core)
{
    return core ? core->GetTextureFormat() : CPixelFormat::FromId(PF_A8R8G8B8);
}
} // namespace

bool CWarpItem::AllocJP6Loader(CJP6Loader** loader)
{
    if (*loader)
    {
        (*loader)->Close();
        delete *loader;
        *loader = nullptr;
    }
    *loader = new (std::nothrow) CJP6Loader();
    if (!*loader || !(*loader)->Init("v2.00.00"))
    {
        LogPrintf("Erreur( CWarpItem \\ AllocJP6Loader ) : Erreur allocation loader JP6 !\n");
        return false;
    }
    return true;
}

template <typename Open>
bool CWarpItem::LoadWith(const char* name, Open open)
{
    PanoramaState& state = GetPanoramaState();
    ++state.facesGeneration;
    CCore* core = CCore::PeekCore();
    const bool hardware = core && core->IsHardware();
    for (int k = 0; k < 6; ++k)
        state.faceTable[k] = hardware ? static_cast<CSurface*>(&state.faces[k].texture) : &state.faces[k].memory;

    CJP6Loader* loader = nullptr;
    const bool allocated = AllocJP6Loader(&loader);
    std::unique_ptr<CJP6Loader> owner(loader);
    if (!allocated)
    {
        LogPrintf("Erreur( CWarpItem \\ Loadpanorama ) : Erreur alloc JP6 loader!\n");
        return false;
    }
    if (!open(*loader))
    {
        // The name is printed whole, whatever its length.
        LogPrintf("Erreur( CWarpItem \\ Loadpanorama ) : Erreur ouverture fichier %s !", name ? name : "");
        return false;
    }
    const bool loaded = LoadFaces(*loader);
    loader->Close();
    return loaded;
}

bool CWarpItem::Loadpanorama(const char* file)
{
    return LoadWith(file, [file](CJP6Loader& loader) { return loader.Open(file ? file : ""); });
}

bool CWarpItem::Loadpanorama(CReadSource& source, const char* sourceName)
{
    return LoadWith(sourceName, [&source](CJP6Loader& loader) { return loader.Open(source); });
}

bool CWarpItem::LoadFaces(CJP6Loader& loader)
{
    // Faces are squares that the masks can cover. A version-0x10000 file states no size (0) and
    // is refused here.
    const uint32_t size = loader.GetWidth();
    if (size == 0 || size != loader.GetHeight() || size > PANORAMA_MAX_FACE_SIZE)
    {
        LogPrintf("Erreur( CWarpItem \\ Loadpanorama ) : Taille de face invalide ( %u x %u ) !\n", unsigned(size),
                  unsigned(loader.GetHeight()));
        return false;
    }

    PanoramaState& state = GetPanoramaState();
    CCore* core = CCore::PeekCore();
    const bool hardware = core && core->IsHardware();
    // Picking, the face regions and the marks are in pixels of the faces loaded.
    if (!state.geometry || state.geometry->GetSize() != size)
        state.geometry = std::make_unique<CCubeGeometry>(size);
    for (CFaceMask& mask : m_FaceMasks)
        mask.Resize(size, size);

    CMemorySurface picture(size, size, CPixelFormat::FromId(PF_R8G8B8));
    const bool newSize = int32_t(size) != state.lastFaceWidth;
    if (newSize)
        state.lastFaceWidth = int32_t(size);
    const CPixelFormat format = FaceFormat(core);

    for (int32_t k = 0; k < 6; ++k)
    {
        // Streamed ambience keeps playing during the load.
        if (core)
            if (CDecor* decor = core->GetCurDecorPtr())
                decor->UpdateSound();

        state.softwareCube.ResetGeometry(size);

        CPanoramaFace& face = state.faces[k];
        CSurface* target = nullptr;
        if (hardware)
        {
            const uint32_t textureSize = size == kTextureFaceSize ? kTextureSize : size;
            if (size != kTextureFaceSize)
                state.direct3DCube.ResetGeometry(size);
            if (newSize || !face.texture.surface)
                face.texture.Initialize(textureSize, textureSize, format, DDS_TEXTURE | DDS_MANAGED);
            if (face.texture.surface)
                target = &face.texture;
        }
        else
        {
            if (newSize || !face.memory.pixels)
                face.memory.Initialize(size, size, format, int32_t(size) + kSoftwarePitchExtra, 1);
            target = &face.memory;
        }
        if (target && ReadFaceDirect(loader, *target, size, k))
            continue;

        CSurfaceLock pictureLock(picture, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
        if (!loader.ReadFace(picture))
        {
            // A face that cannot be read shows black, never the face read before it.
            for (uint32_t y = 0; y < size; ++y)
                std::memset(picture.PixelAddress(0, int32_t(y)), 0, size_t(size) * 3);
            LogPrintf("Erreur( CWarpItem \\ Loadpanorama ) : Lecture face %d impossible !\n", int(k));
        }
        if (target)
            ConvertFace(picture, *target);
    }
    return true;
}
