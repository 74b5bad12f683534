// Wave-out devices: queued blocks heard in order, and their messages delivered in order on a
// thread of the device's own.
#include "platform/sound/SoftMixer.h"
#include "platform/sound/WaveOut.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct Messages
{
    std::mutex lock;
    std::condition_variable changed;
    std::vector<UINT> kinds;
    std::vector<WAVEHDR*> headers;
    std::vector<std::thread::id> threads;

    // Waits (bounded) until count messages came.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate form returns false if ten seconds pass before count entries arrive, so a
        // lost message fails the test instead of hanging it.
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return kinds.size() >= count; });
    }
};

// Each call appends one entry to each of the three vectors under the lock, so index i of kinds,
// headers and threads describes the same message. The instance value given to waveOutOpen is the
// address of the fixture's Messages.
void Callback(HWAVEOUT, UINT message, uintptr_t instance, uintptr_t param1, uintptr_t)
{
    auto* m = reinterpret_cast<Messages*>(instance);
    std::lock_guard<std::mutex> guard(m->lock);
    m->kinds.push_back(message);
    // param1 is recorded as a header for every message kind; the tests read it only for WOM_DONE
    // entries.
    m->headers.push_back(reinterpret_cast<WAVEHDR*>(param1));
    m->threads.push_back(std::this_thread::get_id());
    m->changed.notify_all();
}

class WaveOutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Switched on before the open and off in TearDown after the close, so every test of the
        // fixture runs with it set.
        SetSoundOutputOffline(true);
        // Mono, 16-bit PCM at MIX_RATE: a block align of 2 bytes gives MIX_RATE * 2 bytes per
        // second.
        WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, MIX_RATE, MIX_RATE * 2, 2, 16, 0};
        ASSERT_EQ(waveOutOpen(&m_Device, WAVE_MAPPER, &f, reinterpret_cast<uintptr_t>(&Callback),
                              reinterpret_cast<uintptr_t>(&m_Messages), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        // Three blocks of 100 samples (200 bytes each) hold the constants 1000, 2000 and 3000, so
        // each output sample shows which block it came from.
        for (int i = 0; i < 3; ++i)
        {
            m_Data[i].assign(100, static_cast<int16_t>(1000 * (i + 1)));
            // Zeroed so the flags start clear before waveOutPrepareHeader.
            m_Headers[i] = WAVEHDR{};
            m_Headers[i].lpData = reinterpret_cast<char*>(m_Data[i].data());
            m_Headers[i].dwBufferLength = 200;
            ASSERT_EQ(waveOutPrepareHeader(m_Device, &m_Headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        }
    }
    void TearDown() override
    {
        // A test that closes the device itself sets m_Device to null, so no second close happens
        // here.
        if (m_Device)
        {
            // A close with blocks still queued returns WAVERR_STILLPLAYING, as the second test
            // shows, so the queue is emptied first.
            waveOutReset(m_Device);
            EXPECT_EQ(waveOutClose(m_Device), MMSYSERR_NOERROR);
        }
        SetSoundOutputOffline(false);
    }

    HWAVEOUT m_Device = nullptr;
    Messages m_Messages;
    // lpData of each header points into these vectors, so they live exactly as long as the
    // headers.
    std::vector<int16_t> m_Data[3];
    WAVEHDR m_Headers[3];
};
} // namespace

TEST_F(WaveOutTest, BlocksPlayInOrderAndComeBackDoneOffTheCallersThread)
{
    for (WAVEHDR& h : m_Headers)
        ASSERT_EQ(waveOutWrite(m_Device, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutUnprepareHeader(m_Device, &m_Headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    // Output frames hold two int16_t values; the mono source is read from the even slots, and the
    // second test reads the odd slot as the right channel.
    std::vector<int16_t> out(2 * 350);
    PullSoundFrames(out.data(), 350);
    // Frame j comes from block j / 100: frame 150 lies in block 1 and must read 2000.
    for (int j = 0; j < 300; ++j)
        ASSERT_EQ(out[2 * j], 1000 * (j / 100 + 1)) << j;
    // Frame 320 lies past the 300 queued frames, so it must be silence.
    EXPECT_EQ(out[2 * 320], 0);
    // One WOM_OPEN from waveOutOpen plus one WOM_DONE for each of the three blocks.
    ASSERT_TRUE(m_Messages.WaitFor(4));
    std::lock_guard<std::mutex> guard(m_Messages.lock);
    EXPECT_EQ(m_Messages.kinds[0], WOM_OPEN);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Messages.kinds[i + 1], WOM_DONE);
        EXPECT_EQ(m_Messages.headers[i + 1], &m_Headers[i]);
        EXPECT_NE(m_Messages.threads[i + 1], std::this_thread::get_id());
        EXPECT_TRUE(m_Headers[i].dwFlags & WHDR_DONE);
        EXPECT_FALSE(m_Headers[i].dwFlags & WHDR_INQUEUE);
    }
    MMTIME time{TIME_BYTES, {0}};
    waveOutGetPosition(m_Device, &time, sizeof time);
    // Three played blocks of 200 bytes give 600.
    EXPECT_EQ(time.u.cb, 600u);
}

TEST_F(WaveOutTest, PauseRateVolumeResetAndClose)
{
    ASSERT_EQ(waveOutWrite(m_Device, &m_Headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(m_Device, &m_Headers[1], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    std::vector<int16_t> out(2 * 10);
    waveOutPause(m_Device);
    PullSoundFrames(out.data(), 10);
    // A paused device contributes silence even with blocks queued.
    EXPECT_EQ(out[0], 0);
    waveOutRestart(m_Device);
    waveOutSetVolume(m_Device, 0x8000FFFF); // left full, right half
    waveOutSetPlaybackRate(m_Device, 0x20000);
    PullSoundFrames(out.data(), 10);
    // With left at full volume the first sample of block 0 stays 1000; half volume on the right
    // gives about 500, allowing 1 for rounding.
    EXPECT_EQ(out[0], 1000);
    EXPECT_NEAR(out[1], 500, 1);
    EXPECT_EQ(waveOutClose(m_Device), WAVERR_STILLPLAYING);
    // A reset hands every queued block back before it returns.
    ASSERT_EQ(waveOutReset(m_Device), MMSYSERR_NOERROR);
    EXPECT_TRUE(m_Headers[1].dwFlags & WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(m_Device, &m_Headers[1], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(m_Device), MMSYSERR_NOERROR);
    std::lock_guard<std::mutex> guard(m_Messages.lock);
    // No WaitFor is needed: WOM_OPEN, a WOM_DONE for each of the two blocks handed back by the
    // reset, and WOM_CLOSE.
    ASSERT_EQ(m_Messages.kinds.size(), 4u);
    EXPECT_EQ(m_Messages.kinds[3], WOM_CLOSE);
    // Keeps TearDown from closing the handle a second time.
    m_Device = nullptr;
}

TEST(WaveOut, RefusesWhatItCannotPlay)
{
    HWAVEOUT device = nullptr;
    // 24-bit samples are refused at the open.
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, MIX_RATE, MIX_RATE * 3, 3, 24, 0};
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    f = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    // With WAVE_FORMAT_QUERY the call only asks whether the format is accepted, so no handle
    // pointer is needed.
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutOpen(&device, 5, &f, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    WAVEHDR h{};
    char data[8] = {};
    h.lpData = data;
    h.dwBufferLength = 8;
    // A header never passed to waveOutPrepareHeader cannot be queued.
    EXPECT_EQ(waveOutWrite(device, &h, sizeof h), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    // After a successful close the same handle is no longer accepted.
    EXPECT_EQ(waveOutClose(device), MMSYSERR_INVALHANDLE);
}
