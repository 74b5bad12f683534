// IX frames per second at 640 x 480, key frames and predicted frames, in each output format,
// next to xvidcore decoding the same pictures as MPEG-4 (I-frames, and P-frames after one
// I-frame) into the same pixel format. The pictures: a textured background with shapes moving
// over it, coded by our encoder (quality 75) and by xvidcore's (quantiser 4).
#include <benchmark/benchmark.h>

#include "movie/ix/IxDecoder.h"
#include "movie/ix/IxEncoder.h"

#include <xvid.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
// The 16 pictures make the predicted sequence. The 4 key frames are pictures 0, 4, 8 and 12 (k *
// 4), for both IX and xvidcore.
constexpr int kWidth = 640, kHeight = 480, kFrames = 16, kKeyFrames = 4;

// Frame k of the scene, 0x00RRGGBB.
std::vector<uint32_t> Scene(int k)
{
    std::vector<uint32_t> p(size_t(kWidth) * kHeight);
    // The noise starts from the same seed in every call, so the background is identical in every
    // picture and only the shapes change.
    uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            noise = noise * 1103515245u + 12345u;
            // The top 4 bits give noise from -8 to 7. With it, red stays within 52..186, green
            // within 82..196 and blue within 92..187, so no channel spills into its neighbour.
            const int n = int(noise >> 28) - 8;
            const int r = 60 + x * 120 / kWidth + n, g = 90 + y * 100 / kHeight + n,
                      b = 140 + int(40 * std::sin((x + y) / 23.0)) + n;
            p[size_t(y) * kWidth + x] = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    // Moving shapes: discs and boxes of flat colour with a shaded edge.
    const struct
    {
        int x, y, dx, dy, size;
        uint32_t colour;
        bool disc;
    } shapes[] = {{80, 60, 3, 1, 50, 0xE04030, true},   {400, 300, -2, -1, 70, 0x30C050, false},
                  {300, 100, 1, 3, 40, 0xF0F0F0, true}, {500, 120, -4, 2, 60, 0x2040E0, false},
                  {150, 350, 5, 0, 45, 0xE0D020, true}};
    for (const auto& s : shapes)
    {
        // Each shape moves by (dx, dy) per picture; the fourth box, at dx -4, is 60 pixels left of
        // its start by picture 15.
        const int cx = s.x + s.dx * k, cy = s.y + s.dy * k;
        for (int y = cy - s.size; y <= cy + s.size; ++y)
            for (int x = cx - s.size; x <= cx + s.size; ++x)
            {
                // Any part of a shape outside the picture is dropped, so shapes may move over the
                // edge.
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
                    continue;
                const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (s.disc && d2 > s.size * s.size)
                    continue;
                // The shade falls with the squared distance from the centre, by at most 120. A box
                // of size 70 has d2 = 9,800 at its corner, and 9,800 / 281 = 34, so its shade is
                // 221.
                const int shade = 255 - std::min(120, d2 / (s.size * 4 + 1));
                const uint32_t c = s.colour;
                // Each channel is scaled by shade / 255, so a full shade of 255 keeps the shape's
                // own colour.
                p[size_t(y) * kWidth + x] = ((c >> 16 & 255) * shade / 255) << 16 | ((c >> 8 & 255) * shade / 255) << 8 |
                                            (c & 255) * shade / 255;
            }
    }
    return p;
}

// The pictures are built once, on the first call, and shared by every benchmark and both encoders.
const std::vector<std::vector<uint32_t>>& Pictures()
{
    static const std::vector<std::vector<uint32_t>> pictures = [] {
        std::vector<std::vector<uint32_t>> all;
        for (int k = 0; k < kFrames; ++k)
            all.push_back(Scene(k));
        return all;
    }();
    return pictures;
}

// 15 and 16 pick the 15- and 16-bit formats; any other value, here 32, picks 32 bits.
IxFormat FormatOf(int64_t f) { return f == 15 ? IxFormat::Rgb555 : f == 16 ? IxFormat::Rgb565 : IxFormat::Rgb32; }

// The IX frames of a format: the sequence (one key frame, then predicted frames) with the
// pictures they decode to, and key frames alone.
struct IxStreams
{
    std::vector<std::vector<uint8_t>> sequence, pictures, keys;
};

const IxStreams& Ix(IxFormat format)
{
    // There is one entry per format, filled on the first request. std::map keeps references to its
    // elements valid when later formats are inserted, so returned references stay usable.
    static std::map<IxFormat, IxStreams> cache;
    auto it = cache.find(format);
    if (it != cache.end())
        return it->second;
    IxStreams s;
    IxEncoderOptions options;
    options.quality = 75;
    CIxEncoder sequence(format, kWidth, kHeight, options);
    for (const auto& p : Pictures())
    {
        s.sequence.push_back(sequence.Encode(p.data()));
        // The encoder's picture after each frame is kept as the reference that the predicted-frame
        // benchmark hands the decoder for the next frame.
        s.pictures.push_back(sequence.Writer().Picture());
    }
    // A second encoder, with the same quality but a key interval of 1, codes pictures 0, 4, 8 and
    // 12 as key frames.
    options.keyInterval = 1;
    CIxEncoder keys(format, kWidth, kHeight, options);
    for (int k = 0; k < kKeyFrames; ++k)
        s.keys.push_back(keys.Encode(Pictures()[size_t(k) * 4].data()));
    return cache[format] = s;
}

struct XvidStreams
{
    std::vector<std::vector<uint8_t>> sequence, keys;
};

std::vector<std::vector<uint8_t>> XvidEncode(bool allKeys, int count)
{
    // The time base is 1/15 s per frame. With a key interval of 300, only the first frame of the
    // 16-frame sequence is a key frame; allKeys forces every frame to be an I-frame.
    xvid_enc_create_t create{};
    create.version = XVID_VERSION;
    create.width = kWidth;
    create.height = kHeight;
    create.fincr = 1;
    create.fbase = 15;
    create.max_key_interval = allKeys ? 1 : 300;
    xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr);
    std::vector<std::vector<uint8_t>> out;
    // One output buffer of 4 bytes per pixel is reused for each encoded frame, and its bytes are
    // copied out after every call.
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight * 4);
    for (int k = 0; k < count; ++k)
    {
        const std::vector<uint32_t>& p = Pictures()[size_t(allKeys ? k * 4 : k)];
        xvid_enc_frame_t frame{};
        frame.version = XVID_VERSION;
        // On a little-endian machine the 0x00RRGGBB words lie in memory as B, G, R, 0, which is
        // the BGRA order.
        frame.input.csp = XVID_CSP_BGRA;
        frame.input.plane[0] = const_cast<uint32_t*>(p.data());
        frame.input.stride[0] = kWidth * 4;
        frame.vop_flags = XVID_VOP_HALFPEL;
        frame.motion = XVID_ME_ADVANCEDDIAMOND16 | XVID_ME_HALFPELREFINE16;
        frame.type = allKeys ? XVID_TYPE_IVOP : XVID_TYPE_AUTO;
        frame.quant = 4;
        frame.bitstream = buffer.data();
        frame.length = int(buffer.size());
        const int size = xvid_encore(create.handle, XVID_ENC_ENCODE, &frame, nullptr);
        // A negative return from xvid_encore counts as zero bytes, which leaves an empty frame.
        out.emplace_back(buffer.begin(), buffer.begin() + std::max(size, 0));
    }
    xvid_encore(create.handle, XVID_ENC_DESTROY, nullptr, nullptr);
    return out;
}

const XvidStreams& Xvid()
{
    // xvidcore's global init runs once, before either encoding, and both streams are then kept for
    // the whole program.
    static const XvidStreams streams = [] {
        xvid_gbl_init_t init{};
        init.version = XVID_VERSION;
        xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
        return XvidStreams{XvidEncode(false, kFrames), XvidEncode(true, kKeyFrames)};
    }();
    return streams;
}

class CXvidDecoder
{
public:
    // The output colour space and bytes per pixel follow the format argument. 15 and 16 give 2
    // bytes, and only 32 gives 4; m_Out holds one whole picture.
    explicit CXvidDecoder(int64_t format)
        : m_Csp(format == 15 ? XVID_CSP_RGB555 : format == 16 ? XVID_CSP_RGB565 : XVID_CSP_BGRA),
          m_Bpp(format == 32 ? 4 : 2), m_Out(size_t(kWidth) * kHeight * size_t(m_Bpp))
    {
        xvid_dec_create_t create{};
        create.version = XVID_VERSION;
        create.width = kWidth;
        create.height = kHeight;
        xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr);
        m_Handle = create.handle;
    }
    ~CXvidDecoder() { xvid_decore(m_Handle, XVID_DEC_DESTROY, nullptr, nullptr); }

    void Decode(const std::vector<uint8_t>& frame)
    {
        const uint8_t* at = frame.data();
        int left = int(frame.size());
        // One call may consume only part of the input, so decoding continues on the remaining
        // bytes. It makes at most 4 calls and stops when a call consumes nothing or returns an
        // error.
        for (int guard = 0; left > 0 && guard < 4; ++guard)
        {
            xvid_dec_frame_t f{};
            f.version = XVID_VERSION;
            f.bitstream = const_cast<uint8_t*>(at);
            f.length = left;
            f.output.csp = m_Csp;
            f.output.plane[0] = m_Out.data();
            f.output.stride[0] = kWidth * m_Bpp;
            const int used = xvid_decore(m_Handle, XVID_DEC_DECODE, &f, nullptr);
            if (used <= 0)
                break;
            at += used;
            left -= used;
        }
        benchmark::DoNotOptimize(m_Out.data());
    }

private:
    void* m_Handle = nullptr;
    int m_Csp, m_Bpp;
    std::vector<uint8_t> m_Out;
};

// Frames per second, and the average size of the frames decoded.
void Frames(benchmark::State& state, const std::vector<std::vector<uint8_t>>& frames, size_t first = 0)
{
    // kIsRate divides the iteration count by the run's time, and each iteration decodes one frame,
    // so this counter is frames per second.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    double bytes = 0;
    for (size_t i = first; i < frames.size(); ++i)
        bytes += double(frames[i].size());
    // The average skips the frames before first; with first = 1, the 16-frame sequence averages
    // its 15 predicted frames.
    state.counters["bytes"] = bytes / double(frames.size() - first);
}

// Any nonzero argument selects the SSE2 routines, and zero selects the portable ones.
IxVariant VariantOf(int64_t v) { return v ? IxVariant::Sse2 : IxVariant::Portable; }

// Key frames: every macroblock transform-coded or copied from the picture so far.
void BM_IxKeyFrame(benchmark::State& state)
{
    const IxFormat format = FormatOf(state.range(0));
    const IxStreams& s = Ix(format);
    CIxDecoder decoder;
    decoder.Setup(format, kHeight, kWidth, VariantOf(state.range(1)));
    std::vector<uint8_t> target(size_t(kWidth) * kHeight * size_t(decoder.BytesPerPixel()));
    size_t k = 0;
    for (auto _ : state)
    {
        // The loop cycles through the 4 key frames. No reference picture is passed, since each key
        // frame decodes on its own.
        const auto& p = s.keys[k++ % s.keys.size()];
        if (!decoder.DecodeFrame(p.data(), p.size(), nullptr, target.data()))
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(target.data());
    }
    Frames(state, s.keys);
}

void BM_XvidKeyFrame(benchmark::State& state)
{
    const XvidStreams& s = Xvid();
    CXvidDecoder decoder(state.range(0));
    decoder.Decode(s.keys[0]); // the stream's header
    size_t k = 0;
    for (auto _ : state)
        decoder.Decode(s.keys[1 + k++ % (s.keys.size() - 1)]);
    Frames(state, s.keys, 1);
}

// Predicted frames, each against the picture before it.
void BM_IxPredictedFrame(benchmark::State& state)
{
    const IxFormat format = FormatOf(state.range(0));
    const IxStreams& s = Ix(format);
    CIxDecoder decoder;
    decoder.Setup(format, kHeight, kWidth, VariantOf(state.range(1)));
    std::vector<uint8_t> target(s.pictures[0].size());
    size_t k = 0;
    for (auto _ : state)
    {
        // f cycles from 1 to 15. Each frame takes its reference from the encoder's pictures, so no
        // decode depends on the order or on an earlier result.
        const size_t f = 1 + k++ % (s.sequence.size() - 1);
        if (!decoder.DecodeFrame(s.sequence[f].data(), s.sequence[f].size(), s.pictures[f - 1].data(), target.data()))
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(target.data());
    }
    Frames(state, s.sequence, 1);
}

void BM_XvidPredictedFrame(benchmark::State& state)
{
    const XvidStreams& s = Xvid();
    CXvidDecoder decoder(state.range(0));
    decoder.Decode(s.sequence[0]);
    size_t f = 1;
    for (auto _ : state)
    {
        // xvidcore keeps its own reference picture, so the frames must be decoded in order. After
        // frame 15, the I-frame is decoded again with the timer paused before the sequence
        // restarts.
        if (f == s.sequence.size())
        {
            state.PauseTiming();
            decoder.Decode(s.sequence[0]);
            f = 1;
            state.ResumeTiming();
        }
        decoder.Decode(s.sequence[f++]);
    }
    Frames(state, s.sequence, 1);
}

// The inverse transform of 64 blocks, against copying their bytes.
std::vector<int32_t> Blocks()
{
    // There are 64 blocks of 64 coefficients. Block b gets 1 + b % 20 values, or fewer when
    // positions repeat. Each value lies in the block's first 8 + b % 56 slots and runs from -2048
    // to 2047 (12 bits of the seed less 2048).
    std::vector<int32_t> blocks(64 * 64, 0);
    uint32_t seed = 3;
    for (int b = 0; b < 64; ++b)
        for (int i = 0; i < 1 + b % 20; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            blocks[size_t(b * 64 + (seed >> 8) % (8 + b % 56))] = int32_t(seed >> 20) - 2048;
        }
    return blocks;
}

void BM_IxTransform(benchmark::State& state)
{
    const std::vector<int32_t> source = Blocks();
    std::vector<int32_t> work(source.size());
    const IxTransformRoutine transform = IxTransformFor(VariantOf(state.range(0)));
    for (auto _ : state)
    {
        // The transform rewrites work in place, so the input is restored on each iteration. The
        // copy baseline times that same copy, so the transform's own share is the difference.
        std::memcpy(work.data(), source.data(), source.size() * 4);
        for (size_t b = 0; b < 64; ++b)
            transform(work.data() + b * 64, 0xFF, 0xFF);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}

void BM_TransformCopyBaseline(benchmark::State& state)
{
    const std::vector<int32_t> source = Blocks();
    std::vector<int32_t> work(source.size());
    for (auto _ : state)
    {
        std::memcpy(work.data(), source.data(), source.size() * 4);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}

// Block transfers over a whole picture, block by block from a picture displaced by (3, 2),
// against copying the picture's bytes.
void BM_IxTransfer(benchmark::State& state)
{
    const int bpp = int(state.range(0));
    const IxShape shape = IxShape(state.range(1));
    const IxOrientation orientation = IxOrientation(state.range(2));
    // The routine comes from the table for the pixel size and variant, at the index given by the
    // shape and orientation.
    const IxTransferRoutine routine = IxTransferTable(bpp, VariantOf(state.range(3)))[IxTransferIndex(shape, orientation)];
    const IxShapeSize size = IxSizeOf(shape);
    std::vector<uint8_t> source(size_t(kWidth) * kHeight * size_t(bpp), 0x35), target(source.size());
    const ptrdiff_t pitch = kWidth * bpp;
    for (auto _ : state)
    {
        // The bounds leave room for an 8-pixel block displaced by (3, 2) in the source. For 8 x 8
        // blocks, y runs from 0 to 464 and x from 0 to 624.
        for (int y = 0; y + 8 + 2 <= kHeight; y += size.height)
            for (int x = 0; x + 8 + 3 <= kWidth; x += size.width)
                routine(target.data() + y * pitch + x * bpp, source.data() + (y + 2) * pitch + (x + 3) * bpp, pitch);
        benchmark::DoNotOptimize(target.data());
    }
    // Throughput counts one whole picture per iteration, the same count the copy baseline uses.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

void BM_TransferCopyBaseline(benchmark::State& state)
{
    std::vector<uint8_t> source(size_t(kWidth) * kHeight * size_t(state.range(0)), 0x35), target(source.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
} // namespace

// 3 formats x 2 variants give 6 cases.
BENCHMARK(BM_IxKeyFrame)->ArgsProduct({{15, 16, 32}, {1, 0}})->ArgNames({"format", "sse2"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XvidKeyFrame)->Arg(15)->Arg(16)->Arg(32)->ArgName("format")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IxPredictedFrame)->ArgsProduct({{15, 16, 32}, {1, 0}})->ArgNames({"format", "sse2"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XvidPredictedFrame)->Arg(15)->Arg(16)->Arg(32)->ArgName("format")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IxTransform)->Arg(1)->Arg(0)->ArgName("sse2");
BENCHMARK(BM_TransformCopyBaseline);
// 2 pixel sizes x 3 shapes x 2 orientations x 2 variants give 24 cases.
BENCHMARK(BM_IxTransfer)
    ->ArgsProduct({{2, 4}, {int(IxShape::Block8x8), int(IxShape::Block4x4), int(IxShape::Block2x4)}, {0, 5}, {1, 0}})
    ->ArgNames({"bpp", "shape", "orientation", "sse2"});
BENCHMARK(BM_TransferCopyBaseline)->Arg(2)->Arg(4)->ArgName("bpp");
BENCHMARK_MAIN();
