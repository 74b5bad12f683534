/*
 * Wraps one sound of the sound library: either loaded whole into a library record, or streamed
 * through reader callbacks picked from the file's extension (WAV, APC or OGG), where a missing WAV
 * is swapped for an OGG under "ogg\". Create or CreateStream only records the file, category and
 * library, and Load or PlayWith does the opening, with the stored pan, volume and frequency handed
 * to the library first. Looping is either left to the library's buffer or counted by the caller
 * through TakeLoopPass and PlayLastPass. For voice sounds, a table of loud and quiet runs is built
 * at load, and UpdateVoice walks it by play position so that IsVoiceSilent can tell speech from
 * pauses.
 */
#include "sound/Sound.h"

#include "core/Core.h"
#include "core/Log.h"
#include "resources/FileManager.h"
#include "sound/library/PathParts.h"

#include <cmath>
#include <strings.h>

// Per-category factors that SetVolume multiplies in. The three thresholds are shared by every
// sound, and SetVoiceDetection overwrites them.
float CSound::s_Factors[SOUND_CATEGORY_COUNT] = {1.0f, 1.0f, 1.0f, 1.0f};
int8_t CSound::s_Threshold8 = 4;
int16_t CSound::s_Threshold16 = 1000;
int32_t CSound::s_MinimumQuietRun = 800;

namespace
{
// Play flags of the library: apply the default play parameters; loop the buffer.
constexpr uint32_t PLAY_DEFAULTS = SOUND_PLAY_DEFAULTS;
constexpr uint32_t PLAY_LOOP = SOUND_PLAY_LOOP;
} // namespace

CSound::CSound()
{
    // Each construction sets the shared thresholds back to these values for all sounds.
    SetVoiceDetection(4, 1000, 800);
}

CSound::~CSound()
{
    Release();
}

// Picks the reader kind from the extension alone, ignoring case. A null name is taken as empty,
// which is logged and gives SOUND_KIND_NONE.
SoundKind CSound::IsADPCM(const char* file)
{
    PathParts p = SplitPath(file ? file : "");
    const char* extension = p.extension.c_str();
    if (strcasecmp(extension, ".wav") == 0)
        return SOUND_KIND_WAV;
    if (strcasecmp(extension, ".apc") == 0)
        return SOUND_KIND_APC;
    if (strcasecmp(extension, ".ogg") == 0)
        return SOUND_KIND_OGG;
    LogPrintf(" Erreur ( CSound \\ IsADPCM ) : extension de son invalide (ni .wav ni .apc ni.ogg)!\n");
    return SOUND_KIND_NONE;
}

// Checks with the file manager whether the WAV exists, giving the handle back whether or not the
// open succeeded. A missing WAV becomes "ogg\" + the base part of the old name + ".ogg", read as
// OGG.
void CSound::FindMissingWav()
{
    if (m_Kind != SOUND_KIND_WAV)
        return;
    CCore* core = CCore::GetCore();
    CFileManager* files = core ? core->GetFileManager() : nullptr;
    if (!files)
        return;
    int handle = 0;
    bool found = files->Open(&handle, m_FileName.c_str(), "rb");
    files->Close(handle);
    if (found)
        return;
    m_FileName = "ogg\\" + SplitPath(m_FileName).base + ".ogg";
    m_Kind = SOUND_KIND_OGG;
}

// Only records settings, so without loadNow nothing is read until Load or the first play.
bool CSound::Create(const char* file, int32_t category, bool autoDestroy, bool loadNow, CSoundManager* library)
{
    if (!file)
        return false;
    m_pLibrary = library;
    m_FileName = file;
    m_bAutoDestroy = autoDestroy ? 1 : 0;
    m_nCategory = category;
    m_bStreamed = 0;
    return loadNow ? Load() : true;
}

bool CSound::CreateStream(const char* file, int32_t category, bool autoDestroy, CSoundManager* library)
{
    if (!file)
        return false;
    m_pLibrary = library;
    m_FileName = file;
    m_bAutoDestroy = autoDestroy ? 1 : 0;
    m_nCategory = category;
    m_bStreamed = 1;
    return true;
}

bool CSound::Load()
{
    if (!m_pLibrary)
        return false;
    // The kind is worked out again from the name on every load, so a WAV that has disappeared
    // since the last load is switched to its OGG here.
    SoundKind kind = IsADPCM(m_FileName.c_str());
    if (kind == SOUND_KIND_NONE)
        return false;
    m_Kind = kind;
    FindMissingWav();
    // Each load has a reader context of its own, gone once the sound is in memory.
    int32_t loaded = 0;
    const char* name = m_FileName.c_str();
    // The reader contexts live on the stack, so the library must be done with them by the time
    // LoadSound returns, which is why the record's user pointer is cleared below.
    switch (m_Kind)
    {
    case SOUND_KIND_WAV:
    {
        WavReaderContext context;
        loaded = m_pLibrary->LoadSound(name, &m_Sound, WavOpenForLoad, WavReadForLoad, WavClose, &context, 0);
        break;
    }
    case SOUND_KIND_APC:
    {
        ApcLoadContext context;
        loaded = m_pLibrary->LoadSound(name, &m_Sound, ApcOpenForLoad, ApcReadForLoad, ApcClose,
                                       static_cast<ApcContext*>(&context), 0);
        break;
    }
    default:
    {
        OggReaderContext context;
        loaded = m_pLibrary->LoadSound(name, &m_Sound, OggOpenForLoad, OggReadForLoad, OggClose, &context, 0);
        break;
    }
    }
    // The record no longer points at the load's context; a failed load gives back what the
    // library kept of it (its copy of the name).
    if (m_Sound.tag == SOUND_TAG_LOADED)
    {
        m_Sound.user = nullptr;
        if (!loaded)
            m_pLibrary->UnloadSound(&m_Sound);
    }
    if (!loaded)
    {
        // A sound that is missing, cut short or damaged is named, with the library's reason.
        LogPrintf("Erreur( CSound \\ Load ) : chargement de %s impossible : %s !\n", name,
                  m_pLibrary->GetErrorText());
        return false;
    }
    m_bLoaded = 1;
    // The voice runs are read from the loaded PCM, so they can only be built once the load has
    // succeeded.
    if (m_nCategory == SOUND_VOICE)
        BuildVoiceRuns();
    return true;
}

// Stream contexts are members, not locals, because the library keeps reading through them long
// after this returns. With a 3D block, the 3D stream is created.
bool CSound::OpenStream(Sound3DParams* block, uint32_t flags)
{
    SoundKind kind = IsADPCM(m_FileName.c_str());
    if (kind == SOUND_KIND_NONE)
        return false;
    m_Kind = kind;
    FindMissingWav();
    const char* name = m_FileName.c_str();
    auto create = [&](SoundInfoProc info, SoundReadProc read, SoundSeekProc seek, SoundCloseProc close, void* user) {
        return block ? m_pLibrary->CreateStream3D(name, block, flags, &m_pStream, info, read, seek, close, user)
                     : m_pLibrary->CreateStream(name, flags, &m_pStream, info, read, seek, close, user);
    };
    switch (m_Kind)
    {
    case SOUND_KIND_WAV:
        return create(WavOpenForStream, WavReadForStream, WavSeek, WavClose, &m_WavContext);
    case SOUND_KIND_APC:
        return create(ApcOpenForStream, ApcReadForStream, ApcSeek, ApcClose, static_cast<ApcContext*>(&m_ApcContext));
    default:
        return create(OggOpenForStream, OggReadForStream, OggSeek, OggClose, &m_OggContext);
    }
}

// True when the buffer plays for at least LOOP_PASS_MINIMUM_MS, worked out in 64 bits as bytes ×
// 1000 ≥ bytes-per-second × ms. For example, 88200 bytes at 176400 B/s last 500 ms.
bool CSound::LastsOneLoopPass() const
{
    const WAVEFORMATEX* format = LoadedFormat();
    return format && format->nAvgBytesPerSec &&
           uint64_t{m_Sound.desc.dwBufferBytes} * 1000 >= uint64_t{format->nAvgBytesPerSec} * LOOP_PASS_MINIMUM_MS;
}

bool CSound::PlayWith(Sound3DParams* block, int32_t loops, bool loopInBuffer)
{
    if (m_bPlaying)
        Stop();
    // Stores the passes left after this one: 3 becomes 2, while 0 and negative values are kept as
    // given.
    m_nLoopsLeft = loops > 0 ? loops - 1 : loops;
    // -1 with loopInBuffer loops in the library without a word of its passes.
    const bool silentLoop = m_nLoopsLeft == -1 && loopInBuffer;
    m_bCountsPasses = false;
    m_nPassPosition = 0;
    if (!m_pLibrary)
        return false;
    // Pan, volume and the stored frequency go to the library before the stream or instance is
    // created.
    if (!m_pLibrary->SetPlayParameters(m_nPan, static_cast<int32_t>(m_fVolume), m_nFrequency, 0))
        return false;
    if (m_bStreamed)
    {
        // A stream played until stopped reads on from the start of its data.
        const bool loop = m_nLoopsLeft < 0;
        if (!OpenStream(block, PLAY_DEFAULTS | (loop ? PLAY_LOOP : 0)))
            return false;
        // A stream short enough to be loaded whole plays on a buffer of its own.
        if (m_pStream && m_pStream->shortSound)
            m_nInstance = m_pLibrary->GetLastInstance();
        m_bCountsPasses = loop && !silentLoop;
    }
    else
    {
        if (!m_bLoaded)
            Load();
        // A loaded sound loops in its buffer for a silent loop, or when passes remain and the
        // buffer is long enough to count passes. A repeat count on a shorter buffer does not set
        // the loop flag here.
        const bool loop = silentLoop || (m_nLoopsLeft != 0 && LastsOneLoopPass());
        const uint32_t flags = PLAY_DEFAULTS | (loop ? PLAY_LOOP : 0);
        int32_t played = block ? m_pLibrary->PlayLoadedSound3D(&m_Sound, block, flags, &m_nInstance)
                               : m_pLibrary->PlayLoadedSound(&m_Sound, flags, &m_nInstance);
        if (!played)
            return false;
        if (m_nCategory == SOUND_VOICE)
        {
            // The voice cursor starts again from the first run on each play.
            m_nRunIndex = 0;
            m_nFramesBeforeRun = 0;
        }
        m_bCountsPasses = loop && !silentLoop;
    }
    m_bPlaying = 1;
    // Runs again now that m_bPlaying is set, because SetVolume only reaches the library while
    // playing. This also applies the category factor.
    SetVolume(m_fVolume);
    return true;
}

// A new loop pass is detected when the play position drops below the last one seen, for example
// from 90000 to 1200. Long streams report bytes consumed, while short streams and loaded sounds
// report the instance position. The first call after a play compares against 0, so it never
// reports a pass.
bool CSound::TakeLoopPass()
{
    if (!m_bCountsPasses || !m_bPlaying || m_bPaused || !m_pLibrary)
        return false;
    uint32_t position = 0;
    if (m_bStreamed && m_pStream && !m_pStream->shortSound)
    {
        // The bytes read in the pass go back to a part's worth when the stream reads on from its
        // start: the ring plays that a second later at most.
        int32_t consumed = 0;
        if (!m_pLibrary->GetStreamPosition(m_pStream, &consumed))
            return false;
        position = static_cast<uint32_t>(consumed);
    }
    else
    {
        DWORD played = 0;
        if (!m_pLibrary->GetInstancePosition(m_nInstance, &played))
            return false;
        position = played;
    }
    const bool wrapped = position < m_nPassPosition;
    m_nPassPosition = position;
    if (wrapped && m_nCategory == SOUND_VOICE)
    {
        m_nRunIndex = 0;
        m_nFramesBeforeRun = 0;
    }
    return wrapped;
}

// Stops counting passes. For a loaded sound, the library is asked to end the buffer loop so the
// current pass is the last. A stream is only no longer counted, and the call returns false.
bool CSound::PlayLastPass()
{
    if (!m_bCountsPasses || !m_pLibrary)
        return false;
    m_bCountsPasses = false;
    // Only loaded sounds loop a counted number of times in the library.
    return !m_bStreamed && m_pLibrary->EndInstanceLoop(m_nInstance) != 0;
}

bool CSound::Play(int32_t loops, bool loopInBuffer)
{
    return PlayWith(nullptr, loops, loopInBuffer);
}

bool CSound::Play3D(Sound3DParams* block, int32_t loops, bool loopInBuffer)
{
    return PlayWith(block, loops, loopInBuffer);
}

// Stopping a sound that is not playing succeeds. If the library refuses to stop, the sound stays
// marked as playing. A stream is destroyed here, so the next play opens it again.
bool CSound::Stop()
{
    if (!m_bPlaying)
        return true;
    if (!m_pLibrary)
        return false;
    if (m_bStreamed)
    {
        if (!m_pStream || !m_pLibrary->StopSound(m_pStream))
            return false;
        m_pLibrary->DestroyStream(m_pStream);
        m_pStream = nullptr;
    }
    else
    {
        if (!m_pLibrary->StopInstances(&m_Sound))
            return false;
        m_pLibrary->ReleaseInstance(m_nInstance);
    }
    m_bPlaying = 0;
    m_bPaused = 0;
    m_bCountsPasses = false;
    return true;
}

bool CSound::Pause()
{
    if (!m_bPlaying || m_bPaused || !m_pLibrary)
        return false;
    bool paused = m_bStreamed ? m_pLibrary->PauseSound(m_pStream) : m_pLibrary->PauseInstances(&m_Sound);
    if (paused)
        m_bPaused = 1;
    return paused;
}

bool CSound::Resume()
{
    if (!m_bPaused || !m_pLibrary)
        return false;
    bool resumed = m_bStreamed ? m_pLibrary->ResumeSound(m_pStream) : m_pLibrary->ResumeInstances(&m_Sound);
    if (resumed)
        m_bPaused = 0;
    return resumed;
}

// Stops, destroys any remaining stream, unloads and restores the default state. The library
// pointer is cleared, so Create or CreateStream must run again before the sound can play.
// Frequency, pitch and category are kept.
void CSound::Release()
{
    Stop();
    if (m_pStream && m_pLibrary)
        m_pLibrary->DestroyStream(m_pStream);
    m_pStream = nullptr;
    if (m_pLibrary && m_bLoaded)
        m_pLibrary->UnloadSound(&m_Sound);
    m_bAutoDestroy = 1;
    m_bLoaded = 0;
    m_bPlaying = 0;
    m_bPaused = 0;
    m_bStreamed = 0;
    m_nPan = 0;
    m_fVolume = 100.0f;
    m_nLoopsLeft = 0;
    m_pLibrary = nullptr;
}

// The volume is stored even while stopped. The level sent to the library is the volume × the
// category factor, clamped to 0–99 and truncated: 80 with a factor of 0.5 gives 40.
bool CSound::SetVolume(float volume)
{
    // NaN is refused with the values out of range.
    if (!(volume >= 0.0f && volume <= 100.0f))
        return false;
    m_fVolume = volume;
    if (!m_bPlaying)
        return true;
    float effective = volume;
    if (m_nCategory >= 0 && m_nCategory < SOUND_CATEGORY_COUNT)
        effective = volume * s_Factors[m_nCategory];
    if (effective < 0.0f)
        effective = 0.0f;
    if (effective > 99.0f)
        effective = 99.0f;
    if (!m_pLibrary)
        return true;
    int32_t level = static_cast<int32_t>(effective);
    return m_bStreamed ? m_pLibrary->SetStreamVolume(m_pStream, level) != 0
                       : m_pLibrary->SetInstancesVolume(&m_Sound, level) != 0;
}

// The pan is stored while stopped and sent to the library only while playing.
bool CSound::SetPan(int32_t pan)
{
    if (pan < -100 || pan > 100)
        return false;
    m_nPan = pan;
    if (!m_bPlaying || !m_pLibrary)
        return true;
    return m_bStreamed ? m_pLibrary->SetStreamPan(m_pStream, pan) != 0
                       : m_pLibrary->SetInstancesPan(&m_Sound, pan) != 0;
}

const WAVEFORMATEX* CSound::LoadedFormat() const
{
    return m_bLoaded && m_Sound.tag == SOUND_TAG_LOADED ? m_Sound.desc.lpwfxFormat : nullptr;
}

// Each semitone multiplies the loaded rate by 2^(1/12). For example, +2 at 22050 Hz gives 22050 ×
// 1.12246 ≈ 24750 Hz after truncation. The rate always comes from the loaded format, so repeated
// calls do not stack.
bool CSound::SetPitch(int32_t semitones)
{
    if (semitones < -5 || semitones > 5)
        return false;
    // The pitch moves the rate of the loaded PCM: a stream or a sound not loaded has none.
    const WAVEFORMATEX* format = LoadedFormat();
    if (!format)
        return false;
    m_nPitch = semitones;
    float base = static_cast<float>(format->nSamplesPerSec);
    double semitone = std::pow(2.0, 0.08333333333333333);
    double frequency = base;
    if (semitones > 0)
        frequency = base * std::pow(semitone, semitones);
    else if (semitones < 0)
        frequency = base / std::pow(semitone, -semitones);
    m_nFrequency = static_cast<int32_t>(frequency);
    if (m_bPlaying && !m_bStreamed && m_pLibrary)
        return m_pLibrary->SetInstancesFrequency(&m_Sound, m_nFrequency) != 0;
    return true;
}

// The value is applied at once only to playing loaded instances. Otherwise it is kept for the next
// PlayWith, which hands it to SetPlayParameters.
bool CSound::SetFrequency(int32_t hertz)
{
    if (hertz < 1 || hertz > 44100)
        return false;
    m_nFrequency = hertz;
    if (m_bPlaying && !m_bStreamed && m_pLibrary)
        return m_pLibrary->SetInstancesFrequency(&m_Sound, hertz) != 0;
    return true;
}

// Turns milliseconds into a byte offset. For example, 16-bit stereo at 44100 Hz has 4-byte frames
// and 176400 bytes/s, so 250 ms gives 44100 bytes. Streams ignore the call and report success.
bool CSound::SetPlayPosition(int32_t ms)
{
    if (m_bStreamed)
        return true;
    const WAVEFORMATEX* format = LoadedFormat();
    if (!format || !m_pLibrary)
        return false;
    int32_t frame = format->wBitsPerSample / 8 * format->nChannels;
    int32_t perSecond = static_cast<int32_t>(frame * format->nSamplesPerSec);
    int64_t bytes = static_cast<int64_t>(static_cast<double>(perSecond) * ms * 0.001);
    // On a whole sample frame: a position inside a frame would swap the channels or the bytes.
    if (frame > 0)
        bytes -= bytes % frame;
    // A jump back is no pass of a loop.
    m_nPassPosition = static_cast<uint32_t>(bytes);
    return m_pLibrary->SetInstancesPosition(&m_Sound, static_cast<uint32_t>(bytes)) != 0;
}

// Only a playing sound is updated, and a stopped one reports success.
bool CSound::Update3DInfo(Sound3DParams* block)
{
    if (!m_bPlaying)
        return true;
    if (!m_pLibrary)
        return false;
    if (m_bStreamed)
        return m_pStream && m_pLibrary->SetStream3D(m_pStream, block) != 0;
    return m_pLibrary->SetInstances3D(&m_Sound, block) != 0;
}

// Shared by every sound, including ones whose runs are already built.
void CSound::SetVoiceDetection(int8_t threshold8, int16_t threshold16, int32_t minimumQuietRun)
{
    s_Threshold8 = threshold8;
    s_Threshold16 = threshold16;
    s_MinimumQuietRun = minimumQuietRun;
}

void CSound::GetVoiceDetection(int8_t& threshold8, int16_t& threshold16, int32_t& minimumQuietRun)
{
    threshold8 = s_Threshold8;
    threshold16 = s_Threshold16;
    minimumQuietRun = s_MinimumQuietRun;
}

// Splits the loaded PCM into alternating quiet and loud runs of frames, where a frame is quiet
// when every channel is within ±threshold. A quiet stretch shorter than s_MinimumQuietRun is
// merged into the loud run before it. For example, with a minimum of 3, the frames L L Q Q L end
// as one loud run of 5.
void CSound::BuildVoiceRuns()
{
    m_VoiceRuns.clear();
    m_VoiceRuns.push_back({0, 0});
    size_t current = 0;
    bool inLoud = false;
    const WAVEFORMATEX* format = LoadedFormat();
    // Runs are read from 8- and 16-bit PCM only; other data has the one empty quiet run.
    if (!format || !m_Sound.data || (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) ||
        format->nChannels == 0)
        return;
    uint32_t bytesPerSample = format->wBitsPerSample / 8u;
    uint32_t channels = format->nChannels;
    // Any trailing partial frame is left out.
    uint32_t frames = m_Sound.desc.dwBufferBytes / (bytesPerSample * channels);
    const uint8_t* data = m_Sound.data;
    // 16-bit samples are read as little-endian pairs of bytes.
    auto sample16 = [data](uint32_t offset) { return static_cast<int16_t>(data[offset] | (data[offset + 1] << 8)); };
    auto quiet8 = [](int8_t v) { return v >= -s_Threshold8 && v <= s_Threshold8; };
    auto quiet16 = [](int16_t v) { return v >= -s_Threshold16 && v <= s_Threshold16; };
    for (uint32_t i = 0; i < frames; ++i)
    {
        bool quiet;
        if (channels == 2 && bytesPerSample == 1)
            quiet = quiet8(static_cast<int8_t>(data[2 * i])) && quiet8(static_cast<int8_t>(data[2 * i + 1]));
        else if (channels == 2)
            quiet = quiet16(sample16(4 * i)) && quiet16(sample16(4 * i + 2));
        else if (bytesPerSample == 1)
            quiet = quiet8(static_cast<int8_t>(data[i]));
        else
            quiet = quiet16(sample16(2 * i));
        if (quiet)
        {
            if (!inLoud)
                ++m_VoiceRuns[current].length;
            else
            {
                // The first quiet frame after speech opens a new quiet run with a length of 1.
                m_VoiceRuns.push_back({1, 0});
                current = m_VoiceRuns.size() - 1;
                inLoud = false;
            }
            continue;
        }
        if (inLoud)
            ++m_VoiceRuns[current].length;
        else if (m_VoiceRuns[current].length >= s_MinimumQuietRun)
        {
            m_VoiceRuns.push_back({1, 1});
            current = m_VoiceRuns.size() - 1;
        }
        else if (current > 0 && m_VoiceRuns[current - 1].loud)
        {
            // A short pause inside speech is swallowed by the loud run before it.
            m_VoiceRuns[current - 1].length += m_VoiceRuns[current].length + 1;
            m_VoiceRuns.pop_back();
            current = m_VoiceRuns.size() - 1;
        }
        else
        {
            // A short quiet run with no loud run before it becomes loud and keeps its frames.
            m_VoiceRuns[current].loud = 1;
            ++m_VoiceRuns[current].length;
        }
        inLoud = true;
    }
}

// Turns the instance position into frames (bytes / block align) and moves to the next run once the
// played frames go past the end of the current one. The cursor never moves past the last run.
void CSound::UpdateVoice()
{
    if (m_nCategory != SOUND_VOICE || m_bStreamed || !m_pLibrary || m_nRunIndex + 1 >= m_VoiceRuns.size())
        return;
    const WAVEFORMATEX* format = LoadedFormat();
    DWORD position = 0;
    if (!format || !format->nBlockAlign || !m_pLibrary->GetInstancePosition(m_nInstance, &position))
        return;
    int64_t frames = position / format->nBlockAlign;
    // The cursor moves at most one run per call.
    if (m_nFramesBeforeRun + m_VoiceRuns[m_nRunIndex].length < frames)
    {
        m_nFramesBeforeRun += m_VoiceRuns[m_nRunIndex].length;
        ++m_nRunIndex;
    }
}

// Sounds outside the voice category always count as silent. Otherwise the answer is the current
// run's loud flag.
bool CSound::IsVoiceSilent() const
{
    if (m_nCategory != SOUND_VOICE)
        return true;
    if (m_nRunIndex >= m_VoiceRuns.size())
        return true;
    return m_VoiceRuns[m_nRunIndex].loud == 0;
}
