// The player's own output: a DirectDraw surface (start mode 0), a DIB section shown in a window
// (start mode 1), and the own-window playback that makes the window and presents each frame from
// a display thread, through the DirectDraw library when one is attached.
//
// Each picture the decoders publish is written out on the decoding thread, in the output format,
// under the picture lock: the display thread takes the same lock while it presents, so that it
// never shows a half-written frame. The library's back buffer is written through the library's
// own lock (LockBackBuffer), so that a mode change or the window's closing never leaves the
// decoder writing into a released surface.
#include "movie/player/VmvPlayer.h"

#include "display/PixelRows.h"
#include "platform/gdi/Gdi.h"
#include "platform/system/Debug.h"

#include <chrono>
#include <cstring>
#include <system_error>

namespace
{
constexpr const char* OWN_WINDOW_CLASS = "VmvPlayerWindow";
// The display thread's wait for a frame, between two looks at the run event.
constexpr uint32_t DISPLAY_WAIT_MS = 20;

// The own window's procedure: closing it ends playback (Stop destroys it).
LRESULT OwnWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
    {
        if (auto* run = reinterpret_cast<CVmvEvent*>(GetWindowLongPtrA(window, 0)))
            run->Reset();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterOwnWindowClass()
{
    WNDCLASSA cls{};
    if (GetClassInfoA(nullptr, OWN_WINDOW_CLASS, &cls))
        return true;
    cls.lpfnWndProc = &OwnWindowProcedure;
    cls.cbWndExtra = sizeof(LONG_PTR);
    cls.lpszClassName = OWN_WINDOW_CLASS;
    return RegisterClassA(&cls) != 0;
}

int32_t FormatOfSurface(IDirectDrawSurface4* surface)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (!surface || FAILED(surface->GetSurfaceDesc(&desc)))
        return 0;
    const DDPIXELFORMAT& f = desc.ddpfPixelFormat;
    if (f.dwRGBBitCount == 16)
        return f.dwGBitMask == 0x3E0 ? 15 : 16;
    return f.dwRGBBitCount == 32 ? 32 : 0;
}
} // namespace

bool CVmvPlayer::SetWindowPlacement(bool keepDisplayMode, int32_t x, int32_t y)
{
    if (IsRunning())
        return false;
    m_bKeepDisplayMode = keepDisplayMode;
    m_nWindowX = x;
    m_nWindowY = y;
    return true;
}

bool CVmvPlayer::SetSurfacePosition(int32_t x, int32_t y)
{
    if (IsRunning() || x < 0 || y < 0)
        return false;
    m_nSurfaceX = x;
    m_nSurfaceY = y;
    return true;
}

bool CVmvPlayer::SetOutputCallback(OutputCallback callback, void* user)
{
    if (IsRunning())
        return false;
    m_pOutputCallback = callback;
    m_pOutputUser = user;
    return true;
}

int32_t CVmvPlayer::StartOwnOutput(void* target, int32_t mode)
{
    if (mode == VMV_START_SURFACE)
    {
        auto* surface = static_cast<IDirectDrawSurface4*>(target);
        const int32_t format = FormatOfSurface(surface);
        if (!format)
            return VMV_ERROR_DIRECTDRAW;
        const int32_t code = SetPixelFormat(format);
        if (code != VMV_OK)
            return code;
        m_pOutputSurface = surface;
    }
    else
    {
        if (!target)
            return VMV_ERROR_WINDOW;
        // A 16-bit DIB section is 5-5-5.
        if (m_nPixelFormat == 16 || m_nPixelFormat == 0)
        {
            const int32_t code = SetPixelFormat(15);
            if (code != VMV_OK)
                return code;
        }
        m_nDibBits = m_nBytesPerPixel == 2 ? 16 : 32;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = m_nDisplayWidth;
        info.bmiHeader.biHeight = -m_nDisplayHeight; // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = WORD(m_nDibBits);
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_hDib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_pDib = static_cast<uint8_t*>(bits);
        if (!m_hDib || !m_pDib)
            return VMV_ERROR_WINDOW;
        if (!m_bKeepDisplayMode)
        {
            SetVirtualDisplayMode(m_nDisplayWidth, m_nDisplayHeight, GetDesktopBitsPerPixel());
            m_bDisplaySwitched = true;
        }
    }
    try
    {
        m_OwnPicture.assign(size_t(m_nDisplayWidth) * size_t(m_nDisplayHeight) * 4, 0);
    }
    catch (const std::bad_alloc&)
    {
        return VMV_ERROR_MEMORY;
    }
    std::lock_guard<std::mutex> lock(m_PictureLock);
    m_pTarget = m_OwnPicture.data();
    m_nTargetSize = m_OwnPicture.size();
    return VMV_OK;
}

int32_t CVmvPlayer::WriteOwnOutput(int32_t frame)
{
    std::lock_guard<std::mutex> picture(m_PictureLock);
    const int32_t bytes = m_nBytesPerPixel;
    int32_t width = m_nPictureWidth, height = m_nPictureHeight;
    // A "JP" picture of another size than the movie's is a picture this output cannot show.
    if (m_OutputKind == VmvOutputKind::Rgb24 && (width != m_nWidth || height != m_nHeight))
        return VMV_ERROR_NO_PICTURE;
    if (m_OutputKind == VmvOutputKind::None)
        return VMV_OK;

    // Where the picture goes.
    uint8_t* destination = nullptr;
    int32_t pitch = 0, roomWidth = 0, roomHeight = 0;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    const bool throughLibrary = m_bOpenedDirectDraw && m_pDirectDraw;
    if (m_pOutputSurface)
    {
        HRESULT hr = DD_OK;
        if (throughLibrary ? !m_pDirectDraw->LockBackBuffer(&desc)
                           : FAILED(hr = m_pOutputSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)))
            return VMV_ERROR_DIRECTDRAW;
        destination = static_cast<uint8_t*>(desc.lpSurface);
        pitch = desc.lPitch;
        roomWidth = int32_t(desc.dwWidth) - m_nSurfaceX;
        roomHeight = int32_t(desc.dwHeight) - m_nSurfaceY;
        if (int32_t(desc.ddpfPixelFormat.dwRGBBitCount) != bytes * 8)
            roomWidth = roomHeight = 0; // the surface changed format under the player
        destination += ptrdiff_t(m_nSurfaceY) * pitch + ptrdiff_t(m_nSurfaceX) * bytes;
    }
    else
    {
        destination = m_pDib;
        // DIB rows are padded to 4 bytes.
        pitch = (m_nDisplayWidth * bytes + 3) & ~3;
        roomWidth = m_nDisplayWidth;
        roomHeight = m_nDisplayHeight;
    }
    auto unlock = [&] {
        if (!m_pOutputSurface)
            return;
        if (throughLibrary)
            m_pDirectDraw->UnlockBackBuffer();
        else
            m_pOutputSurface->Unlock(nullptr);
    };
    // A surface (or DIB section) that cannot take the picture is the output's failure.
    if (width > roomWidth || height > roomHeight || !destination)
    {
        unlock();
        return m_pOutputSurface ? VMV_ERROR_DIRECTDRAW : VMV_ERROR_WINDOW;
    }

    switch (m_OutputKind)
    {
    case VmvOutputKind::Rgb24:
    {
        using RowCopy = void (*)(const void*, void*, int32_t, int32_t, int32_t);
        const RowCopy copy = m_nPixelFormat == 32 ? BlitRows24To32 : m_nPixelFormat == 16 ? BlitRows24To565 : BlitRows24To555;
        copy(m_pTarget, destination, width, height, pitch / bytes);
        break;
    }
    case VmvOutputKind::Native:
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(destination + ptrdiff_t(y) * pitch, m_pTarget + size_t(y) * size_t(width) * size_t(bytes),
                        size_t(width) * size_t(bytes));
        break;
    case VmvOutputKind::Yuv:
    {
        const VmvRgbFormat format = m_nPixelFormat == 15   ? VmvRgbFormat::Rgb555
                                    : m_nPixelFormat == 16 ? VmvRgbFormat::Rgb565
                                                           : VmvRgbFormat::Bgra32;
        width = m_nWidth;
        height = m_nHeight;
        if (!VmvConvertYuv(m_DecoderImage, width, height, format, destination, pitch))
        {
            unlock();
            return VMV_ERROR_NO_PICTURE;
        }
        break;
    }
    case VmvOutputKind::None: break;
    }
    if (m_pOutputCallback)
        m_pOutputCallback(frame, destination, width, height, pitch, m_nPixelFormat, m_pOutputUser);
    unlock();
    return VMV_OK;
}

void CVmvPlayer::DisplayThread()
{
    auto present = [this] {
        std::lock_guard<std::mutex> picture(m_PictureLock);
        if (m_pDirectDraw && m_bOpenedDirectDraw)
        {
            if (!m_pDirectDraw->Present())
                m_nDisplayError = VMV_ERROR_DIRECTDRAW;
        }
        else if (m_pDib)
        {
            // The DIB section drawn into the window.
            const bool wide = m_nDibBits == 32;
            if (!PresentPixels(m_hOwnWindow, m_pDib, m_nDisplayWidth, m_nDisplayHeight,
                               (m_nDisplayWidth * m_nBytesPerPixel + 3) & ~3, m_nDibBits, wide ? 0xFF0000u : 0x7C00u,
                               wide ? 0xFF00u : 0x3E0u, wide ? 0xFFu : 0x1Fu, nullptr))
                m_nDisplayError = VMV_ERROR_WINDOW;
        }
    };
    // The run event is set by the reader as it begins.
    while (m_Run.IsSet())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_pFrameEvent && m_pFrameEvent->Wait(DISPLAY_WAIT_MS))
            present();
    }
    // The movie's last picture may have come with its end: it is shown too.
    present();
}

void CVmvPlayer::StopOwnOutput()
{
    if (m_DisplayThread.joinable())
    {
        if (m_DisplayThread.get_id() != std::this_thread::get_id())
            m_DisplayThread.join();
        else
            m_DisplayThread.detach();
        if (m_nDisplayError && m_nLastError == VMV_OK)
            m_nLastError = m_nDisplayError.load();
    }
    m_nDisplayError = VMV_OK;
    if (m_bDisplaySwitched)
        SetVirtualDisplayMode(0, 0, 0);
    m_bDisplaySwitched = false;
    if (m_bOpenedDirectDraw && m_pDirectDraw)
        m_pDirectDraw->Close();
    m_bOpenedDirectDraw = false;
    m_pOutputSurface = nullptr;
    if (m_hDib)
        DeleteObject(m_hDib);
    m_hDib = nullptr;
    m_pDib = nullptr;
    m_OwnPicture = {};
    if (m_hOwnWindow)
    {
        if (IsWindow(m_hOwnWindow))
        {
            SetWindowLongPtrA(m_hOwnWindow, 0, 0);
            DestroyWindow(m_hOwnWindow);
        }
        m_hOwnWindow = nullptr;
    }
    m_nStartMode = VMV_START_BUFFER;
}

int32_t CVmvPlayer::StartWindowed(const char* file, HWND window, int32_t frameLimit)
{
    // A movie that does not open answers 2; the last error says why (3: its header cannot be
    // read or announces a picture too large).
    const int32_t opened = Open(file, 16);
    if (!m_bOpened)
    {
        SetError(opened == VMV_ERROR_READ ? VMV_ERROR_READ : VMV_ERROR_NOT_READY);
        return VMV_ERROR_NOT_READY;
    }
    GetFrameEvent();
    if (frameLimit)
        SetFrameLimit(frameLimit);

    auto fail = [this](int32_t code) {
        Stop();
        SetError(code);
        return code;
    };
    if (!RegisterOwnWindowClass())
        return fail(VMV_ERROR_WINDOW);
    m_hOwnWindow = CreateWindowExA(0, OWN_WINDOW_CLASS, "Vmv", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, m_nWindowX,
                                   m_nWindowY, m_nDisplayWidth, m_nDisplayHeight, window, nullptr, nullptr, nullptr);
    if (!m_hOwnWindow)
        return fail(VMV_ERROR_WINDOW);
    SetWindowLongPtrA(m_hOwnWindow, 0, reinterpret_cast<LONG_PTR>(&m_Run));

    int32_t code;
    if (m_pDirectDraw)
    {
        // Full screen, or windowed with the keep-display-mode flag; a windowed back buffer takes
        // the movie's size, a full-screen one keeps the library's 640 x 480 with the picture in
        // its middle.
        DirectDrawManager& library = *m_pDirectDraw;
        if (library.GetDeviceCount() == 0 && !library.CheckVersion(VEXODD_VERSION, 1))
            return fail(VMV_ERROR_DIRECTDRAW);
        const int32_t kind = m_bKeepDisplayMode ? DDM_WINDOWED : DDM_FULLSCREEN;
        if (!library.Open(m_hOwnWindow, library.GetDevice(0), kind, 0))
            return fail(VMV_ERROR_DIRECTDRAW);
        m_bOpenedDirectDraw = true;
        if (kind == DDM_WINDOWED && !library.SetDisplaySize(m_nDisplayWidth, m_nDisplayHeight))
            return fail(VMV_ERROR_DIRECTDRAW);
        m_nSurfaceX = m_nSurfaceY = 0;
        if (kind == DDM_FULLSCREEN)
        {
            m_nSurfaceX = std::max(0, (library.GetWidth() - m_nDisplayWidth) / 2);
            m_nSurfaceY = std::max(0, (library.GetHeight() - m_nDisplayHeight) / 2);
        }
        code = Start(library.GetBackBuffer(), VMV_START_SURFACE, 0, 16);
        if (code != VMV_OK && !IsRunning())
        {
            return fail(code);
        }
    }
    else
    {
        code = Start(m_hOwnWindow, VMV_START_WINDOW, 0, 16);
        if (code != VMV_OK && !IsRunning())
            return fail(code);
    }
    ShowWindow(m_hOwnWindow, SW_SHOW);
    try
    {
        m_DisplayThread = std::thread([this] { DisplayThread(); });
    }
    catch (const std::system_error&)
    {
        return fail(VMV_ERROR_THREAD);
    }
    return m_nLastError;
}
