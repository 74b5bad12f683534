/*
 * Decodes a JPEG file into a surface in the display's format and draws it in one of three ways.
 * Create keeps the file name and calls LoadPicture, then derives the item's size in screen
 * fractions from the pixel size and passes it to the base Init. Draw fits the picture into the
 * item's box, blits it unscaled when it covers the whole screen, or stretches it by the
 * screen-to-page ratio. PreRefresh must run before Refresh: it saves the box that Release zeroes,
 * and Refresh decodes the kept file again. Update posts the script events.
 */
#include "scene/JpegItem.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/Input.h"
#include "display/PixelRows.h"
#include "display/Surface.h"
#include "platform/ddraw/DirectDraw.h"
#include "resources/FileManager.h"
#include "scene/ItemInput.h"
#include "scene/PictureDraw.h"
#include "views/JpegStream.h"

#include <algorithm>
#include <new>

// The picture is freed here; the base destructor later resets the same base fields again, which
// only writes zeros.
CJpegItem::~CJpegItem() { CJpegItem::Release(); }

void CJpegItem::Release()
{
    m_Picture.Release();
    CItem::Release();
}

// The width and height are unnamed and ignored; the item always takes the picture's own size.
bool CJpegItem::Create(const char* name, const char* file, CDirectDrawWindow* window, float x, float y, float,
                       float)
{
    return Create(name, file, window, x, y);
}

bool CJpegItem::Create(const char* name, const char* file, CDirectDrawWindow*, float x, float y)
{
    m_File = file ? file : "";
    // Cleared first so that Draw shows nothing unless this call gets through both LoadPicture and
    // Init.
    m_bLoaded = false;
    if (!LoadPicture(m_File.c_str()))
    {
        LogPrintf("Erreur( CJpegItem \\ Create ) : Erreur lecture image de fond !");
        // Which picture, and why, on a line of its own.
        LogPrintf("Erreur( CJpegItem \\ Create ) : Fichier %s%s%s !", m_File.c_str(), m_File.empty() ? "" : " ",
                  m_pLoadFailure);
        return false;
    }
    const PictureScale scale = GetPictureScale();
    // Sizes are fractions of the screen: a 320-pixel-wide picture on a 640-pixel screen gives a
    // width of 0.5.
    const float width = float(m_nPixelWidth) / scale.screenWidth, height = float(m_nPixelHeight) / scale.screenHeight;
    // Exact match only: a 640 x 480 picture at (0, 0) on a 640 x 480 screen makes Draw blit it
    // without scaling.
    m_bWholeScreen = x == 0.0f && y == 0.0f && float(m_nPixelWidth) == scale.screenWidth &&
                     float(m_nPixelHeight) == scale.screenHeight;
    if (!Init(name, x, y, width, height))
    {
        LogPrintf("Erreur( CJpegItem \\ Create ) : Erreur appel createur class de base !");
        return false;
    }
    m_bLoaded = true;
    return true;
}

namespace
{
using RowCopy = void (*)(const void*, void*, int32_t, int32_t, int32_t);

// The row converter for a display format, by the width of its green mask.
RowCopy ConverterFor(const CPixelFormat& format)
{
    // Display formats with any other green mask width get no converter.
    switch (GetMaskWidth(format.greenMask))
    {
    case 8:
        return BlitRows24To32;
    case 6:
        return BlitRows24To565;
    case 5:
        return BlitRows24To555;
    }
    return nullptr;
}
} // namespace

bool CJpegItem::LoadPicture(const char* file)
{
    CCore* core = CCore::GetCore();
    CFileManager* files = core ? core->GetFileManager() : nullptr;
    // Without a core, 5-6-5 is assumed, so the checkerboard still has a format.
    const CPixelFormat displayFormat = core ? core->GetScreenFormat() : CPixelFormat::FromId(PF_R5G6B5);
    int handle = 0;
    bool decoded = false;
    // Preset for the exits where nothing is opened; each later step sets its own cause before it
    // runs, so a failure names the last step reached.
    m_pLoadFailure = !file || !*file ? "sans nom" : "introuvable";
    if (file && *file && files && files->Open(&handle, file, "rb"))
    {
        m_Picture.Release();
        // The library's answer in words.
        auto cause = [](int32_t status) {
            switch (status)
            {
            case JPEG_OK: return "";
            case JPEG_ERROR_HEADER: return "sans en-tete JPEG lisible";
            case JPEG_ERROR_TRUNCATED: return "tronque";
            case JPEG_ERROR_DECODE: return "endommage";
            case JPEG_ERROR_MEMORY: return "trop grand pour la memoire";
            default: return "illisible";
            }
        };
        try
        {
            CJpegStream stream(files, handle);
            const int32_t params = stream.ReadParams();
            m_pLoadFailure = cause(params);
            // The casts to unsigned make a negative size huge, so it is refused here too: -1
            // becomes 4294967295.
            if (params == JPEG_OK && (uint32_t(stream.GetWidth()) > PICTURE_MAX_SIDE ||
                                      uint32_t(stream.GetHeight()) > PICTURE_MAX_SIDE))
            {
                // Refused from its header, before any buffer is made for it.
                LogPrintf("Erreur( CJpegItem \\ LoadPicture ) : Image %s trop grande ( %d x %d, au plus %u x %u ) !", file,
                          int(stream.GetWidth()), int(stream.GetHeight()), unsigned(PICTURE_MAX_SIDE),
                          unsigned(PICTURE_MAX_SIDE));
                m_pLoadFailure = "trop grand pour etre affiche";
            }
            else if (params == JPEG_OK)
            {
                m_nPixelWidth = uint32_t(stream.GetWidth());
                m_nPixelHeight = uint32_t(stream.GetHeight());
                // The decoder writes 24-bit rows into this memory surface, which are then
                // converted into the display surface; both locks end with this block.
                CMemorySurface pixels(m_nPixelWidth, m_nPixelHeight, CPixelFormat::FromId(PF_R8G8B8));
                CSurfaceLock pixelsLock(pixels, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
                const int32_t image = stream.ReadImage(pixels);
                m_pLoadFailure = cause(image);
                if (image == JPEG_OK)
                {
                    // Stays the cause if the display surface or its pixels cannot be had.
                    m_pLoadFailure = "sans surface pour l'afficher";
                    // The core is not null here: the file manager that opened the file came from
                    // it.
                    m_Picture.Initialize(m_nPixelWidth, m_nPixelHeight, displayFormat,
                                         core->IsHardware() ? DDS_VIDEO_MEMORY : DDS_SYSTEM_MEMORY);
                    // Without a display there is no surface to lock.
                    if (m_Picture.surface)
                    {
                        CSurfaceLock lock(m_Picture, SURFACE_LOCK_WRITE);
                        if (RowCopy convert = ConverterFor(m_Picture.format); convert && m_Picture.pixels)
                            convert(pixels.pixels, m_Picture.pixels, int32_t(m_nPixelWidth), int32_t(m_nPixelHeight),
                                    m_Picture.pitch);
                        decoded = m_Picture.pixels != nullptr;
                        if (decoded)
                            m_pLoadFailure = "";
                    }
                }
            }
        }
        catch (const std::bad_alloc&)
        {
            // Any allocation in the block lands here; the stream and locks are destroyed by
            // unwinding first.
            decoded = false;
            m_pLoadFailure = "trop grand pour la memoire";
        }
    }
    // Runs after the try block so the stream is gone before its handle is closed; a handle of 0
    // means nothing was opened.
    if (files && handle)
        files->Close(handle);
    if (decoded)
        return true;
    MakeCheckerboardPicture(m_Picture, displayFormat, 0);
    return false;
}

void CJpegItem::Update(int32_t)
{
    CCore* core = CCore::GetCore();
    // Events need user data, a script, an enabled item and a visible cursor; the time is not used.
    if (!core || m_UserData == 0 || m_Script == -1 || !m_bEnabled || !core->GetFlags().m_bCursorShown)
        return;
    const PictureScale scale = GetPictureScale();
    // The bounding rectangle keeps what Create set.
    m_Width = float(m_nPixelWidth) / scale.screenWidth;
    m_Height = float(m_nPixelHeight) / scale.screenHeight;
    // The mouse is turned into screen fractions to match the bounds: MouseX 320 on a 640 screen
    // gives 0.5.
    if (!IsInside(float(MouseX) / scale.screenWidth, float(MouseY) / scale.screenHeight))
        return;
    // Nothing in this file clears the flag, so "Focus" is posted at most once for the item.
    if (!m_bFocusSent)
    {
        m_bFocusSent = true;
        NotifyScript("Focus", m_UserData, 1);
    }
    // The button is not taken: "Clic" comes in every frame it is held over the picture.
    if (iteminput::Down(core, iteminput::LEFT))
        NotifyScript("Clic", m_UserData, 0);
}

void CJpegItem::Draw()
{
    if (!m_bVisible || !m_bLoaded)
        return;
    CDirectDrawSurface& target = GetPictureTarget(*this);
    const PictureScale scale = GetPictureScale();
    const float sw = scale.screenWidth, sh = scale.screenHeight;
    if (m_bFitToBox && m_nPixelWidth && m_nPixelHeight)
    {
        // Example: a 0.5 x 0.5 box on 640 x 480 is 320 x 240; a 400 x 200 picture gets fit =
        // min(0.8, 1.2) = 0.8, so 320 x 160, moved down by (240 - 160) / 2 = 40.
        const float boxWidth = sw * m_Width, boxHeight = sh * m_Height;
        const float fit = std::min(boxWidth / float(m_nPixelWidth), boxHeight / float(m_nPixelHeight));
        const float width = float(m_nPixelWidth) * fit, height = float(m_nPixelHeight) * fit;
        CScreenRect rect;
        rect.left = int32_t(sw * m_X + (boxWidth - width) * 0.5f);
        rect.top = int32_t(sh * m_Y + (boxHeight - height) * 0.5f);
        // Right and bottom are inclusive, hence the minus one.
        rect.right = rect.left + int32_t(width) - 1;
        rect.bottom = rect.top + int32_t(height) - 1;
        DrawPictureInRect(target, m_Picture, rect);
        return;
    }
    if (m_bWholeScreen)
    {
        Blit(target, m_Picture, DDBLT_WAIT);
        return;
    }
    // Multiplied before the division to keep integer precision: a screen of 800 over a page of 640
    // turns 320 pixels into 400.
    const uint32_t widthOnScreen = uint32_t(sw) * m_nPixelWidth / scale.pageWidth;
    const uint32_t heightOnScreen = uint32_t(sh) * m_nPixelHeight / scale.pageHeight;
    CScreenRect rect;
    rect.left = int32_t(sw * m_X);
    rect.top = int32_t(sh * m_Y);
    rect.right = int32_t(float(widthOnScreen) + sw * m_X - 1.0f);
    rect.bottom = int32_t(float(heightOnScreen) + sh * m_Y - 1.0f);
    DrawPictureInRect(target, m_Picture, rect);
}

void CJpegItem::PreRefresh()
{
    // Saved before Release, which zeroes position and size in the base.
    m_fSavedX = GetX();
    m_fSavedY = GetY();
    m_fSavedWidth = m_Width;
    m_fSavedHeight = m_Height;
    Release();
}

void CJpegItem::Refresh()
{
    CCore* core = CCore::GetCore();
    // Copies, so Create and Init read names that their own assignments to m_File and m_Name do not
    // touch.
    const std::string name = m_Name, file = m_File;
    // The saved size matters only when fitting to the box; otherwise Create's picture size stands.
    if (Create(name.c_str(), file.c_str(), core ? core->GetWindow() : nullptr, m_fSavedX, m_fSavedY) && m_bFitToBox)
        SetSize(m_fSavedWidth, m_fSavedHeight);
}
