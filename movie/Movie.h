// The movie that the movie item drives: open a file, play, pause, stop, advance once per engine
// frame and draw the current picture into a surface. CVmvMovie (VmvMovie.h) is the one kind, over
// the movie player.
#pragma once
#include "core/Exception.h"
#include "display/Surface.h"

#include <cstdint>

struct CScreenRect;

namespace Aldane
{
struct CMovieException : CException
{
    explicit CMovieException(const char* text) : CException(text) {}
};
struct CVmvMovieException : CMovieException
{
    explicit CVmvMovieException(const char* text) : CMovieException(text) {}
};
} // namespace Aldane

enum MoviePlayState : int32_t
{
    MOVIE_STATE_PAUSED = 0,
    MOVIE_STATE_STOPPED = 1,
    MOVIE_STATE_PLAYING = 2,
};

class CMovie
{
public:
    CMovie() = default;
    virtual ~CMovie();
    CMovie(const CMovie&) = delete;
    CMovie& operator=(const CMovie&) = delete;

    virtual uint32_t GetFlags() = 0;
    virtual void AddFlags(uint32_t flags) = 0;
    virtual void SoundTrack(int32_t track) = 0;
    virtual int32_t GetSoundTrack() = 0;
    virtual float GetVolume() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual int32_t GetFrameCount() = 0;
    virtual int32_t GetCurrentFrame() = 0;
    virtual float GetTime() = 0;
    virtual float GetDuration() = 0;
    virtual float GetFps() = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetWidth() = 0;
    virtual CSurface* GetImage() = 0;
    virtual void GetTexCoords(float coords[4]) = 0;
    virtual void Open(const char* path) = 0;
    virtual void Close() = 0;
    virtual void Play() = 0;
    virtual void Pause(bool pause) = 0;
    virtual int32_t GetState() = 0;
    virtual void Stop() = 0;
    // Draws a 32-bit image (alpha forced opaque) into a 32-bit or 16-bit target at the rectangle.
    virtual void Render(CSurface& target, const CScreenRect& rect, bool borders);
    virtual void Update() = 0;
    virtual void Reserved(int32_t) {}

    // The buffer of the zoom mode (empty unless a screen mode is set).
    CMemorySurface m_ZoomBuffer;

protected:
    // The image Render reads (the base has none).
    virtual CSurface* RenderImage() { return nullptr; }

    float m_TexCoords[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_nSoundTrack = 1;
    int32_t m_nHeight = 0;
    int32_t m_nWidth = 0;
    uint32_t m_nFlags = 0;
    float m_fFps = 0.0f;
    float m_fVolume = 1.0f;
    bool m_bOpened = false;
    int32_t m_nFrameCount = 0;
    int32_t m_nCurrentFrame = 0;
    int32_t m_nState = MOVIE_STATE_STOPPED;
    int32_t m_nScreenMode = 0;
};

// Black (opaque) around the picture's rectangle, over the rest of a screen of that size.
void FillMovieBorders(CSurface& target, const CScreenRect& rect, int32_t screenWidth, int32_t screenHeight);
