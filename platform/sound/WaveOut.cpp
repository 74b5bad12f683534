// Wave-out devices: a queue of blocks mixed in order, and a notifier thread per device that
// delivers the caller's messages.
//
// The audio callback only moves a finished block from the play queue to the message ring (both
// fixed arrays made at the open) and wakes the notifier; the notifier marks the block done and
// calls the caller's function.
#include "platform/sound/WaveOut.h"

#include "platform/sound/SoftMixer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Each open device is a WaveOutDevice registered as a mix source. waveOutWrite pushes headers onto
// its play queue; MixInto, on the mixing thread, plays them in order and posts WOM_DONE into the
// message ring; the device's notifier thread pops each message, marks the header done and calls
// the caller's function without holding the lock. The device's own lock guards its queue, messages
// and playback state, and the set of live handles has a lock of its own. Opening posts WOM_OPEN
// before the notifier starts; closing posts WOM_CLOSE and joins the notifier before deleting the
// device.
constexpr size_t QUEUE_CAPACITY = 1024;

// A ring over a vector sized once at construction, so Push and Pop never allocate; callers must
// check Full before Push and Empty before Pop or Front.
template <class T> class CFixedRing
{
public:
    explicit CFixedRing(size_t capacity) : m_Items(capacity) {}
    bool Empty() const { return m_Count == 0; }
    bool Full() const { return m_Count == m_Items.size(); }
    size_t Count() const { return m_Count; }
    T& Front() { return m_Items[m_Head]; }
    // The i-th item from the front, wrapping: with capacity 4 and head 3, At(1) is slot 0.
    T& At(size_t i) { return m_Items[(m_Head + i) % m_Items.size()]; }
    void Push(const T& item)
    {
        m_Items[(m_Head + m_Count) % m_Items.size()] = item;
        ++m_Count;
    }
    T Pop()
    {
        T item = m_Items[m_Head];
        m_Head = (m_Head + 1) % m_Items.size();
        --m_Count;
        return item;
    }

private:
    std::vector<T> m_Items;
    size_t m_Head = 0;
    size_t m_Count = 0;
};

struct Message
{
    UINT message;
    WAVEHDR* header;
};

std::mutex& HandlesLock()
{
    // Made on first use and never destroyed, so calls made during static destruction still find
    // the lock and the set.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::set<HWAVEOUT>& Handles()
{
    static std::set<HWAVEOUT>* handles = new std::set<HWAVEOUT>;
    return *handles;
}
} // namespace

struct WaveOutDevice final : public CMixSource
{
    // Push does not check for room, so the message ring is made larger than the play queue: twice
    // its capacity plus four, leaving room for WOM_OPEN and WOM_CLOSE beside the done messages.
    WaveOutDevice(const WAVEFORMATEX& f, LPWAVECALLBACK cb, uintptr_t inst)
        : format(f), callback(cb), instance(inst), queue(QUEUE_CAPACITY), messages(2 * QUEUE_CAPACITY + 4)
    {
    }

    void MixInto(int32_t* acc, uint32_t frames) override;
    void Post(UINT message, WAVEHDR* header); // with the lock held
    void Notifier();

    const WAVEFORMATEX format;
    const LPWAVECALLBACK callback;
    const uintptr_t instance;

    std::mutex lock;
    std::condition_variable wake;    // the notifier: a message or the end
    std::condition_variable drained; // waveOutReset: every message delivered
    CFixedRing<WAVEHDR*> queue;
    CFixedRing<Message> messages;
    // True while the caller's function runs with the lock released, so waveOutReset also waits for
    // a delivery in progress.
    bool delivering = false;
    // Once set, the notifier exits after the messages already queued have been delivered.
    bool closing = false;
    bool paused = false;
    // The fractional part left over after the front block's end carries into the next block.
    uint64_t position = 0; // in the front block, 32.32 frames
    // Whole source frames advanced since the open or the last reset; this is what
    // waveOutGetPosition reports.
    uint64_t framesPlayed = 0;
    // The low word is the left gain and the high word the right; 0xFFFF in either means unity.
    DWORD volume = 0xFFFFFFFFu;
    // The playback rate in 16.16 fixed point; 0x10000 is normal speed.
    DWORD rate = 0x10000;
    std::thread notifier;
};

void WaveOutDevice::Post(UINT message, WAVEHDR* header)
{
    messages.Push(Message{message, header});
}

void WaveOutDevice::MixInto(int32_t* acc, uint32_t frames)
{
    std::unique_lock<std::mutex> guard(lock);
    if (paused || queue.Empty())
        return;
    const uint32_t align = format.nBlockAlign;
    MixVoiceRoutine mix = GetMixVoiceRoutine(format.wBitsPerSample, format.nChannels);
    MixVoiceRun run;
    // The rate scales the step: 0x8000 halves it and plays at half speed, a lower pitch.
    run.step = (MixStep(format.nSamplesPerSec) * rate) >> 16;
    // 0xFFFF becomes exact unity (65536); any other value is used as a 16.16 fraction, so 0x8000
    // gives half gain.
    run.gainLeft = (volume & 0xFFFF) == 0xFFFF ? MIX_UNITY_GAIN : static_cast<int32_t>(volume & 0xFFFF);
    run.gainRight = (volume >> 16) == 0xFFFF ? MIX_UNITY_GAIN : static_cast<int32_t>(volume >> 16);
    // With a zero step the position would never advance, so nothing is mixed.
    if (run.step == 0)
        return;
    bool posted = false;
    uint32_t produced = 0;
    while (produced < frames && !queue.Empty())
    {
        WAVEHDR* h = queue.Front();
        // A trailing partial frame is dropped, and a block shorter than one frame has an end of 0,
        // so it is posted done without being mixed.
        uint32_t blockFrames = h->dwBufferLength / align;
        uint64_t end = static_cast<uint64_t>(blockFrames) << 32;
        if (position < end)
        {
            run.data = reinterpret_cast<const uint8_t*>(h->lpData);
            run.frames = blockFrames;
            WAVEHDR* next = queue.Count() > 1 ? queue.At(1) : nullptr;
            // The next block's first frame lets interpolation run across the join; a next block
            // with no whole frame, or no next block, holds the last frame.
            run.after = next && next->dwBufferLength >= align ? reinterpret_cast<const uint8_t*>(next->lpData) : nullptr;
            run.position = position;
            uint64_t before = position;
            produced += mix(acc + 2 * produced, frames - produced, run);
            position = run.position;
            // Counts integer-part crossings: moving from 1.5 to 3.25 adds 2.
            framesPlayed += (position >> 32) - (before >> 32);
        }
        if (position >= end)
        {
            // The overshoot past the end becomes the start position within the next block.
            position -= end;
            Post(WOM_DONE, queue.Pop());
            posted = true;
        }
    }
    guard.unlock();
    // The notifier is woken only after the lock is released, so it does not wake just to block on
    // it.
    if (posted)
        wake.notify_one();
}

void WaveOutDevice::Notifier()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        wake.wait(guard, [&] { return !messages.Empty() || closing; });
        // Closing with an empty ring ends the thread; messages still pending are delivered first.
        if (messages.Empty())
            break; // closing with nothing left to say
        Message m = messages.Pop();
        delivering = true;
        // Flags are changed under the lock, so the caller sees WHDR_DONE in its callback and
        // waveOutUnprepareHeader sees WHDR_INQUEUE cleared; WOM_OPEN and WOM_CLOSE carry no
        // header.
        if (m.header)
            m.header->dwFlags = (m.header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        // The lock is released during the call, so the caller's function may itself call the
        // waveOut functions on this device.
        guard.unlock();
        if (callback)
            callback(this, m.message, instance, reinterpret_cast<uintptr_t>(m.header), 0);
        guard.lock();
        delivering = false;
        // Wakes waveOutReset, which waits for an empty ring and no delivery in progress.
        if (messages.Empty())
            drained.notify_all();
        // WOM_CLOSE is the last message ever posted, so the thread ends after delivering it.
        if (m.message == WOM_CLOSE)
            break;
    }
}

namespace
{
// The device when the handle is live.
WaveOutDevice* Live(HWAVEOUT device)
{
    std::lock_guard<std::mutex> guard(HandlesLock());
    return device && Handles().count(device) ? device : nullptr;
}
} // namespace

UINT waveOutGetNumDevs()
{
    return 1;
}

MMRESULT waveOutOpen(HWAVEOUT* out, UINT id, const WAVEFORMATEX* format, uintptr_t callback, uintptr_t instance,
                     DWORD flags)
{
    // The mapper and device 0 both name the one device.
    if (id != WAVE_MAPPER && id != 0)
        return MMSYSERR_BADDEVICEID;
    if (!format)
        return MMSYSERR_INVALPARAM;
    DWORD kind = flags & CALLBACK_TYPEMASK;
    if (kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION)
        return MMSYSERR_INVALFLAG;
    if (!IsPlayablePcm(*format))
        return WAVERR_BADFORMAT;
    // A format query returns before out is checked, so it may pass a null out.
    if (flags & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    if (!out)
        return MMSYSERR_INVALPARAM;
    *out = nullptr;
    LPWAVECALLBACK function = kind == CALLBACK_FUNCTION ? reinterpret_cast<LPWAVECALLBACK>(callback) : nullptr;
    WaveOutDevice* device;
    try
    {
        device = new WaveOutDevice(*format, function, instance);
        {
            std::lock_guard<std::mutex> guard(device->lock);
            // Posted before the notifier starts, so WOM_OPEN is always the first message
            // delivered.
            device->Post(WOM_OPEN, nullptr);
        }
        device->notifier = std::thread([device] { device->Notifier(); });
    }
    catch (const std::exception&)
    {
        // Both a failed allocation and a thread that cannot start land here.
        return MMSYSERR_NOMEM;
    }
    {
        std::lock_guard<std::mutex> guard(HandlesLock());
        // The handle becomes live before the device is registered as a source, after which the
        // mixer may call MixInto at once.
        Handles().insert(device);
    }
    AcquireSoundOutput();
    RegisterMixSource(device);
    *out = device;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle)
{
    WaveOutDevice* device = Live(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> guard(device->lock);
        // Closing is refused while any block is still queued; waveOutReset empties the queue
        // first.
        if (!device->queue.Empty())
            return WAVERR_STILLPLAYING;
    }
    {
        std::lock_guard<std::mutex> guard(HandlesLock());
        // Removed from the live set first, so other calls on this handle fail while it is torn
        // down; unregistering then waits out a mix in progress.
        Handles().erase(device);
    }
    UnregisterMixSource(device);
    ReleaseSoundOutput();
    {
        std::lock_guard<std::mutex> guard(device->lock);
        device->Post(WOM_CLOSE, nullptr);
        device->closing = true;
    }
    device->wake.notify_one();
    // Joined before delete, so the notifier never touches a freed device.
    device->notifier.join();
    delete device;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size)
{
    if (!Live(handle))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    // Preparing only sets the flag; nothing is allocated.
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size)
{
    WaveOutDevice* device = Live(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(device->lock);
    // Checked under the lock, because the notifier clears WHDR_INQUEUE under the same lock.
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, UINT size)
{
    WaveOutDevice* device = Live(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    std::lock_guard<std::mutex> guard(device->lock);
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    // A full play queue refuses the block instead of growing, keeping the audio callback free of
    // allocation.
    if (device->queue.Full())
        return MMSYSERR_NOMEM;
    // WHDR_DONE from an earlier pass is cleared, so the caller can reuse a header once it comes
    // back done.
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    device->queue.Push(header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT handle)
{
    WaveOutDevice* device = Live(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(device->lock);
    // MixInto returns early while paused, so the position and the queue are kept as they are.
    device->paused = true;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT handle)
{
    WaveOutDevice* device = Live(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(device->lock);
    device->paused = false;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle)
{
    WaveOutDevice* device = Live(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    std::unique_lock<std::mutex> guard(device->lock);
    // Every queued header is returned with WOM_DONE, in queue order, whether or not it was played.
    while (!device->queue.Empty())
        device->Post(WOM_DONE, device->queue.Pop());
    device->position = 0;
    device->framesPlayed = 0;
    device->paused = false;
    device->wake.notify_one();
    // On the notifier's own thread, as from the caller's function, waiting would deadlock because
    // no one else delivers the messages, so the reset returns at once.
    if (std::this_thread::get_id() != device->notifier.get_id())
        device->drained.wait(guard, [&] { return device->messages.Empty() && !device->delivering; });
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT handle, MMTIME* time, UINT size)
{
    WaveOutDevice* device = Live(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!time || size < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(device->lock);
    uint64_t frames = device->framesPlayed;
    switch (time->wType)
    {
    case TIME_MS:
        // frames * 1000 is computed in 64 bits before dividing: 44100 frames at 22050 Hz give 2000
        // ms.
        time->u.ms = static_cast<DWORD>(frames * 1000 / device->format.nSamplesPerSec);
        break;
    case TIME_SAMPLES:
        time->u.sample = static_cast<DWORD>(frames);
        break;
    default:
        // Any other time format is answered in bytes, frames times the block alignment, and wType
        // is rewritten to say so.
        time->wType = TIME_BYTES;
        time->u.cb = static_cast<DWORD>(frames * device->format.nBlockAlign);
        break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT handle, DWORD volume)
{
    WaveOutDevice* device = Live(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(device->lock);
    // Stored as given; the next MixInto splits it into the left and right gains.
    device->volume = volume;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT handle, DWORD* volume)
{
    WaveOutDevice* device = Live(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!volume)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(device->lock);
    *volume = device->volume;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetPlaybackRate(HWAVEOUT handle, DWORD rate)
{
    WaveOutDevice* device = Live(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    // A zero rate is refused, so the step MixInto builds from it never starts at zero for this
    // reason.
    if (rate == 0)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(device->lock);
    device->rate = rate;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPlaybackRate(HWAVEOUT handle, DWORD* rate)
{
    WaveOutDevice* device = Live(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!rate)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(device->lock);
    *rate = device->rate;
    return MMSYSERR_NOERROR;
}
