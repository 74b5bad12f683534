// Controls of what plays, at the buffer, sound, instance and stream levels, and the unit
// conversions: volume as a percentage, pan -100..100, frequency in samples per second.
#include "sound/library/SoundManager.h"

#include "platform/system/Clock.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t MIN_FREQUENCY = 100;
constexpr uint32_t MAX_FREQUENCY = 100000;
} // namespace

// Clamps value into min..max and returns an attenuation in hundredths of a decibel: min gives
// -10000 and max gives 0. Between them it is -2000 * log10((min + max) / value). For example, with
// 0..100 a value of 50 gives -2000 * log10(2) = -602, and 10 gives -2000. The min test runs before
// the division, so a value of 0 with min 0 never divides by zero.
int32_t CSoundManager::PercentToDb(int32_t min, int32_t max, int32_t value)
{
    if (value < min)
        value = min;
    if (value > max)
        value = max;
    if (value == min)
        return -10000;
    if (value == max)
        return 0;
    return static_cast<int32_t>(-2000.0 * std::log10(static_cast<double>(min + max) / value));
}

// Pan uses the same curve as volume. SetBufferPan chooses the sign and passes in the distance from
// the centre.
int32_t CSoundManager::PanPercentToDb(int32_t min, int32_t max, int32_t value)
{
    return PercentToDb(min, max, value);
}

// --- Buffer level ---

int32_t CSoundManager::StopBuffer(SoundBuffer* buffer)
{
    if (!UsableBuffer(buffer))
        return 0;
    // The timed list ends first, so that no tick sees the buffer stopped and takes it for played
    // out; ending the list stops the buffer as well.
    StopTimedList(buffer);
    HRESULT hr = buffer->buffer->Stop();
    if (FAILED(hr))
        return Fail(SOUND_ERROR_STOP, static_cast<uint32_t>(hr));
    // Clearing the pause mark makes a later ResumeBuffer on a stopped buffer fail, because
    // ResumeBuffer plays only buffers marked paused.
    buffer->flags &= ~SOUND_BUFFER_PAUSED;
    return 1;
}

int32_t CSoundManager::PauseBuffer(SoundBuffer* buffer)
{
    if (!UsableBuffer(buffer))
        return 0;
    // Marked first: a timed list that sees the buffer stop must not take it for played out.
    buffer->flags |= SOUND_BUFFER_PAUSED;
    HRESULT hr = buffer->buffer->Stop();
    if (FAILED(hr))
    {
        // On failure the mark is taken back, so ResumeBuffer will not try to restart a buffer that
        // never paused.
        buffer->flags &= ~SOUND_BUFFER_PAUSED;
        return Fail(SOUND_ERROR_PAUSE, static_cast<uint32_t>(hr));
    }
    return 1;
}

int32_t CSoundManager::ResumeBuffer(SoundBuffer* buffer)
{
    ClearError();
    if (NotOpen() || Refuse(buffer, SOUND_TAG_BUFFER, 1))
        return 0;
    if (!(buffer->flags & SOUND_BUFFER_PAUSED) || !buffer->buffer)
        return Fail(SOUND_ERROR_RESUME, 0);
    // A streaming buffer plays looping even without SOUND_PLAY_LOOP, because without
    // DSBPLAY_LOOPING DirectSound stops at the buffer's end.
    bool loop = (buffer->flags & (SOUND_PLAY_LOOP | SOUND_BUFFER_STREAMING)) != 0;
    HRESULT hr = buffer->buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
    if (FAILED(hr))
        return Fail(SOUND_ERROR_RESUME, static_cast<uint32_t>(hr));
    buffer->flags &= ~SOUND_BUFFER_PAUSED;
    return 1;
}

int32_t CSoundManager::SetBufferVolume(SoundBuffer* buffer, int32_t volume)
{
    if (!UsableBuffer(buffer, volume >= 0 && volume <= 100))
        return 0;
    // The scale multiplies the attenuation: a scale of 0 sends 0, full volume.
    int32_t db = PercentToDb(0, 100, volume) * m_VolumeScale / 100;
    HRESULT hr = buffer->buffer->SetVolume(db);
    return FAILED(hr) ? Fail(SOUND_ERROR_VOLUME, static_cast<uint32_t>(hr)) : 1;
}

int32_t CSoundManager::SetBufferPan(SoundBuffer* buffer, int32_t pan)
{
    if (!UsableBuffer(buffer, pan >= -100 && pan <= 100))
        return 0;
    if (m_PanInversion)
        pan = -pan;
    // A positive DirectSound pan attenuates the left channel, so the side that fades gets the
    // curve's distance from full. For pan 50, PercentToDb(0,100,50) = -602, negated to 602. Pan
    // 100 gives 10000 (right only), pan -50 gives -602, and 0 stays centred.
    int32_t db = pan > 0 ? -PanPercentToDb(0, 100, 100 - pan) : pan < 0 ? PanPercentToDb(0, 100, 100 + pan) : 0;
    HRESULT hr = buffer->buffer->SetPan(db);
    return FAILED(hr) ? Fail(SOUND_ERROR_PAN, static_cast<uint32_t>(hr)) : 1;
}

int32_t CSoundManager::SetBufferFrequency(SoundBuffer* buffer, int32_t frequency)
{
    if (!UsableBuffer(buffer))
        return 0;
    uint32_t f = 0;
    // A frequency of 0 is sent as is, which DirectSound takes as the buffer's own rate. Other
    // values are clamped: 50 becomes 100, 200000 becomes 100000, and any negative becomes 100.
    if (frequency != 0)
        f = frequency < static_cast<int32_t>(MIN_FREQUENCY)   ? MIN_FREQUENCY
            : frequency > static_cast<int32_t>(MAX_FREQUENCY) ? MAX_FREQUENCY
                                                              : static_cast<uint32_t>(frequency);
    HRESULT hr = buffer->buffer->SetFrequency(f);
    return FAILED(hr) ? Fail(SOUND_ERROR_FREQUENCY, static_cast<uint32_t>(hr)) : 1;
}

int32_t CSoundManager::SetBufferPosition(SoundBuffer* buffer, uint32_t position)
{
    if (!UsableBuffer(buffer))
        return 0;
    // Only a buffer owned by a loaded sound is clamped to that sound's size. For example, with
    // 1000 bytes, 5000 becomes 999, then 996 after alignment to 4-byte frames.
    if (buffer->owner && buffer->owner->tag == SOUND_TAG_LOADED && position > buffer->owner->desc.dwBufferBytes)
        position = buffer->owner->desc.dwBufferBytes - 1;
    // A position falls on the start of a sample frame.
    WAVEFORMATEX format{};
    // If the format cannot be read, the position goes through unaligned.
    if (SUCCEEDED(buffer->buffer->GetFormat(&format, sizeof format, nullptr)) && format.nBlockAlign > 1)
        position -= position % format.nBlockAlign;
    HRESULT hr = buffer->buffer->SetCurrentPosition(position);
    return FAILED(hr) ? Fail(SOUND_ERROR_SET_POSITION, static_cast<uint32_t>(hr)) : 1;
}

int32_t CSoundManager::GetBufferPosition(SoundBuffer* buffer, DWORD* position)
{
    if (!UsableBuffer(buffer, position != nullptr))
        return 0;
    // Only the play cursor is read; the write cursor is not requested.
    HRESULT hr = buffer->buffer->GetCurrentPosition(position, nullptr);
    return FAILED(hr) ? Fail(SOUND_ERROR_GET_POSITION, static_cast<uint32_t>(hr)) : 1;
}

// Returns 1 only when the status shows neither playing nor lost, so a lost buffer counts as busy.
// A 0 also comes back when the record is refused or the status read fails, so the caller must look
// at m_LastError to tell these apart.
int32_t CSoundManager::IsBufferFree(SoundBuffer* buffer)
{
    if (!UsableBuffer(buffer))
        return 0;
    DWORD status = 0;
    HRESULT hr = buffer->buffer->GetStatus(&status);
    if (FAILED(hr))
        return Fail(SOUND_ERROR_STATUS, static_cast<uint32_t>(hr));
    return (status & (DSBSTATUS_PLAYING | DSBSTATUS_BUFFERLOST)) ? 0 : 1;
}

int32_t CSoundManager::IsBufferPlaying(SoundBuffer* buffer)
{
    // IsBufferFree sets m_LastError on every path that returns 0, and this test reads what it
    // left.
    if (IsBufferFree(buffer))
        return 0;
    // A buffer whose status cannot be read counts as playing; a refused record does not.
    return m_LastError == 0 || m_LastError == SOUND_ERROR_STATUS ? 1 : 0;
}

int32_t CSoundManager::GetBufferFormat(SoundBuffer* buffer, SoundBufferFormat* format)
{
    if (!UsableBuffer(buffer, format != nullptr))
        return 0;
    // Only a plain WAVEFORMATEX is read, so fields of a longer format structure stay untouched.
    HRESULT hr = buffer->buffer->GetFormat(&format->format, sizeof(WAVEFORMATEX), nullptr);
    if (FAILED(hr))
        return Fail(SOUND_ERROR_FORMAT, static_cast<uint32_t>(hr));
    // GetCaps requires dwSize to be set. The zeroing makes the rest of the caps well defined even
    // when the call fails.
    std::memset(&format->caps, 0, sizeof format->caps);
    format->caps.dwSize = sizeof(DSBCAPS);
    hr = buffer->buffer->GetCaps(&format->caps);
    return FAILED(hr) ? Fail(SOUND_ERROR_BUFFER_CAPS, static_cast<uint32_t>(hr)) : 1;
}

// --- Sound level ---

int32_t CSoundManager::StopInstances(LoadedSound* sound)
{
    return ForSoundInstances(sound, [&](SoundBuffer* b) { return StopBuffer(b); });
}

int32_t CSoundManager::PauseInstances(LoadedSound* sound)
{
    return ForSoundInstances(sound, [&](SoundBuffer* b) { return PauseBuffer(b); });
}

int32_t CSoundManager::ResumeInstances(LoadedSound* sound)
{
    return ForSoundInstances(sound, [&](SoundBuffer* b) { return ResumeBuffer(b); });
}

int32_t CSoundManager::SetInstancesVolume(LoadedSound* sound, int32_t volume)
{
    return ForSoundInstances(
        sound, [&](SoundBuffer* b) { return SetBufferVolume(b, volume); }, volume >= 0 && volume <= 100);
}

int32_t CSoundManager::SetInstancesPan(LoadedSound* sound, int32_t pan)
{
    return ForSoundInstances(sound, [&](SoundBuffer* b) { return SetBufferPan(b, pan); }, pan >= -100 && pan <= 100);
}

int32_t CSoundManager::SetInstancesFrequency(LoadedSound* sound, int32_t frequency)
{
    // No range check is passed here, because SetBufferFrequency clamps the value itself.
    return ForSoundInstances(sound, [&](SoundBuffer* b) { return SetBufferFrequency(b, frequency); });
}

int32_t CSoundManager::SetInstancesPosition(LoadedSound* sound, uint32_t position)
{
    return ForSoundInstances(sound, [&](SoundBuffer* b) { return SetBufferPosition(b, position); });
}

int32_t CSoundManager::IsSoundPlaying(LoadedSound* sound)
{
    ClearError();
    if (NotOpen() || Refuse(sound, SOUND_TAG_LOADED, 1))
        return 0;
    // Answers 0 through ForEachInstance's early stop at the first buffer that is not free.
    return ForEachInstance(sound, [&](SoundBuffer* b) { return IsBufferFree(b); }) ? 0 : 1;
}

// --- Instance level ---

int32_t CSoundManager::StopInstance(int32_t instance)
{
    ClearError();
    if (NotOpen())
        return 0;
    int32_t result;
    // InstanceBuffer returns null for an unknown or released instance and leaves the value to
    // return in result.
    SoundBuffer* b = InstanceBuffer(instance, &result);
    if (!b)
        return result;
    result = StopBuffer(b);
    if (!(m_OpenFlags & SOUND_OPEN_KEEP_INSTANCES))
    {
        // The stop's error is saved before release, so ReleaseInstance cannot change what is
        // reported. The instance is released even when the stop failed.
        int32_t code = m_LastError;
        uint32_t detail = m_LastErrorDetail;
        ReleaseInstance(instance);
        if (!result)
            Fail(code, detail);
    }
    return result;
}

int32_t CSoundManager::PauseInstance(int32_t instance)
{
    return ForAvailableInstance(instance, [&](SoundBuffer* b) { return PauseBuffer(b); });
}

int32_t CSoundManager::ResumeInstance(int32_t instance)
{
    return ForAvailableInstance(instance, [&](SoundBuffer* b) { return ResumeBuffer(b); });
}

int32_t CSoundManager::SetInstanceVolume(int32_t instance, int32_t volume)
{
    return ForAvailableInstance(
        instance, [&](SoundBuffer* b) { return SetBufferVolume(b, volume); }, volume >= 0 && volume <= 100);
}

int32_t CSoundManager::SetInstancePan(int32_t instance, int32_t pan)
{
    // The range is checked once the instance is found.
    return ForAvailableInstance(instance, [&](SoundBuffer* b) {
        // An out-of-range pan reports argument 2 only for a found instance; a missing instance is
        // reported first.
        return pan < -100 || pan > 100 ? Fail(SOUND_ERROR_ARGUMENT, 2) : SetBufferPan(b, pan);
    });
}

int32_t CSoundManager::SetInstanceFrequency(int32_t instance, int32_t frequency)
{
    return ForAvailableInstance(instance, [&](SoundBuffer* b) { return SetBufferFrequency(b, frequency); });
}

int32_t CSoundManager::SetInstancePosition(int32_t instance, uint32_t position)
{
    return ForAvailableInstance(instance, [&](SoundBuffer* b) { return SetBufferPosition(b, position); });
}

int32_t CSoundManager::GetInstancePosition(int32_t instance, DWORD* position)
{
    return ForAvailableInstance(
        instance, [&](SoundBuffer* b) { return GetBufferPosition(b, position); }, position != nullptr);
}

int32_t CSoundManager::EndInstanceLoop(int32_t instance)
{
    // DirectSound takes a new play of a playing buffer as a change of its loop flag alone: the
    // cursor stays where it is. A paused buffer keeps the change for its resume.
    return ForAvailableInstance(instance, [&](SoundBuffer* b) {
        // The loop flag is cleared before anything else, so a paused buffer later resumes unlooped
        // in ResumeBuffer, unless it is streaming.
        b->flags &= ~SOUND_PLAY_LOOP;
        if (!b->buffer)
            return Fail(SOUND_ERROR_ARGUMENT, 1);
        if (b->flags & SOUND_BUFFER_PAUSED)
            return 1;
        // Without DSBPLAY_LOOPING the buffer plays on to its end and then stops.
        HRESULT hr = b->buffer->Play(0, 0, 0);
        return FAILED(hr) ? Fail(SOUND_ERROR_PLAY, static_cast<uint32_t>(hr)) : 1;
    });
}

int32_t CSoundManager::IsInstancePlaying(int32_t instance)
{
    ClearError();
    if (NotOpen())
        return 0;
    int32_t result;
    SoundBuffer* b = InstanceBuffer(instance, &result);
    if (!b)
        return result;
    // A buffer whose status cannot be read counts as playing here, as it does in IsBufferPlaying.
    if (IsBufferPlaying(b))
        return 1;
    // A kept or paused instance that is silent only reports 0. Clearing the error means a refused
    // or finished buffer does not read as a failure.
    if ((m_OpenFlags & SOUND_OPEN_KEEP_INSTANCES) || (b->flags & SOUND_BUFFER_PAUSED))
    {
        ClearError();
        return 0;
    }
    // A finished instance is released at once. A later call with the same id then takes
    // InstanceBuffer's failure path instead of reaching a stale buffer.
    ReleaseInstance(instance);
    return Fail(SOUND_ERROR_UNAVAILABLE, 0);
}

int32_t CSoundManager::GetInstanceFormat(int32_t instance, SoundBufferFormat* format)
{
    return ForAvailableInstance(
        instance, [&](SoundBuffer* b) { return GetBufferFormat(b, format); }, format != nullptr);
}

// --- Stream level ---

int32_t CSoundManager::StopSound(SoundStream* stream)
{
    ClearError();
    if (NotOpen() || Refuse(stream, SOUND_TAG_STREAM, 1))
        return 0;
    // A stream whose data fit in a loaded sound is controlled through all of that sound's
    // instances; otherwise its single ring buffer is used.
    return stream->shortSound ? StopInstances(stream->shortSound) : StopBuffer(stream->ring);
}

int32_t CSoundManager::PauseSound(SoundStream* stream)
{
    ClearError();
    if (NotOpen() || Refuse(stream, SOUND_TAG_STREAM, 1))
        return 0;
    return stream->shortSound ? PauseInstances(stream->shortSound) : PauseBuffer(stream->ring);
}

int32_t CSoundManager::ResumeSound(SoundStream* stream)
{
    ClearError();
    if (NotOpen() || Refuse(stream, SOUND_TAG_STREAM, 1))
        return 0;
    if (stream->shortSound)
        return ResumeInstances(stream->shortSound);
    // ResumeBuffer clears the pause mark only when play succeeds, so a failed resume leaves
    // lastRefill unchanged.
    if (!ResumeBuffer(stream->ring))
        return 0;
    // The time paused is no stall of the refills: counted as one, it would skip the ring's sound.
    CListLock lock(this);
    stream->lastRefill = timeGetTime();
    return 1;
}

int32_t CSoundManager::SetStreamVolume(SoundStream* stream, int32_t volume)
{
    ClearError();
    // Here only null is checked. The open and tag checks are left to the buffer or instance
    // routine that is called.
    if (!stream)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    return stream->shortSound ? SetInstancesVolume(stream->shortSound, volume) : SetBufferVolume(stream->ring, volume);
}

int32_t CSoundManager::SetStreamPan(SoundStream* stream, int32_t pan)
{
    ClearError();
    if (!stream)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    return stream->shortSound ? SetInstancesPan(stream->shortSound, pan) : SetBufferPan(stream->ring, pan);
}

int32_t CSoundManager::SetFrequency(SoundStream* stream, int32_t frequency)
{
    ClearError();
    if (!stream)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    return stream->shortSound ? SetInstancesFrequency(stream->shortSound, frequency)
                              : SetBufferFrequency(stream->ring, frequency);
}

int32_t CSoundManager::IsStreamPlaying(SoundStream* stream)
{
    ClearError();
    if (!stream)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    // The loaded-sound path answers 1 as soon as any instance is busy.
    return stream->shortSound ? IsSoundPlaying(stream->shortSound) : IsBufferPlaying(stream->ring);
}

int32_t CSoundManager::GetStreamFormat(SoundStream* stream, SoundBufferFormat* format)
{
    ClearError();
    if (NotOpen() || Refuse(stream, SOUND_TAG_STREAM, 1))
        return 0;
    // The output pointer is checked before the ring, so a null format reports argument 2 even for
    // a stream with no ring.
    if (!format)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    // A stream whose data went to a loaded sound has no ring to ask.
    if (!stream->ring)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    return GetBufferFormat(stream->ring, format);
}
