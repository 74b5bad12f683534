/*
 * Builds the inputs that the movie tests give the player: seeded RGB gradients and their JPEG
 * encoding, a bit-packed MPEG-4 video object layer header, an ADPCM-coded sine tone cut into a
 * first chunk and per-frame slices, and whole movie files assembled by CVmvWriter. JpegMovie ties
 * these together. Frame k gets the picture of seed k. When perFrame is set, frame 0 also gets the
 * tone's first chunk and each later frame k gets slice k − 1. ManualTimers installs a timer
 * factory for as long as it lives, keeps a list of every timer it hands out, and fires them all on
 * each Tick, so a test can advance playback one step at a time.
 */
#include "MovieTestSupport.h"

#include "platform/jpeg/Jpeg.h"
#include "sound/apc/Adpcm.h"

#include <algorithm>
#include <cmath>

namespace movietest
{
// Each pixel's first byte rises with x and the seed, its second rises with y, and its third falls
// with the seed; the uint8_t casts wrap anything past 255. For width 64, x 32 and seed 2 the first
// byte is 40 + 5120 / 64 + 14 = 134.
std::vector<uint8_t> Rgb(int width, int height, int seed)
{
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            p[0] = uint8_t(40 + (x * 160) / std::max(width, 1) + seed * 7);
            p[1] = uint8_t(30 + (y * 180) / std::max(height, 1));
            p[2] = uint8_t(200 - seed * 11);
        }
    return rgb;
}

std::vector<uint8_t> Jpeg(int width, int height, int seed)
{
    std::vector<uint8_t> out;
    const std::vector<uint8_t> rgb = Rgb(width, height, seed);
    // Rows are packed without padding, so the stride passed is width * 3.
    JpegEncode(rgb.data(), width, height, width * 3, JPEG_COLOR_RGB, 100, out);
    return out;
}

std::vector<uint8_t> LayerHeader(int width, int height, const LayerOptions& o)
{
    // These four bytes are the start code. put then appends each field most significant bit first,
    // packed with no gaps between fields.
    std::vector<uint8_t> bytes = {0, 0, 1, 0x20};
    // Starting at 8 makes the first put push a fresh byte, so the fields never share a byte with
    // the start code.
    int used = 8; // bits used in the last byte: a new one is started first
    // put ORs bits into a byte that was pushed as zero, so it can only set bits. Trace: put(0, 1)
    // pushes byte 0x00 and uses its top bit. put(1, 8) then fills that byte's other 7 bits with
    // zeros and pushes a new byte 0x80 for its last bit.
    auto put = [&](uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
        {
            if (used == 8)
            {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() = uint8_t(bytes.back() | ((value >> i) & 1) << (7 - used));
            ++used;
        }
    };
    // The version decides the width of sprite_enable and whether the three version-2 fields
    // further down are written.
    const uint32_t verid = o.layerIdentifier ? 2 : 1;
    put(0, 1); // random_accessible_vol
    put(1, 8); // video_object_type_indication: simple
    put(o.layerIdentifier, 1);
    if (o.layerIdentifier)
        put(verid, 4), put(1, 3);
    put(o.extendedAspect ? 15 : 1, 4);
    // Extended aspect ratio 15 is followed by the pixel width and height as 8-bit fields, here 12
    // and 11.
    if (o.extendedAspect)
        put(12, 8), put(11, 8);
    put(o.vbv, 1); // vol_control_parameters
    if (o.vbv)
    {
        put(1, 2), put(1, 1), put(1, 1); // chroma_format 4:2:0, low_delay, vbv_parameters
        // The halves of the bit rate, the buffer size and the occupancy. Each 15- or 11-bit piece
        // is closed by a marker 1, except the 3-bit piece, which runs straight into the next one.
        put(100, 15), put(1, 1), put(0, 15), put(1, 1), put(50, 15), put(1, 1), put(0, 3), put(20, 11), put(1, 1),
            put(0, 15), put(1, 1);
    }
    put(0, 2); // rectangular
    // Marker, 16-bit time increment resolution, marker.
    put(1, 1), put(o.resolution, 16), put(1, 1);
    put(o.fixedRate, 1);
    if (o.fixedRate)
    {
        // The fixed increment is as wide as the bits needed for resolution − 1, and at least 1.
        // For 25, the value 24 shifts to zero after 5 bits, so bits = 5. A resolution of 0 wraps
        // resolution − 1u and stops at the cap of 16.
        int bits = 1;
        while (bits < 16 && ((o.resolution - 1u) >> bits))
            ++bits;
        put(1, bits);
    }
    // Width and height are 13-bit fields, each set between marker bits.
    put(1, 1), put(uint32_t(width), 13), put(1, 1), put(uint32_t(height), 13), put(1, 1);
    put(0, 1), put(1, 1);      // interlaced, obmc_disable
    put(0, verid == 1 ? 1 : 2); // sprite_enable
    put(0, 1), put(0, 1);       // not_8_bit, quant_type
    if (verid != 1)
        put(0, 1); // quarter_sample
    put(1, 1), put(1, 1), put(0, 1); // complexity_estimation_disable, resync_marker_disable, data_partitioned
    if (verid != 1)
        put(0, 1), put(0, 1); // newpred_enable, reduced_resolution_vop_enable
    put(0, 1);                // scalability
    put(0, 1);                // stuffing: a 0, then 1s to the byte's end
    // If the stuffing 0 fills the byte's last bit, used is already 8 and no 1s follow.
    while (used != 8)
        put(1, 1);
    return bytes;
}

Sound Tone(size_t frames, uint32_t perFrame, bool stereo, int32_t rate, double frequency)
{
    Sound s;
    s.perFrame = perFrame;
    // In both layouts a slice holds 2 * perFrame int16 samples, and frames + 31 slices are made so
    // that the first chunk can carry 32 of them. For 4 frames, mono, perFrame 100: 35 * 200 = 7000
    // samples.
    const size_t sampleFrames = (frames + 31) * (stereo ? perFrame : 2 * perFrame);
    std::vector<int16_t> pcm(sampleFrames * (stereo ? 2 : 1));
    for (size_t i = 0; i < sampleFrames; ++i)
    {
        // Amplitude 12000 stays well inside int16; in stereo the right channel is the left one
        // negated.
        const int16_t v = int16_t(12000 * std::sin(2 * M_PI * frequency * double(i) / rate));
        if (stereo)
            pcm[2 * i] = v, pcm[2 * i + 1] = int16_t(-v);
        else
            pcm[i] = v;
    }
    Adpcm_Init(ADPCM_VERSION);
    uint32_t size = 0;
    // The ADPCM calls take byte counts, hence pcm.size() * 2.
    Adpcm_GetEncodedSize(uint32_t(pcm.size() * 2), &size, stereo);
    std::vector<uint8_t> apc(size);
    Adpcm_Encode(pcm.data(), uint32_t(pcm.size() * 2), apc.data(), size, rate, stereo);
    // What the codes decode to, for the comparisons.
    s.pcm.resize(pcm.size());
    Adpcm_Decode(apc.data(), apc.size(), s.pcm.data(), s.pcm.size() * 2);
    // The first chunk is the first 32 bytes plus 32 slices of perFrame bytes.
    s.first.assign(apc.begin(), apc.begin() + 32 + 32 * perFrame);
    for (size_t k = 1; k < frames; ++k)
    {
        // Slice k begins right after the first chunk's 32 slices and the k − 1 slices before it.
        // With perFrame 100, k = 1 spans bytes 3232 to 3331.
        const size_t from = 32 + (k + 31) * perFrame;
        s.later.emplace_back(apc.begin() + long(from), apc.begin() + long(from + perFrame));
    }
    return s;
}

std::vector<uint8_t> Build(int width, int height, const std::vector<std::vector<VmvChunkOut>>& frames,
                           uint16_t period, bool hasSound)
{
    // Unlike JpegMovie, the frames' chunks come ready-made from the caller; Finish returns the
    // whole file.
    CVmvWriter writer(width, height, period);
    writer.SetHasSound(hasSound);
    for (const auto& frame : frames)
        writer.AddFrame(frame);
    return writer.Finish();
}

std::vector<uint8_t> JpegMovie(const MovieOptions& o, Sound* sound)
{
    Sound local;
    // Without a caller's Sound the tone goes into local, so the same code path runs either way.
    Sound& s = sound ? *sound : local;
    // With perFrame 0 a caller's Sound is left exactly as it was passed in.
    if (o.perFrame)
        s = Tone(size_t(o.frames), o.perFrame, o.stereo);
    CVmvWriter writer(o.width, o.height, o.period);
    writer.SetHasSound(o.perFrame != 0);
    writer.SetColourOrder(o.rgb);
    for (int k = 0; k < o.frames; ++k)
    {
        std::vector<VmvChunkOut> chunks = {VmvChunkOf("JP", 0, Jpeg(o.width, o.height, k))};
        if (o.perFrame)
            chunks.push_back(k == 0 ? VmvChunkOf("BB", 0, s.first) : VmvChunkOf("AA", 0, s.later[size_t(k - 1)]));
        writer.AddFrame(chunks);
    }
    return writer.Finish();
}

struct ManualTimers::Timer : CVmvFrameTimer
{
    // live counts timers that are still registered. The factory adds the timer to m_Timers; Kill
    // takes it out.
    Timer(ManualTimers& owner, VmvTimerTick t) : timers(owner), tick(std::move(t)) { ++timers.live; }
    ~Timer() override { Kill(); }
    void Kill() override
    {
        auto& list = timers.m_Timers;
        // The find guard makes Kill idempotent, so a Kill followed by the destructor's own Kill
        // decrements live only once.
        if (std::find(list.begin(), list.end(), this) != list.end())
        {
            list.erase(std::find(list.begin(), list.end(), this));
            --timers.live;
        }
    }
    ManualTimers& timers;
    VmvTimerTick tick;
};

ManualTimers::ManualTimers()
{
    // The requested period is recorded before the timer exists. The caller owns the returned
    // timer, and its destructor unregisters it, so Tick never reaches a destroyed timer.
    SetVmvTimerFactory([this](double period, VmvTimerTick tick) -> std::unique_ptr<CVmvFrameTimer> {
        periods.push_back(period);
        auto timer = std::make_unique<Timer>(*this, std::move(tick));
        m_Timers.push_back(timer.get());
        return timer;
    });
}

// Each Timer holds a reference to this object, so every timer must be destroyed before its
// ManualTimers is.
ManualTimers::~ManualTimers() { SetVmvTimerFactory({}); }

void ManualTimers::Tick()
{
    // The list is iterated as a copy because a tick may kill or start timers, which changes
    // m_Timers during the loop.
    const std::vector<Timer*> timers = m_Timers;
    for (Timer* t : timers)
        t->tick();
}
} // namespace movietest
