/*
 * Loads a TGA picture through the core's file manager into the item's display surface and
 * stretches it into a screen rectangle when drawn. Create records the key colour and file, loads,
 * and only then sizes the item from the picture's pixels over the screen size, so Init sees the
 * loaded picture. Load never fails: a missing or refused file leaves a generated checkerboard in
 * the surface. Draw does nothing until Create has succeeded.
 */
#include "scene/TgaItem.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/Blit.h"
#include "display/Surface.h"
#include "display/TgaDecoder.h"
#include "platform/files/Reader.h"
#include "resources/DataFileSource.h"
#include "resources/FileManager.h"
#include "scene/PictureDraw.h"

#include <cmath>
#include <new>

CTgaItem::~CTgaItem() { CTgaItem::Release(); }

void CTgaItem::Release()
{
    m_Picture.Release();
    CItem::Release();
}

bool CTgaItem::Create(const char* name, const char* file, CDirectDrawWindow*, float x, float y, uint32_t keyColour)
{
    m_nKeyColour = keyColour;
    m_File = file ? file : "";
    // Load's answer is not checked because it is true in every case; the sizing below needs it to
    // have run first.
    Load(file);
    const PictureScale scale = GetPictureScale();
    // Example: a 320-pixel-wide picture on a 640-pixel screen gives an item width of 0.5.
    if (!Init(name, x, y, float(m_Picture.width) / scale.screenWidth, float(m_Picture.height) / scale.screenHeight))
        return false;
    m_bCreated = true;
    return true;
}

namespace
{
// Decodes an opened picture into the item's surface; false when the decoder refuses it, or when
// the header announces a picture larger than an item takes (said in the log, naming the file).
bool DecodeInto(CReader& in, CDirectDrawSurface& picture, const char* file)
{
    TgaHeader header;
    // The header is read and checked before anything is allocated, so a refused file costs no
    // surfaces.
    if (!TgaDecoder::ReadHeader(in, header) || !TgaDecoder::CheckHeader(in, header))
        return false;
    if (header.width > PICTURE_MAX_SIDE || header.height > PICTURE_MAX_SIDE)
    {
        LogPrintf("Erreur( CTgaItem \\ Load ) : Image %s trop grande ( %u x %u, au plus %u x %u ) !", file,
                  unsigned(header.width), unsigned(header.height), unsigned(PICTURE_MAX_SIDE),
                  unsigned(PICTURE_MAX_SIDE));
        return false;
    }
    const CPixelFormat format = TgaDecoder::GetPixelFormat(header);
    try
    {
        // The decoder writes into a memory surface in the picture's own format; the display
        // surface gets a converted copy.
        CMemorySurface pixels(header.width, header.height, format);
        if (TgaDecoder::IsColorMapped(format))
        {
            // The colour map is one row of colorMapLength entries in the palette format the header
            // gives.
            CMemorySurface palette(header.colorMapLength, 1, TgaDecoder::GetPaletteFormat(header));
            picture.Initialize(header.width, header.height, CPixelFormat::FromId(PF_A1R5G5B5), DDS_TEXTURE | DDS_MANAGED);
            if (!picture.surface)
                return false;
            {
                // The lock lives only for the palette read, so the palette is unlocked again
                // before the blit reads it.
                CSurfaceLock lock(palette, SURFACE_LOCK_WRITE);
                TgaDecoder::ReadPalette(in, header, palette);
            }
            // The colour map precedes the pixel data in a TGA stream, so it must be read first.
            TgaDecoder::Decode(in, header, pixels);
            BlitSurfaceWithPalette(picture, pixels, palette);
        }
        else
        {
            picture.Initialize(header.width, header.height, CPixelFormat::FromId(PF_R5G6B5), 0);
            if (!picture.surface)
                return false;
            TgaDecoder::Decode(in, header, pixels);
            BlitSurface(picture, pixels);
        }
    }
    catch (const std::bad_alloc&)
    {
        picture.Release();
        return false;
    }
    return true;
}
} // namespace

bool CTgaItem::Load(const char* file)
{
    CCore* core = CCore::GetCore();
    CFileManager* files = core ? core->GetFileManager() : nullptr;
    int handle = 0;
    // An empty name is treated like a missing file.
    const bool named = file && *file;
    if (named && files && files->Open(&handle, file, "rb"))
    {
        DebugTrace("Loading : %s\n", file);
        // The old picture is released only once a file has opened; on the missing path the
        // checkerboard replaces it.
        m_Picture.Release();
        CDataFileSource source(files, handle);
        CReader in(source);
        const bool decoded = DecodeInto(in, m_Picture, file);
        // The file is closed whether or not decoding worked; a failed decode falls through to the
        // checkerboard.
        files->Close(handle);
        if (decoded)
            return true;
    }
    else
    {
        // Open may leave a handle behind even when it fails.
        if (files && handle)
            files->Close(handle);
        DebugTrace("Missing : %s\n", file ? file : "");
    }
    MakeCheckerboardPicture(m_Picture, CPixelFormat::FromId(PF_R8G8B8), DDS_TEXTURE | DDS_MANAGED);
    return true;
}

void CTgaItem::Draw()
{
    if (!m_bVisible || !m_bCreated)
        return;
    const PictureScale scale = GetPictureScale();
    const float sw = scale.screenWidth, sh = scale.screenHeight;
    CScreenRect rect;
    // Left and top are the item's fractional position in screen pixels, rounded to nearest.
    rect.left = int32_t(sw * m_X + 0.5f);
    rect.top = int32_t(sh * m_Y + 0.5f);
    // Right and bottom are inclusive edges: with a 640-pixel screen and page, a 320-pixel picture
    // at x 0.25 gives left 160 and right 479, 320 columns in all.
    rect.right = int32_t((sw * float(m_Picture.width) + 0.5f) / float(scale.pageWidth) + sw * m_X - 1.0f);
    rect.bottom = int32_t((sh * float(m_Picture.height) + 0.5f) / float(scale.pageHeight) + sh * m_Y - 1.0f);
    DrawPictureInRect(GetPictureTarget(*this), m_Picture, rect);
}
