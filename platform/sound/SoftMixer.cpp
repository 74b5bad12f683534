// The software mixer: voice routines, the list of sources, the output device and pulling.
#include "platform/sound/SoftMixer.h"

#include "platform/cpu/Simd.h"
#include "platform/system/Clock.h"

#include <SDL.h>
#include <smmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
// One sample frame as left and right values in 16-bit units.
template <int Bits, int Channels> inline void LoadFrame(const uint8_t* p, int32_t& left, int32_t& right)
{
    // Both branches produce values in 16-bit units: 16-bit samples are taken as they are, while
    // unsigned 8-bit samples are centred on 128 and scaled by 256, so 255 becomes 32512 and 0
    // becomes -32768. For mono, Channels - 1 is 0, so left and right read the same sample.
    if constexpr (Bits == 16)
    {
        int16_t s[Channels];
        std::memcpy(s, p, sizeof s);
        left = s[0];
        right = s[Channels - 1];
    }
    else
    {
        left = (static_cast<int32_t>(p[0]) - 128) * 256;
        right = (static_cast<int32_t>(p[Channels - 1]) - 128) * 256;
    }
}

// One output frame from a source frame and the one after it, at a fraction (15 bits) between.
template <int Bits, int Channels>
inline void MixFrame(int32_t* out, const uint8_t* frame, const uint8_t* next, int32_t frac, int32_t gainLeft,
                     int32_t gainRight)
{
    int32_t l0, r0, l1, r1;
    LoadFrame<Bits, Channels>(frame, l0, r0);
    LoadFrame<Bits, Channels>(next, l1, r1);
    // Linear interpolation with a 15-bit fraction. The product still fits in 32 bits: 65535 x
    // 32767 is below 2^31.
    int32_t l = l0 + (((l1 - l0) * frac) >> 15);
    int32_t r = r0 + (((r1 - r0) * frac) >> 15);
    // Each side's gain is applied and shifted down by MIX_ACC_SHIFT, then added to the accumulator
    // without clamping. Saturation happens only in ResolveMix.
    out[0] += (l * gainLeft) >> MIX_ACC_SHIFT;
    out[1] += (r * gainRight) >> MIX_ACC_SHIFT;
}

// pos is a 32.32 fixed-point frame index. This keeps the top 15 bits of the fractional part, so a
// half-way position 0x80000000 gives 0x4000, which is 16384 out of 32768.
inline int32_t Fraction(uint64_t pos)
{
    return static_cast<int32_t>((pos >> 17) & 0x7FFF);
}

// n output frames from a stretch of the run where every frame's following frame lies inside it.
using StretchRoutine = void (*)(int32_t* out, uint32_t n, const uint8_t* data, uint64_t& pos, uint64_t step,
                                int32_t gainLeft, int32_t gainRight);

// The caller guarantees that every frame read here has its successor inside the run, because p +
// frameBytes is read without a bounds check.
template <int Bits, int Channels>
void MixStretch(int32_t* out, uint32_t n, const uint8_t* data, uint64_t& pos, uint64_t step, int32_t gainLeft,
                int32_t gainRight)
{
    constexpr uint32_t frameBytes = Bits / 8 * Channels;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint8_t* p = data + (pos >> 32) * frameBytes;
        MixFrame<Bits, Channels>(out + 2 * i, p, p + frameBytes, Fraction(pos), gainLeft, gainRight);
        pos += step;
    }
}

// The same arithmetic on two output frames at a time (16-bit stereo).
__attribute__((target("sse4.1"))) void MixStretch16x2Sse41(int32_t* out, uint32_t n, const uint8_t* data,
                                                           uint64_t& pos, uint64_t step, int32_t gainLeft,
                                                           int32_t gainRight)
{
    // Lanes follow the accumulator layout: left, right for output frame a, then left, right for
    // output frame b.
    const __m128i gains = _mm_setr_epi32(gainLeft, gainRight, gainLeft, gainRight);
    uint32_t i = 0;
    for (; i + 2 <= n; i += 2)
    {
        uint64_t a = pos, b = pos + step;
        // Frames k and k + 1 of each output frame: l0 r0 l1 r1 as 16-bit values.
        __m128i fa = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + (a >> 32) * 4));
        __m128i fb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + (b >> 32) * 4));
        // Each load takes the frame at the position and the frame after it. Interleaving 32-bit
        // words puts both current frames in the low half and both following frames in the high
        // half.
        __m128i both = _mm_unpacklo_epi32(fa, fb); // l0a r0a l0b r0b l1a r1a l1b r1b
        __m128i s0 = _mm_cvtepi16_epi32(both);
        __m128i s1 = _mm_cvtepi16_epi32(_mm_srli_si128(both, 8));
        __m128i frac = _mm_setr_epi32(Fraction(a), Fraction(a), Fraction(b), Fraction(b));
        // This matches MixFrame lane by lane: subtract, multiply by the fraction, arithmetic shift
        // by 15, add.
        __m128i v = _mm_add_epi32(s0, _mm_srai_epi32(_mm_mullo_epi32(_mm_sub_epi32(s1, s0), frac), 15));
        __m128i w = _mm_srai_epi32(_mm_mullo_epi32(v, gains), MIX_ACC_SHIFT);
        __m128i* o = reinterpret_cast<__m128i*>(out + 2 * i);
        _mm_storeu_si128(o, _mm_add_epi32(_mm_loadu_si128(o), w));
        pos += 2 * step;
    }
    // When n is odd, the scalar routine mixes the last output frame.
    if (i < n)
        MixStretch<16, 2>(out + 2 * i, n - i, data, pos, step, gainLeft, gainRight);
}

// Returns how many output frames were mixed. This is fewer than frames when the position reaches
// the end of the run, and run.position is left where mixing stopped.
template <int Bits, int Channels, StretchRoutine Stretch = MixStretch<Bits, Channels>>
uint32_t MixVoice(int32_t* acc, uint32_t frames, MixVoiceRun& run)
{
    constexpr uint32_t frameBytes = Bits / 8 * Channels;
    const uint64_t step = run.step;
    // With run.frames at 0, end is 0 and the loop does nothing.
    const uint64_t end = static_cast<uint64_t>(run.frames) << 32;
    const uint64_t last = static_cast<uint64_t>(run.frames - 1) << 32;
    uint64_t pos = run.position;
    uint32_t produced = 0;
    while (produced < frames && pos < end)
    {
        if (pos < last)
        {
            // This counts the output frames whose position stays below the last frame. For
            // example, with 4 frames, pos 0 and a step of 1 << 31 (half speed), the count is
            // ceil(3 / 0.5) = 6: positions 0, 0.5, ... 2.5.
            uint64_t count = (last - pos + step - 1) / step;
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, frames - produced));
            Stretch(acc + 2 * produced, n, run.data, pos, step, run.gainLeft, run.gainRight);
            produced += n;
        }
        else
        {
            // The last frame leans towards the frame heard after it (held when there is none).
            const uint8_t* p = run.data + (pos >> 32) * frameBytes;
            // Positions from last up to end (3 and 3.5 in that example) are mixed one at a time
            // against run.after.
            MixFrame<Bits, Channels>(acc + 2 * produced, p, run.after ? run.after : p, Fraction(pos), run.gainLeft,
                                     run.gainRight);
            pos += step;
            ++produced;
        }
    }
    run.position = pos;
    return produced;
}

// Queried on every routine lookup rather than cached.
bool HasSse41() { return (GetSimdFeatures() & SIMD_SSE41) != 0; }

// Bounds the on-stack accumulator to 2 x 512 int32 values per pass.
constexpr uint32_t RENDER_CHUNK = 512;

struct MixerState
{
    // Guards sources. Render holds it for a whole render, so registering or unregistering a source
    // waits until no MixInto is running.
    std::mutex sourcesLock;
    std::vector<CMixSource*> sources;

    // Guards holders, offline and device.
    std::mutex outputLock;
    int holders = 0;
    bool offline = false;
    SDL_AudioDeviceID device = 0;
    // Read without the output lock by GetHeardFraction.
    std::atomic<bool> running{false}; // a device drives the mixer

    std::atomic<int32_t> lineGain{MIX_UNITY_GAIN};
    std::atomic<int32_t> primaryGain{MIX_UNITY_GAIN};
    std::atomic<uint64_t> mixed{0};
    // Counts renders. GetHeardFraction uses it to tell whether the render it asks about is still
    // the latest one.
    std::atomic<uint64_t> serial{0};
    std::atomic<uint64_t> renderStartNs{0};
    std::atomic<uint32_t> renderFrames{0};
};

MixerState& State()
{
    // Never destroyed: sources may outlive the statics of this file at exit.
    static MixerState* state = new MixerState;
    return *state;
}

uint64_t NowNanoseconds()
{
    uint64_t count = 0, frequency = 0;
    if (!QueryPerformanceCounter(&count) || !QueryPerformanceFrequency(&frequency) || !frequency)
        return 0;
    // Computed in long double so that count x 1e9 does not overflow: a count of 10^10 would
    // already give 10^19, which is above 2^64.
    return static_cast<uint64_t>(static_cast<long double>(count) * 1e9L / static_cast<long double>(frequency));
}

void Render(int16_t* out, uint32_t frames)
{
    MixerState& s = State();
    std::lock_guard<std::mutex> lock(s.sourcesLock);
    // The serial, start time and frame count are published before mixing, so GetHeardFraction
    // measures from the start of this render.
    s.serial.fetch_add(1);
    s.renderStartNs.store(NowNanoseconds());
    s.renderFrames.store(frames);
    // Line and primary gains are combined by multiplying and shifting right 16 bits, the same
    // scaling ResolveMix applies to the master gain.
    int32_t master = static_cast<int32_t>(
        (static_cast<int64_t>(s.lineGain.load()) * s.primaryGain.load()) >> 16);
    int32_t acc[2 * RENDER_CHUNK];
    for (uint32_t done = 0; done < frames;)
    {
        uint32_t n = std::min(RENDER_CHUNK, frames - done);
        std::memset(acc, 0, sizeof(int32_t) * 2 * n);
        for (CMixSource* source : s.sources)
            source->MixInto(acc, n);
        ResolveMix(acc, out + 2 * done, n, master);
        done += n;
    }
    s.mixed.fetch_add(frames);
}

void AudioCallback(void*, Uint8* stream, int length)
{
    // The device delivers 16-bit stereo, 4 bytes per frame.
    Render(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / 4);
}

SDL_AudioDeviceID OpenDevice()
{
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(MIX_RATE);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = AudioCallback;
    // Audio is initialised only if nothing has initialised it yet.
    bool ready = SDL_WasInit(SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_AudioDeviceID device = ready ? SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0) : 0;
    if (!device)
    {
        // No sound card: the dummy driver still drives the mixer in real time, so that
        // buffers play and end as they would.
        if (ready)
            SDL_AudioQuit();
        if (SDL_AudioInit("dummy") == 0)
            device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
    // Unpausing starts the callback, which drives Render.
    if (device)
        SDL_PauseAudioDevice(device, 0);
    return device;
}

// Opens or closes the device as the holders and the offline switch ask. Called with the output
// lock held and never with the sources lock held (closing waits for the callback).
void UpdateDevice(MixerState& s)
{
    // The device is wanted only while at least one holder exists and output is not switched
    // offline.
    bool wanted = s.holders > 0 && !s.offline;
    if (wanted && !s.device)
        s.device = OpenDevice();
    else if (!wanted && s.device)
    {
        SDL_CloseAudioDevice(s.device);
        s.device = 0;
    }
    // Stays false when opening failed, including the dummy fallback.
    s.running.store(s.device != 0);
}
} // namespace

bool IsMixFormAvailable(MixForm form)
{
    return form == MixForm::Portable || (form == MixForm::Sse41 && HasSse41());
}

MixVoiceRoutine GetMixVoiceRoutineForm(uint32_t bitsPerSample, uint32_t channels, MixForm form)
{
    // The SSE 4.1 routine is chosen only for 16-bit stereo, and only when the CPU has it. Any bit
    // depth other than 16 takes the 8-bit routines, and any channel count other than 2 takes the
    // mono ones.
    if (bitsPerSample == 16 && channels == 2 && form == MixForm::Sse41 && HasSse41())
        return MixVoice<16, 2, MixStretch16x2Sse41>;
    if (bitsPerSample == 16)
        return channels == 2 ? MixVoice<16, 2> : MixVoice<16, 1>;
    return channels == 2 ? MixVoice<8, 2> : MixVoice<8, 1>;
}

MixVoiceRoutine GetMixVoiceRoutine(uint32_t bitsPerSample, uint32_t channels)
{
    return GetMixVoiceRoutineForm(bitsPerSample, channels, HasSse41() ? MixForm::Sse41 : MixForm::Portable);
}

uint64_t MixStep(uint32_t sourceRate)
{
    // A source at MIX_RATE gives 1 << 32, one source frame per output frame; a source at half that
    // rate gives 1 << 31.
    return (static_cast<uint64_t>(sourceRate) << 32) / MIX_RATE;
}

int32_t GainFromHundredths(LONG volume)
{
    if (volume <= -10000)
        return 0;
    if (volume >= 0)
        return MIX_UNITY_GAIN;
    // 10^(v/2000) scaled to unity. For example, -2000 gives a tenth of unity and -6000 a
    // thousandth.
    return static_cast<int32_t>(std::lround(std::pow(10.0, volume / 2000.0) * MIX_UNITY_GAIN));
}

// Only the side opposite the pan is attenuated. Volume -1000 with pan 500 gives left -1500 and
// right -1000.
void GainsFromVolumePan(LONG volume, LONG pan, int32_t* left, int32_t* right)
{
    *left = GainFromHundredths(pan > 0 ? volume - pan : volume);
    *right = GainFromHundredths(pan < 0 ? volume + pan : volume);
}

void ResolveMix(const int32_t* acc, int16_t* out, uint32_t frames, int32_t masterGain)
{
    constexpr int32_t half = 1 << (MIX_ACC_SHIFT - 1);
    for (uint32_t i = 0; i < 2 * frames; ++i)
    {
        int64_t v = acc[i];
        if (masterGain != MIX_UNITY_GAIN)
            v = (v * masterGain) >> 16;
        // The master gain is applied before rounding. Adding half before the arithmetic shift
        // rounds to nearest, and the clamp saturates to 16 bits.
        v = (v + half) >> MIX_ACC_SHIFT;
        out[i] = static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
    }
}

void RegisterMixSource(CMixSource* source)
{
    MixerState& s = State();
    std::lock_guard<std::mutex> lock(s.sourcesLock);
    s.sources.push_back(source);
}

void UnregisterMixSource(CMixSource* source)
{
    MixerState& s = State();
    std::lock_guard<std::mutex> lock(s.sourcesLock);
    // Removes every copy of the pointer. A source that is not registered is ignored.
    s.sources.erase(std::remove(s.sources.begin(), s.sources.end(), source), s.sources.end());
}

void AcquireSoundOutput()
{
    MixerState& s = State();
    std::lock_guard<std::mutex> lock(s.outputLock);
    ++s.holders;
    UpdateDevice(s);
}

void ReleaseSoundOutput()
{
    MixerState& s = State();
    std::lock_guard<std::mutex> lock(s.outputLock);
    // Extra releases never drive holders below zero.
    if (s.holders > 0)
        --s.holders;
    UpdateDevice(s);
}

void SetSoundOutputOffline(bool offline)
{
    MixerState& s = State();
    std::lock_guard<std::mutex> lock(s.outputLock);
    // While offline the device is closed, and mixing happens only through PullSoundFrames.
    s.offline = offline;
    UpdateDevice(s);
}

bool IsSoundOutputOffline()
{
    MixerState& s = State();
    std::lock_guard<std::mutex> lock(s.outputLock);
    return s.offline;
}

void PullSoundFrames(int16_t* out, uint32_t frames)
{
    Render(out, frames);
}

uint64_t GetMixedFrameCount()
{
    return State().mixed.load();
}

void SetMixerLineGain(int32_t gain)
{
    // Clamped to 0..MIX_UNITY_GAIN, so the gain never amplifies.
    State().lineGain.store(std::clamp(gain, 0, MIX_UNITY_GAIN));
}

void SetPrimaryGain(int32_t gain)
{
    State().primaryGain.store(std::clamp(gain, 0, MIX_UNITY_GAIN));
}

uint64_t GetMixSerial()
{
    return State().serial.load();
}

double GetHeardFraction(uint64_t serial)
{
    MixerState& s = State();
    // Returns 1 (fully heard) when a newer render has started or no device is driving the mixer.
    if (serial != s.serial.load() || !s.running.load())
        return 1.0;
    uint32_t frames = s.renderFrames.load();
    if (!frames)
        return 1.0;
    double elapsed = static_cast<double>(NowNanoseconds() - s.renderStartNs.load()) * 1e-9;
    // Elapsed time expressed in output frames, over the frames of that render. If the time taken
    // so far equals 256 frames of a 512-frame render, the result is 0.5.
    return std::clamp(elapsed * MIX_RATE / frames, 0.0, 1.0);
}
