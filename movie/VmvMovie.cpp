/*
 * Implements the movie base (borders and a 32-bit image copied into the target) and CVmvMovie,
 * which drives a CVmvPlayer. Open makes the player and a locked 32-bit image of the movie's size,
 * whose pixels Play hands to the player as its output. Each engine frame, Update waits for the
 * player's frame event and marks a new picture. Render draws that picture once, converting it to
 * the target's 555, 565 or 32-bit layout, and clears the mark. Close stops the player before it
 * unlocks and frees the image.
 */
#include "movie/VmvMovie.h"

#include "core/Core.h"
#include "display/Draw.h"
#include "display/PixelFormat.h"
#include "display/PixelRows.h"
#include "display/ScreenRect.h"
#include "movie/player/VmvPlayer.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

namespace
{
const char* const OPEN_ERROR = "CVmvMovie::Open : error opening Vmv file";
const char* const TRACK_ERROR = "CVmvMovie::SoundTrack : not supported";
// Frames of the ring the player reads ahead.
constexpr int32_t RING_FRAMES = 16;

// The smallest power of two at or above size; 320 gives 512, 512 stays 512, and 0 or less gives 1.
uint32_t PowerOfTwoAbove(int32_t size)
{
    uint32_t p = 1;
    while (p < uint32_t(std::max(size, 1)))
        p <<= 1;
    return p;
}

// The screen size comes from the core when there is one, otherwise from the target surface itself.
void ScreenSize(const CSurface& target, int32_t& width, int32_t& height)
{
    if (CCore* core = CCore::GetCore())
    {
        width = core->GetScreenWidth();
        height = core->GetScreenHeight();
        return;
    }
    width = int32_t(target.width);
    height = int32_t(target.height);
}

enum class TargetKind
{
    Rgb555,
    Rgb565,
    Rgb32,
    Other,
};

// The kind is chosen by the bit width of the green mask alone: 5 bits for 555, 6 for 565, and 8
// for 32-bit.
TargetKind KindOf(const CSurface& target)
{
    switch (GetMaskWidth(target.format.greenMask))
    {
    case 5: return TargetKind::Rgb555;
    case 6: return TargetKind::Rgb565;
    case 8: return TargetKind::Rgb32;
    default: return TargetKind::Other;
    }
}

using RowCopy = void (*)(const void*, void*, int32_t, int32_t, int32_t);

// Copies rows of packed source pixels to the target at (left, top), as much as the target holds.
void CopyClipped(RowCopy copy, const uint8_t* source, int32_t sourceBytesPerPixel, int32_t width, int32_t height,
                 CSurface& target, int32_t left, int32_t top)
{
    // The origin must lie inside the target; a rectangle starting left of or above the screen
    // draws nothing at all.
    if (left < 0 || top < 0 || left >= int32_t(target.width) || top >= int32_t(target.height))
        return;
    // Example: a 320-pixel-wide picture at left 400 on a 640-wide target gives w = 240, so the
    // rows are copied one by one below.
    const int32_t w = std::min(width, int32_t(target.width) - left);
    const int32_t h = std::min(height, int32_t(target.height) - top);
    uint8_t* destination = target.PixelAddress(left, top);
    // When the whole width fits, a single call copies all rows.
    if (w == width)
    {
        copy(source, destination, w, h, target.pitch);
        return;
    }
    // A clipped row is shorter than a source row, so each row starts at its own offset: width *
    // bytes-per-pixel, e.g. 320 * 4 = 1280 bytes apart.
    const size_t stride = size_t(width) * size_t(sourceBytesPerPixel);
    for (int32_t y = 0; y < h; ++y)
        copy(source + size_t(y) * stride, target.PixelAddress(left, top + y), w, 1, target.pitch);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The abstract movie

CMovie::~CMovie() = default;

// The bands overlap the picture's edge rows and columns (the top band reaches rect.top inclusive);
// Render fills them first so that the picture drawn afterwards covers the overlap.
void FillMovieBorders(CSurface& target, const CScreenRect& rect, int32_t screenWidth, int32_t screenHeight)
{
    const uint32_t black = 0xff000000u;
    if (rect.top > 0)
        FillRect(target, CScreenRect(0, 0, screenWidth - 1, rect.top), black);
    if (rect.bottom < screenHeight - 1)
        FillRect(target, CScreenRect(0, rect.bottom, screenWidth - 1, screenHeight - 1), black);
    if (rect.left > 0)
        FillRect(target, CScreenRect(0, rect.top, rect.left, rect.bottom), black);
    if (rect.right < screenWidth - 1)
        FillRect(target, CScreenRect(rect.right, rect.top, screenWidth - 1, rect.bottom), black);
}

// Nothing is drawn before the first frame (m_nCurrentFrame <= 0) or without an image.
void CMovie::Render(CSurface& target, const CScreenRect& rect, bool borders)
{
    CSurface* image = RenderImage();
    if (!image || m_nCurrentFrame <= 0)
        return;
    if (borders)
    {
        int32_t sw, sh;
        ScreenSize(target, sw, sh);
        FillMovieBorders(target, rect, sw, sh);
    }
    // The lock is held until the function returns, covering the copy below.
    CSurfaceLock lock(target, SURFACE_LOCK_WRITE);
    RowCopy copy = nullptr;
    switch (KindOf(target))
    {
    case TargetKind::Rgb32: copy = BlitRows32; break;
    case TargetKind::Rgb565: copy = BlitRows32To565; break;
    case TargetKind::Rgb555: copy = BlitRows32To555; break;
    case TargetKind::Other: return;
    }
    CopyClipped(copy, image->pixels, 4, int32_t(image->width), int32_t(image->height), target, rect.left, rect.top);
}

// ---------------------------------------------------------------------------------------------
// The movie over the player

CVmvMovie::CVmvMovie() = default;

CVmvMovie::~CVmvMovie() { Close(); }

// The track and the flag change are kept even though the call then throws.
void CVmvMovie::SoundTrack(int32_t track)
{
    m_nSoundTrack = track;
    m_nFlags &= 0x10;
    throw Aldane::CVmvMovieException(TRACK_ERROR);
}

void CVmvMovie::SetVolume(float volume)
{
    m_fVolume = volume;
    if (!m_pPlayer)
        return;
    // The player takes 0 to 99: full volume is its loudest level.
    const int32_t level = int32_t(volume * 100.0f);
    m_pPlayer->SetVolume(std::clamp(level, 0, 99));
}

// Example: frame 75 at 25 fps gives 3.0 seconds, the time the movie item passes to its subtitles;
// 0 before the frame rate is known.
float CVmvMovie::GetTime() { return m_fFps > 0.0f ? float(m_nCurrentFrame) / m_fFps : 0.0f; }

float CVmvMovie::GetDuration() { return m_fFps > 0.0f ? float(m_nFrameCount) / m_fFps : 0.0f; }

void CVmvMovie::GetTexCoords(float coords[4])
{
    for (int i = 0; i < 4; ++i)
        coords[i] = m_TexCoords[i];
}

void CVmvMovie::Open(const char* path)
{
    // Opening again closes the previous movie first.
    if (m_bOpened)
        Close();
    auto player = std::make_unique<CVmvPlayer>();
    // The application's version is not the player's: no library is attached.
    player->Attach(10000, 0, nullptr, nullptr);
    if (player->Open(path, 0) != VMV_OK || player->GetWidth() <= 0 || player->GetHeight() <= 0)
        throw Aldane::CVmvMovieException(OPEN_ERROR); // the player made here is freed with it
    // The members are set only after the player opened a movie with a positive size.
    m_nHeight = player->GetHeight();
    m_nWidth = player->GetWidth();
    m_nFrameCount = player->GetFrameCount();
    m_fFps = player->GetFps();
    std::unique_ptr<CMemorySurface> image;
    try
    {
        // The image is the movie's width and height at 32 bits per pixel.
        image = std::make_unique<CMemorySurface>(uint32_t(m_nWidth), uint32_t(m_nHeight),
                                                 CPixelFormat::FromId(PF_A8R8G8B8), m_nWidth, 1);
    }
    catch (const std::bad_alloc&)
    {
        // An allocation failure is turned into the movie exception below, like a missing pixel
        // block.
        image.reset();
    }
    if (!image || !image->block)
    {
        // The sizes are cleared so that a failed open reports no picture.
        m_nHeight = m_nWidth = m_nFrameCount = 0;
        m_fFps = 0.0f;
        throw Aldane::CVmvMovieException(OPEN_ERROR);
    }
    // Locked for writing while the movie is open: the player writes its pictures there.
    image->flags |= SURFACE_LOCK_WRITE;
    // The image stays locked from here until Close unlocks it.
    image->Lock(0);
    m_pImage = std::move(image);
    m_pPlayer = std::move(player);
    m_bNewPicture = false;
    m_bOpened = true;
}

void CVmvMovie::Close()
{
    if (!m_bOpened)
        return;
    // The player is stopped before the image it writes into is unlocked and freed.
    if (m_pPlayer)
        m_pPlayer->Stop();
    m_pPlayer.reset();
    // The event belonged to the player just freed.
    m_pFrameEvent = nullptr;
    if (m_pImage)
    {
        m_pImage->flags &= SURFACE_UNLOCK_MASK;
        m_pImage->Unlock();
    }
    m_pImage.reset();
    m_nFlags = 0;
    m_fFps = 0.0f;
    m_nFrameCount = m_nCurrentFrame = 0;
    m_fVolume = 1.0f;
    m_nState = MOVIE_STATE_STOPPED;
    m_nScreenMode = 0;
    m_bOpened = false;
}

void CVmvMovie::Play()
{
    if (!m_bOpened || !m_pPlayer)
        return;
    // The texture coordinates give the part of a power-of-two texture that the picture covers: 320
    // x 240 gives 320 / 512 = 0.625 and 240 / 256 = 0.9375.
    m_TexCoords[0] = m_TexCoords[1] = 0.0f;
    m_TexCoords[2] = float(m_nWidth) / float(PowerOfTwoAbove(m_nWidth));
    m_TexCoords[3] = float(m_nHeight) / float(PowerOfTwoAbove(m_nHeight));
    m_pFrameEvent = m_pPlayer->GetFrameEvent();
    // A player that does not start does not run: Update sees it and stops the movie.
    m_pPlayer->Start(m_pImage->pixels, VMV_START_BUFFER, 0, RING_FRAMES);
    // The state is set to playing whether or not Start succeeded; Update then finds the player not
    // running.
    m_nState = MOVIE_STATE_PLAYING;
}

void CVmvMovie::Pause(bool pause)
{
    if (!m_pPlayer)
        return;
    if (pause)
    {
        m_pPlayer->Pause();
        m_nState = MOVIE_STATE_PAUSED;
    }
    else
    {
        m_pPlayer->Resume();
        m_nState = MOVIE_STATE_PLAYING;
    }
}

void CVmvMovie::Stop()
{
    // Stopping twice does nothing. The movie item's Draw reads this stopped state as the movie's
    // end.
    if (m_nState == MOVIE_STATE_STOPPED)
        return;
    m_nState = MOVIE_STATE_STOPPED;
    if (m_pPlayer)
        m_pPlayer->Stop();
}

void CVmvMovie::Update()
{
    if (m_nState != MOVIE_STATE_PLAYING || !m_pPlayer)
        return;
    // A picture decoded just before the player ended is still shown (the end is seen next time).
    const bool running = m_pPlayer->IsRunning();
    // A signalled event marks a new picture for Render.
    if (m_pFrameEvent && m_pFrameEvent->Wait(0))
        m_bNewPicture = true;
    else if (!running)
    {
        // The movie stops here, and the item's next Draw starts the end transition.
        Stop();
        return;
    }
    else if (m_pFrameEvent)
    {
        // The player sets the frame event after every picture and once more at its end; the wait
        // is bounded all the same, so a player that failed never holds the engine.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(UPDATE_WAIT_MS);
        // The wait runs in 10 ms slices for at most UPDATE_WAIT_MS = 2000 ms, and it is left early
        // when the player stops running.
        while (std::chrono::steady_clock::now() < limit)
        {
            if (m_pFrameEvent->Wait(10))
            {
                m_bNewPicture = true;
                break;
            }
            if (!m_pPlayer->IsRunning())
                break;
        }
    }
    // The frame count is read even after a timeout, so Render's first-frame check and GetTime
    // follow the player.
    m_nCurrentFrame = m_pPlayer->GetCurrentFrame();
    std::this_thread::yield();
}

void CVmvMovie::Render(CSurface& target, const CScreenRect& rect, bool borders)
{
    // A picture is drawn only once: without a new one since the last Render, nothing is drawn.
    if (!m_pImage || !m_pPlayer || m_nCurrentFrame <= 0 || !m_bNewPicture)
        return;
    if (borders)
    {
        int32_t sw, sh;
        ScreenSize(target, sw, sh);
        FillMovieBorders(target, rect, sw, sh);
    }
    const TargetKind kind = KindOf(target);
    // Any other target kind draws nothing, and the picture stays marked new.
    if (kind == TargetKind::Other)
        return;
    CSurfaceLock lock(target, SURFACE_LOCK_WRITE);
    {
        // The decoder does not write the picture while it is drawn.
        auto picture = m_pPlayer->LockPicture();
        switch (m_pPlayer->GetOutputKind())
        {
        case VmvOutputKind::Yuv:
        {
            const int32_t left = rect.left, top = rect.top;
            if (left < 0 || top < 0 || left >= int32_t(target.width) || top >= int32_t(target.height))
                break;
            const int32_t w = std::min(m_nWidth, int32_t(target.width) - left);
            const int32_t h = std::min(m_nHeight, int32_t(target.height) - top);
            const VmvRgbFormat format = kind == TargetKind::Rgb555   ? VmvRgbFormat::Rgb555
                                        : kind == TargetKind::Rgb565 ? VmvRgbFormat::Rgb565
                                                                     : VmvRgbFormat::Bgra32;
            // The row stride passed is the pitch times the bytes per pixel; a 32-bit target takes
            // the BGRA layout.
            VmvConvertYuv(m_pPlayer->GetDecoderImage(), w, h, format, target.PixelAddress(left, top),
                          target.pitch * int32_t(target.BytesPerPixel()));
            break;
        }
        case VmvOutputKind::Rgb24:
        {
            const RowCopy copy = kind == TargetKind::Rgb32    ? BlitRows24To32
                                 : kind == TargetKind::Rgb565 ? BlitRows24To565
                                                              : BlitRows24To555;
            // A 24-bit picture is read from the image's pixels at 3 bytes per pixel and at the
            // player's picture size, which may differ from the movie size.
            CopyClipped(copy, m_pImage->pixels, 3, m_pPlayer->GetPictureWidth(), m_pPlayer->GetPictureHeight(),
                        target, rect.left, rect.top);
            break;
        }
        case VmvOutputKind::Native:
        // These kinds draw nothing here, but the picture still counts as shown.
        case VmvOutputKind::None: break;
        }
    }
    // The target is unlocked before the picture is marked as shown.
    lock.Release();
    m_bNewPicture = false;
}
