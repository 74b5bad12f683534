// datatool vmv-build DESC OUT: a movie file of "JP" (or "XV") pictures with APC sound tracks,
// and its subtitles beside it (OUT's name with ".srt", in the numbered format the movie item
// reads), for the tests and the sample.
//
// The description (see DescText.h for the syntax; file names are relative to the description):
//   movie width=W height=H [period=13] [colour=bgr|rgb] [tracks=1] [quality=85] [codec=jp|xv]
//   frame file=PICTURE [count=1]          a picture (PNG, PPM or JPEG) of the movie's size
//   draw count=N [colour=R,G,B] [label=TEXT]   N generated pictures: the colour darkening, a bar
//                                         sweeping across and the label
//   sound file=SOUND.wav [track=0]        16-bit PCM (mono or stereo) for a track
//   subtitle start=S end=E text=TEXT      seconds of movie time; '|' breaks the line
//   subtitles [base=100]                  the base time the subtitle file is written for
//
// The sound of a track is cut as the player reads it: frame 0's chunk holds the APC header and
// the codes of frames 0 to 31, each later frame's chunk those of the frame 31 places later; the
// sound is padded with silence to N + 31 frames. With one track the first chunk is "BB" and the
// others "AA" of index 0; with several, track n is carried by "AA" chunks of index tracks - 1 - n.
#include "tools/datatool/Datatool.h"
#include "tools/datatool/DescText.h"
#include "tools/datatool/Images.h"
#include "tools/datatool/Subtitles.h"

#include "movie/player/VmvFormat.h"
#include "movie/player/VmvXvid.h"
#include "platform/jpeg/Jpeg.h"
#include "sound/apc/Adpcm.h"
#include "sound/library/WaveChunks.h"
#include "sound/library/WaveWriter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace datatool
{
namespace
{
const std::string COMMAND = "vmv-build";

struct SoundTrack
{
    std::vector<uint8_t> header; // the APC header
    std::vector<uint8_t> codes;  // L bytes per frame, N + 31 frames
    uint32_t perFrame = 0;       // L
};

struct Description
{
    int width = 0, height = 0;
    uint16_t period = 13;
    bool rgb = false;
    int tracks = 1;
    int quality = 85;
    bool xvid = false;
    std::vector<Image> pictures;
    std::map<int, std::string> sounds;
    SubtitleSet subtitles;
};

Image DrawFrame(int width, int height, Colour colour, const std::string& label, int k, int count)
{
    Image image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.channels = 3;
    image.pixels.resize(size_t(width) * size_t(height) * 3);
    const int shade = 100 - 60 * k / std::max(count, 1);
    Fill(image, 0, 0, width, height,
         {uint8_t(colour.r * shade / 100), uint8_t(colour.g * shade / 100), uint8_t(colour.b * shade / 100)});
    const int bar = std::max(2, width / 16);
    const int x = (width - bar) * k / std::max(count - 1, 1);
    Fill(image, x, height * 3 / 4, x + bar, height * 3 / 4 + std::max(2, height / 24), {250, 250, 250});
    const int scale = std::max(1, std::min(width / std::max<int>(8 * int(label.size()) + 16, 1), height / 64));
    if (!label.empty())
        Text(image, label.c_str(), width / 2, height / 3 - 8 * scale, scale, {255, 255, 255});
    return image;
}

Description Read(const std::string& path)
{
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes))
        throw DescError(CannotRead(path));
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    auto relative = [&](const std::string& name) { return (folder / name).string(); };
    Description d;
    bool header = false;
    // A line's refusal names the description.
    try
    {
        for (const DescLine& l : ParseDescription(std::string(bytes.begin(), bytes.end())))
        {
            const std::string& k = l.keyword;
            if (k == "movie")
            {
                l.Allow({"width", "height", "period", "colour", "tracks", "quality", "codec"});
                d.width = l.Int("width");
                d.height = l.Int("height");
                d.period = uint16_t(l.U32("period", 13));
                d.rgb = l.Text("colour", "bgr") == "rgb";
                d.tracks = l.Int("tracks", 1);
                d.quality = l.Int("quality", 85);
                d.xvid = l.Text("codec", "jp") == "xv";
                if (d.width <= 0 || d.height <= 0 || d.width > 4096 || d.height > 4096)
                    l.Error("the movie needs a width and a height of 1 to 4096");
                if (d.tracks < 1 || d.tracks > 255)
                    l.Error("tracks must be 1 to 255");
                if (d.xvid && (d.width % 2 || d.height % 2))
                    l.Error("\"XV\" pictures need an even width and height");
                header = true;
            }
            else if (!header)
                l.Error("the description starts with 'movie'");
            else if (k == "frame")
            {
                l.Allow({"file", "count"});
                Image image;
                std::string error;
                if (!ReadImage(relative(l.Text("file")), 3, image, error))
                    l.Error(error);
                if (int(image.width) != d.width || int(image.height) != d.height)
                    l.Error(l.Text("file") + " is not of the movie's size");
                for (int i = 0; i < std::max(1, l.Int("count", 1)); ++i)
                    d.pictures.push_back(image);
            }
            else if (k == "draw")
            {
                l.Allow({"count", "colour", "label"});
                const int count = l.Int("count", 1);
                const std::vector<uint32_t> c = l.Has("colour") ? l.U32s("colour")
                                                                : std::vector<uint32_t>{40, 60, 120};
                if (c.size() != 3 || count < 1)
                    l.Error("'draw' needs a count and a colour of three values");
                for (int i = 0; i < count; ++i)
                    d.pictures.push_back(DrawFrame(d.width, d.height, {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])},
                                                   l.Text("label"), i, count));
            }
            else if (k == "sound")
            {
                l.Allow({"file", "track"});
                const int track = l.Int("track", 0);
                if (track < 0 || track >= d.tracks)
                    l.Error("no such track");
                d.sounds[track] = relative(l.Text("file"));
            }
            else if (!ReadSubtitleLine(l, d.subtitles))
                l.Error("unknown keyword '" + k + "'");
        }
    }
    catch (const DescError& e)
    {
        throw DescError(path + ": " + e.what());
    }
    if (d.pictures.empty() || d.pictures.size() > 65535)
        throw DescError(path + ": a movie has 1 to 65535 frames");
    return d;
}

// The sound of a WAV file cut for a movie of frames frames at fps.
SoundTrack CutSound(const std::string& path, size_t frames, double fps)
{
    WavePcmFormat format{};
    std::vector<uint8_t> pcm;
    if (!ReadWaveFile(path, format, pcm) || format.formatTag != 1 || format.bitsPerSample != 16 ||
        (format.channels != 1 && format.channels != 2) || format.samplesPerSec == 0 || format.samplesPerSec > 192000)
        throw DescError(path + ": not a 16-bit PCM WAV file in one or two channels");
    const bool stereo = format.channels == 2;
    SoundTrack track;
    // A mono byte holds two samples, a stereo byte one sample frame.
    track.perFrame = uint32_t(std::max<long>(1, std::lround(format.samplesPerSec / fps / (stereo ? 1 : 2))));
    const size_t samplesPerFrame = stereo ? track.perFrame : 2 * track.perFrame;
    const size_t frameBytes = stereo ? 4 : 2;
    const size_t total = (frames + 31) * samplesPerFrame * frameBytes;
    pcm.resize(total, 0);
    Adpcm_Init(ADPCM_VERSION);
    uint32_t size = 0;
    if (pcm.size() > UINT32_MAX / 2 || Adpcm_GetEncodedSize(uint32_t(pcm.size()), &size, stereo) != ADPCM_OK)
        throw DescError(path + ": too long for a movie");
    std::vector<uint8_t> apc(size, 0);
    if (Adpcm_Encode(pcm.data(), uint32_t(pcm.size()), apc.data(), size, int32_t(format.samplesPerSec), stereo) !=
        ADPCM_OK)
        throw DescError(path + ": the APC encoder refused the sound");
    track.header.assign(apc.begin(), apc.begin() + APC_HEADER_SIZE);
    track.codes.assign(apc.begin() + APC_HEADER_SIZE, apc.begin() + APC_HEADER_SIZE + (frames + 31) * track.perFrame);
    return track;
}

std::vector<uint8_t> Picture(const Description& d, const Image& image, CVmvXvidEncoder* xvid)
{
    std::vector<uint8_t> payload;
    if (xvid)
    {
        std::vector<uint32_t> pixels(size_t(d.width) * size_t(d.height));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint32_t(image.pixels[3 * i]) << 16 | uint32_t(image.pixels[3 * i + 1]) << 8 |
                        image.pixels[3 * i + 2];
        if (!xvid->Encode(pixels.data(), payload))
            throw DescError("xvidcore refused a picture");
        return payload;
    }
    if (!JpegEncode(image.pixels.data(), d.width, d.height, d.width * 3, JPEG_COLOR_RGB, d.quality, payload))
        throw DescError("the JPEG encoder refused a picture");
    return payload;
}

int VmvBuild(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage(COMMAND);
    try
    {
        const Description d = Read(args[0]);
        const size_t frames = d.pictures.size();
        const double fps = d.period ? 200.0 / d.period : 15.0;
        std::map<int, SoundTrack> sounds;
        for (const auto& [track, file] : d.sounds)
            sounds[track] = CutSound(file, frames, fps);

        CVmvWriter writer(d.width, d.height, d.period);
        writer.SetColourOrder(d.rgb);
        writer.SetTrackCount(uint8_t(d.tracks));
        writer.SetHasSound(!sounds.empty());
        CVmvXvidEncoder xvid;
        if (d.xvid && !xvid.Create(d.width, d.height, 200, std::max<int>(d.period, 1)))
            throw DescError("xvidcore refused the picture size");
        for (size_t k = 0; k < frames; ++k)
        {
            std::vector<VmvChunkOut> chunks;
            chunks.push_back(
                VmvChunkOf(d.xvid ? "XV" : "JP", 0, Picture(d, d.pictures[k], d.xvid ? &xvid : nullptr)));
            for (const auto& [track, sound] : sounds)
            {
                const uint8_t index = uint8_t(d.tracks - 1 - track);
                const uint32_t l = sound.perFrame;
                std::vector<uint8_t> payload;
                if (k == 0)
                {
                    payload = sound.header;
                    payload.insert(payload.end(), sound.codes.begin(), sound.codes.begin() + 32 * size_t(l));
                }
                else
                {
                    const size_t from = (k + 31) * size_t(l);
                    payload.assign(sound.codes.begin() + long(from), sound.codes.begin() + long(from + l));
                }
                chunks.push_back(VmvChunkOf(k == 0 && d.tracks == 1 ? "BB" : "AA", index, std::move(payload)));
            }
            writer.AddFrame(chunks);
        }
        const std::vector<uint8_t> movie = writer.Finish();
        if (!WriteWholeFile(args[1], movie.data(), movie.size()))
            return Fail(COMMAND, CannotWrite(args[1]));
        if (!d.subtitles.lines.empty())
        {
            const std::string srt = std::filesystem::path(args[1]).replace_extension(".srt").string();
            const std::string text = NumberedSubtitles(d.subtitles);
            if (!WriteWholeFile(srt, text.data(), text.size()))
                return Fail(COMMAND, CannotWrite(srt));
        }
    }
    catch (const std::exception& e)
    {
        return Fail(COMMAND, e.what());
    }
    return 0;
}

Register vmvBuild("vmv-build",
                  "DESC OUT   a movie of JP (or XV) pictures with APC sound, and OUT.srt for its subtitles",
                  VmvBuild);
} // namespace
} // namespace datatool
