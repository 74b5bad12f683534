// Movie files and subtitles, read the way the movie player and the subtitle lists read them:
//
//   datatool vmv-info FILE                          the header as key value lines, one line a frame
//   datatool vmv-frame FILE I OUT.ppm               the picture shown after frames 0..I ("JP" only)
//   datatool vmv-audio FILE OUT.wav [--track N]     the sound track as the player queues it
//   datatool subtitles FILE [--base B] [--at T1,T2,...]   the entries, or the texts at times
#include "tools/datatool/Datatool.h"

#include "movie/SubTitles.h"
#include "movie/player/VmvFormat.h"
#include "movie/player/VmvPlayer.h"
#include "movie/player/VmvSound.h"
#include "platform/files/Reader.h"
#include "platform/jpeg/Jpeg.h"
#include "sound/library/WaveWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace datatool
{
namespace
{
// These are the command names passed to Usage and Fail for each command's messages.
const std::string INFO = "vmv-info";
const std::string FRAME = "vmv-frame";
const std::string AUDIO = "vmv-audio";
const std::string SUBTITLES = "subtitles";

// What a tool writes at most.
constexpr uint64_t OUTPUT_LIMIT = uint64_t(1) << 30;
// The largest "JP" picture vmv-frame decodes (192 MiB of pixels).
constexpr int64_t PICTURE_PIXEL_LIMIT = int64_t(64) << 20;

// Positional arguments, then "--name value" options.
struct Options
{
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> named;
    bool ok = true;

    Options(const std::vector<std::string>& args, const std::vector<std::string>& names)
    {
        // An argument starting with "--" must be a listed name and must have a value after it. The
        // next argument is taken as the value even if it starts with "--".
        for (size_t i = 0; i < args.size(); ++i)
        {
            if (args[i].rfind("--", 0) != 0)
            {
                positional.push_back(args[i]);
                continue;
            }
            bool known = false;
            for (const std::string& n : names)
                known = known || n == args[i];
            // An unknown name or a missing value clears ok but parsing goes on; callers check ok
            // before using anything.
            if (!known || i + 1 >= args.size())
                ok = false;
            else
            {
                // A repeated option is stored twice, and Find returns its first value.
                named.emplace_back(args[i], args[i + 1]);
                ++i;
            }
        }
    }
    const std::string* Find(const std::string& name) const
    {
        for (const auto& [n, v] : named)
            if (n == name)
                return &v;
        return nullptr;
    }
};

bool ParseWhole(const std::string& text, long long low, long long high, long long& value)
{
    // The text must be digits only, with no sign or blanks; 18 digits stay below the long long
    // maximum, so atoll cannot overflow.
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    value = std::atoll(text.c_str());
    // The range is inclusive. When high is below low, as with 0 - 1 for a movie of no frames,
    // every value is refused.
    return value >= low && value <= high;
}

// A movie read whole, with its frame records walked in order.
struct Movie
{
    // The CReader reads bytes in place, so bytes must not change after Load for as long as in is
    // used.
    std::vector<unsigned char> bytes;
    VmvHeader header;
    std::unique_ptr<CReader> in;

    // False with the reason when the file cannot be read or has no whole header.
    bool Load(const std::string& path, std::string& why)
    {
        if (!ReadWholeFile(path, bytes))
            return why = CannotRead(path), false;
        in = std::make_unique<CReader>(bytes.data(), bytes.size());
        // After the header, the reader stands at the first frame record, where Next begins.
        if (!VmvReadHeader(*in, header))
            return why = path + ": shorter than the 64-byte header", false;
        return true;
    }
    // The next frame's chunks; false with the reason when its record cannot be read.
    bool Next(int k, std::vector<uint8_t>& chunks, uint32_t& sizeWord, std::string& why)
    {
        // The status becomes a message naming frame k; a status not listed returns false with why
        // unchanged.
        switch (VmvReadRecord(*in, chunks, &sizeWord))
        {
        case VmvRecordStatus::Ok: return true;
        case VmvRecordStatus::Short: why = "frame " + std::to_string(k) + ": the file ends inside its record"; break;
        case VmvRecordStatus::ZeroSize: why = "frame " + std::to_string(k) + ": a record of size 0"; break;
        case VmvRecordStatus::TooSmall: why = "frame " + std::to_string(k) + ": a record smaller than its size"; break;
        }
        return false;
    }
};

std::string TagText(const char tag[2])
{
    std::string out;
    for (int i = 0; i < 2; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(tag[i]);
        // ',', ':' and '\\' are escaped because vmv-info uses them as separators, and any other
        // byte outside '!'..'~' is escaped too; bytes 'J' and 0 print as "J\x00".
        if (c >= 0x21 && c <= 0x7E && c != ',' && c != ':' && c != '\\')
            out += char(c);
        else
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// vmv-info

int VmvInfo(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return Usage(INFO);
    Movie movie;
    std::string why;
    if (!movie.Load(args[0], why))
        return Fail(INFO, why);
    const VmvHeader& h = movie.header;
    std::vector<std::string> frames;
    std::string failure;
    CVmvSoundStream sound;
    bool soundOpen = false;
    // Reading stops at the first unreadable record; the lines made so far are still printed, and
    // the reason is reported after them.
    for (int k = 0; k < h.frameCount; ++k)
    {
        std::vector<uint8_t> chunks;
        uint32_t word = 0;
        if (!movie.Next(k, chunks, word, failure))
            break;
        // Only the bits in VMV_MAX_RECORD_SIZE of the record's size word are printed as its size.
        std::string line = "frame " + std::to_string(k) + " size=" + std::to_string(word & VMV_MAX_RECORD_SIZE) +
                           " chunks=";
        bool first = true;
        // Each chunk prints as tag:index:payload size, separated by commas, in the order they
        // appear in the record.
        VmvWalkChunks(chunks.data(), chunks.size(), [&](const VmvChunk& chunk) {
            line += (first ? "" : ",") + TagText(chunk.tag) + ":" + std::to_string(chunk.index) + ":" +
                    std::to_string(chunk.payloadSize);
            first = false;
            return true;
        });
        frames.push_back(line);
        VmvChunk chunk;
        // Sound details come only from frame 0's chunk for the track at TrackIndex(0), and are
        // printed only when that chunk opens as a sound stream.
        if (k == 0 && h.hasSound && VmvFindSound(chunks.data(), chunks.size(), h.TrackIndex(0), chunk))
            soundOpen = sound.Open(chunk.payload, chunk.payloadSize);
    }
    std::printf("width %u\nheight %u\nframes %u\nperiod %u\nfps %.6f\ncolour-order %s\ntracks %u\nhas-sound %d\n",
                h.width, h.height, h.frameCount, h.period, double(h.Fps()), h.rgbOrder ? "rgb" : "bgr",
                h.trackCount, h.hasSound ? 1 : 0);
    if (soundOpen)
        std::printf("sound-rate %d\nchannels %d\nbits 16\nsound-samples %d\npcm-bytes-per-frame %u\n",
                    sound.SampleRate(), sound.Stereo() ? 2 : 1, sound.Samples(), sound.SliceBytes());
    for (const std::string& line : frames)
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (!failure.empty())
        return Fail(INFO, args[0] + ": " + failure);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// vmv-frame

std::vector<uint8_t> PpmOfBgr(const std::vector<uint8_t>& bgr, int32_t width, int32_t height)
{
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.reserve(out.size() + bgr.size());
    // Bytes are swapped from blue-green-red to red-green-blue order; one or two trailing bytes
    // short of a pixel are dropped.
    for (size_t i = 0; i + 2 < bgr.size(); i += 3)
    {
        out.push_back(bgr[i + 2]);
        out.push_back(bgr[i + 1]);
        out.push_back(bgr[i]);
    }
    return out;
}

int VmvFrame(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return Usage(FRAME);
    Movie movie;
    std::string why;
    if (!movie.Load(args[0], why))
        return Fail(FRAME, why);
    long long index = 0;
    // A movie with no frames gives a range of 0 to -1, so every index is refused.
    if (!ParseWhole(args[1], 0, static_cast<long long>(movie.header.frameCount) - 1, index))
        return Fail(FRAME, args[1] + ": not a frame of " + args[0] + " (0 to " +
                               std::to_string(int(movie.header.frameCount) - 1) + ")");
    std::vector<uint8_t> chunks;
    VmvChunk picture;
    VmvPictureKind kind = VmvPictureKind::None;
    for (long long k = 0; k <= index; ++k)
    {
        uint32_t word = 0;
        if (!movie.Next(int(k), chunks, word, why))
            return Fail(FRAME, args[0] + ": " + why);
        kind = VmvFindPicture(chunks.data(), chunks.size(), picture);
        if (kind == VmvPictureKind::None)
            return Fail(FRAME, args[0] + ": frame " + std::to_string(k) + " has no picture chunk");
    }
    if (kind != VmvPictureKind::Jpeg)
        return Fail(FRAME, args[0] + ": frame " + args[1] + " is an \"" + std::string(picture.tag, 2) +
                               "\" picture; only \"JP\" pictures are shown");
    JpegProperties jpeg;
    if (JpegInit(&jpeg) != JPEG_OK)
        return Fail(FRAME, "the JPEG library does not start");
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    const bool decoded = VmvDecodeJpeg(jpeg, picture.payload, picture.payloadSize, movie.header.rgbOrder,
                                       PICTURE_PIXEL_LIMIT, pixels, width, height);
    // The JPEG state is freed before the decode result is checked, so it is freed on both paths.
    JpegFree(&jpeg);
    if (!decoded)
        return Fail(FRAME, args[0] + ": frame " + args[1] + ": the \"JP\" picture cannot be decoded");
    const std::vector<uint8_t> ppm = PpmOfBgr(pixels, width, height);
    if (!WriteWholeFile(args[2], ppm.data(), ppm.size()))
        return Fail(FRAME, CannotWrite(args[2]));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// vmv-audio

int VmvAudio(const std::vector<std::string>& args)
{
    const Options o(args, {"--track"});
    if (!o.ok || o.positional.size() != 2)
        return Usage(AUDIO);
    Movie movie;
    std::string why;
    if (!movie.Load(o.positional[0], why))
        return Fail(AUDIO, why);
    const VmvHeader& h = movie.header;
    long long track = 0;
    // Without --track the track is 0; the track is checked before hasSound, so a bad --track is
    // reported even for a silent movie.
    if (const std::string* t = o.Find("--track"); t && !ParseWhole(*t, 0, h.trackCount - 1, track))
        return Fail(AUDIO, *t + ": not a track of " + o.positional[0] + " (0 to " + std::to_string(h.trackCount - 1) +
                               ")");
    if (!h.hasSound)
        return Fail(AUDIO, o.positional[0] + ": the movie has no sound");
    const uint8_t index = h.TrackIndex(int(track));
    CVmvSoundStream sound;
    std::vector<uint8_t> pcm;
    for (int k = 0; k < h.frameCount; ++k)
    {
        std::vector<uint8_t> chunks;
        uint32_t word = 0;
        if (!movie.Next(k, chunks, word, why))
            return Fail(AUDIO, o.positional[0] + ": " + why);
        VmvChunk chunk;
        const bool found = VmvFindSound(chunks.data(), chunks.size(), index, chunk);
        // Frame 0 must hold a sound chunk: it opens the stream, sizes the output and fills the
        // leading slices.
        if (k == 0)
        {
            if (!found)
                return Fail(AUDIO, o.positional[0] + ": frame 0 has no sound chunk");
            if (!sound.Open(chunk.payload, chunk.payloadSize))
                return Fail(AUDIO, o.positional[0] + ": frame 0's sound chunk is not APC sound");
            // The buffer holds frameCount + 31 slices; with 40-byte slices and 4 frames that is 40
            // * 35 = 1400 bytes.
            const uint64_t total = uint64_t(sound.SliceBytes()) * (uint64_t(h.frameCount) + 31);
            if (total > OUTPUT_LIMIT)
                return Fail(AUDIO, o.positional[0] + ": the sound track would exceed 1 GiB");
            pcm.resize(size_t(total));
            const uint32_t lead = VMV_SOUND_LEAD_SLICES * sound.SliceBytes();
            if (!sound.DecodeFirst(chunk.payload, chunk.payloadSize, pcm.data(), lead))
                return Fail(AUDIO, o.positional[0] + ": frame 0's sound cannot be decoded");
            continue;
        }
        // Frame k's slice starts at (k + 31) slices, so with 40-byte slices frame 1 starts at 1280
        // and frame 3 ends at 1400, the buffer's end.
        uint8_t* slice = pcm.data() + (size_t(k) + 31) * sound.SliceBytes();
        // A frame without a sound chunk is still passed to Decode, with a null payload of size 0,
        // so every slice position goes to the stream in order.
        if (!sound.Decode(found ? chunk.payload : nullptr, found ? chunk.payloadSize : 0, slice, sound.SliceBytes()))
            return Fail(AUDIO, o.positional[0] + ": frame " + std::to_string(k) + "'s sound cannot be decoded");
    }
    // With no frames the loop never runs and the stream never opens, so the empty track is refused
    // here instead of being written.
    if (h.frameCount == 0)
        return Fail(AUDIO, o.positional[0] + ": the movie has no frame");
    // The WAV is always 16-bit, with 2 channels when the stream is stereo and 1 when it is not.
    if (!WriteWaveFile(o.positional[1], uint32_t(sound.SampleRate()), 16, sound.Stereo() ? 2 : 1, pcm.data(),
                       pcm.size()))
        return Fail(AUDIO, CannotWrite(o.positional[1]));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// subtitles

std::string Escaped(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
    {
        // Backslashes are doubled first so every escape is unambiguous; other control bytes and
        // 0x7F become \xHH, and bytes from 0x80 up pass through unchanged.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7F)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
        else
            out += char(c);
    }
    return out;
}

std::string Milliseconds(float seconds)
{
    const double ms = double(seconds) * 1000.0;
    // llround cannot represent values this large or non-finite ones, so those are printed with
    // %.0f instead; 2.5 s gives "2500".
    if (!std::isfinite(ms) || std::fabs(ms) > 9e18)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f", ms);
        return text;
    }
    return std::to_string(std::llround(ms));
}

int Subtitles(const std::vector<std::string>& args)
{
    const Options o(args, {"--base", "--at"});
    if (!o.ok || o.positional.size() != 1)
        return Usage(SUBTITLES);
    float base = SUBTITLE_DEFAULT_BASE_TIME;
    if (const std::string* b = o.Find("--base"))
    {
        char* end = nullptr;
        base = std::strtof(b->c_str(), &end);
        // strtof must use the whole text; an empty value or trailing text such as "1.5s" is
        // refused.
        if (b->empty() || *end)
            return BadOption(SUBTITLES, "--base", *b);
    }
    std::vector<std::pair<std::string, float>> times;
    if (const std::string* at = o.Find("--at"))
    {
        size_t from = 0;
        for (;;)
        {
            // The list is split at commas; an empty item, as in "1,,2" or a trailing comma,
            // refuses the whole option.
            const size_t comma = at->find(',', from);
            const std::string item = at->substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            char* end = nullptr;
            const float t = std::strtof(item.c_str(), &end);
            if (item.empty() || *end)
                return BadOption(SUBTITLES, "--at", *at);
            // Each item keeps the text as typed, so "--at 1.5,3" prints lines that start with
            // "1.5" and "3".
            times.emplace_back(item, t);
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
    }
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(o.positional[0], bytes))
        return Fail(SUBTITLES, CannotRead(o.positional[0]));
    std::unique_ptr<CSubTitleList> list;
    // A first byte of '{' selects the braced list format ("{1.5}{3.25}Hello|world"); anything
    // else, an empty file included, is read as SRT.
    if (!bytes.empty() && bytes[0] == '{')
        list = std::make_unique<CSubTitleList>();
    else
        list = std::make_unique<CSrtSubTitleList>();
    list->SetBaseTime(base);
    list->ReadBuffer(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A file read is answered with 0 whatever it holds; one without a single entry is said to be so.
    if (list->GetEntries().empty())
        std::fprintf(stderr, "datatool %s: %s holds no subtitles (empty, or not a subtitle file)\n",
                     SUBTITLES.c_str(), o.positional[0].c_str());
    // When --at is given, only the texts at those times are printed; otherwise each entry prints
    // its start and end in milliseconds and its escaped text.
    if (o.Find("--at"))
        for (const auto& [text, t] : times)
            std::printf("%s %s\n", text.c_str(), Escaped(list->GetText(t)).c_str());
    else
        for (const SubTitleEntry& entry : list->GetEntries())
            std::printf("%s %s %s\n", Milliseconds(entry.start).c_str(), Milliseconds(entry.end).c_str(),
                        Escaped(entry.text).c_str());
    return 0;
}

// Each command is registered with its usage line and its handler.
Register vmvInfo("vmv-info", "FILE   the movie header as key value lines, then one line per frame", VmvInfo);
Register vmvFrame("vmv-frame", "FILE I OUT.ppm   the picture shown after frames 0..I (\"JP\" pictures)", VmvFrame);
Register vmvAudio("vmv-audio", "FILE OUT.wav [--track N]   the movie's sound track as the player queues it",
                  VmvAudio);
Register subtitles("subtitles", "FILE [--base B] [--at T1,T2,...]   a subtitle file's entries, or its texts at times",
                   Subtitles);
} // namespace
} // namespace datatool
