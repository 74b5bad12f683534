/*
 * Plays ambient music on two alternating channels, plus an override channel for a piece played
 * over them. Each channel is a sound-manager stream under its name in m_Names, with its file and
 * volume kept in m_Files and m_Volumes. Playmusic cross-fades by fading out channel m_nCurrent and
 * fading in (m_nCurrent + 1) % 2. PlayOverride pauses the ambient music, and Update resumes it
 * once the override stream stops. For a positive loop delay a piece plays once, and Update
 * restarts it that many seconds after it ends. Reset stops and destroys every stream and restores
 * the defaults.
 */
#include "game/app/MusicManager.h"

#include "core/Core.h"
#include "sound/SoundManager.h"

#include <cstdint>

namespace
{
constexpr int32_t CATEGORY_EFFECTS = 0;
constexpr int32_t VOLUME_CHANGE_MS = 1000;

// Clamps negatives for the sound manager, for example -20 becomes 0.
uint32_t Volume(int32_t volume) { return static_cast<uint32_t>(volume < 0 ? 0 : volume); }
} // namespace

CMusicManager::CMusicManager(CSoundManagerEx* sounds, std::function<int32_t()> clock)
    : m_pSounds(sounds), m_Clock(std::move(clock))
{
}

CMusicManager::~CMusicManager() { Reset(); }

int32_t CMusicManager::NowSeconds() const
{
    // The clock gives milliseconds, for example 12345 gives 12 seconds. With neither a clock nor a
    // core, the time is 0.
    if (m_Clock)
        return m_Clock() / 1000;
    CCore* core = CCore::PeekCore();
    return core ? core->GetTime() / 1000 : 0;
}

int32_t CMusicManager::GetLoopCount() const
{
    // A delay of -1 or above 0 asks for a single play, and Update handles any restart. For
    // example, a delay of 5 gives 0 and a delay of 0 gives -1.
    if (m_nLoopDelay == -1 || m_nLoopDelay > 0)
        return 0;
    return -1;
}

// A stream not made yet (no piece played on its channel) or gone with its end plays nothing: it
// is not asked for, which would log it as missing.
bool CMusicManager::IsPlaying(int32_t channel)
{
    const char* name = m_Names[channel].c_str();
    return m_pSounds && m_pSounds->IsSndExist(name) && m_pSounds->IsSndPlaying(name);
}

void CMusicManager::Recreate(int32_t channel, const std::string& file)
{
    if (!m_pSounds)
        return;
    const char* name = m_Names[channel].c_str();
    // A stream of the same name is stopped and destroyed before the new one is created under that
    // name.
    if (m_pSounds->IsSndExist(name))
    {
        m_pSounds->StopSound(name);
        m_pSounds->DestroySound(name);
    }
    // The override stream goes with its end; the ambient ones stay for the next piece.
    m_pSounds->CreateStream(name, file.c_str(), CATEGORY_EFFECTS, channel == CHANNEL_OVERRIDE);
}

void CMusicManager::FadeOut(int32_t channel)
{
    const char* name = m_Names[channel].c_str();
    const int32_t volume = m_pSounds->GetSoundVolume(name);
    // Fades from wherever the channel is now down to 0 over m_nFadeOut ms.
    m_pSounds->FadeOutSound(name, m_nFadeOut, Volume(volume), 0);
}

void CMusicManager::FadeInFromZero(int32_t channel, int32_t volume, int32_t loops)
{
    m_pSounds->FadeInSound(m_Names[channel].c_str(), m_nFadeIn, 0, Volume(volume), loops);
}

void CMusicManager::Playmusic(const char* fileText, int32_t volume)
{
    if (!m_pSounds)
        return;
    const std::string file = fileText ? fileText : "";
    const int32_t cur = m_nCurrent;
    const int32_t other = (cur + 1) % 2;
    // During an override the new piece only replaces the current channel's stream and settings,
    // with no fade. ResumeMusic later fades it in from zero.
    if (m_bOverride)
    {
        // The piece starts when the override ends.
        Recreate(cur, file);
        m_Files[cur] = file;
        m_Volumes[cur] = volume;
        return;
    }
    if (file.empty())
    {
        if (IsPlaying(cur))
            FadeOut(cur);
        // Setting the loop delay to -1 keeps Update from restarting the piece that is fading out.
        m_nLoopDelay = -1;
        return;
    }
    // The same piece is restarted at the given volume only if it stopped, without a fade.
    if (file == m_Files[cur])
    {
        if (!IsPlaying(cur))
        {
            m_pSounds->PlaySound(m_Names[cur].c_str(), GetLoopCount(), false);
            m_Volumes[cur] = volume;
            m_pSounds->SetSoundVolume(m_Names[cur].c_str(), Volume(volume));
        }
        return;
    }
    if (IsPlaying(cur))
        FadeOut(cur);
    // For example, with cur = 0 the new piece goes to channel 1, which then becomes current.
    if (!IsPlaying(other) || file != m_Files[other])
    {
        Recreate(other, file);
        FadeInFromZero(other, volume, GetLoopCount());
        m_Files[other] = file;
    }
    else
    {
        // Still fading out the same piece: it comes back from where it is.
        const char* name = m_Names[other].c_str();
        m_pSounds->FadeInSound(name, m_nFadeIn, Volume(m_pSounds->GetSoundVolume(name)), Volume(volume),
                               GetLoopCount());
    }
    m_Volumes[other] = volume;
    m_nCurrent = other;
    m_nState = STATE_AMBIENT;
}

void CMusicManager::PlayOverride(const char* fileText, int32_t volume)
{
    const std::string file = fileText ? fileText : "";
    if (file.empty() || !m_pSounds)
        return;
    // If the same override piece is still playing, it is not restarted. The ambient music is
    // paused again all the same.
    if (!IsPlaying(CHANNEL_OVERRIDE) || file != m_Files[CHANNEL_OVERRIDE])
    {
        Recreate(CHANNEL_OVERRIDE, file);
        FadeInFromZero(CHANNEL_OVERRIDE, volume, 0);
        m_Files[CHANNEL_OVERRIDE] = file;
        m_nState = STATE_OVERRIDE;
        m_bOverride = true;
        m_Volumes[CHANNEL_OVERRIDE] = volume;
    }
    PauseMusic();
}

void CMusicManager::StopOverride()
{
    if (IsPlaying(CHANNEL_OVERRIDE))
        FadeOut(CHANNEL_OVERRIDE);
}

void CMusicManager::PauseMusic()
{
    if (IsPlaying(m_nCurrent))
        FadeOut(m_nCurrent);
    m_nState = STATE_PAUSED;
}

void CMusicManager::ResumeMusic()
{
    // Skipped when no piece was ever set on the current channel. The state still becomes ambient.
    if (m_pSounds && !m_Names[m_nCurrent].empty() && !m_Files[m_nCurrent].empty())
        FadeInFromZero(m_nCurrent, m_Volumes[m_nCurrent], GetLoopCount());
    m_nState = STATE_AMBIENT;
}

void CMusicManager::ChangeMusicVolume(int32_t volume)
{
    if (!IsPlaying(m_nCurrent))
        return;
    const char* name = m_Names[m_nCurrent].c_str();
    m_pSounds->FadeSound(name, VOLUME_CHANGE_MS, Volume(m_pSounds->GetSoundVolume(name)), Volume(volume));
}

bool CMusicManager::IsMusicPlaying() { return IsPlaying(CHANNEL_OVERRIDE) || IsPlaying(m_nCurrent); }

void CMusicManager::Update()
{
    if (!m_pSounds)
        return;
    // While the override lasts, the ambient waiting and restart logic is not run.
    if (m_bOverride)
    {
        if (IsPlaying(CHANNEL_OVERRIDE))
            return;
        m_bOverride = false;
        m_pSounds->DestroySound(m_Names[CHANNEL_OVERRIDE].c_str());
        ResumeMusic();
        return;
    }
    if (m_nState == STATE_WAITING)
    {
        // For example, a piece that ended at 100 s with a delay of 5 replays from 105 s on.
        if (NowSeconds() - m_nEndTime >= m_nLoopDelay)
        {
            m_pSounds->PlaySound(m_Names[m_nCurrent].c_str(), GetLoopCount(), false);
            m_nState = STATE_IDLE;
        }
        return;
    }
    if (m_nLoopDelay >= 1 && !IsPlaying(m_nCurrent))
    {
        m_nEndTime = NowSeconds();
        m_nState = STATE_WAITING;
    }
}

void CMusicManager::PlayChannel(int32_t fadeMs, int32_t channel)
{
    if (!m_pSounds || channel < 0 || channel >= CHANNEL_COUNT)
        return;
    const char* name = m_Names[channel].c_str();
    m_pSounds->PlaySound(name, GetLoopCount(), false);
    // The fade from 0 to 100 is applied only for fadeMs of at least 1. Otherwise the piece starts
    // at its stored level.
    if (fadeMs >= 1)
        m_pSounds->FadeSound(name, fadeMs, 0, 100);
}

void CMusicManager::Reset()
{
    if (m_pSounds)
        for (const std::string& name : m_Names)
            if (m_pSounds->IsSndExist(name.c_str()))
            {
                m_pSounds->StopSound(name.c_str());
                m_pSounds->DestroySound(name.c_str());
            }
    // Every channel's file is cleared and its volume set back to 100.
    m_nCurrent = CHANNEL_SECOND;
    for (int32_t c = 0; c < CHANNEL_COUNT; ++c)
    {
        m_Files[c].clear();
        m_Volumes[c] = 100;
    }
    m_nLoopDelay = -1;
    m_bOverride = false;
    m_nState = STATE_IDLE;
}
