// The game's music: two ambient streams that take turns, so that a new piece fades in on one
// while the old one fades out on the other, and an override stream that interrupts the ambient
// music and gives it back when it ends. The ambient piece can be repeated after a pause.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class CSoundManagerEx;

class CMusicManager
{
public:
    enum EState
    {
        STATE_IDLE = 0,
        STATE_WAITING = 1, // the piece ended; it plays again after the loop delay
        STATE_AMBIENT = 2,
        STATE_OVERRIDE = 3,
        STATE_PAUSED = 4,
    };
    enum EChannel
    {
        CHANNEL_FIRST = 0,
        CHANNEL_SECOND = 1,
        CHANNEL_OVERRIDE = 2,
        CHANNEL_COUNT = 3,
    };

    // The clock answers the engine time in ms; by default the core's.
    explicit CMusicManager(CSoundManagerEx* sounds, std::function<int32_t()> clock = {});
    ~CMusicManager();
    CMusicManager(const CMusicManager&) = delete;
    CMusicManager& operator=(const CMusicManager&) = delete;

    // An empty file fades the ambient music out.
    void Playmusic(const char* file, int32_t volume);
    void PlayOverride(const char* file, int32_t volume);
    void StopOverride();
    void PauseMusic();
    void ResumeMusic();
    void ChangeMusicVolume(int32_t volume);
    void PlayChannel(int32_t fadeMs, int32_t channel);
    void SetFadeIn(int32_t ms) { m_nFadeIn = ms; }
    void SetFadeOut(int32_t ms) { m_nFadeOut = ms; }
    // -1 plays once, 0 loops without end, n > 0 plays again n seconds after the end.
    void SetLoopDelay(int32_t seconds) { m_nLoopDelay = seconds; }
    bool IsMusicPlaying();
    void Update();
    void Reset();

    // The loop count given to the sound manager for the loop delay.
    int32_t GetLoopCount() const;
    int32_t GetState() const { return m_nState; }
    int32_t GetCurrentChannel() const { return m_nCurrent; }
    const std::string& GetFile(int32_t channel) const { return m_Files[channel]; }
    const char* GetStreamName(int32_t channel) const { return m_Names[channel].c_str(); }

private:
    bool IsPlaying(int32_t channel);
    // Stops and destroys the channel's stream and makes it again on the file.
    void Recreate(int32_t channel, const std::string& file);
    void FadeOut(int32_t channel);
    void FadeInFromZero(int32_t channel, int32_t volume, int32_t loops);
    int32_t NowSeconds() const;

    int32_t m_nCurrent = CHANNEL_SECOND;
    std::string m_Files[CHANNEL_COUNT];
    std::string m_Names[CHANNEL_COUNT] = {"AmbientMusicStream1", "AmbientMusicStream2", "MusicStreamOverride"};
    int32_t m_Volumes[CHANNEL_COUNT] = {100, 100, 100};
    int32_t m_nFadeIn = 2000;
    int32_t m_nFadeOut = 5000;
    int32_t m_nLoopDelay = -1;
    bool m_bOverride = false;
    CSoundManagerEx* m_pSounds = nullptr;
    int32_t m_nEndTime = 0;
    int32_t m_nState = STATE_IDLE;
    std::function<int32_t()> m_Clock;
};
