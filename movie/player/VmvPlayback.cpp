// Playback: Start with its reader thread, the pacing by the sound (32 one-frame wave-out buffers
// refilled by the sound thread as the device hands them back) or by the frame timer, Stop, and
// the settings.
#include "movie/player/FrameTimer.h"
#include "movie/player/VmvPlayer.h"

#include "platform/system/Debug.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

namespace
{
// Bounds of the waits: long enough never to matter while a movie plays, short enough that a
// thread notices a stop at once.
constexpr uint32_t WAIT_SLICE_MS = 20;
// Start waits this long for the reader to publish the first frame before it gives up.
constexpr auto FIRST_FRAME_LIMIT = std::chrono::seconds(10);
// Stop waits this long for a decode in progress.
constexpr auto DECODE_END_LIMIT = std::chrono::seconds(10);
} // namespace

// Wakes every waiter without joining anything. Clearing the run event ends the reader, sound and
// timer loops, and the frame event wakes an application waiting for a picture. The two semaphore
// releases free the reader and the sound thread from their blocking waits, and the notify makes a
// DecodeFrame waiting for a record look again and give up. The reader calls it at the end of the
// movie, the sound thread when a write fails, and DecodeFrame when a frame cannot be decoded; Stop
// does the joining.
void CVmvPlayer::EndPlayback()
{
    m_Run.Reset();
    if (m_pFrameEvent)
        m_pFrameEvent->Set();
    if (m_pRingFree)
        m_pRingFree->Release();
    if (m_pFreeBuffers)
        m_pFreeBuffers->Release();
    m_RingChanged.notify_all();
}

// Sets up the ring and the output, starts the reader, and returns only once frame 0 is in the
// ring, the reader has ended, or ten seconds have passed. Pacing then comes from the sound when
// StartSound keeps it on, otherwise from the frame timer. A movie must be opened first, and no
// reader thread may be left from an earlier run. argument is not used.
int32_t CVmvPlayer::Start(void* target, int32_t mode, uintptr_t argument, int32_t ringSize)
{
    (void)argument;
    m_nLastError = VMV_OK;
    // A second Start, or one before Open, is refused here without Stop, so a playing movie keeps
    // playing.
    if (IsRunning() || !m_bOpened || m_Reader.joinable())
    {
        SetError(VMV_ERROR_READ);
        return VMV_ERROR_READ;
    }
    if (mode != VMV_START_BUFFER && mode != VMV_START_SURFACE && mode != VMV_START_WINDOW)
    {
        SetError(VMV_ERROR_ARGUMENT);
        // Unlike the other argument checks, a bad mode goes through Stop, which also closes the
        // opened movie.
        Stop();
        return VMV_ERROR_ARGUMENT;
    }
    if (ringSize <= 0 || m_nFrameCount <= 0)
    {
        SetError(VMV_ERROR_ARGUMENT);
        return VMV_ERROR_ARGUMENT;
    }
    // The ring never holds more entries than the movie has frames: asked for 64 with 20 frames, it
    // gets 20 slots.
    m_nRingSize = std::min(ringSize, m_nFrameCount);
    try
    {
        m_Ring.clear();
        m_Ring.resize(size_t(m_nRingSize));
    }
    catch (const std::bad_alloc&)
    {
        SetError(VMV_ERROR_MEMORY);
        return VMV_ERROR_MEMORY;
    }
    m_nStartMode = mode;
    // The semaphore counts free slots and starts full. The reader takes one count per record it
    // reads and DecodeFrame gives one back per frame it consumes, so the reader runs at most
    // m_nRingSize frames ahead.
    m_pRingFree = std::make_unique<CVmvSemaphore>(m_nRingSize, m_nRingSize);
    m_nCurrentFrame = 0;
    m_nNextRead = 0;
    m_nPasses = 0;
    m_nFramesRead = 0;
    m_bDecoding = false;
    m_SavedFirstChunk.clear();
    {
        std::lock_guard<std::mutex> lock(m_PictureLock);
        m_pTarget = static_cast<uint8_t*>(target);
        // The target is taken as 4 bytes per pixel at the display size; each decode copies into it
        // only when its picture fits within this size.
        m_nTargetSize = size_t(m_nDisplayWidth) * size_t(m_nDisplayHeight) * 4;
        m_OutputKind = VmvOutputKind::None;
        m_DecoderImage = VmvYuvPicture();
    }
    if (mode != VMV_START_BUFFER)
    {
        // A surface or a DIB section of the display size, before anything is decoded into it.
        const int32_t code = StartOwnOutput(target, mode);
        if (code != VMV_OK)
        {
            Stop();
            SetError(code);
            return code;
        }
    }

    // The reader sets the run event as it begins.
    try
    {
        m_Reader = std::thread([this] { ReaderThread(); });
    }
    catch (const std::system_error&)
    {
        char line[96];
        // The debug line carries errno with two zeros; the failure itself is reported as
        // VMV_ERROR_THREAD.
        std::snprintf(line, sizeof line, "Erreur Thread no %d,%d,%d\n", errno, 0, 0);
        OutputDebugStringA(line);
        SetError(VMV_ERROR_THREAD);
        Stop();
        return VMV_ERROR_THREAD;
    }

    // Wait for the reader to run and to publish the first frame.
    const auto limit = std::chrono::steady_clock::now() + FIRST_FRAME_LIMIT;
    bool ready = false;
    {
        std::unique_lock<std::mutex> lock(m_RingLock);
        // Polls every millisecond, or sooner when the reader notifies, and stops at the first of
        // three: frame 0 is in the ring, the reader has finished, or the ten-second limit has
        // passed.
        while (!(ready = FindEntry(0) != nullptr))
        {
            if (m_bReaderDone || std::chrono::steady_clock::now() > limit)
                break;
            m_RingChanged.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
    if (!ready)
    {
        // The reader's own error, if it recorded one, is kept across Stop and set again so the
        // caller sees why; otherwise the result is a read error.
        const int32_t code = m_nLastError ? m_nLastError.load() : int32_t(VMV_ERROR_READ);
        Stop();
        m_nLastError = code;
        return code;
    }

    // StartSound clears m_bHasSound and still returns VMV_OK when the movie has no sound chunk or
    // the device cannot be opened, so the flag is checked again. Only a running sound thread paces
    // the movie; every other case falls through to the timer.
    if (m_bHasSound && StartSound() == VMV_OK && m_bHasSound)
        return m_nLastError;
    // A failed StartSound that stopped or ended playback leaves the run event clear, and then no
    // timer is started.
    if (!m_Run.IsSet())
        return m_nLastError;
    StartTimer(m_fFps);
    return m_nLastError;
}

// ---------------------------------------------------------------------------------------------
// The reader thread

void CVmvPlayer::ReaderThread()
{
    // Setting the run event here is what starts playback: the loops of the sound thread and the
    // timer tick only work while it is set.
    m_Run.Set();
    int32_t error = VMV_OK;
    // m_nCurrentFrame reaches m_nFrameCount only without looping, since DecodeFrame wraps it to 0
    // on a looping movie; a looping movie therefore reads until an error or a stop.
    while (m_nCurrentFrame < m_nFrameCount && error == VMV_OK && m_Run.IsSet())
    {
        // Once a non-looping movie has read all its frames, the reader only idles until the
        // decoder has used the last one.
        if (m_bLoop || m_nNextRead < m_nFrameCount)
        {
            // The 20 ms slice lets the reader notice a cleared run event while no slot frees up.
            if (!m_pRingFree->Wait(WAIT_SLICE_MS))
                continue;
            if (!m_Run.IsSet())
                break;
            const uint64_t before = m_nFramesRead;
            error = ReadFrame();
            // ReadFrame also returns VMV_OK without reading when no slot is empty or playback no
            // longer runs; the unchanged count is what tells these cases apart from a real read.
            if (error == VMV_OK && m_nFramesRead == before)
            {
                // Nothing was read (the frame is already in the ring): the count goes back.
                m_pRingFree->Release();
                std::unique_lock<std::mutex> lock(m_RingLock);
                m_RingChanged.wait_for(lock, std::chrono::milliseconds(1));
            }
        }
        else
        {
            std::unique_lock<std::mutex> lock(m_RingLock);
            m_RingChanged.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
    // The movie played to its end (or the file failed): a waiting application wakes up and
    // sees that the player no longer runs.
    if (m_Run.IsSet())
        EndPlayback();
    {
        // The flag is set under the ring lock, so Start's wait, which reads it under the same
        // lock, cannot miss it between its check and its wait.
        std::lock_guard<std::mutex> lock(m_RingLock);
        m_bReaderDone = true;
    }
    m_RingChanged.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Sound

int32_t CVmvPlayer::StartSound()
{
    // Opens frame 0's sound for the selected track and sets up wave-out with 32 buffers of one
    // frame's PCM each. A movie without that sound, or a sound or device that cannot be opened,
    // returns VMV_OK with m_bHasSound cleared, so Start falls back to the timer.
    RingEntry* first;
    {
        std::lock_guard<std::mutex> lock(m_RingLock);
        first = FindEntry(0);
    }
    VmvChunk chunk;
    if (!first || !VmvFindSound(first->data.data(), first->data.size(), m_nSelectedIndex, chunk))
    {
        m_bHasSound = false;
        return VMV_OK;
    }
    if (!m_Sound.Open(chunk.payload, chunk.payloadSize) || m_Sound.BytesPerFrame() == 0)
    {
        m_bHasSound = false;
        SetError(VMV_ERROR_APC);
        return VMV_OK;
    }
    // This slice size sets both the length of each buffer and the spacing of the buffers in
    // m_WaveData.
    m_nPcmBytesPerFrame = m_Sound.SliceBytes();

    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(m_Sound.Stereo() ? 2 : 1);
    format.nSamplesPerSec = DWORD(m_Sound.SampleRate());
    format.wBitsPerSample = 16;
    // The format is 16-bit PCM: for stereo at 44100 Hz this gives a block of 4 bytes and 176400
    // bytes per second.
    format.nBlockAlign = WORD(2 * format.nChannels);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 0;
    if (waveOutOpen(&m_hWaveOut, WAVE_MAPPER, &format, reinterpret_cast<uintptr_t>(&CVmvPlayer::WaveCallback),
                    reinterpret_cast<uintptr_t>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
    {
        // The movie plays on, paced by the frame timer.
        m_hWaveOut = nullptr;
        m_bHasSound = false;
        SetError(VMV_ERROR_WAVE_OUT);
        return VMV_OK;
    }
    // At 100 the device volume is left as it is. SetVolume keeps stored values below 100, so the
    // product fits each 16-bit half: 99 × 0x028F is 64845.
    if (m_nVolume < 100)
        waveOutSetVolume(m_hWaveOut, DWORD(m_nVolume) * 0x028F028Fu);
    // The count starts at zero. WaveCallback releases one count each time the device returns a
    // played buffer, up to all 32, and the sound thread takes one per buffer it refills.
    m_pFreeBuffers = std::make_unique<CVmvSemaphore>(0, VMV_WAVE_BUFFERS);
    try
    {
        m_WaveData.assign(size_t(VMV_WAVE_BUFFERS) * m_nPcmBytesPerFrame, 0);
    }
    catch (const std::bad_alloc&)
    {
        SetError(VMV_ERROR_MEMORY);
        Stop();
        return VMV_ERROR_MEMORY;
    }

    // Frame 0 gives its picture and the sound of frames 0 to 31, one slice per buffer.
    const int32_t code = DecodeFrame(0, m_WaveData.data(), uint32_t(m_WaveData.size()));
    if (code != VMV_OK)
        return code;
    // The first picture is announced here, before the device has played anything.
    if (m_pFrameEvent)
        m_pFrameEvent->Set();
    for (int i = 0; i < VMV_WAVE_BUFFERS; ++i)
    {
        WAVEHDR& header = m_WaveHeaders[i];
        header = WAVEHDR();
        header.lpData = reinterpret_cast<char*>(m_WaveData.data() + size_t(i) * m_nPcmBytesPerFrame);
        header.dwBufferLength = m_nPcmBytesPerFrame;
        // A buffer that cannot be prepared or written ends the queueing: the error is recorded and
        // the buffers after it stay unqueued.
        if (waveOutPrepareHeader(m_hWaveOut, &header, sizeof header) != MMSYSERR_NOERROR ||
            waveOutWrite(m_hWaveOut, &header, sizeof header) != MMSYSERR_NOERROR)
        {
            SetError(VMV_ERROR_WAVE_OUT);
            break;
        }
    }
    // Wave-out returns buffers in the order they were written, so the first to come back, and the
    // first to refill, is buffer 0.
    m_nWaveIndex = 0;
    try
    {
        m_SoundThread = std::thread([this] { SoundThread(); });
    }
    catch (const std::system_error&)
    {
        SetError(VMV_ERROR_THREAD);
        Stop();
        return VMV_ERROR_THREAD;
    }
    return VMV_OK;
}

// Runs as the wave-out device's callback. Each WOM_DONE means one buffer has played and lets the
// sound thread refill one; other messages are ignored.
void CVmvPlayer::WaveCallback(HWAVEOUT, UINT message, uintptr_t instance, uintptr_t, uintptr_t)
{
    if (message != WOM_DONE)
        return;
    auto* player = reinterpret_cast<CVmvPlayer*>(instance);
    if (player->m_pFreeBuffers)
        player->m_pFreeBuffers->Release();
}

// Paces the movie by the sound. Each buffer the device returns costs one DecodeFrame of the
// current frame, which fills that buffer with the frame's sound and publishes its picture. The
// buffer is then queued again and the application is told of the new frame.
void CVmvPlayer::SoundThread()
{
    while (m_Run.IsSet())
    {
        if (!m_pFreeBuffers->Wait(WAIT_SLICE_MS) || !m_Run.IsSet())
            continue;
        WAVEHDR& header = m_WaveHeaders[m_nWaveIndex];
        // A failed decode has already ended playback in DecodeFrame; the thread only leaves.
        if (DecodeFrame(m_nCurrentFrame, reinterpret_cast<uint8_t*>(header.lpData), header.dwBufferLength) != VMV_OK)
            break;
        if (waveOutWrite(m_hWaveOut, &header, sizeof header) != MMSYSERR_NOERROR)
        {
            SetError(VMV_ERROR_WAVE_OUT);
            EndPlayback();
            break;
        }
        // The index cycles in the device's return order: after buffer 31 comes buffer 0.
        m_nWaveIndex = (m_nWaveIndex + 1) % VMV_WAVE_BUFFERS;
        if (m_pFrameEvent)
            m_pFrameEvent->Set();
        if (m_pFrameCallback)
            m_pFrameCallback(m_pFrameUser);
    }
}

// The first reset returns every queued buffer, so the thread's waits end. The extra release wakes
// the thread even when no buffer was queued, and with the run event already clear it leaves its
// loop. The second reset after the join takes back any buffer the thread wrote in between, since a
// header can only be unprepared once the device has returned it.
void CVmvPlayer::StopSound()
{
    if (m_hWaveOut)
        waveOutReset(m_hWaveOut);
    if (m_SoundThread.joinable())
    {
        if (m_pFreeBuffers)
            m_pFreeBuffers->Release();
        m_SoundThread.join();
    }
    if (m_hWaveOut)
    {
        waveOutReset(m_hWaveOut);
        for (WAVEHDR& header : m_WaveHeaders)
            if (header.dwFlags & WHDR_PREPARED)
                waveOutUnprepareHeader(m_hWaveOut, &header, sizeof header);
        waveOutClose(m_hWaveOut);
        m_hWaveOut = nullptr;
    }
    for (WAVEHDR& header : m_WaveHeaders)
        header = WAVEHDR();
    m_pFreeBuffers.reset();
    m_WaveData = {};
    m_bHasSound = false;
}

// ---------------------------------------------------------------------------------------------
// The frame timer

void CVmvPlayer::StartTimer(double fps)
{
    // Any earlier timer is killed first, so at most one timer ticks; an fps of 0 or less starts
    // none. The timer gets the exact period, 1000 / 29.97 = 33.37 ms, while m_nTimerPeriod keeps
    // it truncated to 33.
    StopTimer();
    if (fps <= 0.0)
        return;
    // The first tick after each start does nothing, so the first decode comes one period later.
    m_bSkipFirstTick = true;
    m_bTickBusy = false;
    m_nTimerPeriod = int32_t(1000.0 / fps);
    std::lock_guard<std::mutex> lock(m_TimerLock);
    m_pTimer = StartVmvFrameTimer(1000.0 / fps, [this] { TimerTick(); });
}

void CVmvPlayer::StopTimer()
{
    // The timer is taken out under the lock and killed after the lock is released, so Kill, which
    // waits for a tick in progress, never waits while holding m_TimerLock.
    std::unique_ptr<CVmvFrameTimer> timer;
    {
        std::lock_guard<std::mutex> lock(m_TimerLock);
        timer = std::move(m_pTimer);
    }
    if (timer)
        timer->Kill();
}

void CVmvPlayer::TimerTick()
{
    // The exchange lets only one tick decode at a time; a tick that arrives while another is still
    // decoding is dropped, not queued.
    if (!m_Run.IsSet() || m_bTickBusy.exchange(true))
        return;
    if (m_bSkipFirstTick.exchange(false))
    {
        m_bTickBusy = false;
        return;
    }
    // No sound buffer is passed, so only the picture is decoded. The result is not checked because
    // a failed frame has already ended playback inside DecodeFrame.
    DecodeFrame(m_nCurrentFrame, nullptr, 0);
    if (m_pFrameEvent)
        m_pFrameEvent->Set();
    if (m_pFrameCallback)
        m_pFrameCallback(m_pFrameUser);
    m_bTickBusy = false;
}

// ---------------------------------------------------------------------------------------------
// Stop

void CVmvPlayer::Stop()
{
    // Clearing the run event first makes every thread loop, and DecodeFrame's wait, leave.
    // m_bStopping then makes a Stop that overlaps one in progress return at once.
    if (m_Run.IsSet())
        m_Run.Reset();
    if (m_bStopping.exchange(true))
        return; // a stop is in progress
    // With nothing opened or running, nothing is released and the stop flag is put back.
    const bool active = m_bOpened || m_Reader.joinable() || m_SoundThread.joinable() || m_pTimer || m_hWaveOut ||
                        m_hOwnWindow || m_DisplayThread.joinable();
    if (!active)
    {
        m_bStopping = false;
        return;
    }
    // The close event and the notify make a DecodeFrame waiting for a record return at once.
    m_Close.Set();
    m_RingChanged.notify_all();

    // The threads end before what they use goes: the timer (its kill waits for a tick in
    // progress), the reader (it ends playback through the sound's semaphore), then a decode in
    // progress on the sound thread, which sees the close event, and the sound itself.
    StopTimer();
    if (m_Reader.joinable())
    {
        // The release frees a reader blocked on a full ring. A Stop running on the reader thread
        // itself cannot join it, so it detaches it instead.
        if (m_pRingFree)
            m_pRingFree->Release();
        if (m_Reader.get_id() != std::this_thread::get_id())
            m_Reader.join();
        else
            m_Reader.detach();
    }
    const auto limit = std::chrono::steady_clock::now() + DECODE_END_LIMIT;
    // Polls the decoding flag every millisecond for up to ten seconds, so the buffers and the
    // sound below are not freed under a decode still running.
    while (m_bDecoding && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    StopSound();
    // The display thread, the display mode, the library's surfaces, the DIB section, the window.
    StopOwnOutput();
    // The ring and its semaphore go only after the threads, and m_bReaderDone is cleared for the
    // next Start's wait.
    m_pRingFree.reset();
    {
        std::lock_guard<std::mutex> lock(m_RingLock);
        m_Ring.clear();
        m_bReaderDone = false;
    }
    CloseSource();
    m_SavedFirstChunk = {};
    {
        std::lock_guard<std::mutex> lock(m_PictureLock);
        m_pTarget = nullptr;
        m_nTargetSize = 0;
        m_OutputKind = VmvOutputKind::None;
        m_DecoderImage = VmvYuvPicture();
        m_Planes = {};
    }
    m_Decoded = {};
    FreeFrameBuffers();
    // The JPEG state is freed only if its init succeeded in Open.
    if (m_bJpegReady)
        JpegFree(&m_Jpeg);
    m_bJpegReady = false;
    m_Xvid.Destroy();
    m_bOpened = false;
    m_bHasSound = false;
    // The close event is cleared last, ready for the next Start.
    m_Close.Reset();
    m_bStopping = false;
}

// ---------------------------------------------------------------------------------------------
// Settings

CVmvEvent* CVmvPlayer::GetFrameEvent()
{
    // Not while running, nor while a thread that sets it is still there.
    if (IsRunning() || m_Reader.joinable())
        return nullptr;
    // Each call makes a new event, and the frame event and the frame callback exclude each other:
    // taking the event drops the callback. The player keeps ownership, and the pointer ends with
    // the next GetFrameEvent or SetFrameCallback.
    m_pFrameEvent = std::make_unique<CVmvEvent>(false);
    m_pFrameCallback = nullptr;
    m_pFrameUser = nullptr;
    return m_pFrameEvent.get();
}

bool CVmvPlayer::SetFrameCallback(FrameCallback callback, void* user)
{
    if (IsRunning() || m_Reader.joinable())
        return false;
    // Setting a callback drops the frame event, and with it any pointer GetFrameEvent returned.
    m_pFrameEvent.reset();
    m_pFrameCallback = callback;
    m_pFrameUser = user;
    return true;
}

bool CVmvPlayer::SetChunkCallback(ChunkCallback callback, void* user)
{
    // Only a running player refuses here; the frame event and frame callback also wait for the
    // reader thread to be gone.
    if (IsRunning())
        return false;
    m_pChunkCallback = callback;
    m_pChunkUser = user;
    return true;
}

bool CVmvPlayer::SetMaskCallback(MaskCallback callback, void* user)
{
    if (IsRunning())
        return false;
    // The blend tables are built once, at the first non-null callback, and kept when the callback
    // is later cleared.
    if (callback && !m_pMaskTables)
    {
        try
        {
            m_pMaskTables = std::make_unique<VmvMaskTables>();
        }
        catch (const std::bad_alloc&)
        {
            SetError(VMV_ERROR_MEMORY);
            return false;
        }
        VmvBuildMaskTables(*m_pMaskTables);
    }
    m_pMaskCallback = callback;
    m_pMaskUser = user;
    return true;
}

void CVmvPlayer::Pause()
{
    if (!IsRunning())
        return;
    // With sound, the device is paused; the sound thread then gets no buffers back and decodes
    // nothing, so the pictures stop too. Without sound, the timer is killed.
    if (m_hWaveOut)
        waveOutPause(m_hWaveOut);
    else
        StopTimer();
}

void CVmvPlayer::Resume()
{
    if (!IsRunning())
        return;
    // The timer restarts at the rate SetRate chose, or else at the movie's own rate; like any
    // start, it skips its first tick.
    if (m_hWaveOut)
        waveOutRestart(m_hWaveOut);
    else
        StartTimer(m_fRate > 0.0f ? m_fRate : m_fFps);
}

bool CVmvPlayer::SetRate(float fps)
{
    // With sound, the rate is changed on the device as the ratio fps / m_fFps, in 16.16 form with
    // the whole part in the high 16 bits. Doubling a 25 fps movie to 50 gives 2.0, sent as
    // 0x00020000; 37.5 gives 1.5, sent as 0x00018000. A ratio of 0 or below, NaN, or 65536 and
    // above is refused.
    if (m_hWaveOut)
    {
        const double rate = m_Sound.SampleRate();
        const double f = m_fFps != 0.0f ? rate * fps / m_fFps : fps;
        const double ratio = rate > 0 ? f / rate : 1.0;
        if (!(ratio > 0.0) || ratio >= 65536.0)
            return false;
        const double whole = std::floor(ratio);
        const DWORD fixed = DWORD(whole) << 16 | DWORD((ratio - whole) * 65536.0);
        return waveOutSetPlaybackRate(m_hWaveOut, fixed) == MMSYSERR_NOERROR;
    }
    // Without sound, 0 is accepted and changes nothing, and a negative or NaN rate is refused. A
    // positive rate is kept for Resume and applied at once while running.
    if (fps == 0.0f)
        return true;
    if (!(fps > 0.0f))
        return false;
    m_fRate = fps;
    if (IsRunning())
        StartTimer(fps);
    return true;
}

bool CVmvPlayer::SetVolume(int32_t volume)
{
    // Accepts 0 to 99. The value reaches the device at once only while sound plays; otherwise it
    // is applied at the next StartSound.
    if (volume < 0 || volume >= 100)
        return false;
    m_nVolume = volume;
    if (m_hWaveOut && IsRunning())
        waveOutSetVolume(m_hWaveOut, DWORD(volume) * 0x028F028Fu);
    return true;
}

bool CVmvPlayer::SetTrack(int32_t track)
{
    // The track number becomes the index of that track's sound chunk, which StartSound and
    // DecodeSound look for.
    if (IsRunning() || track < 0 || track >= m_Header.trackCount)
        return false;
    m_nSelectedIndex = m_Header.TrackIndex(track);
    return true;
}

bool CVmvPlayer::SetScreenMode(int32_t mode)
{
    if (IsRunning())
        return false;
    // 0 keeps the movie's size, while 800 and 1024 display at 800 × 600 and 1024 × 768. Frame
    // buffers are remade here only once a pixel format is set; otherwise SetPixelFormat sizes them
    // later.
    if (mode != 0 && mode != 800 && mode != 1024)
    {
        SetError(VMV_ERROR_ARGUMENT);
        return false;
    }
    m_nScreenMode = mode;
    m_nDisplayWidth = mode == 800 ? 800 : mode == 1024 ? 1024 : m_nWidth;
    m_nDisplayHeight = mode == 800 ? 600 : mode == 1024 ? 768 : m_nHeight;
    if (m_nPixelFormat && !AllocateFrameBuffers())
    {
        FreeFrameBuffers();
        SetError(VMV_ERROR_MEMORY);
        return false;
    }
    return true;
}

bool CVmvPlayer::SetFrameLimit(int32_t frames)
{
    if (IsRunning())
        return false;
    // The limit can only shorten the movie: 50 on a 200-frame movie plays 50 frames, while 0 or a
    // value at or above the count leaves m_nFrameCount as it is. A later, larger limit does not
    // lengthen a shortened count.
    if (frames > 0 && frames < m_nFrameCount)
        m_nFrameCount = frames;
    m_nFrameLimit = frames;
    return true;
}

bool CVmvPlayer::SetLoop(bool loop)
{
    if (IsRunning())
        return false;
    m_bLoop = loop;
    return true;
}

bool CVmvPlayer::GetSoundFormat(int32_t* stereo, int32_t* rate) const
{
    // Answers only once the sound is open, which StartSound does, and only when both pointers are
    // non-null.
    if (!m_Sound.IsOpen() || !stereo || !rate)
        return false;
    *stereo = m_Sound.Stereo() ? 1 : 0;
    *rate = m_Sound.SampleRate();
    return true;
}
