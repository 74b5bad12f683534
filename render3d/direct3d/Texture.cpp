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

#include <algorithm>
#include <cstring>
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
// The smallest power of two not below the side.
uint32_t PowerOfTwoAbove(uint32_t side)
{
    uint32_t p = 1;
    while (p < side)
        p <<= 1;
    return p;
}

// The software path's form of a picture: r5g6b5 in system memory, laid out as the spans address
// it, 2^wl texels a row and 2^hl rows, the picture in the top-left corner and its last column and
// row repeated into the rest.
void LoadSoftwareTexture(CMemorySurface& picture, CDirectDrawSurface& surface)
{
    const CPixelFormat format = CPixelFormat::FromId(PF_R5G6B5);
    CMemorySurface converted(picture.width, picture.height, format);
    BlitSurface(converted, picture);
    const uint32_t width = PowerOfTwoAbove(picture.width), height = PowerOfTwoAbove(picture.height);
    surface.Initialize(width, height, format, DDS_SYSTEM_MEMORY);
    if (!surface.surface)
        return;
    CSurfaceLock lock(surface, SURFACE_LOCK_WRITE);
    if (!surface.pixels)
        return;
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* from = converted.PixelAddress(0, int32_t(std::min(y, picture.height - 1)));
        uint8_t* to = surface.PixelAddress(0, int32_t(y));
        std::memcpy(to, from, size_t(picture.width) * 2);
        uint16_t last;
        std::memcpy(&last, from + size_t(picture.width - 1) * 2, 2);
        for (uint32_t x = picture.width; x < width; ++x)
            std::memcpy(to + size_t(x) * 2, &last, 2);
    }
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
        if (!hardware)
        {
            LoadSoftwareTexture(picture, surface);
            return true;
        }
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
