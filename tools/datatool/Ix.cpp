// IX pictures of movie files: ix-decode (every frame through the codec into raw and PPM files)
// and ix-encode (a movie file of IX frames from pictures, or from random plans that use every
// code of the format).
//
//   datatool ix-decode FILE OUTDIR --format 15|16|32
//   datatool ix-encode OUT --format 15|16|32 [--quality Q] [--key-every N] PICTURE.ppm...
//   datatool ix-encode OUT --format 15|16|32 --random WIDTH HEIGHT FRAMES [--seed S]
//
// ix-decode plays the movie as the player does in caller-buffer mode: two buffers of zero pixels,
// frame 0 decoded with reference A into B, the roles swapping after every frame. Each frame's
// picture is the first "IX" chunk of index 0 of its record.
#include "tools/datatool/Datatool.h"

#include "movie/ix/Ix.h"
#include "movie/ix/IxEncoder.h"
#include "movie/ix/IxTypes.h"
#include "movie/ix/IxWriter.h"
#include "movie/player/VmvFormat.h"
#include "platform/files/Reader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace datatool
{
namespace
{
const std::string DECODE = "ix-decode";
const std::string ENCODE = "ix-encode";

// Maps the bit-depth text to a pixel format; any other text, such as "24", returns false and
// leaves `format` unchanged.
bool ParseFormat(const std::string& text, IxFormat& format)
{
    if (text == "15")
        format = IxFormat::Rgb555;
    else if (text == "16")
        format = IxFormat::Rgb565;
    else if (text == "32")
        format = IxFormat::Rgb32;
    else
        return false;
    return true;
}

// Accepts only a decimal number in [low, high]. Trailing characters such as "12x" are rejected
// because `end` must reach the terminator.
bool ParseInt(const std::string& text, int low, int high, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The empty test is needed because strtol on "" leaves `end` at the terminator, so `*end != 0`
    // alone would accept it as 0.
    if (text.empty() || *end != 0 || v < low || v > high)
        return false;
    value = int(v);
    return true;
}

// Splits "--name value" options from the positional arguments.
struct Arguments
{
    // Arguments that do not start with "--", in their original order.
    std::vector<std::string> positional;
    // Options in command-line order with duplicates kept; a flag's value is the empty string.
    std::vector<std::pair<std::string, std::string>> options;
    // Cleared by any "--" word that is neither a flag nor a value option, and by a value option
    // that is the last argument.
    bool ok = true;

    // A value option takes the next argument even if it starts with "--". For example, "--format
    // --random" gives --format the value "--random" and adds no flag. A single-dash word such as
    // "-x" counts as positional.
    Arguments(const std::vector<std::string>& args, const std::vector<std::string>& withValue,
              const std::vector<std::string>& flags = {})
    {
        for (size_t i = 0; i < args.size(); ++i)
        {
            const std::string& a = args[i];
            if (a.rfind("--", 0) != 0)
            {
                positional.push_back(a);
                continue;
            }
            if (std::find(flags.begin(), flags.end(), a) != flags.end())
                options.emplace_back(a, "");
            else if (std::find(withValue.begin(), withValue.end(), a) != withValue.end() && i + 1 < args.size())
                options.emplace_back(a, args[++i]);
            else
                ok = false;
        }
    }
    // Returns the first value stored for `name`, so with "--format 15 --format 16" the 15 wins.
    // The pointer points into `options` and is valid only while this object lives.
    const std::string* Find(const std::string& name) const
    {
        for (const auto& [n, v] : options)
            if (n == name)
                return &v;
        return nullptr;
    }
};

// Passes height before width. Only Rgb555 and Rgb565 have their own setup; Rgb32 and any other
// value fall through to IxSetup32.
bool SetUp(IxFormat format, int height, int width)
{
    switch (format)
    {
    case IxFormat::Rgb555: return IxSetup15(height, width);
    case IxFormat::Rgb565: return IxSetup16(height, width);
    case IxFormat::Rgb32: break;
    }
    return IxSetup32(height, width);
}

// Builds a P6 image from the decoder's little-endian pixels. Each pixel is two bytes, or four when
// the format has four bytes per pixel, and goes through IxPixelToRgb. For 16 x 8 the header
// "P6\n16 8\n255\n" is 12 bytes, followed by 384 RGB bytes.
std::vector<unsigned char> Ppm(IxFormat format, int width, int height, const std::vector<uint8_t>& pixels)
{
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<unsigned char> out(header.begin(), header.end());
    const size_t count = size_t(width) * size_t(height);
    out.resize(header.size() + 3 * count);
    unsigned char* rgb = out.data() + header.size();
    const int bpp = IxBytesPerPixel(format);
    for (size_t i = 0; i < count; ++i, rgb += 3)
    {
        const uint8_t* at = pixels.data() + i * size_t(bpp);
        uint32_t p = at[0] | uint32_t(at[1]) << 8;
        if (bpp == 4)
            p |= uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
        const IxRgb c = IxPixelToRgb(format, p);
        rgb[0] = c.r, rgb[1] = c.g, rgb[2] = c.b;
    }
    return out;
}

int IxDecode(const std::vector<std::string>& args)
{
    const Arguments a(args, {"--format"});
    IxFormat format;
    if (!a.ok || a.positional.size() != 2 || !a.Find("--format"))
        return Usage(DECODE);
    if (!ParseFormat(*a.Find("--format"), format))
        return BadOption(DECODE, "--format", *a.Find("--format"));
    const std::string& file = a.positional[0];
    const std::string& outDir = a.positional[1];
    std::vector<unsigned char> movie;
    if (!ReadWholeFile(file, movie))
        return Fail(DECODE, CannotRead(file));
    CReader in(movie.data(), movie.size());
    VmvHeader header;
    if (!VmvReadHeader(in, header))
        return Fail(DECODE, file + ": shorter than the 64-byte header");
    // The header's size and frame count drive everything that follows; the frame records are read
    // in order right after the header.
    const int width = header.width, height = header.height, frames = header.frameCount;
    // A size of 320 x 200 passes; 320 x 196 fails because 196 % 8 is 4.
    if (width <= 0 || height <= 0 || width % 8 || height % 8)
        return Fail(DECODE, file + ": the picture size " + std::to_string(width) + " x " + std::to_string(height) +
                                " is not a multiple of 8");
    if (width > kIxMaxWidth)
        return Fail(DECODE, file + ": the picture is wider than " + std::to_string(kIxMaxWidth) + " pixels");
    // The codec is set up for this size and format before any frame is decoded.
    if (!SetUp(format, height, width))
        return Fail(DECODE, file + ": the codec refused the picture size");
    std::error_code error;
    // The error_code overload keeps a failure from throwing. The directory test then catches both
    // a failed creation and an existing file with that name.
    std::filesystem::create_directories(outDir, error);
    if (!std::filesystem::is_directory(outDir))
        return Fail(DECODE, "cannot make the folder " + outDir);

    // Each buffer holds one whole picture, for example 320 x 200 x 2 bytes = 128000 bytes in the
    // 15- and 16-bit formats.
    const size_t bytes = size_t(width) * size_t(height) * size_t(IxBytesPerPixel(format));
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(bytes, 0), std::vector<uint8_t>(bytes, 0)};
    // Starting with target 1 decodes frame 0 into buffers[1] against the all-zero buffers[0].
    int target = 1;
    for (int k = 0; k < frames; ++k)
    {
        const std::string name = "frame " + std::to_string(k);
        std::vector<uint8_t> chunks;
        // A file that holds fewer records than the header's frame count fails at the first missing
        // one, after the earlier frames have already been written.
        if (VmvReadRecord(in, chunks) != VmvRecordStatus::Ok)
            return Fail(DECODE, file + ": " + name + ": short record");
        VmvChunk picture;
        if (!VmvFindChunk(chunks.data(), chunks.size(), "IX", 0, picture))
            return Fail(DECODE, file + ": " + name + ": no \"IX\" chunk");
        const unsigned char* payload = picture.payload;
        const size_t payloadSize = picture.payloadSize;
        // The other buffer holds the previous frame's output and is the reference; the new picture
        // replaces the target buffer's contents.
        if (!IxDecodeFrame(payload, payloadSize, buffers[1 - target].data(), buffers[target].data()))
            return Fail(DECODE, file + ": " + name + ": malformed IX picture");
        char base[32];
        // Four digits is only the minimum width; frame 10000 becomes "frame-10000", which still
        // fits in 32 characters.
        std::snprintf(base, sizeof base, "frame-%04d", k);
        const std::string path = (std::filesystem::path(outDir) / base).string();
        const std::vector<unsigned char> ppm = Ppm(format, width, height, buffers[target]);
        if (!WriteWholeFile(path + ".raw", buffers[target].data(), bytes) ||
            !WriteWholeFile(path + ".ppm", ppm.data(), ppm.size()))
            return Fail(DECODE, CannotWrite(path));
        // The buffer just written becomes the next frame's reference.
        target = 1 - target;
    }
    return 0;
}

// A binary PPM (P6, maxval 255) as 0x00RRGGBB pixels.
bool ReadPpm(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels, std::string& why)
{
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes))
        return why = CannotRead(path), false;
    size_t at = 0;
    // Skips any run of whitespace and "#" comments (each running to its line end), then reads at
    // most 9 digits so the value stays below 10^9. It returns false when no digit follows. A tenth
    // digit is left for the next field.
    auto field = [&](long& value) {
        for (;;)
        {
            while (at < bytes.size() && std::isspace(bytes[at]))
                ++at;
            if (at < bytes.size() && bytes[at] == '#')
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            else
                break;
        }
        value = 0;
        const size_t start = at;
        while (at < bytes.size() && std::isdigit(bytes[at]) && at - start < 9)
            value = value * 10 + (bytes[at++] - '0');
        return at > start;
    };
    long w, h, maxval;
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6')
        return why = path + ": not a binary PPM", false;
    at = 2;
    // Capping each side at 65535 keeps w * h * 3 and the later size_t products from overflowing.
    // `at` must still point at a byte, the separator before the pixels.
    if (!field(w) || !field(h) || !field(maxval) || maxval != 255 || at >= bytes.size() || w <= 0 || h <= 0 ||
        w > 65535 || h > 65535)
        return why = path + ": not a PPM with maxval 255", false;
    // Skips exactly one byte without checking that it is whitespace.
    ++at; // the one whitespace character before the pixels
    CReader in(bytes.data(), bytes.size());
    in.Seek(at);
    std::vector<unsigned char> rgb;
    // Fails when fewer than w * h * 3 bytes follow; any bytes after the pixels are ignored.
    if (!in.Bytes(rgb, uint64_t(w) * uint64_t(h) * 3))
        return why = path + ": the pixels are cut short", false;
    width = int(w);
    height = int(h);
    pixels.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return true;
}

int IxEncode(const std::vector<std::string>& args)
{
    const Arguments a(args, {"--format", "--quality", "--key-every", "--seed"}, {"--random"});
    IxFormat format;
    if (!a.ok || a.positional.size() < 1 || !a.Find("--format"))
        return Usage(ENCODE);
    if (!ParseFormat(*a.Find("--format"), format))
        return BadOption(ENCODE, "--format", *a.Find("--format"));
    const std::string& out = a.positional[0];
    std::vector<std::vector<VmvChunkOut>> frames;
    int width = 0, height = 0;
    // Shared by both paths. ParseInt's ranges allow widths like 12, so this check is still needed
    // for multiples of 8.
    auto sizeOk = [&] { return width > 0 && height > 0 && width % 8 == 0 && height % 8 == 0 && width <= kIxMaxWidth; };
    if (a.Find("--random"))
    {
        int count = 0, seed = 1;
        // The seed defaults to 1 when --seed is absent.
        if (a.Find("--seed") && !ParseInt(*a.Find("--seed"), 0, INT32_MAX, seed))
            return BadOption(ENCODE, "--seed", *a.Find("--seed"));
        // The random form needs exactly OUT WIDTH HEIGHT FRAMES. The height limit 65528 is 8 x
        // 8191, the largest multiple of 8 not above 65535.
        if (a.positional.size() != 4 || !ParseInt(a.positional[1], 8, kIxMaxWidth, width) ||
            !ParseInt(a.positional[2], 8, 65528, height) || !ParseInt(a.positional[3], 1, 65535, count))
            return Usage(ENCODE);
        if (!sizeOk())
            return Fail(ENCODE, "the picture size must be multiples of 8, at most 1024 wide");
        CIxWriter writer(format, width, height);
        // One state threads through every IxRandomPlan call of every frame.
        uint32_t state = uint32_t(seed);
        for (int k = 0; k < count; ++k)
        {
            // Frames 0, 4, 8, … get true as the first argument. The second cycles through 1..100;
            // with seed 1, frame 0 gets 2 and frame 1 gets 39.
            writer.BeginFrame(k % 4 == 0, 1 + (k * 37 + seed) % 100);
            // Plans are coded one at a time until the writer reports the frame complete.
            while (!writer.FrameComplete())
                writer.Code(IxRandomPlan(writer, state));
            // Each frame is one record with a single "IX" chunk at index 0, the chunk that
            // ix-decode looks up.
            frames.push_back({VmvChunkOf("IX", 0, writer.EndFrame())});
        }
    }
    else
    {
        IxEncoderOptions options;
        if (a.Find("--quality") && !ParseInt(*a.Find("--quality"), 1, 100, options.quality))
            return BadOption(ENCODE, "--quality", *a.Find("--quality"));
        if (a.Find("--key-every") && !ParseInt(*a.Find("--key-every"), 0, 65535, options.keyInterval))
            return BadOption(ENCODE, "--key-every", *a.Find("--key-every"));
        if (a.positional.size() < 2)
            return Usage(ENCODE);
        // Stays empty until the first picture fixes the size. Every later picture then goes
        // through that same encoder, so its state carries from frame to frame.
        std::vector<CIxEncoder> encoder;
        for (size_t i = 1; i < a.positional.size(); ++i)
        {
            int w, h;
            std::vector<uint32_t> pixels;
            std::string why;
            if (!ReadPpm(a.positional[i], w, h, pixels, why))
                return Fail(ENCODE, why);
            if (encoder.empty())
            {
                width = w, height = h;
                if (!sizeOk())
                    return Fail(ENCODE, a.positional[i] + ": the picture size must be multiples of 8, at most 1024 wide");
                encoder.emplace_back(format, width, height, options);
            }
            else if (w != width || h != height)
                return Fail(ENCODE, a.positional[i] + ": not the size of the first picture");
            // Pictures become frames in the order they appear on the command line.
            frames.push_back({VmvChunkOf("IX", 0, encoder[0].Encode(pixels.data()))});
        }
    }
    // In both paths width and height are set by now; the movie is written only after every frame
    // has been built, so a failure leaves no output file.
    CVmvWriter writer(width, height);
    for (const auto& frame : frames)
        writer.AddFrame(frame);
    const std::vector<uint8_t> movie = writer.Finish();
    if (!WriteWholeFile(out, movie.data(), movie.size()))
        return Fail(ENCODE, CannotWrite(out));
    return 0;
}

Register ixDecode("ix-decode", "FILE OUTDIR --format 15|16|32   decode every IX picture of a movie into frame-K.raw and frame-K.ppm",
                  IxDecode);
Register ixEncode("ix-encode",
                  "OUT --format 15|16|32 ([--quality Q] [--key-every N] PICTURE.ppm... | --random WIDTH HEIGHT FRAMES [--seed S])"
                  "   write a movie of IX pictures",
                  IxEncode);
} // namespace
} // namespace datatool
