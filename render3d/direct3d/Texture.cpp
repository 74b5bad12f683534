#include "render3d/direct3d/Texture.h"

#include "core/Log.h"

#include "core/Core.h"
#include "display/Blit.h"
#include "display/Draw.h"
#include "display/PixelFormat.h"
#include "display/TgaDecoder.h"
#include "platform/files/Reader.h"
#include "resources/FileManager.h"
#include "scene3d/DbScene.h"

#include <iterator>
#include <vector>

namespace
{
constexpr int kStreamMode = FILE_STREAM_IN | FILE_STREAM_BINARY; // 33: reading raw bytes
constexpr uint32_t kPlaceholderSize = 32;
constexpr int32_t kPlaceholderSquare = 2;
constexpr uint32_t kMaxSide = 4096; // the largest texture the device takes

// The picture of "tga\" + name in its own format, or false.
bool ReadPicture(const std::string& name, CMemorySurface& picture)
{
    CCore* core = CCore::GetCore();
    CFileManager* files = core ? core->GetFileManager() : nullptr;
    if (!files || name.empty()) return false;
    // The name comes from a data file: a drive, a root or a ".." part would leave the data folder.
    if (name.find(':') != std::string::npos || name[0] == '\\' || name[0] == '/' || !IsSafeDataFileName(name.c_str()))
    {
        LogPrintf("Texture %s refused: the name leaves the data folder", name.c_str());
        return false;
    }
    std::istream* in = files->OpenStream(("tga\\" + name).c_str(), kStreamMode);
    if (!in) return false;
    const bool decoded = DecodeTexturePicture(*in, picture);
    files->CloseStream(in);
    return decoded;
}
} // namespace

bool DecodeTexturePicture(std::istream& in, CMemorySurface& picture)
{
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CReader reader(bytes.data(), bytes.size());
    TgaHeader header;
    if (!TgaDecoder::ReadHeader(reader, header) || !TgaDecoder::CheckHeader(reader, header) ||
        header.width > kMaxSide || header.height > kMaxSide)
        return false;
    picture.Initialize(header.width, header.height, TgaDecoder::GetPixelFormat(header));
    if (!TgaDecoder::Decode(reader, header, picture))
    {
        picture.Release();
        return false;
    }
    return true;
}

void CTexture::Load(const CDbMaterial& material)
{
    m_Name = material.m_TextureName;
    m_bPicture = LoadTextureSurface(m_Name, m_Surface);
}

CPixelFormat TextureSurfaceFormat(const CPixelFormat& pictureFormat, bool hardware,
                                  const CPixelFormat& displayFormat, uint32_t& creationFlags)
{
    if (!hardware)
    {
        creationFlags = DDS_SYSTEM_MEMORY;
        return CPixelFormat::FromId(PF_R5G6B5);
    }
    creationFlags = DDS_TEXTURE | DDS_MANAGED;
    return GetMaskWidth(pictureFormat.alphaMask) < 2 ? displayFormat : CPixelFormat::FromId(PF_A8R8G8B8);
}

bool LoadTextureSurface(const std::string& name, CDirectDrawSurface& surface)
{
    CCore* core = CCore::GetCore();
    const CPixelFormat textureFormat = core ? core->GetTextureFormat() : CPixelFormat();
    const bool hardware = core && core->IsHardware();

    CMemorySurface picture;
    if (ReadPicture(name, picture))
    {
        surface.Release();
        uint32_t flags = 0;
        const CPixelFormat format =
            TextureSurfaceFormat(picture.format, hardware, GetBackBuffer().format, flags);
        surface.Initialize(picture.width, picture.height, format, flags);
        if (surface.surface) BlitSurface(surface, picture);
        return true;
    }

    surface.Initialize(kPlaceholderSize, kPlaceholderSize, textureFormat, DDS_TEXTURE | DDS_MANAGED);
    if (!surface.surface) return false; // no DirectDraw: nothing to draw into
    CSurfaceLock lock(surface, SURFACE_LOCK_WRITE);
    DrawCheckerboard(surface, kPlaceholderSquare);
    return false;
}
