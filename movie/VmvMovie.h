// The movie over the movie player: the player reads and decodes on its own threads into a 32-bit
// image of the movie's size; Update waits for the next decoded picture, Render converts it into
// the screen's format (24-bit pictures through the movie row copies, MPEG-4 pictures through
// xvidcore's converters).
#pragma once
#include "movie/Movie.h"

#include <memory>

class CVmvEvent;
class CVmvPlayer;

class CVmvMovie : public CMovie
{
public:
    CVmvMovie();
    ~CVmvMovie() override;

    uint32_t GetFlags() override { return m_nFlags; }
    void AddFlags(uint32_t flags) override { m_nFlags |= flags; }
    // Throws: choosing a track is not supported.
    void SoundTrack(int32_t track) override;
    int32_t GetSoundTrack() override { return m_nSoundTrack; }
    float GetVolume() override { return m_fVolume; }
    void SetVolume(float volume) override;
    int32_t GetFrameCount() override { return m_nFrameCount; }
    int32_t GetCurrentFrame() override { return m_nCurrentFrame; }
    float GetTime() override;
    float GetDuration() override;
    float GetFps() override { return m_fFps; }
    int32_t GetHeight() override { return m_nHeight; }
    int32_t GetWidth() override { return m_nWidth; }
    CSurface* GetImage() override { return m_pImage.get(); }
    void GetTexCoords(float coords[4]) override;
    // Throws CVmvMovieException when the file is not a movie the player opens.
    void Open(const char* path) override;
    void Close() override;
    void Play() override;
    void Pause(bool pause) override;
    int32_t GetState() override { return m_nState; }
    void Stop() override;
    void Render(CSurface& target, const CScreenRect& rect, bool borders) override;
    // Waits (bounded) for the next picture while playing; stops the movie once the player ended.
    void Update() override;

    bool IsOpen() const { return m_bOpened; }
    CVmvPlayer* GetPlayer() { return m_pPlayer.get(); }

    // Longest wait of Update for one picture.
    static constexpr uint32_t UPDATE_WAIT_MS = 2000;

private:
    std::unique_ptr<CVmvPlayer> m_pPlayer;
    std::unique_ptr<CMemorySurface> m_pImage;
    CVmvEvent* m_pFrameEvent = nullptr;
    bool m_bNewPicture = false;
};
