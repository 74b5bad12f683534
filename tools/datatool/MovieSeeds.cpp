// Fuzz seeds of the movie container walk and of the subtitle formats, made by the project's
// container writer, JPEG, IX, Xvid and APC encoders.
#include "tools/datatool/Datatool.h"

#include "movie/ix/IxWriter.h"
#include "movie/player/VmvFormat.h"
#include "movie/player/VmvXvid.h"
#include "platform/jpeg/Jpeg.h"
#include "sound/apc/Adpcm.h"

#include <cmath>
#include <string>
#include <vector>

namespace datatool
{
namespace
{
std::vector<uint8_t> Picture(int width, int height, int seed)
{
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3), jpeg;
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 7 + size_t(seed) * 31);
    JpegEncode(rgb.data(), width, height, width * 3, JPEG_COLOR_RGB, 60, jpeg);
    return jpeg;
}

// A movie of frames JP pictures with an APC tone of L bytes a frame on tracks tracks.
std::vector<unsigned char> Movie(int frames, uint32_t perFrame, int tracks, bool stereo)
{
    // The movie is 16 by 8, the size Picture encodes each "JP" chunk at, so the header and every
    // picture agree.
    CVmvWriter writer(16, 8);
    writer.SetHasSound(perFrame != 0);
    writer.SetTrackCount(uint8_t(tracks));
    std::vector<uint8_t> apc;
    if (perFrame)
    {
        Adpcm_Init(ADPCM_VERSION);
        // Mono and stereo give the same sample count, (frames + 31) * 2 * perFrame; mono.qmv has
        // (4 + 31) * 2 * 20 = 1400 samples, which is 2800 PCM bytes for the encoder.
        const size_t samples = size_t(frames + 31) * (stereo ? perFrame : 2 * perFrame) * (stereo ? 2 : 1);
        std::vector<int16_t> pcm(samples);
        for (size_t i = 0; i < samples; ++i)
            pcm[i] = int16_t(9000 * std::sin(double(i) * 0.1));
        uint32_t size = 0;
        // The encoder is asked for the output size of samples * 2 bytes of 16-bit PCM, and the APC
        // buffer is sized to that before encoding.
        Adpcm_GetEncodedSize(uint32_t(samples * 2), &size, stereo);
        apc.resize(size);
        Adpcm_Encode(pcm.data(), uint32_t(samples * 2), apc.data(), size, 11025, stereo);
    }
    for (int k = 0; k < frames; ++k)
    {
        std::vector<VmvChunkOut> chunks = {VmvChunkOf("JP", 0, Picture(16, 8, k))};
        for (int t = 0; perFrame && t < tracks; ++t)
        {
            std::vector<uint8_t> payload;
            // The slices are contiguous: with perFrame 20, frame 0 takes APC bytes 0 to 672, frame
            // 1 takes 672 to 692, frame 2 takes 692 to 712, and so on.
            if (k == 0)
                payload.assign(apc.begin(), apc.begin() + 32 + 32 * perFrame);
            else
                payload.assign(apc.begin() + 32 + (k + 31) * perFrame, apc.begin() + 32 + (k + 32) * perFrame);
            // Every track gets the same payload, added in descending index order, tracks - 1 down
            // to 0; only frame 0 of a one-track movie is tagged "BB", and every other sound chunk
            // is tagged "AA".
            chunks.push_back(VmvChunkOf(k == 0 && tracks == 1 ? "BB" : "AA", uint8_t(tracks - 1 - t), payload));
        }
        writer.AddFrame(chunks);
    }
    // The copy only changes the element type to the one Seeds holds.
    const std::vector<uint8_t> file = writer.Finish();
    return std::vector<unsigned char>(file.begin(), file.end());
}

Seeds MovieSeeds()
{
    return {{"silent.qmv", Movie(3, 0, 1, false)},
            {"mono.qmv", Movie(4, 20, 1, false)},
            {"stereo-tracks.qmv", Movie(3, 12, 3, true)}};
}

// Movies of each picture kind for the picture decoding. An IX movie's last header byte chooses
// the decoder's format (15, 16, 32 by index), as the fuzz target reads it.
Seeds MoviePictureSeeds()
{
    Seeds seeds = {{"jp.qmv", Movie(3, 0, 1, false)}};
    const IxFormat formats[] = {IxFormat::Rgb555, IxFormat::Rgb565, IxFormat::Rgb32};
    uint32_t state = 7;
    for (uint8_t f = 0; f < 3; ++f)
    {
        CVmvWriter movie(24, 16);
        CIxWriter writer(formats[f], 24, 16);
        for (int k = 0; k < 3; ++k)
        {
            // The first argument is true only for frame 0; the second grows by 30 a frame: 30, 60,
            // 90.
            writer.BeginFrame(k == 0, 30 + 30 * k);
            // Random plans are coded until the writer reports the frame complete; one state value
            // serves every frame of all three formats.
            while (!writer.FrameComplete())
                writer.Code(IxRandomPlan(writer, state));
            movie.AddFrame({VmvChunkOf("IX", 0, writer.EndFrame())});
        }
        std::vector<uint8_t> file = movie.Finish();
        // The byte is overwritten after Finish, so the rest of the written header is left as the
        // writer made it.
        file[VMV_HEADER_SIZE - 1] = f;
        seeds.emplace_back("ix-" + std::to_string(int(formats[f])) + ".qmv",
                           std::vector<unsigned char>(file.begin(), file.end()));
    }
    CVmvXvidEncoder xvid;
    // When the Xvid encoder cannot be created, no "xv.qmv" seed is made.
    if (xvid.Create(16, 16, 15, 1))
    {
        CVmvWriter movie(16, 16);
        std::vector<uint32_t> pixels(16 * 16);
        for (int k = 0; k < 3; ++k)
        {
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = uint32_t(i * 0x010203u + uint32_t(k) * 0x203040u);
            std::vector<uint8_t> payload;
            // An encode failure stops adding frames, but the movie still holds every frame made so
            // far and is still kept as a seed.
            if (!xvid.Encode(pixels.data(), payload))
                break;
            movie.AddFrame({VmvChunkOf("XV", 0, payload)});
        }
        const std::vector<uint8_t> file = movie.Finish();
        seeds.emplace_back("xv.qmv", std::vector<unsigned char>(file.begin(), file.end()));
    }
    return seeds;
}

Seeds SubtitleSeeds()
{
    auto bytes = [](const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); };
    return {{"numbered.srt", bytes("1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\nworld\r\n\r\n"
                                   "2\r\n00:01:02,500 --> 00:01:04,000\r\nBye\r\n\r\n")},
            {"brace.txt", bytes("{1.5}{3.25}Hello|world\n{4}{5}Two\n")}};
}

// Each seed set is registered under its own name: "vmv", "subtitles" and "movie-pictures".
RegisterSeeds vmvSeeds("vmv", MovieSeeds);
RegisterSeeds subtitleSeeds("subtitles", SubtitleSeeds);
RegisterSeeds moviePictureSeeds("movie-pictures", MoviePictureSeeds);
} // namespace
} // namespace datatool
