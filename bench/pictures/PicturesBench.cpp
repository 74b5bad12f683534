// Panorama face loading and the movie row copies, each against a baseline in the same run:
//  - a 768 x 768 JP6 face read through the JP6 loader straight into 32-bit and dithered 5-6-5
//    faces (and, for comparison, through a 24-bit picture and the row copy), each paired with the
//    JPEG library's own decode of the same picture into 24-bit rows (the counter
//    "face_over_decode": the goal is at most 1.10);
//  - each row copy over a 768 x 768 face, portable, SSE2 and SSSE3, against a plain copy of the
//    destination's bytes (compare with Memcpy*).
#include "bench/PairedTiming.h"
#include "display/PixelRows.h"
#include "display/Surface.h"
#include "display/Blend.h"
#include "platform/cpu/Simd.h"
#include "platform/files/Reader.h"
#include "platform/jpeg/Jpeg.h"
#include "views/JP6Loader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kFace = 768;

// A panorama-like face: smooth gradients, a grid and some texture.
std::vector<unsigned char> FacePixels()
{
    std::vector<unsigned char> rgb(size_t(kFace) * kFace * 3);
    for (int y = 0; y < kFace; ++y)
        for (int x = 0; x < kFace; ++x)
        {
            unsigned char* p = &rgb[(size_t(y) * kFace + x) * 3];
            const bool line = x % 96 < 2 || y % 96 < 2;
            p[0] = line ? 40 : uint8_t(120 + x / 8 + ((x * y) & 7));
            p[1] = line ? 40 : uint8_t(60 + y / 6);
            p[2] = line ? 40 : uint8_t(200 - (x + y) / 12);
        }
    return rgb;
}

const std::vector<unsigned char>& FaceJpeg()
{
    static const std::vector<unsigned char> jpeg = [] {
        std::vector<unsigned char> out;
        const auto rgb = FacePixels();
        JpegEncode(rgb.data(), kFace, kFace, kFace * 3, JPEG_COLOR_RGB, 90, out);
        return out;
    }();
    return jpeg;
}

const std::vector<unsigned char>& Panorama()
{
    static const std::vector<unsigned char> file = [] {
        uint8_t unused[3] = {};
        CBufferSurface size(kFace, kFace, CPixelFormat::FromId(PF_R8G8B8), unused);
        std::vector<unsigned char> bytes;
        CJP6Loader writer;
        writer.Init("v2.00.00");
        writer.Create(&bytes, size);
        for (int k = 0; k < 6; ++k)
            writer.AddChunk(JP6_FACE_JPEG, FaceJpeg().data(), int32_t(FaceJpeg().size()));
        writer.Finish();
        writer.Close();
        return bytes;
    }();
    return file;
}

// The JPEG library's own decode of the face's picture into 24-bit rows: the baseline.
struct LibraryDecode
{
    std::vector<unsigned char> out = std::vector<unsigned char>(size_t(kFace) * kFace * 3);

    void operator()()
    {
        const auto& jpeg = FaceJpeg();
        JpegProperties p;
        JpegInit(&p);
        p.jpegBuffer = jpeg.data();
        p.jpegSize = uint32_t(jpeg.size());
        p.dibBytes = out.data();
        p.dibWidth = p.dibHeight = kFace;
        JpegRead(&p, JPEG_READ_IMAGE_FROM_BUFFER);
        JpegFree(&p);
        benchmark::DoNotOptimize(out.data());
    }
};

void JpegLibraryDecode(benchmark::State& state)
{
    LibraryDecode decode;
    for (auto _ : state)
        decode();
}
BENCHMARK(JpegLibraryDecode)->Unit(benchmark::kMillisecond);

// One face read from the panorama into a face surface of the given format, as the panorama
// loads it: straight into the format (24-bit: the decode alone), or with TwoPass through a
// 24-bit picture and the row copy afterwards (the former way). Paired with the library's decode:
// the counter "face_over_decode" is the goal's figure (at most 1.10).
template <PixelFormatId Format, bool TwoPass>
void Jp6Face(benchmark::State& state)
{
    const auto& file = Panorama();
    CMemorySurface face(kFace, kFace, CPixelFormat::FromId(Format));
    CMemorySurface picture(kFace, kFace, CPixelFormat::FromId(PF_R8G8B8));
    CSurfaceLock faceLock(face, SURFACE_LOCK_WRITE);
    CSurfaceLock pictureLock(picture, SURFACE_LOCK_WRITE);
    LibraryDecode decode;
    bench::RunPaired(
        state, "face_over_decode",
        [&] {
            CMemorySource source(file.data(), file.size());
            CJP6Loader loader;
            loader.Init("v2.00.00");
            loader.Open(source);
            if (!TwoPass)
                loader.ReadFace(face);
            else
            {
                loader.ReadFace(picture);
                if (Format == PF_R5G6B5)
                    BlitRowsDither16(picture.pixels, face.pixels, kFace, kFace, face.pitch);
                else
                    BlitRowsTo32(picture.pixels, face.pixels, kFace, kFace, face.pitch);
            }
            benchmark::DoNotOptimize(face.pixels);
        },
        decode);
}
BENCHMARK(Jp6Face<PF_R8G8B8, false>)->Name("Jp6FaceDecodeOnly")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Jp6Face<PF_A8R8G8B8, false>)->Name("Jp6FaceTo32")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Jp6Face<PF_R5G6B5, false>)->Name("Jp6FaceTo565")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Jp6Face<PF_A8R8G8B8, true>)->Name("Jp6FaceTo32TwoPass")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Jp6Face<PF_R5G6B5, true>)->Name("Jp6FaceTo565TwoPass")->UseManualTime()->Unit(benchmark::kMillisecond);

// Limits the vector sets while alive and chooses the forms again.
struct Forms
{
    // 0 portable, 1 SSE2, 2 SSSE3.
    explicit Forms(int64_t level) : previous(SetSimdFeatureMask(kSimdLevels[level < 0 ? 0 : level > 2 ? 2 : level]))
    {
        SelectPixelRows();
        SelectBlendForms();
    }
    ~Forms()
    {
        SetSimdFeatureMask(previous);
        SelectPixelRows();
        SelectBlendForms();
    }
    uint32_t previous;
};

using RowCopy = void (*)(const void*, void*, int32_t, int32_t, int32_t);
template <RowCopy Copy, int SourceBytes, int DestinationBytes>
void Rows(benchmark::State& state)
{
    Forms forms(state.range(0));
    std::vector<unsigned char> source(size_t(kFace) * kFace * SourceBytes, 0x5A), target(size_t(kFace) * kFace * DestinationBytes);
    for (auto _ : state)
    {
        Copy(source.data(), target.data(), kFace, kFace, kFace);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(target.size()));
    state.SetLabel(GetPixelRows().name);
}
BENCHMARK(Rows<BlitRows24To32, 3, 4>)->Name("BlitRows24To32")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Rows<BlitRows24To565, 3, 2>)->Name("BlitRows24To565")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Rows<BlitRows24To555, 3, 2>)->Name("BlitRows24To555")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Rows<BlitRows32To565, 4, 2>)->Name("BlitRows32To565")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Rows<BlitRows32, 4, 4>)->Name("BlitRows32")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Rows<BlitRows565To32, 2, 4>)->Name("BlitRows565To32")->Arg(0)->Arg(1)->Arg(2);

template <int Bytes>
void Memcpy(benchmark::State& state)
{
    std::vector<unsigned char> source(size_t(kFace) * kFace * Bytes, 0x5A), target(source.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(target.size()));
}
BENCHMARK(Memcpy<4>)->Name("Memcpy32");
BENCHMARK(Memcpy<2>)->Name("Memcpy16");

void Blend32(benchmark::State& state)
{
    Forms forms(state.range(0));
    std::vector<uint32_t> source(size_t(kFace) * kFace, 0x80402010), target(source.size(), 0x10203040);
    for (auto _ : state)
    {
        BlendImages32(source.data(), target.data(), 100, kFace, kFace, kFace);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(target.size() * 4));
}
BENCHMARK(Blend32)->Name("BlendImages32")->Arg(0)->Arg(1)->Arg(2);
} // namespace

BENCHMARK_MAIN();
